// File type codes from path extensions.

#include "engine/model/VKFileTypes.h"

#include <gtest/gtest.h>

#include "engine/foundation/VKFourCharCode.h"

namespace {

TEST(VKFileTypes, ExtensionsGiveTheirTypeCodes) {
  struct Case {
    const char *path;
    uint32_t type;
  } cases[] = {
      {"/a/photo.tif", VKFourCharCode("TIFF")}, {"photo.TIFF", VKFourCharCode("TIFF")},
      {"photo.JPG", VKFourCharCode("JPEG")},    {"photo.jpeg", VKFourCharCode("JPEG")},
      {"logo.png", VKFourCharCode("PNGf")},     {"art.eps", VKFourCharCode("EPSF")},
      {"archive.tar.gz", 0},                    {".png", 0},
      {"/a/.hidden/name", 0},                   {"photo.averylongextension", 0},
      {"", 0},                                  {"noextension", 0},
  };
  for (const Case &test : cases) EXPECT_EQ(VKFileTypeFromPathString(test.path), test.type) << test.path;
  EXPECT_EQ(VKFileTypeFromPathString(nullptr), 0u);
  VKUniStr1024 path = {};
  EXPECT_EQ(VKFileTypeFromUniPath(&path), 0u);
  VKUniStrSetCString(&path, "Image01-p01.tif");
  EXPECT_EQ(VKFileTypeFromUniPath(&path), VKFourCharCode("TIFF"));
}

}  // namespace
