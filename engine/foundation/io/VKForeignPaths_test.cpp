/*
 * Runs tables of paths through both converters and compares the answer and the resulting record,
 * so a refused path must also come back unchanged. Both tables share expectConversions, which
 * takes the converter as a function pointer.
 */
#include "engine/foundation/io/VKForeignPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/strings/VKCString.h"
#include "testing/UniStrRecords.h"

namespace {

using ardix::testing::recordOf;
using ardix::testing::unitsOf;

struct Case {
  std::u16string path;
  bool converted;
  std::u16string result;
};

// Converts each case's path and checks the answer and the record after it.
template <size_t count>
void expectConversions(bool (*convert)(VKUniStr1024 *), const Case (&cases)[count]) {
  for (const Case &test : cases) {
    VKUniStr1024 record = recordOf(test.path);
    // Narrowing the units is only for the failure message and suits the ASCII paths used here.
    EXPECT_EQ(convert(&record), test.converted) << std::string(test.path.begin(), test.path.end());
    EXPECT_EQ(unitsOf(record), test.result);
    // The units must still end in a zero after the path has grown or shrunk.
    EXPECT_EQ(record.units[record.count], 0);
  }
}

TEST(VKForeignPaths, ConvertsWindowsPaths) {
  // The refusals sit on the limits: the drive root has 3 units where 4 are needed, and two lone
  // backslashes need a third unit.
  const Case cases[] = {
      {u"C:\\Docs\\a.tif", true, u"/C/Docs/a.tif"},
      {u"\\\\srv\\share\\a.tif", true, u"//srv/share/a.tif"},
      {u"C:/x", false, u"C:/x"},
      {u"C:\\", false, u"C:\\"},
      {u"\\\\", false, u"\\\\"},
      {u"1:\\x", false, u"1:\\x"},
      {u"/usr/a", false, u"/usr/a"},
  };
  expectConversions(VKUniStrWindowsToPOSIXPath, cases);
}

TEST(VKForeignPaths, ConvertsHFSPaths) {
  // A closing or doubled colon makes an empty component, which adds no slash. A bare name is
  // reported as converted although its text stays the same.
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
  expectConversions(VKUniStrHFSToPOSIXPath, cases);
}

TEST(VKForeignPaths, HasNoStartupVolumeName) {
  // Filled beforehand, so a call that left the buffer alone would fail.
  char name[kVKCStringBufferSize] = "previous";
  VKGetStartupVolumeName(name);
  EXPECT_STREQ(name, "");
}

}  // namespace
