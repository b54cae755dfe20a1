/*
 * Checks what Do leaves on a page by writing small one-page PDFs as text, interpreting them and
 * comparing the drawing records that come out. A test hands onePageFile the page content, its
 * resources and a list of extra objects, which the resources reach as 10, 11 and 12 in list order.
 * InterpretedPage then holds the finished page, and the tests read its records in drawing order,
 * some also the document's errors or the interpreter's state. PDF coordinates run upwards while
 * the records run downwards on a page 100 high, so an expected top is 100 minus the upper y.
 */
#include "engine/pdf/content/interpreter/VKPDFFormXObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

// Counts /Length from the string, so content can be edited freely. The box is fixed at 100 by 100
// and clips, so content has to stay inside it in form space; extra is pasted into the dictionary
// for a matrix, resources, a group or OPI values.
std::string formObject(const std::string &content, const std::string &extra = "") {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] " + extra + " /Length " +
         std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Reduces the page to its sequence of kinds, so that one comparison checks the nesting of the
// group records and also that nothing extra was drawn.
std::vector<int32_t> drawingKinds(const InterpretedPage &read) {
  std::vector<int32_t> kinds;
  for (const VKPDFPageObject &record : read.drawings()) kinds.push_back(record.kind);
  return kinds;
}

std::vector<VKPDFPageObject> paths(const InterpretedPage &read) {
  std::vector<VKPDFPageObject> result;
  for (const VKPDFPageObject &record : read.drawings()) {
    // A rectangle made by re has a kind of its own and is left out here, as are group records; the
    // tests that count paths therefore stroke lines built with m and l.
    if (record.kind == kVKPDFObjectPath) result.push_back(record);
  }
  return result;
}

bool warnedOfRepeat(const InterpretedPage &read) {
  const auto errors = read.document->errors();
  // Comparing with exactly 1 makes a second copy of the warning fail the test just as a missing
  // one does.
  return std::count(errors.begin(), errors.end(),
                    std::make_pair(1, kVKPDFWarningFormDrawsItself)) == 1;
}

const std::string kOneForm = "/Resources << /XObject << /Fm0 10 0 R >> >>";

// The page strokes a line of its own after the form, so a matrix leaking out of the form would
// show there: 0 to 10 would land at 10 to 30.
TEST(VKPDFFormXObject, AFormRunsInItsMatrixAndContentAfterItKeepsTheOuterGeometry) {
  InterpretedPage read(onePageFile("/Fm0 Do 0 0 m 10 0 l S", kOneForm,
                                   {formObject("0 0 m 5 0 l S", "/Matrix [2 0 0 2 10 10]")}));
  EXPECT_EQ(drawingKinds(read), (std::vector<int32_t>{kVKPDFObjectGroupStart, kVKPDFObjectPath,
                                                      kVKPDFObjectGroupEnd, kVKPDFObjectPath}));
  const std::vector<VKPDFPageObject> drawn = paths(read);
  ASSERT_EQ(drawn.size(), 2u);
  // Inside: (0 0)-(5 0) through [2 0 0 2 10 10], y flipped on a page 100 high.
  EXPECT_DOUBLE_EQ(drawn[0].bounds.left, 10);
  // The line's end at x = 5 gives 2 * 5 + 10 = 20; its y of 0 becomes 10, which is 90 from the
  // top.
  EXPECT_DOUBLE_EQ(drawn[0].bounds.right, 20);
  EXPECT_DOUBLE_EQ(drawn[0].bounds.top, 90);
  // After: the page's own CTM again.
  EXPECT_DOUBLE_EQ(drawn[1].bounds.left, 0);
  EXPECT_DOUBLE_EQ(drawn[1].bounds.right, 10);
  EXPECT_DOUBLE_EQ(drawn[1].bounds.top, 100);
  // No state is left saved; an emptied stack stays for the next q.
  const VKData *saved = read.page->reading->stateStack;
  EXPECT_TRUE(saved == nullptr || saved->count() == 0);
}

