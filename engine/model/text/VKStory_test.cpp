/*
 * Checks the lifetime and length rules of stories and the records they hold. Objects are made with
 * new, handed to a VKRef through adopt or to an array, and dropped with release, so each test ends
 * by giving up its own references. Retain counts and counters bumped by tracked objects show
 * whether ownership moved, was shared or ended.
 */
#include "engine/model/text/VKStory.h"

#include <gtest/gtest.h>

#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStorySegment.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "testing/TrackedObject.h"

namespace {

// Points into the story's own text buffer without copying, so the pointer is good only while the
// story and its text live. The record's text must already be set.
const char16_t *storyText(const VKStory *story) {
  return reinterpret_cast<const char16_t *>(story->record.text->bytes());
}

TEST(Story, EmptyStoryHoldsOneParagraphReturn) {
  VKStory *story = new VKStory();
  ASSERT_EQ(VKCloseStoryText(story), 0);
  ASSERT_TRUE(story->record.text);
  EXPECT_EQ(story->record.text->count(), 1);
  EXPECT_EQ(storyText(story)[0], kVKParagraphReturn);
  EXPECT_EQ(story->record.textLength, 0);
  EXPECT_EQ(story->record.textLengthWithEnd, 1);
  story->release();
}

// The 11 units are 5 letters, the inner return and 5 letters, so an inner return counts as text.
// The closing return sits at index 11 and appears only in textLengthWithEnd, which is 12.
TEST(Story, ClosedTextCountsTheReturnOnlyWithTheEnd) {
  VKStory *story = new VKStory();
  const char16_t text[] = u"Hello\rworld";
  ASSERT_EQ(VKAppendStoryText(story, text, 11), 0);
  ASSERT_EQ(VKCloseStoryText(story), 0);
  EXPECT_EQ(story->record.textLength, 11);
  EXPECT_EQ(story->record.textLengthWithEnd, 12);
  EXPECT_EQ(storyText(story)[11], kVKParagraphReturn);
  EXPECT_NE(VKAppendStoryText(story, nullptr, 3), 0);
  EXPECT_NE(VKAppendStoryText(story, text, -1), 0);
  story->release();
}

TEST(Story, ReleasingTheStoryReleasesWhatItHolds) {
  int destroyed = 0;
  VKStory *story = new VKStory();
  story->record.footnotes = VKRef<VKArray>::adopt(new VKArray());
  auto *footnote = new VKFootnote();
  footnote->record.key = kVKFootnoteKeyTag + 0;
  footnote->record.story = VKRef<VKStory>::adopt(new VKStory());
  footnote->record.readerObject =
      VKRef<VKObject>::adopt(new ardix::testing::TrackedObject(&destroyed));
  story->record.footnotes->addObject(footnote);
  // The array keeps its own reference, so after this the footnote lives only as long as the
  // story's array.
  footnote->release();
  story->record.readerObject =
      VKRef<VKObject>::adopt(new ardix::testing::TrackedObject(&destroyed));
  story->release();
  // One count comes from the footnote's reader object and one from the story's, so the release has
  // to travel through the array and the footnote as well.
  EXPECT_EQ(destroyed, 2);
}

TEST(AttributesRun, TakingOverMovesTheDictionary) {
  auto *source = new VKAttributesRun();
  source->record.appliedStyle = 4200;
  source->record.start = 3;
  source->record.end = 9;
  source->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKBinaryDict *attributes = source->record.attributes.get();
  auto *copy = new VKAttributesRun();
  copy->takeOver(source);
  EXPECT_EQ(copy->record.attributes.get(), attributes);
  EXPECT_FALSE(source->record.attributes);
  EXPECT_EQ(copy->record.end, 9);
  // A count of 1 shows the reference was moved: a shared dictionary would have 2 here.
  EXPECT_EQ(attributes->retainCount(), 1);
  // A run given no native-reader values makes none, and takes none over.
  EXPECT_FALSE(copy->record.native.made());
  source->release();
  copy->release();
}

TEST(AttributesRun, TakingOverCopiesTheNativeReadersValues) {
  auto *source = new VKAttributesRun();
  source->record.native->value = 7;
  source->record.native->values[1] = -2;
  source->record.native->leading = 14.5;
  source->record.native->pointSize = 12;
  source->record.lastValue = kVKLeadingAddedToPointSize;
  auto *copy = new VKAttributesRun();
  copy->takeOver(source);
  const VKAttributesRunNativeRec &taken = copy->record.native.read();
  EXPECT_EQ(taken.value, 7);
  EXPECT_EQ(taken.values[1], -2);
  EXPECT_EQ(taken.leading, 14.5);
  EXPECT_EQ(taken.pointSize, 12);
  EXPECT_EQ(copy->record.lastValue, kVKLeadingAddedToPointSize);
  // The source keeps its own values: only the dictionary moves.
  EXPECT_EQ(source->record.native.read().leading, 14.5);
  source->release();
  copy->release();
}

TEST(Story, TextVariableInstancesAndConditionsReleaseTheirTexts) {
  VKStory *story = new VKStory();
  story->record.textVariableInstances = VKRef<VKArray>::adopt(new VKArray());
  auto *instance = new VKCalcTextVariable();
  instance->record.ResultText = VKRef<VKString>::adopt(new VKString("12"));
  VKString *result = instance->record.ResultText.get();
  // The extra reference keeps the string alive past the story's release, so its count can still be
  // read. A final count of 1 means the instance gave its own reference up.
  result->retain();
  story->record.textVariableInstances->addObject(instance);
  instance->release();
  story->release();
  EXPECT_EQ(result->retainCount(), 1);
  result->release();

  // Nothing is expected of this part beyond running the release of a condition that holds a name.
  auto *condition = new VKCondition();
  condition->record.Name = VKRef<VKString>::adopt(new VKString("Draft"));
  condition->release();
}

}  // namespace
