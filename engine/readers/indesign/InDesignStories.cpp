// The stories of an InDesign document. A story object lists its strands:
// the text, the character and paragraph attribute runs, the owner ranges
// and the anchored objects. Every strand is a list of pieces, each piece a
// list of runs of a character count and a payload.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"
#include "engine/readers/indesign/InDesignStrands.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::kCorruptData;
using strands::remaining;
using strands::RunStep;
using strands::StrandStop;
using strands::walkStrand;

namespace {

constexpr int32_t kNoStoryList = 4;
constexpr int32_t kNoTextPieces = 5;
constexpr int32_t kNoAttributePieces = 6;
// A story's text never grows past this many units: each run may name up to
// 104,857,600 characters, so a damaged strand of many runs could otherwise
// ask for gigabytes. No real story comes near 64 Mi units; a longer one is
// cut there and reported as truncated.
constexpr int64_t kMaxStoryUnits = int64_t{64} << 20;
constexpr int32_t kMaxXMLStories = 64;

constexpr int32_t kFootnoteCounter = 0x464E0000;
constexpr int32_t kTableCounter = 0x544D0000;
constexpr int32_t kRangeCounter = 0x52500000;
constexpr int32_t kAnchorCounter = 0x414D0000;

}  // namespace

const IDStoryExtras *IDStoryReader::storyExtras(int32_t storyId) const {
  auto found = storyExtras_.find(storyId);
  return found != storyExtras_.end() ? &found->second : nullptr;
}

void IDStoryReader::readStories() {
  if (context_.dataRec()->stories != nullptr) return;
  IDPacket *packet = InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kStoryList);
  VKRef<VKData> ids;
  const bool fromPacket = objects_.hasPacketData(packet);
  VKData *list = nullptr;
  if (fromPacket) {
    list = packet->data.get();
    ids = VKRef<VKData>::adopt(objects_.readIDList(list, list->readUInt32()));
  } else if (context_.fileMgr) {
    ids =
        VKRef<VKData>::adopt(context_.fileMgr->objectIdsOfClass(vkInDesignClass::kStory, nullptr));
  }
  const int64_t count = ids ? ids->length() / 4 : 0;
  if (count == 0) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                       kNoStoryList, nullptr);
    return;
  }
  auto readList = [this](const VKData *storyIds, VKBinaryDict *target) {
    const auto *values = reinterpret_cast<const uint32_t *>(storyIds->bytes());
    for (int64_t index = 0; index < storyIds->length() / 4; ++index) {
      auto id = static_cast<int32_t>(values[index]);
      auto story = VKRef<VKStory>::adopt(readStory(id));
      if (!story) {
        // A list written in the other byte order names every story swapped.
        id = static_cast<int32_t>(__builtin_bswap32(values[index]));
        story = VKRef<VKStory>::adopt(readStory(id));
      }
      if (story) target->setObjectForKey(story.get(), id, 0, 0);
    }
    // Anchored objects once every story of the list is read, each story
    // finished after its own.
    for (int64_t index = 0; index < target->count(); ++index) {
      auto *story = static_cast<VKStory *>(target->objectAtIndex(index));
      const IDStoryExtras *extras = storyExtras(story->record.Self);
      if (extras != nullptr && extras->anchorStrand != 0)
        readStoryAnchors(story, extras->anchorStrand);
      VKFinishStory(context_.dataRec(), story);
    }
  };
  context_.dataRec()->stories = new VKBinaryDict(count, 8);
  // The count stays the list's, also when some of its stories fail.
  context_.dataRec()->progressCounts[0] = static_cast<int32_t>(count);
  readList(ids.get(), context_.dataRec()->stories);
  if (fromPacket && context_.dataRec()->xmlStories == nullptr && remaining(list) >= 4) {
    int64_t xmlCount = list->readUInt32();
    if (xmlCount >= 65536) xmlCount = kMaxXMLStories;
    auto xmlIds = VKRef<VKData>::adopt(objects_.readIDList(list, xmlCount));
    if (xmlIds && xmlIds->length() >= 4) {
      context_.dataRec()->xmlStories = new VKBinaryDict(xmlIds->length() / 4, 8);
      readList(xmlIds.get(), context_.dataRec()->xmlStories);
    }
  }
}