// The form is unbalanced both ways: three Q with nothing of its own to restore, then a q it leaves
// open. The page has one state saved, with width 5, when Do runs. If the form's Q reached it, the
// page's next line would lose its width of 3; if the open q survived, the page's Q would bring
// back the form's 7 instead of 5.
TEST(VKPDFFormXObject, AFormsExtraQDoesNotPopTheStatesSavedOutsideIt) {
  InterpretedPage read(onePageFile("5 w q 3 w /Fm0 Do 0 0 m 1 0 l S Q 0 0 m 2 0 l S", kOneForm,
                                   {formObject("Q Q Q 7 w q 9 w 0 0 m 1 0 l S")}));
  const std::vector<VKPDFPageObject> drawn = paths(read);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].lineWidth, 9.0);
  EXPECT_EQ(drawn[1].lineWidth, 3.0);
  EXPECT_EQ(drawn[2].lineWidth, 5.0);
  // No state is left saved; an emptied stack stays for the next q.
  const VKData *saved = read.page->reading->stateStack;
  EXPECT_TRUE(saved == nullptr || saved->count() == 0);
}

// Fm0 names itself in its own resources, so the inner Do finds a real form and has to be stopped
// because that form is still running. The page draws it twice to show that the form is free again
// after its first run; otherwise only one path would appear. The two refused repeats still add up
// to a single warning.
TEST(VKPDFFormXObject, AFormThatDrawsItselfRunsOnceWithOneWarning) {
  const std::string resources = "/Resources << /XObject << /Fm0 10 0 R >> >>";
  InterpretedPage read(
      onePageFile("/Fm0 Do /Fm0 Do", kOneForm, {formObject("0 0 m 5 0 l S /Fm0 Do", resources)}));
  // Each Do of the page runs the form once; its own Do is skipped.
  EXPECT_EQ(paths(read).size(), 2u);
  EXPECT_TRUE(warnedOfRepeat(read));
  // The depth has to be back at zero even though an inner Do was refused, or later forms would
  // start nearer to the nesting limit.
  EXPECT_EQ(read.context->content->interpreter.formDepth, 0);
}

// Fm0 runs Fm1, and Fm1's Do of Fm0 is refused because Fm0 is still open further out. The refused
// Do leaves no group records, so two starts and two ends remain.
TEST(VKPDFFormXObject, FormsThatDrawEachOtherStopAtTheRepeat) {
  InterpretedPage read(onePageFile(
      "/Fm0 Do", kOneForm,
      {formObject("0 0 m 5 0 l S /Fm1 Do", "/Resources << /XObject << /Fm1 11 0 R >> >>"),
       formObject("0 0 m 6 0 l S /Fm0 Do",
                  "/Matrix [1 0 0 1 20 0] /Resources << /XObject << /Fm0 10 0 R >> >>")}));
  EXPECT_EQ(drawingKinds(read),
            (std::vector<int32_t>{kVKPDFObjectGroupStart, kVKPDFObjectPath, kVKPDFObjectGroupStart,
                                  kVKPDFObjectPath, kVKPDFObjectGroupEnd, kVKPDFObjectGroupEnd}));
  const std::vector<VKPDFPageObject> drawn = paths(read);
  ASSERT_EQ(drawn.size(), 2u);
  // Fm1's matrix shifts its line by 20, so 0 to 6 becomes 20 to 26; this proves that the second
  // path is Fm1's and not a second run of Fm0.
  EXPECT_DOUBLE_EQ(drawn[1].bounds.left, 20);
  EXPECT_DOUBLE_EQ(drawn[1].bounds.right, 26);
  EXPECT_TRUE(warnedOfRepeat(read));
}

