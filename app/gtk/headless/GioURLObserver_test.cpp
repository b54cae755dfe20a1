/*
 * Exercises the file watchers with real files in a temporary folder, first directly and then
 * through a document whose clock the test sets. Events arrive on another thread, so expected ones
 * are polled for with a time limit, while absent ones are checked after a fixed 300 ms pause. The
 * second test installs a process-wide UI and observer maker and clears both at its end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/document/Document.h"
#include "app/gtk/headless/GioURLObserver.h"
#include "app/ui/HeadlessUI.h"
#include "app/values/MainQueue.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::TemporaryDirectory;

// Waits up to 5 s for the count to reach `count`.
bool reaches(const std::atomic<int> &value, int count) {
  // 500 tries of 10 ms give the 5 s; the test is "at least", since one save may raise more than
  // one event.
  for (int tries = 0; tries < 500 && value.load() < count; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return value.load() >= count;
}

void append(const fs::path &file, const std::string &text) {
  // The temporary stream closes at the end of the statement, and that close is what ends the write
  // for the monitor. A missing file is created.
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

TEST(GioURLObserverTest, ReportsDeletesWritesAndAtomicSavesOfTheWatchedFile) {
  TemporaryDirectory folder;
  const fs::path file = folder.path() / "watched.pdf";
  append(file, "%PDF-1.4\n");
  EXPECT_FALSE(desktop::makeGioURLObserver((folder.path() / "none.pdf").string(),
                                           URLObserver::Event::written, [] {}));

  std::atomic<int> writes{0};
  std::atomic<int> deletes{0};
  // Starts true and can only be cleared, by a write handler that runs on the test's thread; atomic
  // because handlers run elsewhere.
  std::atomic<bool> offMain{true};
  const auto mainThread = std::this_thread::get_id();
  auto written = desktop::makeGioURLObserver(file.string(), URLObserver::Event::written, [&] {
    if (std::this_thread::get_id() == mainThread) offMain = false;
    ++writes;
  });
  auto deleted =
      desktop::makeGioURLObserver(file.string(), URLObserver::Event::deleted, [&] { ++deletes; });
  ASSERT_TRUE(written);
  ASSERT_TRUE(deleted);

  append(file, "more\n");
  EXPECT_TRUE(reaches(writes, 1));
  // Renaming another file onto the path is a write (an atomic save).
  const fs::path saved = folder.path() / "saved.tmp";
  // This write happens in the same folder but under another name, so the path comparison keeps it
  // out of the count.
  append(saved, "%PDF-1.4\nnew\n");
  const int before = writes.load();
  fs::rename(saved, file);
  EXPECT_TRUE(reaches(writes, before + 1));
  EXPECT_TRUE(offMain.load());
  EXPECT_EQ(deletes.load(), 0);

  // Renaming the file away alone is neither.
  const int writesBefore = writes.load();
  // Within one folder this is a rename event whose new name is away.pdf, so it matches neither the
  // write rule nor the delete rule.
  fs::rename(file, folder.path() / "away.pdf");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(deletes.load(), 0);
  EXPECT_EQ(writes.load(), writesBefore);

  // Deleting: one delete.
  append(file, "%PDF-1.4\n");
  // The append before this made a new file under the old name; the observers follow the path, not
  // the file that was renamed away.
  fs::remove(file);
  EXPECT_TRUE(reaches(deletes, 1));

  // A released observer calls nothing.
  written.reset();
  deleted.reset();
  // Read after the release, which waits for a handler still running, so the count can no longer
  // move on its own.
  const int writesAtRelease = writes.load();
  append(file, "%PDF-1.4\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(writes.load(), writesAtRelease);
}

TEST(GioURLObserverTest, DocumentsDebounceWritesOnRealFiles) {
  TemporaryDirectory folder;
  ardix::testing::ScopedEnvironmentVariable config("XDG_CONFIG_HOME",
                                                   (folder.path() / "config").string().c_str());
  ardix::platform::MainQueue::reset();
  ardix::platform::MainQueue::setMainThread();
  std::ostringstream requests;
  ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests, std::deque<std::string>{}));
  // Makes the document below create its watchers through the GIO factory.
  URLObserver::setMaker(desktop::makeGioURLObserver);
  const fs::path file = folder.path() / "w.pdf";
  append(file, "%PDF-1.4\n");

  // Atomic because the test changes the time while write events are being handled off its thread.
  std::atomic<double> now{100};
  MainQueue queue([&] { return now.load(); });
  DocumentServices services;
  services.window.queue = &queue;
  services.clock = [&] { return now.load(); };
  auto document = Document::create(services);
  ASSERT_TRUE(document->readFromURL(file.string()));

  // Waits for the write watcher to pass a write on (lastModified changes).
  auto passedOn = [&](std::optional<double> before) {
    // Polls for up to 5 s and returns at the first value that differs from before, so the caller
    // passes the value it expects to be replaced.
    for (int tries = 0; tries < 500; ++tries) {
      if (document->lastModified() != before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  append(file, "1\n");
  ASSERT_TRUE(passedOn(std::nullopt));
  // The stamp comes from the document's clock, which stands at 100, not from the file's own
  // modification time.
  EXPECT_EQ(document->lastModified(), 100.0);
  // 0.5 s later by the document's clock: dropped.
  now = 100.5;
  append(file, "2\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Still the first stamp: 100.5 is only 0.5 s after the write passed on at 100.
  EXPECT_EQ(document->lastModified(), 100.0);
  // 2 s on: passed on.
  now = 102.5;
  append(file, "3\n");
  EXPECT_TRUE(passedOn(100.0));
  // 102.5 is 2.5 s after the last write passed on and 2 s after the dropped one, so this write
  // gets through and sets the new stamp.
  EXPECT_EQ(document->lastModified(), 102.5);
  // A delete is reported once and takes its watcher away.
  fs::remove(file);
  for (int tries = 0; tries < 500 && document->hasDeleteObserver(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(document->hasDeleteObserver());
  // The document goes first, while the maker and the UI it was set up with are still installed.
  document.reset();
  URLObserver::setMaker(nullptr);
  ui::setCurrent(nullptr);
}

}  // namespace
