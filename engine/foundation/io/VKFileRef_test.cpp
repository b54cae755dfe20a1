/*
 * Takes one reference through its life against a real temporary file: present, deleted, deleted
 * again and finally cleared.
 */
#include "engine/foundation/io/VKFileRef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/ScopedEnvironment.h"

namespace {

TEST(VKFileRef, ExistsDeletesAndClears) {
  ardix::testing::TemporaryDirectory folder;
  const std::string file = (folder.path() / "linked.tif").string();
  std::ofstream(file) << "x";

  VKFileRef reference;
  reference.word = 42;
  VKUniStrSetCString(&reference.path, file.c_str());
  EXPECT_TRUE(VKFileRefExists(&reference));
  EXPECT_TRUE(VKFileRefDelete(&reference));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(VKFileRefExists(&reference));
  // The second delete still succeeds, because the missing item is noticed before a removal is
  // tried.
  EXPECT_TRUE(VKFileRefDelete(&reference));

  VKFileRefClear(&reference);
  EXPECT_EQ(reference.word, 0u);
  EXPECT_EQ(reference.path.count, 0u);
  EXPECT_EQ(reference.path.units[0], 0);
  EXPECT_FALSE(VKFileRefExists(&reference));
  // A cleared reference has an empty path, which counts as nothing to delete.
  EXPECT_TRUE(VKFileRefDelete(&reference));
}

}  // namespace