// The gs stands between q and Q, so the first line takes the dictionary's values and the second
// must be back at the starting ones: width 1, opaque, blend mode 0, no dash. The d operator
// follows gs and sets the dash anew over the dictionary's /D.
TEST(VKPDFFormXObject, AGraphicsStateDictionarySetsLineWidthOpacityAndBlendMode) {
  InterpretedPage read(
      onePageFile("q /GS0 gs [3 2] 0 d 0 0 m 10 0 l S Q 0 0 m 10 0 l S",
                  "/Resources << /ExtGState << /GS0 10 0 R >> >>",
                  {"<< /Type /ExtGState /LW 4 /CA 0.5 /BM /Multiply /D [[9 9] 0] >>"}));
  const std::vector<VKPDFPageObject> drawn = paths(read);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].lineWidth, 4.0);
  EXPECT_EQ(drawn[0].paint.strokeAlpha, 0.5);
  EXPECT_EQ(drawn[0].blendMode, 1);
  EXPECT_EQ(drawn[0].lineStyle, kVKPDFLineDashed);
  EXPECT_EQ(drawn[1].lineWidth, 1.0);
  EXPECT_EQ(drawn[1].paint.strokeAlpha, 1.0);
  EXPECT_EQ(drawn[1].blendMode, 0);
  EXPECT_EQ(drawn[1].dashPattern, nullptr);
}

// Page and form both apply object 11, which sets fill opacity to 0.5. Inside the form the second
// gs scales what the page had set instead of replacing it: 0.5 * 0.5 = 0.25.
TEST(VKPDFFormXObject, InsideAFormTheFillOpacityOfGsMultipliesTheOuterOne) {
  const std::string extGState = "/ExtGState << /Half 11 0 R >>";
  InterpretedPage read(onePageFile(
      "/Half gs /Fm0 Do", "/Resources << /XObject << /Fm0 10 0 R >> " + extGState + " >>",
      {formObject("/Half gs 0 0 10 10 re f", "/Resources << " + extGState + " >>"),
       "<< /ca 0.5 >>"}));
  const std::vector<VKPDFPageObject> drawn = read.drawings();
  ASSERT_EQ(drawn.size(), 3u);
  // Index 1 is the rectangle, between the form's group start and group end.
  EXPECT_EQ(drawn[1].kind, kVKPDFObjectRectangle);
  EXPECT_DOUBLE_EQ(drawn[1].paint.fillAlpha, 0.25);
}

// The cm matrix maps the image's unit square to x 10 to 110 and y 20 to 70, so the top is 100 - 70
// = 30 and the bottom 100 - 20 = 80. 200 samples across 100 points make 200 * 72 / 100 = 144 per
// inch, and 100 samples over 50 points give the same. The scale stays 1 because the resolution
// already accounts for the size.
TEST(VKPDFFormXObject, AnImageIsPlacedFromTheCTM) {
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray /Length 4 >>\nstream\nabcd\nendstream";
  InterpretedPage read(onePageFile("q 100 0 0 50 10 20 cm /Im0 Do Q",
                                   "/Resources << /XObject << /Im0 10 0 R >> >>", {image}));
  const std::vector<VKPDFPageObject> drawn = read.drawings();
  ASSERT_EQ(drawn.size(), 1u);
  const VKPDFPageObject &record = drawn[0];
  EXPECT_EQ(record.kind, kVKPDFObjectImage);
  ASSERT_NE(record.image, nullptr);
  EXPECT_EQ(record.image->width, 200);
  EXPECT_EQ(record.image->header.objectRef.number, 10);
  EXPECT_EQ(record.placement.rotation, 0);
  EXPECT_EQ(record.placement.skew, 0);
  EXPECT_DOUBLE_EQ(record.placement.frame.left, 10);
  EXPECT_DOUBLE_EQ(record.placement.frame.right, 110);
  EXPECT_DOUBLE_EQ(record.placement.frame.top, 30);
  EXPECT_DOUBLE_EQ(record.placement.frame.bottom, 80);
  EXPECT_EQ(record.placement.xResolution, 144);
  EXPECT_EQ(record.placement.yResolution, 144);
  EXPECT_EQ(record.placement.scaleX, 1);
  EXPECT_EQ(read.page->imageCount, 1);
}

