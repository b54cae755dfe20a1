/*
 * Makes a story's UTF-16 text in one of two ways. Text that arrives in pieces is appended unit by
 * unit and then closed with a paragraph return, which is when the two lengths are set; a finished
 * text is instead wrapped in a new story that is tied to its frame and filed in the document.
 */
#include "engine/model/text/VKStory.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/foundation/containers/VKValueType.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"

namespace {

constexpr int64_t kTextCapacity = 256;
constexpr int64_t kTextGrowStep = 64;
constexpr int32_t kStatusBadArgument = -1;

int32_t textCount(const VKStory *story) {
  return story->record.text ? static_cast<int32_t>(story->record.text->count()) : 0;
}

}  // namespace

int32_t VKAppendStoryText(VKStory *story, const char16_t *units, int32_t count) {
  if (story == nullptr || count < 0 || (count > 0 && units == nullptr)) return kStatusBadArgument;
  VKStoryRec &record = story->record;
  if (!record.text) {
    record.text =
        VKRef<VKData>::adopt(new VKData(sizeof(char16_t), 0, kTextCapacity, kTextGrowStep, false));
  }
  // The empty text block already exists by now, so appending nothing still leaves the story with a
  // text.
  if (count == 0) return 0;
  void *destination = record.text->appendElements(count, false);
  if (destination == nullptr) return kVKStatusMemoryFull;
  std::memcpy(destination, units, static_cast<size_t>(count) * sizeof(char16_t));
  return 0;
}

int32_t VKCloseStoryText(VKStory *story) {
  if (story == nullptr) return kStatusBadArgument;
  const int32_t length = textCount(story);
  const int32_t status = VKAppendStoryText(story, &kVKParagraphReturn, 1);
  if (status != 0) return status;
  // The length was taken before the return went in: "abc" gives 3 here and 4 below.
  story->record.textLength = length;
  story->record.textLengthWithEnd = textCount(story);
  return 0;
}

VKStory *VKAddFrameStory(VKDocumentDataRec *document, VKPageItem *frame, VKData *text) {
  auto *story = new VKStory();
  VKStoryRec &record = story->record;
  record.Self = VKNextObjectID(document);
  record.text = VKRef<VKData>::adopt(text);
  // Two bytes make a unit: 10 bytes give 5 units and a textLength of 4, and an empty text gives 0
  // for both, not -1.
  const auto count = static_cast<int32_t>(std::min<int64_t>(text->length() / 2, INT32_MAX));
  record.textStart = 0;
  record.textLength = std::max(count - 1, 0);
  record.textLengthWithEnd = count;
  record.firstFrame = frame;
  record.firstChainID = frame->record.Self;
  VKTextLinkRec &link = frame->record.storyLink.get();
  link.story = &record;
  link.ParentStory = record.Self;
  link.textStart = 0;
  link.textLength = record.textLength;
  if (document->stories == nullptr) document->stories = new VKBinaryDict();
  document->stories->setObjectForKey(story, record.Self, kVKValueTypeObject, 0);
  // Drops the creating reference; the dictionary's hold keeps the story alive for the caller, who
  // must not release it.
  story->release();
  return story;
}
