/*
 * Builds small PDF files in memory, reads an XObject from them with VKPDFReadXObject and checks
 * the fields, flags and masks of the resulting record. The fixture wraps a dictionary body in a
 * complete file, opens it, reads object 10 in its constructor and releases the record in its
 * destructor, so a test only inspects the finished record. Two tests do without the fixture: the
 * one on image names and the one on an object the file lacks. Several expectations depend on the
 * order of the keys in the body, so reordering a body can change what it tests.
 */
#include "engine/pdf/content/objects/VKPDFXObject.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// A file whose object 10 is the XObject "<< body >>" followed by a stream
// of `data`, beside the objects in `others`.
struct XObjectFile {
  // The file is built and opened in the initialiser list, so the constructor body can read from
  // the context at once.
  XObjectFile(const std::string &body,
              std::initializer_list<std::pair<int, std::string>> others = {},
              const std::string &data = "q Q")
      : opened(make(body, others, data)) {
    // A constructor cannot use the ASSERT macros, which return from the function, so after a
    // failed open the read still runs.
    EXPECT_EQ(opened.status, 0);
    VKPDFObjectRef ref;
    ref.number = 10;
    VKPDFReadXObject(&opened.context, &ref, &xobject);
    // The reader has to take back every reference it pushed; this is checked for each body,
    // including the mask that names itself.
    EXPECT_EQ(opened.context.referenceStack, nullptr);
  }
  ~XObjectFile() { VKPDFXObjectRelease(&xobject); }

  static std::string make(const std::string &body,
                          std::initializer_list<std::pair<int, std::string>> others,
                          const std::string &data) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    for (const auto &[number, text] : others) builder.addObject(number, text);
    // The length is taken from the data alone, without the line end before endstream: the default
    // "q Q" gives /Length 3, the streamLength an image test expects.
    builder.addObject(10, "<< " + body + " /Length " + std::to_string(data.size()) +
                              " >>\nstream\n" + data + "\nendstream");
    builder.endRevision();
    return builder.text();
  }

  OpenedContext opened;
  VKPDFXObject xobject;
};

// Four by two pixels of one 8-bit grey component take 4 * 2 = 8 bytes, which is the /Length and
// the eight digits of data.
const char *kMaskStream =
    "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
    "/ColorSpace /DeviceGray /Length 8 >>\nstream\n01234567\nendstream";

TEST(VKPDFXObject, ReadsAnImageDictionary) {
  // The height is given by reference: object 9 holds 100, and the record must hold that value, not
  // the object number. The null in /DecodeParms keeps the place of the first filter, so the colour
  // transform belongs to the DCT filter.
  XObjectFile file(
      "/Type /XObject /Subtype /Image /Width 200 /Height 9 0 R /BitsPerComponent 8 "
      "/ColorSpace /DeviceRGB /Filter [/FlateDecode /DCTDecode] /DecodeParms [null << "
      "/ColorTransform 1 >>] "
      "/Interpolate true /Intent /Perceptual /Name /Im3 /ImageName (photo.jpg) /Metadata 12 0 R",
      {{9, "100"}});
  const VKPDFXObject &image = file.xobject;
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 100);
  EXPECT_EQ(image.bitsPerComponent, 8);
  EXPECT_EQ(image.imageKind, kVKPDFImageRGB);
  EXPECT_EQ(image.components, 3);
  EXPECT_EQ(VKPDFXObjectType(&image), kVKPDFXObjectTypeXObject);
  EXPECT_EQ(VKPDFXObjectSubtype(&image), kVKPDFXObjectSubtypeImage);
  EXPECT_NE(image.flags & kVKPDFXObjectInterpolate, 0u);
  EXPECT_EQ(image.renderingIntent, 2);
  EXPECT_STREQ(image.header.name, "Im3");
  EXPECT_EQ(VKPDFXObjectImageName(&image), u"photo.jpg");
  EXPECT_EQ(image.metadataRef.number, 12);
  EXPECT_EQ(image.streamParameters.filterKinds[0], kVKPDFFilterFlate);
  EXPECT_EQ(image.streamParameters.filterKinds[1], kVKPDFFilterDCT);
  EXPECT_EQ(image.streamParameters.colorTransform, 1);
  EXPECT_EQ(image.streamLength, 3);
  EXPECT_EQ(image.decryptionNumber, 10);
  // The offset is where the lexer stands after the "stream" keyword (and the
  // line end it took with it), as the stream opener expects it.
  const int64_t keywordEnd = static_cast<int64_t>(file.opened.bytes.find("stream\nq Q") + 6);
  // With "stream" starting at byte 300, keywordEnd is 306, and both 306 and 307 pass: before or
  // after the single line feed.
  EXPECT_GE(image.streamOffset, keywordEnd);
  EXPECT_LE(image.streamOffset, keywordEnd + 1);
}