// A clip that holds the whole image (the image takes the clip's bounds) is
// left out of the image's record; a clip of several paths stays as the
// image's shape.
TEST(VKPDFFormXObject, AClipHoldingTheWholeImageIsLeftOut) {
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray /Length 4 >>\nstream\nabcd\nendstream";
  struct Case {
    const char *clip;
    bool kept;
  };
  // The first clip runs from 0 to 200 both ways and so surrounds the image at x 10 to 110, y 20 to
  // 70. The second is two rectangles, x 20 to 60 and x 70 to 90, with a gap that no single
  // rectangle can express, so it has to stay with the record.
  const Case cases[] = {{"0 0 200 200 re W n ", false},
                        {"20 20 40 20 re 70 20 20 20 re W n ", true}};
  for (const Case &test : cases) {
    InterpretedPage read(
        onePageFile(std::string("q ") + test.clip + "100 0 0 50 10 20 cm /Im0 Do Q",
                    "/Resources << /XObject << /Im0 10 0 R >> >>", {image}));
    const std::vector<VKPDFPageObject> drawn = read.drawings();
    ASSERT_EQ(drawn.size(), 1u) << test.clip;
    EXPECT_EQ(drawn[0].kind, kVKPDFObjectImage) << test.clip;
    // The paths and the shared-clip flag are expected together: a kept clip has both, a dropped
    // one neither.
    EXPECT_EQ(drawn[0].paths != nullptr, test.kept) << test.clip;
    EXPECT_EQ((drawn[0].objectFlags & kVKPDFObjectFlagSharedClip) != 0, test.kept) << test.clip;
  }
}

// An image drawn under a soft mask keeps the mask with its record and is
// placed in what its paths cover; without a mask the paths only bound it.
TEST(VKPDFFormXObject, ASoftMaskedImageIsPlacedInItsPaths) {
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray /Length 4 >>\nstream\nabcd\nendstream";
  const std::string mask =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >> "
      "/Length 8 >>\nstream\n0 g 0 0 1 1 re f\nendstream";
  // GS0 names object 11 as the mask's group. That form's /BBox of 200 by 100 is where the mask
  // width and height expected below come from.
  const std::string resources =
      "/Resources << /XObject << /Im0 10 0 R >> /ExtGState << /GS0 << /SMask << /S /Luminosity "
      "/G 11 0 R >> >> >> >>";
  struct Case {
    const char *content;
    bool masked;
    // Given in the order top, left, bottom, right, in page space with y down.
    VKRect frame;
  };
  // Unclipped, the image covers top 30, left 10, bottom 80, right 110. The rectangle left pending
  // in the first two cases spans x 30 to 50 and y 40 to 50, which flips to top 50 and bottom 60.
  // Only the masked case takes it as the frame; the last case has a mask but no path and keeps the
  // full frame.
  const Case cases[] = {
      {"30 40 20 10 re q 100 0 0 50 10 20 cm /Im0 Do Q", false, {30, 10, 80, 110}},
      {"/GS0 gs 30 40 20 10 re q 100 0 0 50 10 20 cm /Im0 Do Q", true, {50, 30, 60, 50}},
      {"/GS0 gs q 100 0 0 50 10 20 cm /Im0 Do Q", true, {30, 10, 80, 110}},
  };
  for (const Case &entry : cases) {
    InterpretedPage read(onePageFile(entry.content, resources, {image, mask}));
    // The image is picked by its kind, not by index, so the test does not depend on which other
    // records stand beside it.
    std::vector<VKPDFPageObject> images;
    for (const VKPDFPageObject &record : read.drawings()) {
      if (record.kind == kVKPDFObjectImage) images.push_back(record);
    }
    ASSERT_EQ(images.size(), 1u) << entry.content;
    const VKPDFPageObject &record = images[0];
    ASSERT_NE(record.image, nullptr);
    const VKPDFXObject &xobject = *record.image;
    EXPECT_EQ((xobject.flags & kVKPDFXObjectSoftMasked) != 0, entry.masked) << entry.content;
    EXPECT_EQ(xobject.softMaskState.group.number, entry.masked ? 11 : 0) << entry.content;
    EXPECT_EQ(xobject.softMaskState.width, entry.masked ? 200 : 0) << entry.content;
    EXPECT_EQ(xobject.softMaskState.height, entry.masked ? 100 : 0) << entry.content;
    if (entry.masked) EXPECT_EQ(xobject.softMaskState.subtype, kVKPDFSoftMaskLuminosity);
    // The record refers to the mask's group by object number; the stream pointer is expected to be
    // null with and without a mask.
    EXPECT_EQ(xobject.softMaskState.group.stream, nullptr);
    EXPECT_DOUBLE_EQ(record.placement.frame.top, entry.frame.top) << entry.content;
    EXPECT_DOUBLE_EQ(record.placement.frame.left, entry.frame.left) << entry.content;
    EXPECT_DOUBLE_EQ(record.placement.frame.bottom, entry.frame.bottom) << entry.content;
    EXPECT_DOUBLE_EQ(record.placement.frame.right, entry.frame.right) << entry.content;
  }
}

