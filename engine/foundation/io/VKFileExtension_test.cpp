/*
 * Checks the extension lookup through its byte and UTF-16 entry points, running the same table of
 * paths through both.
 */
#include "engine/foundation/io/VKFileExtension.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VKFileExtension, LowercaseExtension) {
  struct Case {
    const char *path;
    const char *extension;
  };
  const Case cases[] = {
      {"Photo.JPEG", ".jpeg"},
      {"/a.b/archive.tar.GZ", ".gz"},
      {"name.abcdefgh", ".abcdefgh"},
      {"name.abcdefghi", ""},
      {".profile", ""},
      {"README", ""},
      {"", ""},
  };
  for (const Case &c : cases) {
    char extension[kVKFileExtensionBufferSize];
    VKGetLowercaseExtension(c.path, extension);
    EXPECT_STREQ(extension, c.extension) << c.path;

    // Widening each char to one unit gives correct UTF-16 here because the table's paths are
    // ASCII.
    std::u16string widePath(c.path, c.path + std::char_traits<char>::length(c.path));
    VKGetLowercaseExtensionUni(widePath.c_str(), extension);
    EXPECT_STREQ(extension, c.extension) << c.path;
  }
}

// A lookup that compared low bytes would take the unit at index 1 for a dot and give ".pdf".
TEST(VKFileExtension, OnlyAFullStopUnitCountsAsTheDot) {
  // U+012E has the low byte of '.', but it is not a full stop.
  const char16_t path[] = {u'a', 0x012E, u'p', u'd', u'f', 0};
  char extension[kVKFileExtensionBufferSize];
  VKGetLowercaseExtensionUni(path, extension);
  EXPECT_STREQ(extension, "");
}

}  // namespace
