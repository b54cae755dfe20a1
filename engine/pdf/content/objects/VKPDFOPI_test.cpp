// OPI dictionaries of XObjects.

#include "engine/pdf/content/objects/VKPDFOPI.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// The image XObject 10 with "/OPI opi", objects in others beside it.
struct OPIFile {
  // Reads the XObject while constructing, so a test only has to look at the result.
  explicit OPIFile(const std::string &opi,
                   std::initializer_list<std::pair<int, std::string>> others = {})
      : opened(make(opi, others)) {
    EXPECT_EQ(opened.status, 0);
    VKPDFObjectRef ref;
    ref.number = 10;
    VKPDFReadXObject(&opened.context, &ref, &xobject);
    // References followed inside the OPI dictionary must all be off the stack again when reading
    // ends.
    EXPECT_EQ(opened.context.referenceStack, nullptr);
  }
  // Runs before the members are destroyed, so the context is still open while the XObject is
  // released.
  ~OPIFile() { VKPDFXObjectRelease(&xobject); }

  static std::string make(const std::string &opi,
                          std::initializer_list<std::pair<int, std::string>> others) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    for (const auto &[number, text] : others) builder.addObject(number, text);
    // The OPI text is pasted in as it stands, so an unclosed one runs on into /Length and the rest
    // of the object. The stream's eight bytes match 4 by 2 pixels of one 8-bit component.
    builder.addObject(10,
                      "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                      "/ColorSpace /DeviceGray /OPI " +
                          opi + " /Length 8 >>\nstream\n01234567\nendstream");
    builder.endRevision();
    return builder.text();
  }

  const VKPDFOPIInfo &info() const { return xobject.opi; }
  std::string linkedFile() const {
    char text[kVKCStringBufferSize];
    VKUniStrToUTF8(&xobject.linkedFile.path, text);
    return text;
  }
  std::string colorName() const {
    std::string text;
    // Narrows each unit to a char, which is enough for the ASCII names used here.
    for (uint32_t index = 0; index < xobject.opi.colorName.count; ++index)
      text += static_cast<char>(xobject.opi.colorName.units[index]);
    return text;
  }

  OpenedContext opened;
  VKPDFXObject xobject;
};

uint32_t grayMap(const VKPDFOPIInfo &info) { return (info.flags >> kVKPDFOPIGrayMapShift) & 3; }

TEST(VKPDFOPI, ReadsPlacementCropAndImageValues) {
  // Passed-over values stand between the wanted ones. /ColorType follows the nested /Inks array,
  // so it is read only if the skipping stops at the outer bracket.
  OPIFile file(
      "<< /Type /OPI /Version 1.3 /F (Server:Images:photo.tif) /Size [2400 1800] "
      "/CropRect [0 0 2400 1800] /CropFixed [0 0 2400.5 1800] "
      "/Position [10 20 10 200 300 200 300 20] /Resolution [300 300] /ImageType [1 8] "
      "/Tint 0.997 /Overprint true /Transparency false /IncludedImageQuality 2 "
      "/Tags [[1 2]] /Comments (scanned) /Inks [/monochrome (Ink One) 0.5 [(Ink) 1]] "
      "/ColorType /Process >>");
  const VKPDFOPIInfo &info = file.info();
  EXPECT_NE(info.flags & kVKPDFOPIHasOPI, 0u);
  EXPECT_EQ(info.version, 1.3);
  // A colon-separated (HFS) path is named by its POSIX form.
  EXPECT_EQ(file.linkedFile(), "/Volumes/Server/Images/photo.tif");
  EXPECT_EQ(info.size[0], 2400);
  EXPECT_EQ(info.size[1], 1800);
  EXPECT_NE(info.flags & kVKPDFOPICropFixed, 0u);
  EXPECT_EQ(info.cropFixed.right, 2400.5);
  // The first pair in the file is the lower left corner, though that corner has index 2 in the
  // array.
  EXPECT_EQ(info.position[kVKPDFOPILowerLeft].x, 10);
  EXPECT_EQ(info.position[kVKPDFOPILowerLeft].y, 20);
  EXPECT_EQ(info.position[kVKPDFOPIUpperLeft].y, 200);
  EXPECT_EQ(info.position[kVKPDFOPIUpperRight].x, 300);
  EXPECT_EQ(info.position[kVKPDFOPILowerRight].y, 20);
  EXPECT_EQ(info.resolution[1], 300);
  EXPECT_EQ(info.samplesPerPixel, 1);
  EXPECT_EQ(info.bitsPerSample, 8);
  // One sample of 8 bits is grey; with 1 bit it would be model 1.
  EXPECT_EQ(info.colorModel, 2);
  // The 0.997 of the file has been rounded up to full tint by VKNormalizeTint.
  EXPECT_EQ(info.tint, 1);
  EXPECT_NE(info.flags & kVKPDFOPIOverprint, 0u);
  // /Transparency false is what sets the opaque bit.
  EXPECT_NE(info.flags & kVKPDFOPIOpaque, 0u);
  EXPECT_EQ((info.flags >> kVKPDFOPIQualityShift) & 3, 2u);
  EXPECT_EQ((info.flags >> kVKPDFOPIColorTypeShift) & 3, 2u);
  // The keys after the skipped values were still read.
  EXPECT_EQ(file.xobject.width, 4);
}

