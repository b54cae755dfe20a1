// Graphic frames and gradient swatches made from page objects.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/objects/VKPDFLayers.h"
#include "engine/pdf/reconstruct/VKPDFConverterColors.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"

namespace {

using ardix::testing::addFilledRect;
using ardix::testing::ConverterDocument;
using ardix::testing::ObjectList;

// Builds painted rectangles, turns them into frames with createFrameForObject and checks the frame
// records, attribute dictionaries and document swatches that result. Each test closes its object
// list before making frames and sets up paint, line and layer values before the call that reads
// them. Frames made from one fixture share a document, which is what the sharing tests depend on.
// The two ids are stand-alone swatch ids; a test that needs them to resolve to real swatches adds
// those first.
constexpr int32_t kRed = 501;
constexpr int32_t kBlue = 502;

// The rectangle reads top, left, bottom, right, so it is 200 wide and 100 high; the gradient
// geometry checks rely on that. Fill and stroke get the same opacity, and the line width of 2 is
// the weight by which dash lengths are scaled.
VKPDFPageObject &paintedRect(ObjectList &list, int32_t fill, int32_t stroke, double opacity) {
  VKPDFPageObject &object = addFilledRect(list, VKRect{100, 100, 200, 300});
  object.paint.flags |= kVKPDFPaintStroke | kVKPDFPaintColorsResolved;
  object.paint.fillColorSecondId = fill;
  object.paint.strokeColorSecondId = stroke;
  object.paint.fillAlpha = object.paint.strokeAlpha = opacity;
  object.lineWidth = 2;
  return object;
}

// False covers both an absent attribute and one with another value, so an EXPECT_FALSE passes in
// either case.
bool hasAttribute(const VKPageItem *frame, int32_t id, double expected) {
  double value = 0;
  return VKGetAttribute(frame->record.attributes.get(), id, &value) != nullptr && value == expected;
}

// The start stop comes from the object's own paint, so the opacity passed to paintedRect carries
// into it, with red as its colour. The end stop is blue and opaque.
void addGradient(VKPDFPageObject &object, int32_t kind, double endTint) {
  VKPDFPaint &paint = object.paint;
  paint.flags |= kVKPDFPaintShading;
  paint.blendKind = kind;
  paint.fillColorSecondId = kRed;
  // Zero-initialised, so tint and alpha have to be set; an alpha left at 0 would describe a fully
  // transparent end.
  VKPDFPaint end{};
  end.fillColorSecondId = kBlue;
  end.fillTint = endTint;
  end.fillAlpha = 1;
  VKPDFMakeTwoStopGradient(nullptr, &paint, &end);
}

// Puts a real swatch behind the id. Gradient stops look up their base colour in the document, and
// without one no tint swatch is made.
void addSwatch(VKDocumentDataRec *data, int32_t id) {
  if (data->swatches == nullptr) data->swatches = new VKBinaryDict();
  auto *swatch = new VKColorData();
  swatch->record.colorID = id;
  swatch->record.Name = VKRef<VKString>::adopt(new VKString(id == kRed ? "Red" : "Blue"));
  data->swatches->setObjectForKey(swatch, id, kVKValueTypeObject, 0);
  swatch->release();
}

std::string nameOf(const VKColorData *swatch) { return swatch->record.Name->cString(); }

// An alpha of 0.5 becomes 50 percent. Red on red carries it once, on the object; red with blue
// carries it separately on fill and stroke.
TEST(VKPDFGraphicFrame, TransparencyGoesWhereTheColoursAre) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &same = paintedRect(list, kRed, kRed, 0.5);
  VKPDFPageObject &different = paintedRect(list, kRed, kBlue, 0.5);
  list.end();
  VKPageItem *first = fixture.document()->createFrameForObject(&same, true);
  VKPageItem *second = fixture.document()->createFrameForObject(&different, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(same.modelObject, first);
  EXPECT_TRUE(hasAttribute(first, kObjectOpacity, 50));
  EXPECT_FALSE(hasAttribute(first, kFillOpacity, 50));
  EXPECT_FALSE(hasAttribute(second, kObjectOpacity, 50));
  EXPECT_TRUE(hasAttribute(second, kFillOpacity, 50));
  EXPECT_TRUE(hasAttribute(second, kStrokeOpacity, 50));
  EXPECT_EQ(fixture.itemCount(), 2);
  // Spread coordinates: the page's vertical centre is 0.
  EXPECT_EQ(first->record.geometricBounds.top, 100 - 400);
  EXPECT_EQ(first->record.classCode, kVKPageItemClassFrame);
}

TEST(VKPDFGraphicFrame, FramesWithEqualPaintShareTheirAttributes) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &one = paintedRect(list, kRed, kBlue, 0.5);
  VKPDFPageObject &two = paintedRect(list, kRed, kBlue, 0.5);
  VKPDFPageObject &other = paintedRect(list, kRed, kBlue, 1);
  list.end();
  VKPageItem *first = fixture.document()->createFrameForObject(&one, true);
  VKPageItem *second = fixture.document()->createFrameForObject(&two, true);
  VKPageItem *third = fixture.document()->createFrameForObject(&other, true);
  ASSERT_NE(first, second);
  // Compares pointers, not contents: the second frame has to hold the very dictionary of the
  // first.
  EXPECT_EQ(first->record.attributes.get(), second->record.attributes.get());
  EXPECT_NE(first->record.attributes.get(), third->record.attributes.get());
  EXPECT_TRUE(hasAttribute(second, kFillOpacity, 50));
  // The third rectangle is opaque, and an opacity of 100 is not written, so its dictionary differs
  // from the shared one.
  EXPECT_FALSE(hasAttribute(third, kFillOpacity, 50));
}