// The same image object is drawn twice, once by a form with OPI values and once by the page.
// Values stored with the shared object instead of the single drawing would turn up in the second
// record.
TEST(VKPDFFormXObject, AnImageInsideAnOPIFormTakesTheFormsOPIInPageSpace) {
  const std::string form = formObject(
      "q 100 0 0 60 10 20 cm /Im0 Do Q",
      "/Resources << /XObject << /Im0 11 0 R >> >> /OPI << /Type /OPI /Version 1.3 "
      "/F (hi.tif) /Position [10 20 10 80 110 80 110 20] /Resolution [300 300] /Tint 0.5 >>");
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray /Length 4 >>\nstream\nabcd\nendstream";
  InterpretedPage read(onePageFile("/Fm0 Do q 100 0 0 60 10 20 cm /Im0 Do Q",
                                   "/Resources << /XObject << /Fm0 10 0 R /Im0 11 0 R >> >>",
                                   {form, image}));
  std::vector<VKPDFPageObject> images;
  for (const VKPDFPageObject &record : read.drawings()) {
    if (record.kind == kVKPDFObjectImage) images.push_back(record);
  }
  ASSERT_EQ(images.size(), 2u);

  // Inside the form: the form's OPI values, the position moved into the
  // page's top-down space, the bounds of that position, and the image's own
  // bounds as its clipping shape.
  ASSERT_NE(images[0].image, nullptr);
  const VKPDFOPIInfo &opi = images[0].image->opi;
  EXPECT_NE(opi.flags & kVKPDFOPIHasOPI, 0u);
  EXPECT_EQ(opi.positionInPageSpace, 1);
  EXPECT_EQ(opi.resolution[0], 300);
  EXPECT_EQ(opi.tint, 0.5);
  // On a page 100 high the flip swaps 20 and 80, so a moved corner still has one of these two
  // heights, while x is unchanged.
  for (const VKPoint &corner : opi.position) {
    EXPECT_TRUE(corner.y == 20 || corner.y == 80) << corner.y;
    EXPECT_TRUE(corner.x == 10 || corner.x == 110) << corner.x;
  }
  // Taking min and max keeps the check independent of which of the two corners lies further left
  // or higher.
  EXPECT_DOUBLE_EQ(opi.bounds.left, std::min(opi.position[0].x, opi.position[3].x));
  EXPECT_DOUBLE_EQ(opi.bounds.right, std::max(opi.position[0].x, opi.position[3].x));
  EXPECT_DOUBLE_EQ(opi.bounds.top, std::min(opi.position[0].y, opi.position[3].y));
  EXPECT_DOUBLE_EQ(opi.bounds.bottom, std::max(opi.position[0].y, opi.position[3].y));
  ASSERT_NE(images[0].paths, nullptr);
  EXPECT_EQ(images[0].paths->count(), 1);

  // The same image drawn by the page itself has no OPI and no shape.
  ASSERT_NE(images[1].image, nullptr);
  EXPECT_EQ(images[1].image->opi.flags & kVKPDFOPIHasOPI, 0u);
  EXPECT_EQ(images[1].paths, nullptr);
  // The form's /Resolution of 300 belongs to the OPI values alone. The placement still follows
  // samples and matrix, 200 samples over 100 points, so both drawings agree.
  EXPECT_EQ(images[1].placement.xResolution, images[0].placement.xResolution);
}