// Records are copied whole: a copy shares the held name, renaming one leaves
// the other's, and an empty name clears the record's.
TEST(VKPDFXObject, ImageNamesOutliveTheirSourceAndSurviveCopies) {
  VKPDFContext context;
  VKPDFXObject image;
  EXPECT_TRUE(VKPDFXObjectImageName(&image).empty());
  VKUniStr1024 name;
  VKUniStrSetCString(&name, "scan.tif");
  VKPDFXObjectSetImageName(&context, &image, &name);
  // Overwriting the caller's buffer shows that the record does not read its name from there.
  VKUniStrSetCString(&name, "other.tif");
  EXPECT_EQ(VKPDFXObjectImageName(&image), u"scan.tif");

  VKPDFXObject copy = image;
  VKPDFXObjectSetImageName(&context, &copy, &name);
  EXPECT_EQ(VKPDFXObjectImageName(&copy), u"other.tif");
  EXPECT_EQ(VKPDFXObjectImageName(&image), u"scan.tif");

  VKUniStrClear(&name);
  VKPDFXObjectSetImageName(&context, &copy, &name);
  EXPECT_TRUE(VKPDFXObjectImageName(&copy).empty());
  EXPECT_EQ(VKPDFXObjectImageName(&image), u"scan.tif");
}

TEST(VKPDFXObject, KindFollowsColourSpaceAndDefaults) {
  struct Case {
    std::string body;
    int32_t kind;
    int32_t components;
    int32_t bits;
  };
  // The last two cases hold the same keys in a different order. A colour space after /ImageMask
  // sets the kind to RGB, while /ImageMask coming last makes it a bitmap again but leaves the 3
  // components. Without a colour space the result is a bitmap of one component, with 1 bit unless
  // the body says otherwise.
  const Case cases[] = {
      {"/BitsPerComponent 1 /ColorSpace /DeviceGray", kVKPDFImageGray, 1, 1},
      {"/ColorSpace /DeviceCMYK /BitsPerComponent 8", kVKPDFImageCMYK, 4, 8},
      {"/ColorSpace /Lab /BitsPerComponent 8", kVKPDFImageLab, 3, 8},
      {"/BitsPerComponent 8", kVKPDFImageBitmap, 1, 8},
      {"/Width 3", kVKPDFImageBitmap, 1, 1},
      {"/ImageMask true /BitsPerComponent 1 /ColorSpace /DeviceRGB", kVKPDFImageRGB, 3, 1},
      {"/BitsPerComponent 1 /ColorSpace /DeviceRGB /ImageMask true", kVKPDFImageBitmap, 3, 1},
  };
  for (const Case &test : cases) {
    XObjectFile file("/Subtype /Image " + test.body);
    EXPECT_EQ(file.xobject.imageKind, test.kind) << test.body;
    EXPECT_EQ(file.xobject.components, test.components) << test.body;
    EXPECT_EQ(file.xobject.bitsPerComponent, test.bits) << test.body;
  }
}