// Covers three stroke and fill cases without attribute dictionaries, since the values checked are
// in the frame record.
TEST(VKPDFGraphicFrame, StrokeWeightStyleAndMiterLimit) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &dashed = paintedRect(list, kRed, kBlue, 1);
  dashed.lineStyle = kVKPDFLineIrregularDash;
  VKPDFPageObject &hairline = paintedRect(list, kRed, kBlue, 1);
  // The stroke flag stays set here; the width of 0 alone has to turn the stroke colour into the
  // none swatch, leaving the fill untouched.
  hairline.lineWidth = 0;
  VKPDFPageObject &unfilled = paintedRect(list, kRed, kBlue, 1);
  // The paint still carries the red id, so the check below shows that the flag decides and not the
  // id. The complement is computed as an int, hence the cast back to 16 bits.
  unfilled.paint.flags &= static_cast<uint16_t>(~kVKPDFPaintFill);
  list.end();
  VKPageItem *frame = fixture.document()->createFrameForObject(&dashed, false);
  ASSERT_TRUE(frame->record.dashes);
  const VKDashesRec &dashes = frame->record.dashes->record;
  ASSERT_EQ(dashes.count, 4);
  const auto *lengths = reinterpret_cast<const double *>(dashes.lengths->bytes());
  // Factors 1, 2, 6, 2 times the weight 2.
  EXPECT_EQ(std::vector<double>(lengths, lengths + 4), (std::vector<double>{2, 4, 12, 4}));
  EXPECT_EQ(frame->record.StrokeType, 23082);
  EXPECT_EQ(frame->appearance().stroke.miterLimit, 4);

  VKPageItem *thin = fixture.document()->createFrameForObject(&hairline, false);
  EXPECT_EQ(thin->record.StrokeColor, fixture.data()->noneSwatchID);
  EXPECT_EQ(thin->record.StrokeTint, -1);
  EXPECT_EQ(thin->record.FillColor, kRed);

  VKPageItem *empty = fixture.document()->createFrameForObject(&unfilled, false);
  EXPECT_EQ(empty->record.FillColor, fixture.data()->noneSwatchID);
  EXPECT_EQ(empty->record.StrokeColor, kBlue);
}

