/*
 * Checks the in-place conversion of Windows and HFS paths to POSIX form, and the startup volume
 * name. Each case goes into a fixed-size record, is converted, and is read back to compare both
 * the returned flag and the text.
 */
#include "engine/foundation/VKForeignPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/VKCString.h"

namespace {

VKUniStr1024 recordOf(const std::u16string &text) {
  VKUniStr1024 record;
  VKUniStrSetChars(&record, text.data(), static_cast<int64_t>(text.size()));
  return record;
}

// Reads by count rather than up to a terminator, so a wrong count shows up as a wrong text.
std::u16string textOf(const VKUniStr1024 &record) {
  return std::u16string(record.units, record.count);
}

struct Case {
  std::u16string path;
  bool converted;
  std::u16string result;
};

TEST(VKForeignPaths, ConvertsWindowsPaths) {
  const Case cases[] = {
      {u"C:\\Docs\\a.tif", true, u"/C/Docs/a.tif"},
      {u"\\\\srv\\share\\a.tif", true, u"//srv/share/a.tif"},
      {u"C:/x", false, u"C:/x"},
      {u"C:\\", false, u"C:\\"},
      {u"\\\\", false, u"\\\\"},
      {u"1:\\x", false, u"1:\\x"},
      {u"/usr/a", false, u"/usr/a"},
  };
  for (const Case &test : cases) {
    VKUniStr1024 record = recordOf(test.path);
    EXPECT_EQ(VKUniStrWindowsToPOSIXPath(&record), test.converted);
    // Also compared when the function returns false, which proves that a refused path is left as
    // it was.
    EXPECT_EQ(textOf(record), test.result);
  }
}

TEST(VKForeignPaths, ConvertsHFSPaths) {
  // The separators trade places: a slash inside an HFS name becomes a colon, so "1/2 scale.tif"
  // gives "1:2 scale.tif".
  const Case cases[] = {
      {u"Vol:dir:file", true, u"/Volumes/Vol/dir/file"},
      {u"Macintosh HD:Users:a b:pic.tif", true, u"/Volumes/Macintosh HD/Users/a b/pic.tif"},
      {u"Vol:dir:1/2 scale.tif", true, u"/Volumes/Vol/dir/1:2 scale.tif"},
      {u"Vol:", true, u"/Volumes/Vol"},
      {u"Vol:dir::file", true, u"/Volumes/Vol/dir/file"},
      {u":dir:file", true, u"dir/file"},
      {u"pic.tif", true, u"pic.tif"},
      {u"/Users/a", false, u"/Users/a"},
      {u"", false, u""},
  };
  for (const Case &test : cases) {
    VKUniStr1024 record = recordOf(test.path);
    EXPECT_EQ(VKUniStrHFSToPOSIXPath(&record), test.converted);
    EXPECT_EQ(textOf(record), test.result);
    // The record must stay zero-terminated after its length changes.
    EXPECT_EQ(record.units[record.count], 0);
  }
}

TEST(VKForeignPaths, HasNoStartupVolumeName) {
  // Starts non-empty, so the test fails if the call writes nothing.
  char name[kVKCStringBufferSize] = "previous";
  VKGetStartupVolumeName(name);
  EXPECT_STREQ(name, "");
}

}  // namespace