// A transparency-group OPI form hands its group mark and OPI values to the
// first image drawn in it; once a nested form has run they are gone, also for
// an image the outer form draws after it.
TEST(VKPDFFormXObject, AFormsValuesReachAnImageOnlyBeforeANestedForm) {
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray /Length 4 >>\nstream\nabcd\nendstream";
  // Contains no image and no OPI values; it is there only to be run, or not, before the outer
  // form's image.
  const std::string inner = formObject("0 0 1 1 re f");
  struct Case {
    const char *content;
    // Whether the image should carry both the group mark and the OPI values of the outer form; the
    // two are expected to arrive or vanish together.
    bool inherits;
  };
  const Case cases[] = {
      {"q 100 0 0 50 10 20 cm /Im0 Do Q", true},
      {"/Fm1 Do q 100 0 0 50 10 20 cm /Im0 Do Q", false},
  };
  for (const Case &entry : cases) {
    const std::string outer = formObject(
        entry.content,
        "/Group << /S /Transparency >> /Resources << /XObject << /Fm1 11 0 R /Im0 12 0 R >> >> "
        "/OPI << /Type /OPI /Version 1.3 /F (hi.tif) /Position [10 20 10 80 110 80 110 20] >>");
    // The list order has to match the numbers in the outer form's resources: inner is 11 and the
    // image 12. Both cases list Fm1, but only the second draws it.
    InterpretedPage read(onePageFile("/Fm0 Do", kOneForm, {outer, inner, image}));
    std::vector<VKPDFPageObject> images;
    for (const VKPDFPageObject &record : read.drawings()) {
      if (record.kind == kVKPDFObjectImage) images.push_back(record);
    }
    ASSERT_EQ(images.size(), 1u) << entry.content;
    ASSERT_NE(images[0].image, nullptr);
    const VKPDFXObject &xobject = *images[0].image;
    EXPECT_EQ((xobject.flags & kVKPDFXObjectGroup) != 0, entry.inherits) << entry.content;
    EXPECT_EQ((xobject.opi.flags & kVKPDFOPIHasOPI) != 0, entry.inherits) << entry.content;
  }
}

// An OPI image's /Color becomes the ink the image is painted in.
TEST(VKPDFFormXObject, AnOPIImagesColorIsItsInk) {
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray /OPI << /Type /OPI /Version 1.3 /F (hi.tif) "
      "/Position [10 20 10 80 110 80 110 20] /Color [0 1 0 0 (Rubine)] /Tint 0.5 >> "
      "/Length 4 >>\nstream\nabcd\nendstream";
  InterpretedPage read(onePageFile("q 100 0 0 60 10 20 cm /Im0 Do Q",
                                   "/Resources << /XObject << /Im0 10 0 R >> >>", {image}));
  std::vector<VKPDFPageObject> images;
  for (const VKPDFPageObject &record : read.drawings()) {
    if (record.kind == kVKPDFObjectImage) images.push_back(record);
  }
  ASSERT_EQ(images.size(), 1u);
  ASSERT_NE(images[0].image, nullptr);
  const VKPDFColorEntry &ink = images[0].image->spotColor;
  EXPECT_EQ(ink.model, kVKPDFModelCMYK);
  EXPECT_EQ(ink.cmyk[0], 0);
  // Ink parts are kept on a scale from 0 to 65535, so the 1 in second place of /Color becomes
  // 65535. The tint is not part of /Color but comes from /Tint.
  EXPECT_EQ(ink.cmyk[1], 65535);
  EXPECT_EQ(ink.cmyk[3], 0);
  EXPECT_TRUE(VKPDFColorEntryNameIs(&ink, "Rubine"));
  EXPECT_DOUBLE_EQ(ink.tint, 0.5);
}