TEST(VKPDFGraphicFrame, EqualGradientsShareOneSwatch) {
  ConverterDocument fixture;
  addSwatch(fixture.data(), kRed);
  addSwatch(fixture.data(), kBlue);
  ObjectList list;
  VKPDFPageObject *objects[3];
  // Loops over references to the pointers so that the array itself is filled.
  for (VKPDFPageObject *&object : objects) object = &paintedRect(list, kRed, kRed, 1);
  for (VKPDFPageObject *object : objects)
    object->paint.flags &= static_cast<uint16_t>(~kVKPDFPaintStroke);
  // The first two are the same linear gradient. The third has the same stops but a radial kind,
  // which alone must keep it apart.
  addGradient(*objects[0], 10000, 1);
  addGradient(*objects[1], 10000, 1);
  addGradient(*objects[2], 27675, 1);
  list.end();
  for (VKPDFPageObject *object : objects) fixture.document()->createFrameForObject(object, true);

  // createFrameForObject has replaced the red id in the paint with the id of the gradient swatch.
  const int32_t first = objects[0]->paint.fillColorSecondId;
  EXPECT_EQ(objects[1]->paint.fillColorSecondId, first);
  EXPECT_NE(objects[2]->paint.fillColorSecondId, first);
  const VKColorData *shared = VKFindColorByID(fixture.data(), first);
  const VKColorData *radial = VKFindColorByID(fixture.data(), objects[2]->paint.fillColorSecondId);
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(radial, nullptr);
  EXPECT_EQ(nameOf(shared), "Gradient 01");
  // Number 02 and not 03, because the repeated gradient gives its number back.
  EXPECT_EQ(nameOf(radial), "Gradient 02");
  EXPECT_EQ(shared->record.Type, 1);
  EXPECT_EQ(radial->record.Type, 2);
  EXPECT_EQ(shared->record.SwatchCreatorID, 7937);
  EXPECT_EQ(shared->record.swatchKind, 5);
  // Red, blue and two gradients. The duplicate is not added, and opaque stops at full tint need no
  // tint swatches.
  EXPECT_EQ(fixture.data()->swatches->count(), 4);
  // A reused swatch has to be recorded in the second object's gradient as well.
  EXPECT_EQ(VKPDFGradientOf(objects[1]->paint.gradientList)->swatchId, first);
  auto *frame = static_cast<VKPageItem *>(objects[0]->modelObject);
  EXPECT_EQ(frame->record.FillColor, first);
  // Linear at angle 0: from the left edge at the bottom across the width.
  EXPECT_EQ(frame->record.gradient->gradientStart[0], 100);
  EXPECT_EQ(frame->record.gradient->gradientStart[1], 200 - 400);
  EXPECT_EQ(frame->record.gradient->gradientLength, 200);
}

// The start stop has opacity 0.5 and the end stop is opaque, so just the first needs a tint
// swatch.
TEST(VKPDFGraphicFrame, TranslucentStopsUseTintSwatches) {
  ConverterDocument fixture;
  addSwatch(fixture.data(), kRed);
  addSwatch(fixture.data(), kBlue);
  ObjectList list;
  VKPDFPageObject &object = paintedRect(list, kRed, kRed, 0.5);
  object.paint.flags &= static_cast<uint16_t>(~kVKPDFPaintStroke);
  addGradient(object, 10000, 1);
  list.end();
  fixture.document()->createFrameForObject(&object, false);
  const VKColorData *gradient = VKFindColorByID(fixture.data(), object.paint.fillColorSecondId);
  ASSERT_NE(gradient, nullptr);
  auto *stop = static_cast<VKGradientStop *>(gradient->record.gradientStops->objectAtIndex(0));
  const VKColorData *tint = VKFindColorByID(fixture.data(), stop->record.colorID);
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(tint->record.baseColorID, kRed);
  // Tint 1 times opacity 0.5 times 100. The stop also keeps its opacity of 0.5 beside the tinted
  // colour.
  EXPECT_EQ(tint->record.tint, 50);
  EXPECT_EQ(stop->record.opacity, 0.5);
  auto *end = static_cast<VKGradientStop *>(gradient->record.gradientStops->objectAtIndex(1));
  EXPECT_EQ(end->record.colorID, kBlue);
}

