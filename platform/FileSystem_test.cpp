#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "testing/ScopedEnvironment.h"

namespace ardix::platform {
namespace {

std::string Contents(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void Write(const std::filesystem::path &path, const std::string &contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// A copy replaces the target whole, and happens only from a file of the
// size asked for.
TEST(FileSystem, CopiesOnlyAFileOfTheGivenSize) {
  testing::TemporaryDirectory folder;
  const std::filesystem::path source = folder.path() / "source.tif";
  const std::filesystem::path target = folder.path() / "target.tif";
  std::string contents(200 * 1000, 'x');
  contents[12345] = '\0';
  Write(source, contents);
  Write(target, std::string(300 * 1000, 'o'));

  EXPECT_EQ(CopyFileOfSize(source, contents.size(), target), FileCopyResult::copied);
  EXPECT_EQ(Contents(target), contents);

  const std::filesystem::path other = folder.path() / "other.tif";
  EXPECT_EQ(CopyFileOfSize(source, contents.size() - 1, other), FileCopyResult::sourceUnfit);
  EXPECT_EQ(CopyFileOfSize(folder.path() / "missing.tif", 0, other), FileCopyResult::sourceUnfit);
  EXPECT_EQ(CopyFileOfSize(folder.path(), 0, other), FileCopyResult::sourceUnfit);
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(CopyFileOfSize(source, contents.size(), folder.path() / "no folder" / "x.tif"),
            FileCopyResult::failed);

  const std::filesystem::path empty = folder.path() / "empty.tif";
  Write(empty, "");
  EXPECT_EQ(CopyFileOfSize(empty, 0, target), FileCopyResult::copied);
  EXPECT_EQ(Contents(target), "");

  // Created only: an item of the name (a file, a link that leads nowhere)
  // is left as it was.
  const std::filesystem::path fresh = folder.path() / "fresh.tif";
  EXPECT_EQ(CopyFileOfSize(source, contents.size(), fresh, false), FileCopyResult::copied);
  EXPECT_EQ(Contents(fresh), contents);
  EXPECT_EQ(CopyFileOfSize(empty, 0, fresh, false), FileCopyResult::targetExists);
  EXPECT_EQ(Contents(fresh), contents);
  const std::filesystem::path dangling = folder.path() / "dangling.tif";
  std::filesystem::create_symlink(folder.path() / "nowhere.tif", dangling);
  EXPECT_EQ(CopyFileOfSize(source, contents.size(), dangling, false), FileCopyResult::targetExists);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere.tif"));
}

// A file is placed under a name only when nothing has it: the user's file
// and symbolic link (also one that leads nowhere) stay, and the next free
// numbered name is taken instead.
TEST(FileSystem, PlacesAFileWithoutReplacingAnything) {
  testing::TemporaryDirectory folder;
  const std::filesystem::path mine = folder.path() / "holiday_pg1.png";
  Write(mine, "the user's");
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "holiday_pg1_1.png");
  const std::filesystem::path made = folder.path() / ".made.part";
  Write(made, "written");

  EXPECT_EQ(RenameItemNoReplace(made, mine), EEXIST);
  EXPECT_EQ(Contents(made), "written");
  int error = -1;
  const std::optional<std::string> placed = RenameItemToFreeName(made, mine, &error);
  ASSERT_TRUE(placed);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(*placed, (folder.path() / "holiday_pg1_2.png").string());
  EXPECT_EQ(Contents(*placed), "written");
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(Contents(mine), "the user's");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "holiday_pg1_1.png"));

