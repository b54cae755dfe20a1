/*
 * Checks VKFilePath on plain text cases and on real items in temporary folders. New paths are
 * adopted by a VKRef, so each is released when its reference goes out of scope, and textOf turns a
 * path into a string that can be compared. Tests of locked items set the immutable flag through
 * ScopedLock and skip their remaining checks where locking is not possible.
 */
#include "engine/foundation/io/VKFilePath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "platform/FileSystem.h"
#include "testing/ScopedEnvironment.h"
#include "testing/UniStrRecords.h"

namespace {

using ardix::testing::recordOf;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

// Goes through the const char * constructor, so a leading "file:" is dropped from text given here.
VKRef<VKFilePath> pathOf(const std::string &text, bool isFolder = false) {
  return VKRef<VKFilePath>::adopt(new VKFilePath(text.c_str(), isFolder, false));
}

// The two markers keep a null object apart from an object that holds no path, which would
// otherwise look alike in a failure message.
std::string textOf(const VKFilePath *path) {
  if (path == nullptr) return "<null>";
  return path->UTF8String() != nullptr ? path->UTF8String() : "<no path>";
}

std::string textOf(const VKRef<VKFilePath> &path) { return textOf(path.get()); }

void writeFile(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Locks an item for one scope; the test is skipped when the file system or
// the user's rights do not allow locking.
class ScopedLock {
 public:
  explicit ScopedLock(const std::filesystem::path &path) : path_(path.string()) {
    locked_ = ardix::platform::SetItemImmutable(path_, true);
  }
  ~ScopedLock() {
    // Clears only a lock that this object managed to set.
    if (locked_) ardix::platform::SetItemImmutable(path_, false);
  }
  bool isLocked() const { return locked_; }

 private:
  std::string path_;
  bool locked_ = false;
};

TEST(VKFilePath, DropsTheFileSchemeOnlyWhereItShould) {
  // Just the five bytes of the scheme are dropped, so all three slashes stay.
  EXPECT_EQ(textOf(pathOf("file:///tmp/a.txt")), "///tmp/a.txt");
  EXPECT_EQ(textOf(pathOf("FILE:/tmp/a.txt")), "FILE:/tmp/a.txt");
  const VKUniStr1024 record = recordOf(u"file:/tmp/b.txt");
  EXPECT_EQ(textOf(VKRef<VKFilePath>::adopt(new VKFilePath(&record, false, false))), "/tmp/b.txt");
  EXPECT_EQ(textOf(VKRef<VKFilePath>::adopt(new VKFilePath(std::string("file:/x"), false, false))),
            "file:/x");

  char destination[kVKCStringBufferSize];
  // Here the scheme is matched in either case, while the constructor above left "FILE:" in place.
  VKRef<VKString> upper = VKRef<VKString>::adopt(new VKString("FILE:/tmp/a.txt"));
  VKCopyPathWithoutFileScheme(upper.get(), destination);
  EXPECT_STREQ(destination, "/tmp/a.txt");
  VKCopyPathWithoutFileScheme(nullptr, destination);
  EXPECT_STREQ(destination, "");
}

TEST(VKFilePath, StartsWithItsFlagsAndStatus) {
  VKRef<VKFilePath> folder = pathOf("/tmp", true);
  EXPECT_TRUE(folder->isFolder());
  EXPECT_EQ(folder->status(), -3);
  EXPECT_FALSE(pathOf("/tmp")->isFolder());
}

TEST(VKFilePath, RefusesTextThatIsNotUnicode) {
  // 0xC3 starts a two-byte sequence, but "(" cannot continue it, so the whole path is refused.
  VKRef<VKFilePath> invalid = pathOf("/tmp/\xC3(");
  EXPECT_EQ(invalid->UTF8String(), nullptr);
  EXPECT_FALSE(invalid->exists());
  EXPECT_EQ(invalid->pathByAppendingComponent("a", false), nullptr);
  EXPECT_EQ(invalid->createDirectory(), -1);
  // These three bytes would spell the surrogate U+D800, which UTF-8 does not allow.
  EXPECT_EQ(pathOf("/tmp")->pathByAppendingComponent("\xED\xA0\x80", false), nullptr);
  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(pathOf("/tmp")->pathByAppendingUniComponent(loneSurrogate, 3, false), nullptr);
  // The two units form U+1F600, which becomes the four UTF-8 bytes expected below.
  const char16_t pair[] = {u'a', 0xD83D, 0xDE00};
  EXPECT_EQ(
      textOf(VKRef<VKFilePath>::adopt(pathOf("/tmp")->pathByAppendingUniComponent(pair, 3, false))),
      "/tmp/a\xF0\x9F\x98\x80");
}

TEST(VKFilePath, MakesNewPaths) {
  // The rows place a slash at the end of the path, at the start of the component, at both and at
  // neither; the empty path gets none.
  const struct {
    const char *path;
    const char *component;
    const char *result;
  } appends[] = {
      {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"}, {"/a/", "/b", "/a//b"},
      {"/a", "b", "/a/b"},  {"", "b", "b"},
  };
  for (const auto &test : appends) {
    VKRef<VKFilePath> appended =
        VKRef<VKFilePath>::adopt(pathOf(test.path)->pathByAppendingComponent(test.component, true));
    EXPECT_EQ(textOf(appended), test.result) << test.path << " + " << test.component;
    EXPECT_TRUE(appended->isFolder());
  }
  // Parents come from the text alone, so none of these items need exist. "/" is its own parent,
  // and a bare name has the empty path, not ".".
  const struct {
    const char *path;
    const char *parent;
  } parents[] = {{"/tmp/scratch.tiff", "/tmp"},
                 {"/tmp/lock/", "/tmp"},
                 {"/tmp/", "/"},
                 {"/tmp", "/"},
                 {"/", "/"},
                 {"scratch.tiff", ""},
                 {"a//b", "a"}};
  for (const auto &test : parents) {
    EXPECT_EQ(textOf(VKRef<VKFilePath>::adopt(pathOf(test.path)->parentPath(true))), test.parent)
        << test.path;
  }
}

TEST(VKFilePath, GivesSpecialFolders) {
  VKRef<VKFilePath> temporary = VKRef<VKFilePath>::adopt(VKSpecialFolderPath(1));
  EXPECT_EQ(textOf(temporary), "/tmp");
  EXPECT_TRUE(temporary->isFolder());
  EXPECT_EQ(VKSpecialFolderPath(4), nullptr);
  EXPECT_EQ(VKSpecialFolderPath(-1), nullptr);

  // The user folders are derived from the environment, so fixed values make the expected paths the
  // same on any machine.
  ScopedEnvironmentVariable home("HOME", "/home/someone");
  ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(textOf(VKRef<VKFilePath>::adopt(VKSpecialFolderPath(0))), "/home/someone/Documents");
  EXPECT_EQ(textOf(VKRef<VKFilePath>::adopt(VKSpecialFolderPath(2))), "/home/someone/.local/share");
  // Once set, XDG_DATA_HOME takes the place of the folder under HOME. Kind 3 shares its case with
  // kind 2.
  ScopedEnvironmentVariable setDataHome("XDG_DATA_HOME", "/data");
  EXPECT_EQ(textOf(VKRef<VKFilePath>::adopt(VKSpecialFolderPath(3))), "/data");
}

TEST(VKFilePath, ComparesExtensionsIgnoringCase) {
  EXPECT_TRUE(pathOf("/x/photo.TIF")->hasExtension("tif"));
  // The trailing slash is trimmed before the name is taken, and only the part after the last dot
  // counts.
  EXPECT_TRUE(pathOf("/x/archive.tar.gz/")->hasExtension("GZ"));
  EXPECT_FALSE(pathOf("/x/photo.tiff")->hasExtension("tif"));
  // The dot belongs to the folder, so the name "photo" has no extension.
  EXPECT_FALSE(pathOf("/x.d/photo")->hasExtension("d"));
  EXPECT_FALSE(pathOf("/x/.profile")->hasExtension("profile"));
  EXPECT_TRUE(pathOf("/x/photo")->hasExtension(""));
}

TEST(VKFilePath, GivesItsTextAsUnitsAndFileName) {
  // The path mixes one-, two- and four-byte characters, so bytes and units differ: the first four
  // units, "/déj", take five bytes.
  VKRef<VKFilePath> path = pathOf("/d\xC3\xA9j\xC3\xA0/\xF0\x9F\x98\x80.Tif");
  char16_t units[4];
  EXPECT_EQ(path->getCharacters(units, 4), 4);
  EXPECT_EQ(std::u16string(units, 4), u"/déj");
  VKUniStr1024 record;
  path->getUniPath(&record);
  // The face character counts as two units in the record.
  EXPECT_EQ(std::u16string(record.units, record.count), u"/déjà/\U0001F600.Tif");
  EXPECT_EQ(record.units[record.count], 0);

  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("name: "));
  path->appendFileNameTo(name.get(), false);
  EXPECT_STREQ(name->cString(), "name: \xF0\x9F\x98\x80.Tif");
  VKRef<VKString> bare = VKRef<VKString>::adopt(new VKString(""));
  path->appendFileNameTo(bare.get(), true);
  EXPECT_STREQ(bare->cString(), "\xF0\x9F\x98\x80");
  VKRef<VKString> plain = VKRef<VKString>::adopt(new VKString(""));
  // Without a slash the whole path is the file name.
  pathOf("no-folder.txt")->appendFileNameTo(plain.get(), false);
  EXPECT_STREQ(plain->cString(), "no-folder.txt");
  // Removing the extension touches the file name only, never the text the
  // string held before it.
  VKRef<VKString> prefixed = VKRef<VKString>::adopt(new VKString("a.b"));
  pathOf("/x/cd")->appendFileNameTo(prefixed.get(), true);
  EXPECT_STREQ(prefixed->cString(), "a.bcd");
}

TEST(VKFilePath, ReadsSizesTimesAndFolderNumbers) {
  TemporaryDirectory folder;
  const std::filesystem::path file = folder.path() / "a.bin";
  writeFile(file, std::string(10, 'x'));
  VKRef<VKFilePath> path = pathOf(file.string());
  EXPECT_TRUE(path->exists());
  EXPECT_FALSE(path->isDirectory());
  EXPECT_TRUE(pathOf(folder.path().string())->isDirectory());
  EXPECT_EQ(path->fileSize(false), 10u);
  // There is no "rsrc" item below a plain file, so asking for the fork changes nothing.
  EXPECT_EQ(path->fileSize(true), 10u);

  // A folder whose "rsrc" item plays the resource fork.
  std::filesystem::create_directory(folder.path() / "forked");
  writeFile(folder.path() / "forked" / "rsrc", std::string(5, 'r'));
  VKRef<VKFilePath> forked = pathOf((folder.path() / "forked").string());
  // The folder's own size depends on the file system, so only the difference of 5 is checked.
  EXPECT_EQ(forked->fileSize(true), forked->fileSize(false) + 5);

  // The second entry is the modification time; the first is the access time.
  const timespec times[2] = {{978307200, 0}, {978307200, 999999999}};  // 2001-01-01 00:00:00.999
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // 978307200 + 11644473600 seconds from 1601 to 1970 is 12622780800, and times 10000000 ticks
  // gives this number. The 999999999 nanoseconds are dropped.
  EXPECT_EQ(path->modificationFileTime(), 126227808000000000u);
  const uint64_t created = path->creationFileTime();
  // The test does not set the creation time, so it only checks for whole seconds. An unknown time,
  // 0, passes too.
  EXPECT_EQ(created % kVKFileTimeTicksPerSecond, 0u);

  struct stat information {};
  ASSERT_EQ(stat(folder.path().c_str(), &information), 0);
  // The inode number is narrowed in the same way as in the method, so large numbers still compare
  // equal.
  EXPECT_EQ(path->parentFolderFileNumber(), static_cast<int32_t>(information.st_ino));

  // The folder "missing" does not exist either, so the lookup of the parent fails as well and
  // gives 2.
  VKRef<VKFilePath> missing = pathOf((folder.path() / "missing" / "b").string());
  EXPECT_FALSE(missing->exists());
  EXPECT_EQ(missing->fileSize(true), 0u);
  EXPECT_EQ(missing->creationFileTime(), 0u);
  EXPECT_EQ(missing->modificationFileTime(), 0u);
  EXPECT_EQ(missing->parentFolderFileNumber(), 2);
}

TEST(VKFilePath, CreatesFolders) {
  TemporaryDirectory folder;
  VKRef<VKFilePath> nested = pathOf((folder.path() / "a" / "b" / "c").string(), true);
  EXPECT_EQ(nested->createDirectory(), 0);
  EXPECT_TRUE(nested->isDirectory());
  // Creating a folder that is already there counts as success.
  EXPECT_EQ(nested->createDirectory(), 0);

  writeFile(folder.path() / "file", "x");
  // A plain file in the way makes creation itself fail, which gives a positive error number and
  // not -1.
  EXPECT_GT(pathOf((folder.path() / "file").string())->createDirectory(), 0);

  // Declared after folder, so it is destroyed first and the lock is gone before the temporary
  // folder is cleaned up.
  ScopedLock lock(folder.path() / "a");
  if (!lock.isLocked()) GTEST_SKIP() << "items cannot be locked here";
  // The folder already exists, so the -1 comes from the lock test that follows creation.
  EXPECT_EQ(pathOf((folder.path() / "a").string())->createDirectory(), -1);
}

TEST(VKFilePath, RemovesFilesButNotLockedOnes) {
  TemporaryDirectory folder;
  // Nothing at the path is already the wanted outcome, so this is true.
  EXPECT_TRUE(pathOf((folder.path() / "missing").string())->removeFile());

  writeFile(folder.path() / "plain", "x");
  EXPECT_TRUE(pathOf((folder.path() / "plain").string())->removeFile());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "plain"));

  std::filesystem::create_directories(folder.path() / "tree" / "inner");
  writeFile(folder.path() / "tree" / "inner" / "leaf", "x");
  EXPECT_TRUE(pathOf((folder.path() / "tree").string())->removeFile());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "tree"));

  writeFile(folder.path() / "locked", "x");
  ScopedLock lock(folder.path() / "locked");
  if (!lock.isLocked()) GTEST_SKIP() << "items cannot be locked here";
  EXPECT_FALSE(pathOf((folder.path() / "locked").string())->removeFile());
  // The refusal has to leave the file in place, not just answer false.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "locked"));
}

}  // namespace