TEST(VKPDFGraphicFrame, GradientAnglesTurnWithOneDirectionMark) {
  struct Case {
    double angle;
    uint16_t marks;
    double expected;
  };
  // Traces: 200 - 180 = 20; 190 - 360 = -170; two marks cancel and leave 30; -200 - 180 = -380,
  // plus 360 gives -20.
  const Case cases[] = {{200, kVKPDFPaintCTMFlipH, 20},
                        {190, 0, -170},
                        {30, kVKPDFPaintCTMFlipH | kVKPDFPaintCTMFlipV, 30},
                        {-200, kVKPDFPaintCTMFlipV, 340 - 360}};
  for (const Case &c : cases) {
    // A new document for each case keeps swatches and the gradient count from carrying over.
    ConverterDocument fixture;
    addSwatch(fixture.data(), kRed);
    addSwatch(fixture.data(), kBlue);
    ObjectList list;
    VKPDFPageObject &object = paintedRect(list, kRed, kRed, 1);
    addGradient(object, 10000, 0.5);
    // Setting the angle after the gradient was built still works, because addGradientSwatch reads
    // it from the paint when the frame is made.
    object.paint.blendAngle = c.angle;
    object.paint.flags |= c.marks;
    list.end();
    VKPageItem *frame = fixture.document()->createFrameForObject(&object, false);
    EXPECT_EQ(VKPDFGradientOf(object.paint.gradientList)->angle, c.expected) << c.angle;
    // The frame repeats the angle since the kind is linear; a radial gradient would store 0 here.
    EXPECT_EQ(frame->record.gradient->gradientAngle, c.expected);
  }
}

// Both calls stop at the guard at the top of createFrameForObject, before anything is created.
TEST(VKPDFGraphicFrame, NoSpreadNoFrame) {
  ConverterDocument fixture;
  fixture.data()->currentSpread = nullptr;
  ObjectList list;
  VKPDFPageObject &object = paintedRect(list, kRed, kRed, 1);
  list.end();
  EXPECT_EQ(fixture.document()->createFrameForObject(&object, true), nullptr);
  EXPECT_EQ(fixture.document()->createFrameForObject(nullptr, true), nullptr);
}

TEST(VKPDFGraphicFrame, FramesOnTheScanLayerAreMarked) {
  ConverterDocument fixture;
  // Has to come before the frames, as it supplies the OCR layer id they are compared with. An id
  // of 0 would mean no such layer and mark nothing.
  VKPDFMakeOCRLayer(&fixture.context(), false);
  const int32_t ocrLayer = fixture.context().content->ocrLayerId;
  ASSERT_NE(ocrLayer, 0);
  ObjectList list;
  VKPDFPageObject &scan = paintedRect(list, kRed, kRed, 1);
  scan.layerId = ocrLayer;
  VKPDFPageObject &drawn = paintedRect(list, kRed, kRed, 1);
  list.end();
  VKPageItem *scanFrame = fixture.document()->createFrameForObject(&scan, false);
  VKPageItem *drawnFrame = fixture.document()->createFrameForObject(&drawn, false);
  ASSERT_NE(scanFrame, nullptr);
  ASSERT_NE(drawnFrame, nullptr);
  // The unchanged id also shows that the layer was found on the spread; otherwise the fallback
  // would have put the first layer's id here.
  EXPECT_EQ(scanFrame->record.ItemLayer, ocrLayer);
  EXPECT_NE(scanFrame->record.itemFlags & kVKPageItemOnOCRLayer, 0u);
  EXPECT_NE(drawnFrame->record.ItemLayer, ocrLayer);
  EXPECT_EQ(drawnFrame->record.itemFlags & kVKPageItemOnOCRLayer, 0u);
}

}  // namespace
