// File type codes from path extensions.

#include "engine/model/VKFileTypes.h"

#include <gtest/gtest.h>

#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"

namespace {

TEST(VKFileTypes, ExtensionsGiveTheirTypeCodes) {
  struct Case {
    const char *path;
    uint32_t type;
  } cases[] = {
      {"/a/photo.tif", VKFileTypeCode("TIFF")}, {"photo.TIFF", VKFileTypeCode("TIFF")},
      {"photo.JPG", VKFileTypeCode("JPEG")},    {"photo.jpeg", VKFileTypeCode("JPEG")},
      {"logo.png", VKFileTypeCode("PNGf")},     {"art.eps", VKFileTypeCode("EPSF")},
      {"archive.tar.gz", 0},                    {".png", 0},
      {"/a/.hidden/name", 0},                   {"photo.averylongextension", 0},
      {"", 0},                                  {"noextension", 0},
  };
  for (const Case &test : cases) EXPECT_EQ(VKFileTypeFromPathString(test.path), test.type) << test.path;
  EXPECT_EQ(VKFileTypeFromPathString(nullptr), 0u);
  VKUniStr1024 path = {};
  EXPECT_EQ(VKFileTypeFromUniPath(&path), 0u);
  VKUniStrSetCString(&path, "Image01-p01.tif");
  EXPECT_EQ(VKFileTypeFromUniPath(&path), VKFileTypeCode("TIFF"));
}

}  // namespace

namespace {

TEST(VKFileTypes, FirstRowWinsInEveryLookup) {
  EXPECT_EQ(VKLinkFileTypeRowCount(), 63);
  struct Case {
    const char *extension;
    uint32_t type;
  } extensions[] = {
      {".png", VKFileTypeCode("PNGf")}, {".ai", VKFileTypeCode("PDF ")},
      {".docX", VKFileTypeCode("MSWD")}, {".DOCX", VKFileTypeCode("MSWD")},
      {".docx", VKFileTypeCode("MSWD")}, {".mpo", VKFileTypeCode("MPO\0")},
      {".jp2", VKFileTypeCode("JP2\0")}, {"", 0}, {".xyz", 0}, {"png", 0},
  };
  for (const Case &test : extensions)
    EXPECT_EQ(VKFileTypeFromExtension(test.extension), test.type) << test.extension;

  char text[kVKFileTypeTextSize] = "junk";
  EXPECT_EQ(VKExtensionForFileType(VKFileTypeCode("MSWD"), text), 1);
  EXPECT_STREQ(text, ".doc");
  EXPECT_EQ(VKExtensionForFileType(VKFileTypeCode("TIFF"), text), 1);
  EXPECT_STREQ(text, ".tif");
  EXPECT_EQ(VKFormatNameForFileType(0x706E6720, text), 1);
  EXPECT_STREQ(text, "PNG");
  EXPECT_EQ(VKFormatNameForFileType(VKFileTypeCode("PNGf"), text), 1);
  EXPECT_STREQ(text, "Portable Network Graphics (PNG)");
  EXPECT_EQ(VKFormatNameForFileType(VKFileTypeCode("TIFF"), text), 1);
  EXPECT_STREQ(text, "TIFF");
  EXPECT_EQ(VKFormatNameForFileType(0, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(VKExtensionForFileType(VKFileTypeCode("ZZZZ"), text), 0);
  EXPECT_STREQ(text, "");

  auto name = [](const char *value) { return VKRef<VKString>::adopt(new VKString(value)); };
  EXPECT_EQ(VKFileTypeForFormatName(name("PNG").get()), VKFileTypeCode("PNGf"));
  EXPECT_EQ(VKFileTypeForFormatName(name("Windows Meta Files").get()), VKFileTypeCode("WMF\0"));
  EXPECT_EQ(VKFileTypeForFormatName(name("png").get()), 0u);
  EXPECT_EQ(VKFileTypeForFormatName(nullptr), 0u);
  EXPECT_EQ(VKFileTypeFromPath("/a/photo.JPG"), VKFileTypeCode("JPEG"));
  EXPECT_EQ(VKFileTypeFromPath("photo.jpe"), 0u);
}

}  // namespace
