#include "engine/model/VKGlyphEditorAnswer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using std::chrono::milliseconds;

TEST(VKGlyphEditorAnswer, PollingEndsWithTheAnswerFromAnotherThread) {
  auto answer = VKGlyphEditorAnswer::make();
  EXPECT_TRUE(answer->waiting());
  std::thread editor([answer] {
    answer->setDidEdit(true);
    answer->save();
  });
  answer->waitPolling(nullptr, milliseconds(1));
  editor.join();
  EXPECT_FALSE(answer->waiting());
  EXPECT_TRUE(answer->didEdit());
  EXPECT_FALSE(answer->didCancel());
}

TEST(VKGlyphEditorAnswer, FirstAnswerCountsAndLaterWritesChangeNothing) {
  auto answer = VKGlyphEditorAnswer::make();
  answer->setDidEdit(true);
  answer->cancel();
  answer->save();
  answer->answer(false, false);
  answer->setDidEdit(false);
  EXPECT_TRUE(answer->didCancel());
  EXPECT_TRUE(answer->didEdit());
  // Waiting again after the answer returns at once.
  answer->waitPolling(nullptr);
}

// A read whose window went away ends the wait as cancelled, without an
// answer from the editor.
TEST(VKGlyphEditorAnswer, ShouldCancelEndsThePollAsCancelled) {
  auto answer = VKGlyphEditorAnswer::make();
  std::atomic<int> asked{0};
  answer->waitPolling([&asked] { return ++asked >= 3; }, milliseconds(1));
  EXPECT_EQ(asked.load(), 3);
  EXPECT_FALSE(answer->waiting());
  EXPECT_TRUE(answer->didCancel());
  EXPECT_FALSE(answer->didEdit());
}

// The editor may outlive the reader's frame: the state stays valid for
// whichever side holds it last.
TEST(VKGlyphEditorAnswer, StateOutlivesTheReader) {
  std::shared_ptr<VKGlyphEditorAnswer> editorSide;
  {
    auto readerSide = VKGlyphEditorAnswer::make();
    editorSide = readerSide;
    readerSide->waitPolling([] { return true; }, milliseconds(1));
  }
  editorSide->save();
  EXPECT_TRUE(editorSide->didCancel());
}

}  // namespace