VKStory *IDStoryReader::readStory(int32_t objectId) {
  if (objectId == 0) return nullptr;
  // The id is taken whether or not its object turns out to be a story.
  VKMarkObjectIDUsed(context_.dataRec(), objectId);
  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(objectId));
  IDPacket *components = InDesignFileMgr::packetOfObject(object.get(), tag::kStoryComponents);
  if (!object || object->count() == 0 || !objects_.hasPacketData(components)) {
    const std::string text =
        "Corrupt Text Story #" + std::to_string(objectId < 0 ? -int64_t{objectId} : objectId);
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                       kCorruptData, text.c_str());
    return nullptr;
  }
  auto *story = new VKStory();
  VKStoryRec &record = story->record;
  record.Self = objectId;
  IDStoryExtras &extras = storyExtras_[objectId];
  extras = IDStoryExtras();
  // A story read again may name another chain.
  chainIndex_.count = -1;

  VKData *data = components->data.get();
  record.values[0] = static_cast<int32_t>(data->readUInt32());
  record.values[1] = static_cast<int16_t>(data->readUInt16());
  // The paragraph-attribute strand comes first, the character-attribute
  // strand after the entry count: so the files hold them (the IDML twins of
  // the sample documents carry bold on character ranges, alignment on
  // paragraph ranges).
  extras.paragraphStrand = static_cast<int32_t>(data->readUInt32());
  const uint32_t entries = data->readUInt32();
  const int64_t entriesStart = data->position();
  extras.characterStrand = static_cast<int32_t>(data->readUInt32());
  extras.textStrand = static_cast<int32_t>(data->readUInt32());
  extras.anchorStrand = static_cast<int32_t>(data->readUInt32());
  // The entries after the anchor strand follow one another whatever the
  // count says; only the text chain id sits where the count puts it.
  auto next = [data] { return static_cast<int32_t>(data->readUInt32()); };
  if (entries >= 7) extras.ownerStrand = next();
  if (context_.versionCode >= kVersion6) extras.furtherIds[0] = next();
  extras.furtherIds[1] = next();
  extras.trackedChangeStrands[1] = next();
  extras.trackedChangeStrands[0] = next();
  if (entries >= 8) extras.furtherIds[2] = next();
  if (entries >= 10) extras.furtherIds[3] = next();
  if (entries >= 11) extras.furtherIds[4] = next();
  if (entries < static_cast<uint32_t>(data->length() / 4)) {
    data->seek(entriesStart + 4 * static_cast<int64_t>(entries));
    extras.textChain = static_cast<int32_t>(data->readUInt32());
  }

  readStoryText(story, extras.textStrand);
  record.characterRuns = VKRef<VKArray>::adopt(readAttributeRuns(extras.characterStrand, false));
  record.paragraphRuns = VKRef<VKArray>::adopt(readAttributeRuns(extras.paragraphStrand, true));
  readOwnerRanges(story, extras.ownerStrand);
  // The story proper is the range it owns itself; the texts of its table
  // cells and notes follow it as ranges of their own.
  int32_t first = 0;
  int32_t last = 0;
  if (findOwnerRange(story, objectId, &first, &last) && record.text) {
    // Its length leaves out its closing return, as the whole text's does.
    const auto *units = reinterpret_cast<const uint16_t *>(record.text->bytes());
    const bool closed = last < record.textLengthWithEnd && units[last] == kVKParagraphReturn;
    record.textStart = first;
    record.textLength = closed ? last : std::min(last + 1, record.textLengthWithEnd - 1);
  }
  readTextChain(story, extras.textChain);
  if (context_.versionCode >= kVersion14) linkCommentDestinations(story);

  for (int64_t index = 0; index < object->count(); ++index) {
    IDPacket *packet = object->packetAt(index);
    if (!objects_.hasPacketData(packet)) continue;
    switch (packet->tag) {
      case tag::kStoryOptions:
        options_.readStoryOptions(packet->data.get(), &record.storyPreference, true);
        break;
      case tag::kStoryTitle:
        record.StoryTitle = VKRef<VKString>::adopt(objects_.readString(packet->data.get()));
        break;
      default:
        break;
    }
  }
  readStoryRecords(story, object.get());
  return story;
}

