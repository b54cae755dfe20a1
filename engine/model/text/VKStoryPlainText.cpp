/*
 * Builds the readable text of a story from its segment list, copying only the text pieces and
 * translating or dropping control units on the way. A variable marker goes to
 * VKAppendVariableText, which first looks for a variable instance at that position and otherwise
 * writes the page number of the frame there. Positions are indexes into the story's UTF-16 units,
 * so segments, instances and frames can be matched with each other. The story has to be finished
 * first, because that step makes the segment list. VKStoryFrameAtPosition is separate and finds a
 * frame by adding up text lengths along the thread.
 */
#include "engine/model/text/VKStoryPlainText.h"

#include <algorithm>
#include <unordered_set>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"

namespace {

// Values of the page number type attribute. Any other value, such as 0, leaves the frame's own
// page number as it is.
constexpr int32_t kPreviousPageNumber = 1;
constexpr int32_t kNextPageNumber = 2;
// Bit of a run's last value: the marker shows the document's page count.
constexpr int32_t kRunShowsPageCount = 1 << 4;

// Units that leave no trace in the plain text. The range at the end takes in U+EF18, the
// placeholder that counts as empty text.
bool isDropped(char16_t unit) {
  switch (unit) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 7:
    case 25:
    case 26:
    case 0xEF1D:
    case 0xEF24:
    case 0xEF25:
    case 0xFFFD:
      return true;
    default:
      return unit >= 0xEF11 && unit <= 0xEF18;
  }
}

bool appendIfNotEmpty(VKString *output, const VKString *text) {
  if (text == nullptr || text->length() == 0) return false;
  output->appendString(text);
  return true;
}

const VKTextVariable *variableAtIndex(const VKDocumentDataRec *rec, int32_t index) {
  // The index counts entries from 0 and is not the dictionary's key, so it is checked against the
  // count.
  if (rec->textVariables == nullptr || index < 0 || index >= rec->textVariables->count())
    return nullptr;
  return static_cast<const VKTextVariable *>(rec->textVariables->objectAtIndex(index));
}

// The variable instance at position whose variable the document holds.
bool appendVariableInstance(VKDocumentDataRec *rec, VKStory *story, int32_t position,
                            VKString *output, const VKStorySegment *segment) {
  const VKArray *instances = story->record.textVariableInstances.get();
  if (instances == nullptr || rec->textVariables == nullptr) return false;
  for (int64_t index = 0; index < instances->count(); ++index) {
    auto *instance = static_cast<const VKCalcTextVariable *>(instances->objectAtIndex(index));
    if (instance == nullptr || instance->record.textPosition != position) continue;
    const VKTextVariable *variable = variableAtIndex(rec, instance->record.variableIndex);
    if (variable == nullptr) continue;
    appendIfNotEmpty(output, variable->record.TextBefore.get());
    // A stored result wins; the value is computed only when that is missing or empty.
    if (!appendIfNotEmpty(output, instance->record.ResultText.get())) {
      VKString *value = VKTextVariableValue(
          rec, story, variable, position, segment != nullptr ? segment->hyperlinkSource : nullptr);
      if (value != nullptr) {
        output->appendString(value);
        value->release();
      }
    }
    appendIfNotEmpty(output, variable->record.TextAfter.get());
    // True even if all three pieces were empty: the marker belongs to a variable, and the caller
    // must not add a page number.
    return true;
  }
  return false;
}

}  // namespace