TEST(VKPDFXObject, KeepsEightDecodeValuesTruncated) {
  XObjectFile reversed("/Decode [1 0]");
  EXPECT_EQ(reversed.xobject.decodeCount, 2);
  EXPECT_EQ(reversed.xobject.decode[0], 1);
  EXPECT_EQ(reversed.xobject.decode[1], 0);
  XObjectFile halves("/Decode [0.5 1]");
  EXPECT_EQ(halves.xobject.decode[0], 0);
  EXPECT_EQ(halves.xobject.decode[1], 1);
  // Of the ten values the first eight are kept, so index 7 holds 9 and both 7s are dropped. The
  // width behind the array shows that the surplus values are still consumed.
  XObjectFile ten("/Decode [0 1 0 1 0 1 0 9 7 7] /Width 5");
  EXPECT_EQ(ten.xobject.decodeCount, 8);
  EXPECT_EQ(ten.xobject.decode[7], 9);
  EXPECT_EQ(ten.xobject.width, 5);
}

TEST(VKPDFXObject, ReadsMasksIntoRecordsOfTheirOwn) {
  // A colour key is an array of ranges, not a stream, so no mask record is made and reading goes
  // on with the next key.
  XObjectFile colourKey("/Mask [0 10 0 10 0 10] /Width 2");
  EXPECT_EQ(colourKey.xobject.softMask, nullptr);
  EXPECT_EQ(colourKey.xobject.width, 2);

  // The widths differ, 4 for the mask and 3 for the image, so a mask read into the image's own
  // record would show.
  XObjectFile stencil("/Mask 5 0 R /Width 3", {{5, kMaskStream}});
  const VKPDFXObject *mask = VKPDFXObjectSoftMask(&stencil.xobject);
  ASSERT_NE(mask, nullptr);
  EXPECT_NE(mask->flags & kVKPDFXObjectIsMask, 0u);
  EXPECT_EQ(mask->header.objectRef.number, 5);
  EXPECT_EQ(mask->width, 4);
  EXPECT_EQ(mask->imageKind, kVKPDFImageGray);
  EXPECT_GT(mask->streamOffset, 0);
  EXPECT_EQ(stencil.xobject.width, 3);

  // With both, the later key's stream is the mask.
  XObjectFile both(
      "/SMask 6 0 R /Mask 5 0 R /SMaskInData 1",
      {{5, kMaskStream}, {6, "<< /Subtype /Image /Width 9 /Length 0 >>\nstream\n\nendstream"}});
  ASSERT_NE(VKPDFXObjectSoftMask(&both.xobject), nullptr);
  EXPECT_EQ(VKPDFXObjectSoftMask(&both.xobject)->header.objectRef.number, 5);
  // The 1 in the file is reported as 2 by the accessor, so the two numbers must not be compared
  // directly.
  EXPECT_EQ(VKPDFXObjectSoftMaskInData(&both.xobject), 2u);

  // A mask that names itself ends at the reference limit.
  XObjectFile cycle("/SMask 10 0 R /Width 7");
  EXPECT_EQ(cycle.xobject.width, 7);
  EXPECT_NE(VKPDFXObjectSoftMask(&cycle.xobject), nullptr);
}

TEST(VKPDFXObject, NameXNeverBecomesTheName) {
  XObjectFile x("/Name /X");
  EXPECT_STREQ(x.xobject.header.name, "");
  // The name may also be written as a string in parentheses and is stored the same way.
  XObjectFile named("/Name (Fm1)");
  EXPECT_STREQ(named.xobject.header.name, "Fm1");
}