void IDStoryReader::readStoryText(VKStory *story, int32_t strandId) {
  VKStoryRec &record = story->record;
  IDStoryExtras &extras = storyExtras_[record.Self];
  if (strandId == 0) return;
  // The room grows run by run with the bytes each run holds (see below),
  // not with what the piece list states: a damaged list can state millions
  // of characters over a few bytes.
  auto text = VKRef<VKData>::adopt(new VKData(2, 0, 8, 32, false));
  int32_t counters[4] = {kFootnoteCounter, kTableCounter, kRangeCounter, kAnchorCounter};
  auto append = [&](uint16_t unit) {
    int32_t markerId = 0;
    int32_t kind = 0;
    uint16_t code = unit;
    switch (unit) {
      case 4:
      case 5:
        code = 0xEF13;
        markerId = counters[0]++;
        break;
      case 0x16:
        code = 0xEF16;
        markerId = counters[1]++;
        break;
      case 0x17:
        code = 0xEF17;
        markerId = counters[1];
        kind = 102;
        break;
      case 0xFEFF:
        code = 0xEF11;
        markerId = counters[2]++;
        break;
      case 0xFFFC:
        code = 0xEF12;
        markerId = counters[3]++;
        break;
      default:
        break;
    }
    if (markerId != 0) {
      extras.markers.push_back({markerId, kind, static_cast<int32_t>(text->count())});
      extras.markersAscending = -1;
    }
    auto *slot = static_cast<uint16_t *>(text->appendElements(1, false));
    if (slot != nullptr) *slot = code;
    return slot != nullptr;
  };
  bool truncatedReported = false;
  // Data ending at a run's start ends its piece; inside a run, the text.
  auto truncated = [&](bool atRunStart) {
    if (!truncatedReported) {
      VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn,
                         kCorruptData, "Story Text");
      truncatedReported = true;
    }
    return !atRunStart;
  };
  const StrandStop stop = walkStrand(
      &objects_, strandId,
      [&](VKData *data, int32_t characters, int64_t runEnd) {
        const int64_t end = std::min(runEnd, data->length());
        // Every unit takes a byte of the run at least, so the run's bytes
        // present bound the room it needs; growing geometrically keeps long
        // texts from being moved every few runs.
        const int64_t room = std::min<int64_t>(characters, end - data->position());
        if (room > 0 && text->reserveToAppend(std::min(room, kMaxStoryUnits)) != 0) {
          truncated(false);
          return RunStep::kEndStrand;
        }
        int32_t consumed = 0;
        while (consumed < characters) {
          if (end - data->position() < 2) {
            truncated(false);
            return RunStep::kEndStrand;
          }
          const auto header = static_cast<uint16_t>(data->readUInt16());
          const int32_t count = header & 0x1FF;
          const bool wide = ((header >> 8) & 0xF0) == 0x80;
          // Byte 4 and 5, 0x16 and 0x17 are special only as bytes; 0xFEFF
          // and 0xFFFC only as 16-bit units.
          if (count == 0) return RunStep::kEndStrand;
          if (end - data->position() < static_cast<int64_t>(count) * (wide ? 2 : 1)) {
            truncated(false);
            return RunStep::kEndStrand;
          }
          for (int32_t index = 0; index < count; ++index) {
            uint16_t unit = 0;
            if (wide) {
              unit = static_cast<uint16_t>(data->readUInt16());
              if (unit == 4 || unit == 5 || unit == 0x16 || unit == 0x17) {
                auto *slot = static_cast<uint16_t *>(text->appendElements(1, false));
                if (slot == nullptr) return RunStep::kEndStrand;
                *slot = unit;
                continue;
              }
            } else {
              unit = data->readByte();
            }
            if (text->count() >= kMaxStoryUnits || !append(unit)) {
              truncated(false);
              return RunStep::kEndStrand;
            }
          }
          consumed += count;
        }
        return RunStep::kNext;
      },
      [] { return RunStep::kEndStrand; }, truncated);
  if (stop == StrandStop::kNoPieces) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                       kNoTextPieces, nullptr);
  }
  if (stop != StrandStop::kEnd) return;
  // The model's text ends with a paragraph return that its length leaves
  // out; a story's own last return is that one.
  const auto length = static_cast<int32_t>(text->count());
  const auto *units = reinterpret_cast<const uint16_t *>(text->bytes());
  if (length > 0 && units[length - 1] == kVKParagraphReturn) {
    record.textLength = length - 1;
  } else {
    record.textLength = length;
    if (auto *slot = static_cast<uint16_t *>(text->appendElements(1, false)))
      *slot = kVKParagraphReturn;
  }
  record.textLengthWithEnd = static_cast<int32_t>(text->count());
  record.text = text;
}