VKString *VKStoryPlainText(vkReader::VKDocument *reader, int32_t storyID) {
  if (reader == nullptr || reader->dataRec == nullptr || reader->dataRec->stories == nullptr)
    return nullptr;
  VKDocumentDataRec *rec = reader->dataRec;
  auto *story = static_cast<VKStory *>(rec->stories->objectForKey(storyID));
  if (story == nullptr || story->record.Self == 0 ||
      (story->record.storyFlags & kVKStoryNotWritten))
    return nullptr;
  const VKData *text = story->record.text.get();
  // The reference keeps the records alive while the raw pointers below read them.
  const VKRef<VKData> list = VKReadStorySegments(story->record);
  const VKData *segments = list.get();
  if (text == nullptr || text->bytes() == nullptr || segments == nullptr ||
      segments->bytes() == nullptr) {
    return nullptr;
  }
  const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
  const int64_t unitCount = text->count();
  auto *output = new VKString(0, 64, 64);
  const auto *records = reinterpret_cast<const VKStorySegment *>(segments->bytes());
  for (int64_t index = 0; index < segments->count(); ++index) {
    const VKStorySegment &segment = records[index];
    if (segment.type != kVKSegmentText) continue;
    // The range is clamped to the stored units, so a negative start or an end past the text reads
    // nothing outside the buffer.
    for (int64_t position = std::max(segment.run.start, 0);
         position < segment.run.end && position < unitCount; ++position) {
      const char16_t unit = units[position];
      if (unit == 8) {
        output->appendUniChar(9);
      } else if (unit == 11 || unit == 12 || unit == 13) {
        output->appendUniChar(13);
      } else if (unit == kVKTextVariableMarker) {
        VKAppendVariableText(rec, story, static_cast<int32_t>(position), output, &segment);
      } else if (!isDropped(unit)) {
        output->appendUniChar(unit);
      }
    }
  }
  return output;
}

bool VKAppendVariableText(VKDocumentDataRec *rec, VKStory *story, int32_t position,
                          VKString *output, const VKStorySegment *segment) {
  if (rec == nullptr || story == nullptr || output == nullptr) return false;
  if (appendVariableInstance(rec, story, position, output, segment)) return true;

  // An automatic page number.
  const VKPageItem *frame = VKStoryFrameForPosition(story, position);
  if (frame == nullptr) return false;
  int32_t number = frame->record.pageNumber;
  double pageNumberType = 0;
  const VKBinaryDict *attributes = segment != nullptr ? segment->run.attributes : nullptr;
  // An explicit type takes precedence over the page count bit. With 7 pages, page 5 and type 1
  // give 4, page 3 and type 2 give 4, while page 1 with type 1 and page 7 with type 2 stay as they
  // are.
  if (VKGetAttribute(attributes, kTextPageNumberTypeID, &pageNumberType) != nullptr) {
    // An explicit AutoPageNumber shows the frame's own page.
    if (static_cast<int32_t>(pageNumberType) == kPreviousPageNumber && number != 1) number -= 1;
    if (static_cast<int32_t>(pageNumberType) == kNextPageNumber && number < rec->pageCount)
      number += 1;
  } else if (segment != nullptr && (segment->run.lastValue & kRunShowsPageCount)) {
    number = rec->pageCount;
  }
  char text[kVKCStringBufferSize] = {};
  if (frame->record.page != nullptr) {
    VKFormatPageNumber(number, frame->record.page, text, 0);
  } else if (number == 0) {
    VKStrCopy(text, "<?>");
  } else {
    VKFormatPageNumber(number, nullptr, text, 0);
  }
  output->appendCString(text);
  return true;
}

VKPageItem *VKStoryFrameAtPosition(VKDocumentDataRec *, VKStory *story, int32_t position) {
  if (story == nullptr) return nullptr;
  const VKBinaryDict *chain = story->record.frameChain.get();
  // Without a thread the first frame is the answer for every position, even one past the text.
  if (chain == nullptr) return static_cast<VKPageItem *>(story->record.firstFrame);
  int64_t sum = 0;
  std::unordered_set<int32_t> visited;
  // The visited set ends the walk when the ids loop back to a frame already seen.
  for (int32_t id = story->record.firstChainID; id > 0 && visited.insert(id).second;) {
    auto *entry = static_cast<const VKTextChain *>(chain->objectForKey(id));
    if (entry == nullptr) return nullptr;
    // Ranges are half-open and follow from the lengths alone; textStart is not read. With two
    // frames of 11 units, position 14 lies in the second, which covers 11 to 21, and position 40
    // in none.
    const int64_t entryStart = sum;
    sum += entry->record.textLength;
    if (entryStart <= position && position < sum && entry->record.pageItem) {
      return entry->record.pageItem.get();
    }
    id = entry->record.NextTextFrame;
  }
  return nullptr;
}
