/*
 * Checks the path-name helpers on C strings and counted UTF-16 records, and the existence check
 * against a real temporary file. The name helpers edit their argument in place, so each case
 * starts from a fresh copy and compares what is left in it.
 */
#include "engine/foundation/io/VKPathNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testing/ScopedEnvironment.h"
#include "testing/UniStrRecords.h"

namespace {

using ardix::testing::recordOf;
using ardix::testing::unitsOf;

TEST(VKPathNames, RemovesExtensions) {
  const struct {
    const char *text;
    // Only the last, short extension goes: the 8 characters after the dot in photo.jpeg2000 are
    // dropped, the 13 in name.longextension stay.
    const char *result;
  } cases[] = {
      {"archive.tar.gz", "archive.tar"},
      {"a.b", "a"},
      {"name.longextension", "name.longextension"},
      {".profile", ".profile"},
      {"no-dot", "no-dot"},
      {"", ""},
      {"photo.jpeg2000", "photo"},
  };
  for (const auto &test : cases) {
    std::string text = test.text;
    VKRemoveExtension(text.data());
    EXPECT_STREQ(text.c_str(), test.result) << test.text;

    VKUniStr1024 record =
        recordOf(std::u16string(test.text, test.text + std::char_traits<char>::length(test.text)));
    VKUniStrRemoveExtension(&record);
    EXPECT_EQ(
        unitsOf(record),
        std::u16string(test.result, test.result + std::char_traits<char>::length(test.result)));
    // The count excludes the terminator, which must directly follow the shortened text.
    EXPECT_EQ(record.units[record.count], 0);
  }
}

// Passing true also drops the last extension, so pic.tar.gz gives pic.tar.
TEST(VKPathNames, GivesFileNames) {
  VKUniStr1024 path = recordOf(u"file:/Old/Place/pic.TIF");
  VKUniStrFileName(&path, false);
  EXPECT_EQ(unitsOf(path), u"pic.TIF");
  path = recordOf(u"/Old/Place/pic.tar.gz");
  VKUniStrFileName(&path, true);
  EXPECT_EQ(unitsOf(path), u"pic.tar");
  path = recordOf(u"plain");
  VKUniStrFileName(&path, true);
  EXPECT_EQ(unitsOf(path), u"plain");
}

// The unnamed stream closes within its own statement, so the file is complete before the first
// check.
TEST(VKPathNames, TellsWhetherFilesExist) {
  ardix::testing::TemporaryDirectory folder;
  const std::string file = (folder.path() / "here.txt").string();
  std::ofstream(file) << "x";
  const std::u16string units(file.begin(), file.end());
  VKUniStr1024 path = recordOf(units);
  EXPECT_TRUE(VKUniStrFileExists(&path));
  path = recordOf(u"file:" + units);
  EXPECT_TRUE(VKUniStrFileExists(&path));
  path = recordOf(units + u".missing");
  EXPECT_FALSE(VKUniStrFileExists(&path));
  path = recordOf(u"");
  EXPECT_FALSE(VKUniStrFileExists(&path));
}

}  // namespace