// The matrix sends the image's width along (0 50) and its height along (-100 0), a quarter turn
// that covers x 50 to 150 and y 20 to 70. Turned back upright the picture is 50 wide and 100 high,
// and those are the sides the frame must have.
TEST(VKPDFFormXObject, ARotatedImageReportsItsQuarterTurn) {
  const std::string image =
      "<< /Subtype /Image /Width 10 /Height 10 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
      "/Length 1 >>\nstream\na\nendstream";
  InterpretedPage read(onePageFile("q 0 50 -100 0 150 20 cm /Im0 Do Q",
                                   "/Resources << /XObject << /Im0 10 0 R >> >>", {image}));
  const std::vector<VKPDFPageObject> drawn = read.drawings();
  ASSERT_EQ(drawn.size(), 1u);
  // Only the size of the turn is fixed here; abs leaves its direction open.
  EXPECT_EQ(std::abs(drawn[0].placement.rotation), 90);
  const VKRect &frame = drawn[0].placement.frame;
  EXPECT_NEAR(frame.right - frame.left, 50, 1e-9);
  EXPECT_NEAR(frame.bottom - frame.top, 100, 1e-9);
  // The record keeps the upright frame (not the page bounds of the turned
  // square, 100 x 50): the picture frame turns it about its centre.
  EXPECT_DOUBLE_EQ(drawn[0].bounds.left, frame.left);
  EXPECT_DOUBLE_EQ(drawn[0].bounds.bottom, frame.bottom);
}

// The first page asks for a name its resources lack and then runs Do with no operand at all;
// neither may leave a record. In the second, the text object sets rendering mode 7, which adds
// text to the clip, and the image drawn after it must leave none either.
TEST(VKPDFFormXObject, DoWithoutTheResourceOrUnderTextClipDrawsNothing) {
  const std::string image =
      "<< /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /Length 1 >>\nstream\na\n"
      "endstream";
  const std::string resources = "/Resources << /XObject << /Im0 10 0 R >> >>";
  EXPECT_TRUE(
      InterpretedPage(onePageFile("/Missing Do Do", resources, {image})).drawings().empty());
  EXPECT_TRUE(
      InterpretedPage(onePageFile("BT 7 Tr ET /Im0 Do", resources, {image})).drawings().empty());
}

// BDC looks up /MC0 in the page's /Properties and so reaches the optional content group in object
// 10. The two rectangles are identical except that EMC stands between them: the first has a
// nonzero layer id that resolves to the group's /Name, and the second is back at 0.
TEST(VKPDFFormXObject, ANamedPropertyListOfBDCSetsTheLayerOfWhatItMarks) {
  InterpretedPage read(onePageFile("/OC /MC0 BDC 0 0 10 10 re f EMC 0 0 10 10 re f",
                                   "/Resources << /Properties << /MC0 10 0 R >> >>",
                                   {"<< /Type /OCG /Name (Hidden things) >>"}));
  const std::vector<VKPDFPageObject> drawn = read.drawings();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NE(drawn[0].layerId, 0);
  EXPECT_EQ(read.layerName(drawn[0].layerId), "Hidden things");
  EXPECT_EQ(drawn[1].layerId, 0);
}

}  // namespace