TEST(VKPDFOPI, ColoursAsInksOrAsRGB) {
  // Four numbers and a name: the fourth number is black, so 1 becomes 65535.
  OPIFile inks("<< /Color [0 0 0 1 (Black)] >>");
  EXPECT_NE(inks.info().flags & kVKPDFOPIKnownColor, 0u);
  EXPECT_EQ(inks.info().color[0], 0);
  EXPECT_EQ(inks.info().color[2], 0);
  EXPECT_EQ(inks.info().color[3], 65535);
  EXPECT_EQ(inks.colorName(), "Black");
  // No /Tint is given; the colour itself sets full tint.
  EXPECT_EQ(inks.info().tint, 1);

  // Three numbers closed at once are RGB, so red turns into no cyan with full magenta and yellow.
  // /ImageType after it shows that the colour reader stopped at its own bracket.
  OPIFile rgb("<< /Color [1 0 0] /ImageType [3 8] >>");
  EXPECT_EQ(rgb.info().color[0], 0);
  EXPECT_EQ(rgb.info().color[1], 65535);
  EXPECT_EQ(rgb.info().color[2], 65535);
  EXPECT_EQ(rgb.info().color[3], 0);
  EXPECT_EQ(rgb.colorName(), "");
  EXPECT_EQ(rgb.info().colorModel, 3);
}

TEST(VKPDFOPI, GrayMapsAndVersionDictionaries) {
  OPIFile even("<< /GrayMap [0 2 4 6] >>");
  // The steps are 2, 2 and 2, so the map is only marked present.
  EXPECT_EQ(grayMap(even.info()), 1u);
  OPIFile uneven("<< /GrayMap [0 2 5] >>");
  // The steps are 2 and 3, and the value 2 replaces the 1 in the field; combining the bits would
  // give 3.
  EXPECT_EQ(grayMap(uneven.info()), 2u);

  // Both version dictionaries land in one record; later values win.
  OPIFile versions(
      "<< /1.3 << /Type /OPI /Size [100 50] /Resolution [72 72] >> "
      "/2.0 << /Type /OPI /Size [200 80] /MainImage (main.tif) >> >>");
  EXPECT_EQ(versions.info().version, 2.0);
  EXPECT_EQ(versions.info().size[0], 200);
  // Only the 1.3 dictionary has a resolution, and it survives because the record is not reset
  // between the two.
  EXPECT_EQ(versions.info().resolution[0], 72);

  // A version dictionary given by reference, with a file specification
  // dictionary whose Unicode name wins.
  OPIFile referenced("<< /2.0 11 0 R >>",
                     {{11,
                       "<< /Type /OPI /F << /Type /Filespec /UF <FEFF00680069002E007400690066> "
                       "/F (old.tif) >> /Size [64 32] >>"}});
  // Object 11 has no /Version of its own, so the value comes from the /2.0 key that refers to it.
  EXPECT_EQ(referenced.info().version, 2.0);
  EXPECT_EQ(referenced.info().size[1], 32);
  EXPECT_EQ(referenced.linkedFile(), "hi.tif");
}

TEST(VKPDFOPI, TruncatedDictionariesStop) {
  // Each text breaks off inside a value, so the readers meet the rest of the object where numbers
  // or brackets should be. The test passes only if every reading loop comes to an end, including
  // the ink list with two arrays still open.
  for (const char *opi :
       {"<< /Color [0 0", "<< /GrayMap [1 2 3", "<< /Inks [[(a) 1", "<< /Position ["}) {
    OPIFile file(opi);
    EXPECT_NE(file.info().flags & kVKPDFOPIHasOPI, 0u) << opi;
  }
}

}  // namespace
