// File type codes from path extensions.

#include "engine/model/VKFileTypes.h"

#include <gtest/gtest.h>

#include "engine/foundation/strings/VKFourCharCode.h"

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