namespace {

TEST(VKPDFFormXObject, TheRectangleOfAnOPIProxyFormFramesTheExternalImage) {
  // Here /OPI is keyed by version and leads to object 11, unlike the dictionaries written in place
  // in the tests above.
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /OPI << /1.3 11 0 R >> /Length 12 >>\n"
      "stream\n0 0 1 1 re f\nendstream";
  const std::string opi =
      "<< /Type /OPI /Version 1.3 /F (photos/harbour.tif) /Size [800 400] "
      "/Position [0 0 0 400 800 400 800 0] >>";
  InterpretedPage read(onePageFile("q 100 0 0 50 50 25 cm /Fm0 Do Q",
                                   "/Resources << /XObject << /Fm0 10 0 R >> >>", {form, opi}));
  std::vector<VKPDFPageObject> images;
  for (const VKPDFPageObject &record : read.drawings()) {
    // The form's own rectangle is the record that carries the external image, so the search asks
    // for a rectangle with an image attached, not for an image record.
    if (record.image != nullptr && record.kind == kVKPDFObjectRectangle) images.push_back(record);
  }
  ASSERT_EQ(images.size(), 1u);
  const VKPDFPageObject &frame = images[0];
  EXPECT_NE(frame.image->flags & kVKPDFXObjectExternalFile, 0u);
  // The form's box on the page is 100 x 50 points: that many samples at
  // 72 per inch, filling the frame at scale 1.
  EXPECT_EQ(frame.image->width, 100);
  EXPECT_EQ(frame.image->height, 50);
  const VKPDFImagePlacement &placement = frame.placement;
  // The unit box goes through 100 0 0 50 50 25 to x 50 to 150 and y 25 to 75, a span of y that the
  // flip maps onto itself.
  EXPECT_DOUBLE_EQ(placement.frame.left, 50);
  EXPECT_DOUBLE_EQ(placement.frame.right, 150);
  EXPECT_DOUBLE_EQ(placement.frame.top, 25);
  EXPECT_DOUBLE_EQ(placement.frame.bottom, 75);
  EXPECT_DOUBLE_EQ(placement.xResolution, 72);
  EXPECT_DOUBLE_EQ(placement.scaleX, 1);
  EXPECT_DOUBLE_EQ(placement.scaleY, 1);
  EXPECT_EQ(placement.flipBits, 0u);  // drawn upright, placed upright
  char path[kVKCStringBufferSize];
  VKUniStrToUTF8(&frame.image->linkedFile.path, path);
  EXPECT_STREQ(path, "photos/harbour.tif");
}

}  // namespace

// A form's bounding box clips what it draws: a white backdrop four times
// the box's size keeps the box as its clip rectangle (page space, y down on
// a page 100 high), and the clip ends with the form.
namespace formbox {

TEST(VKPDFFormXObject, AFormsBoundingBoxClipsItsContent) {
  // The matrix moves the 20 by 20 box to x 30 to 50 and y 10 to 30, which is 70 to 90 from the
  // top. Three spaces pad the content to its /Length of 21.
  InterpretedPage read(onePageFile("/Fm0 Do 0 0 10 10 re f", kOneForm,
                                   {"<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] "
                                    "/Matrix [1 0 0 1 30 10] /Length 21 >>\nstream\n"
                                    "-40 -40 80 80 re f   \nendstream"}));
  std::vector<VKPDFPageObject> filled;
  for (const VKPDFPageObject &record : read.drawings()) {
    // Accepting both kinds keeps the test about the clip, whichever way a fill is recorded.
    if (record.kind == kVKPDFObjectRectangle || record.kind == kVKPDFObjectPath)
      filled.push_back(record);
  }
  ASSERT_EQ(filled.size(), 2u);
  const VKRect &clip = filled[0].clipRectangle;
  EXPECT_DOUBLE_EQ(clip.left, 30);
  EXPECT_DOUBLE_EQ(clip.right, 50);
  // The clip rectangle may hold its top and bottom in either order.
  EXPECT_DOUBLE_EQ(std::min(clip.top, clip.bottom), 70);
  EXPECT_DOUBLE_EQ(std::max(clip.top, clip.bottom), 90);
  // A rectangle without extent on either side is how a record says that it has no clip.
  EXPECT_TRUE(VKRectIsDegenerate(&filled[1].clipRectangle, kVKRectDegenerateEitherSide))
      << "the page's own rectangle after the form is not clipped";
}

}  // namespace formbox