TEST(VKPDFXObject, ReadsAFormWithItsGroup) {
  // Object 7 is not in the file; the resource map still has an entry for Im1, found by its name.
  // The group's /Type and /S sit in a nested dictionary and must not disturb the form's own
  // subtype.
  XObjectFile form(
      "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 100 50] /Matrix [2 0 0 2 10 10] "
      "/Resources << /XObject << /Im1 7 0 R >> /ProcSet [/PDF /ImageC] >> "
      "/Group << /Type /Group /S /Transparency /I true /K false /CS /DeviceRGB >> /PieceInfo << /A "
      "<< /B 1 >> >> "
      "/OC 12 0 R /Off 14 0 R");
  const VKPDFXObject &x = form.xobject;
  EXPECT_EQ(VKPDFXObjectSubtype(&x), kVKPDFXObjectSubtypeForm);
  EXPECT_EQ(VKPDFXObjectFormType(&x), kVKPDFXObjectFormTypeForm);
  EXPECT_EQ(x.bbox.right, 100);
  EXPECT_EQ(x.bbox.bottom, 50);
  EXPECT_NE(x.flags & kVKPDFXObjectHasMatrix, 0u);
  EXPECT_EQ(x.matrix.a, 2);
  EXPECT_EQ(x.matrix.ty, 10);
  ASSERT_NE(x.header.resources, nullptr);
  EXPECT_NE(VKPDFResourceNamed(x.header.resources->map(kVKPDFResourceXObject), "Im1"), nullptr);
  EXPECT_NE(x.flags & kVKPDFXObjectGroup, 0u);
  EXPECT_NE(x.flags & kVKPDFXObjectIsolated, 0u);
  EXPECT_EQ(x.flags & kVKPDFXObjectKnockout, 0u);
  EXPECT_EQ(x.groupColorModel, kVKPDFModelRGB);
  EXPECT_EQ(x.linkedObjectNumber, 14);
  EXPECT_GT(x.streamOffset, 0);

  // An indirect group is followed too. Its colour space is an array, not a device name, which
  // leaves the model at 0, and the absent /I leaves the isolated flag clear while /K sets
  // knockout.
  XObjectFile iccGroup("/Subtype /Form /Group 8 0 R",
                       {{8, "<< /S /Transparency /K true /CS [/ICCBased 7 0 R] >>"}});
  EXPECT_EQ(iccGroup.xobject.groupColorModel, 0);
  EXPECT_NE(iccGroup.xobject.flags & kVKPDFXObjectKnockout, 0u);
  EXPECT_EQ(iccGroup.xobject.flags & kVKPDFXObjectIsolated, 0u);
}

TEST(VKPDFXObject, ReadsTypeFormOnlyBeforeFormType) {
  XObjectFile typed("/Type /Form /FormType 1 /Width 4");
  EXPECT_EQ(VKPDFXObjectType(&typed.xobject), kVKPDFXObjectTypeForm);
  EXPECT_EQ(VKPDFXObjectFormType(&typed.xobject), kVKPDFXObjectFormTypeForm);
  EXPECT_EQ(typed.xobject.width, 4);
  // The token after /Form is a key of its own when it is not /FormType.
  XObjectFile untyped("/Type /Form /Subtype /PS /Width 6");
  EXPECT_EQ(VKPDFXObjectType(&untyped.xobject), 0u);
  EXPECT_EQ(VKPDFXObjectSubtype(&untyped.xobject), kVKPDFXObjectSubtypePS);
  EXPECT_EQ(untyped.xobject.width, 6);
  // The bare name /Image, standing where a key would, sets the form type without any /FormType.
  XObjectFile bareImage("/Image /Width 2");
  EXPECT_EQ(VKPDFXObjectFormType(&bareImage.xobject), kVKPDFXObjectFormTypeImage);
}

TEST(VKPDFXObject, PassesPhotoshopDataOver) {
  // The block lies between two keys, so the height proves that reading resumes right behind its
  // end marker.
  XObjectFile file("/Width 3\n%BeginPhotoshop: 12\n% 3842494D\n% 0404\n%EndPhotoshop\n/Height 4");
  EXPECT_EQ(file.xobject.width, 3);
  EXPECT_EQ(file.xobject.height, 4);
}

// Object 40 does not exist in this file, so the record shows the values a dictionary without those
// keys would give, and an offset of 0 for no stream.
TEST(VKPDFXObject, MissingObjectGivesTheDefaults) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog >>");
  builder.endRevision();
  OpenedContext opened(builder.text());
  VKPDFXObject xobject;
  VKPDFObjectRef ref;
  ref.number = 40;
  VKPDFReadXObject(&opened.context, &ref, &xobject);
  EXPECT_EQ(xobject.bitsPerComponent, 1);
  EXPECT_EQ(xobject.imageKind, kVKPDFImageBitmap);
  EXPECT_EQ(xobject.streamOffset, 0);
}

}  // namespace