VKArray *IDStoryReader::readAttributeRuns(int32_t strandId, bool paragraphs) {
  auto *runs = new VKArray(paragraphs ? 128 : 64, 64);
  int32_t position = 0;
  const StrandStop stop = walkStrand(
      &objects_, strandId,
      [&](VKData *data, int32_t characters, int64_t) {
        auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
        run->record.appliedStyle = static_cast<int32_t>(data->readUInt32());
        run->record.start = position;
        run->record.end = position + characters;
        run->record.attributes = VKRef<VKBinaryDict>::adopt(
            objects_.readAttributeList(data, VKTextAttributeTypes(), false, true));
        runs->addObject(run.get());
        position += characters;
        return RunStep::kNext;
      },
      [] { return RunStep::kEndStrand; }, [](bool) { return false; });
  if (stop == StrandStop::kNoPieces) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn,
                       kNoAttributePieces, nullptr);
  }
  return runs;
}

void IDStoryReader::readOwnerRanges(VKStory *story, int32_t strandId) {
  IDStoryExtras &extras = storyExtras_[story->record.Self];
  extras.hasOwnerRanges = true;
  int32_t position = 0;
  const StrandStop stop = walkStrand(
      &objects_, strandId,
      [&](VKData *data, int32_t characters, int64_t) {
        IDOwnerRange range;
        range.owner = static_cast<int32_t>(data->readUInt32());
        range.kind = static_cast<int16_t>(data->readUInt16());
        range.first = position;
        range.last = position + characters - 1;
        extras.ownerRanges.push_back(range);
        position += characters;
        return RunStep::kNext;
      },
      [] { return RunStep::kEndPiece; }, [](bool) { return false; });
  if (stop != StrandStop::kEnd) {
    extras.ownerRanges.push_back({story->record.Self, 0, 0, story->record.textLengthWithEnd - 1});
  }
}

bool IDStoryReader::findOwnerRange(VKStory *story, int32_t ownerId, int32_t *first, int32_t *last) {
  auto found = storyExtras_.find(story->record.Self);
  if (found == storyExtras_.end() || !found->second.hasOwnerRanges) return false;
  std::vector<IDOwnerRange> &ranges = found->second.ownerRanges;
  // A story with a single range answers every query with it.
  if (ranges.size() == 1 && ranges[0].owner != ownerId) ranges[0].owner = ownerId;
  for (const IDOwnerRange &range : ranges) {
    if (range.owner != ownerId) continue;
    int32_t start = range.first;
    int32_t end = range.last;
    VKClampTextRange(&start, &end, story->record.textLengthWithEnd);
    *first = start;
    *last = end;
    return true;
  }
  return false;
}

}  // namespace vkReader
