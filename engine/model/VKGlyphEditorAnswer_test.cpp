#include "engine/model/VKGlyphEditorAnswer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(VKGlyphEditorAnswer, WaitEndsWithTheAnswerFromAnotherThread) {
  VKGlyphEditorAnswer answer;
  EXPECT_TRUE(answer.waiting());
  std::thread editor([&answer] { answer.answer(true, false); });
  answer.wait();
  editor.join();
  EXPECT_FALSE(answer.waiting());
  EXPECT_TRUE(answer.didEdit());
  EXPECT_FALSE(answer.didCancel());
}

TEST(VKGlyphEditorAnswer, CancelWakesTheWaitAndTheFirstAnswerCounts) {
  VKGlyphEditorAnswer answer;
  std::thread closing([&answer] { answer.cancel(); });
  answer.wait();
  closing.join();
  EXPECT_TRUE(answer.didCancel());
  answer.answer(true, false);
  EXPECT_FALSE(answer.didEdit());
  EXPECT_TRUE(answer.didCancel());
  // Waiting again after the answer returns at once.
  answer.wait();
}

}  // namespace