  Write(made, "again");
  EXPECT_EQ(RenameItemToFreeName(made, folder.path() / "free.png"),
            (folder.path() / "free.png").string());
  EXPECT_FALSE(RenameItemToFreeName(folder.path() / "missing", folder.path() / "x.png", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(NumberedPath("/a/report.idml", 2), "/a/report_2.idml");
  EXPECT_EQ(NumberedPath("/a/Pages", 1), "/a/Pages_1");
}

// A new file is only ever created: an item of the name (a file, a link,
// also one that leads nowhere) is left as it was. Its bytes go through the
// descriptor of its creation, so a link put under the name afterwards is
// not written through; a file not finished whole goes, but an item put
// under its name since stays.
TEST(FileSystem, NewFilesAreCreatedOnlyAndWrittenWhereTheyWereMade) {
  testing::TemporaryDirectory folder;
  const std::filesystem::path mine = folder.path() / "mine.png";
  Write(mine, "the user's");
  const std::filesystem::path dangling = folder.path() / "dangling.png";
  std::filesystem::create_symlink(folder.path() / "nowhere.png", dangling);
  const uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_EQ(WriteNewFile(mine, bytes, sizeof bytes), EEXIST);
  EXPECT_EQ(Contents(mine), "the user's");
  EXPECT_EQ(WriteNewFile(dangling, bytes, sizeof bytes), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere.png"));
  EXPECT_EQ(WriteNewFile(folder.path() / "missing" / "x.png", bytes, sizeof bytes), ENOENT);

  const std::filesystem::path fresh = folder.path() / "fresh.png";
  EXPECT_EQ(WriteNewFile(fresh, bytes, sizeof bytes), 0);
  EXPECT_EQ(Contents(fresh), "new");

  // The name swapped for a link to the user's file while the file is
  // written.
  const std::filesystem::path raced = folder.path() / "raced.png";
  {
    NewFile file;
    ASSERT_EQ(CreateNewFile(raced, &file), 0);
    NewFile other;
    EXPECT_EQ(CreateNewFile(raced, &other), EEXIST);
    EXPECT_FALSE(other.isOpen());
    std::filesystem::remove(raced);
    std::filesystem::create_symlink(mine, raced);
    EXPECT_TRUE(file.write(bytes, sizeof bytes));
    EXPECT_EQ(file.finish(), 0);
  }
  EXPECT_EQ(Contents(mine), "the user's");
  EXPECT_TRUE(std::filesystem::is_symlink(raced));

  // Let go unfinished: removed, unless the name holds another item by then.
  {
    NewFile file;
    ASSERT_EQ(CreateNewFile(folder.path() / "dropped.png", &file), 0);
    EXPECT_TRUE(file.write(bytes, sizeof bytes));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "dropped.png"));
  {
    NewFile file;
    const std::filesystem::path replaced = folder.path() / "replaced.png";
    ASSERT_EQ(CreateNewFile(replaced, &file), 0);
    std::filesystem::remove(replaced);
    Write(replaced, "theirs");
    EXPECT_FALSE(file.write(nullptr, 1));
    EXPECT_FALSE(file.write(bytes, sizeof bytes));
    EXPECT_NE(file.finish(), 0);
    EXPECT_EQ(Contents(replaced), "theirs");
  }
}

// A new file takes an earlier file's bytes only from a regular file of the
// size asked for, after what was written before; a restart empties it and
// forgets a failed write, so the file can be made again under its name.
TEST(FileSystem, NewFilesCopyOnlyAFileOfTheGivenSizeAndStartAgainEmpty) {
  testing::TemporaryDirectory folder;
  const std::filesystem::path source = folder.path() / "source.tif";
  std::string contents(300 * 1000, 'x');
  contents[4321] = '\0';
  Write(source, contents);
  const uint8_t head[] = {'h', 'e', 'a', 'd'};
  struct Case {
    const char *name;
    std::filesystem::path from;
    uint64_t size;
    FileCopyResult result;
    std::string bytes;  // the file's bytes when finished
  };
  const Case cases[] = {
      {"whole", source, contents.size(), FileCopyResult::copied, "head" + contents},
      {"size differs", source, contents.size() + 1, FileCopyResult::sourceUnfit, "head"},
      {"missing", folder.path() / "missing.tif", 0, FileCopyResult::sourceUnfit, "head"},
      {"a folder", folder.path(), 0, FileCopyResult::sourceUnfit, "head"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const std::filesystem::path target = folder.path() / (std::string(test.name) + ".tif");
    NewFile file;
    ASSERT_EQ(CreateNewFile(target, &file), 0);
    ASSERT_TRUE(file.write(head, sizeof head));
    EXPECT_EQ(file.copyFrom(test.from, test.size), test.result);
    EXPECT_EQ(file.finish(), 0);
    EXPECT_EQ(Contents(target), test.bytes);
  }

  const std::filesystem::path again = folder.path() / "again.tif";
  NewFile file;
  ASSERT_EQ(CreateNewFile(again, &file), 0);
  ASSERT_EQ(file.copyFrom(source, contents.size()), FileCopyResult::copied);
  EXPECT_FALSE(file.write(nullptr, 1));
  EXPECT_EQ(file.copyFrom(source, contents.size()), FileCopyResult::failed);
  ASSERT_TRUE(file.restart());
  EXPECT_TRUE(file.write(head, sizeof head));
  EXPECT_EQ(file.finish(), 0);
  EXPECT_EQ(Contents(again), "head");
  EXPECT_FALSE(file.restart());
  EXPECT_EQ(file.copyFrom(source, contents.size()), FileCopyResult::failed);
}

// With what a writer knows of the folder, the names given are the ones
// the search name by name gives, also where a name is taken after the
// folder was listed or the writer moves on to another folder.
TEST(FileSystem, KnownFolderNamesGiveTheNamesTheSearchGives) {
  testing::TemporaryDirectory folder;
  const std::filesystem::path one = folder.path() / "one";
  const std::filesystem::path two = folder.path() / "two";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(two);
  for (const char *name : {"p.png", "p_1.png", "p_3.png"}) Write(one / name, "earlier");
  std::filesystem::create_symlink(folder.path() / "nowhere", one / "p_2.png");
  Write(two / "p.png", "earlier");
  const std::filesystem::path made = folder.path() / ".made.part";
  FolderNames names;
  auto place = [&](const std::filesystem::path &path) {
    Write(made, path.filename().string());
    int error = -1;
    const std::optional<std::string> placed = RenameItemToFreeName(made, path, &names, &error);
    if (placed) EXPECT_EQ(error, 0);
    return placed ? std::filesystem::path(*placed).filename().string() : std::string();
  };
  EXPECT_EQ(place(one / "q.png"), "q.png");
  EXPECT_EQ(place(one / "p.png"), "p_4.png");
  EXPECT_EQ(place(one / "p.png"), "p_5.png");
  Write(one / "p_6.png", "after the listing");
  EXPECT_EQ(place(one / "p.png"), "p_7.png");
  EXPECT_EQ(Contents(one / "p_6.png"), "after the listing");
  EXPECT_EQ(place(two / "p.png"), "p_1.png");
  EXPECT_EQ(place(one / "q.png"), "q_1.png");
  EXPECT_EQ(Contents(one / "p.png"), "earlier");
  EXPECT_TRUE(std::filesystem::is_symlink(one / "p_2.png"));
  // A search of its own lists the folder as well, and gives the same name.
  Write(made, "alone");
  EXPECT_EQ(RenameItemToFreeName(made, one / "p.png"), (one / "p_8.png").string());

  // The quick listing holds the names the sorted one does.
  std::unordered_set<std::string> listed;
  EXPECT_TRUE(AddDirectoryEntries(one, &listed));
  const std::optional<std::vector<std::string>> sorted = DirectoryEntries(one);
  ASSERT_TRUE(sorted);
  EXPECT_EQ(listed, std::unordered_set<std::string>(sorted->begin(), sorted->end()));
  EXPECT_FALSE(AddDirectoryEntries(folder.path() / "missing", &listed));
}

bool HasNoFiles(const std::filesystem::path &folder) { return std::filesystem::is_empty(folder); }

// Writers of one folder take turns, whatever happens to the lock files: a
// lock file goes when its lock is let go, also while other writers wait on
// it, and a writer that waited on a removed file never writes beside the
// one that locked the new file.
TEST(FileSystem, FolderWritersTakeTurnsAndLeaveNoLockFiles) {
  testing::TemporaryDirectory runtime;
  testing::ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", runtime.path().c_str());
  const std::filesystem::path locks = runtime.path() / "ardix-folder-locks";
  const std::string target = (runtime.path() / "out").string();

  FolderWriteLock first;
  ASSERT_TRUE(LockFolderForWriting(target, nullptr, &first));
  ASSERT_TRUE(first.held());
  EXPECT_FALSE(HasNoFiles(locks));
  FolderWriteLock second;
  int asked = 0;
  EXPECT_FALSE(LockFolderForWriting(
      target, [&] { return ++asked >= 2; }, &second));
  EXPECT_FALSE(second.held());
  FolderWriteLock elsewhere;
  EXPECT_TRUE(LockFolderForWriting((runtime.path() / "other").string(), nullptr, &elsewhere));
  EXPECT_TRUE(elsewhere.held());
  first = FolderWriteLock();
  elsewhere = FolderWriteLock();
  EXPECT_TRUE(HasNoFiles(locks));

  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 3; ++writer) {
    writers.emplace_back([&] {
      for (int turn = 0; turn < 4; ++turn) {
        FolderWriteLock lock;
        if (!LockFolderForWriting(target, nullptr, &lock) || !lock.held()) return;
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        --inside;
      }
    });
  }
  for (std::thread &writer : writers) writer.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_TRUE(HasNoFiles(locks));
}

}  // namespace
}  // namespace ardix::platform
