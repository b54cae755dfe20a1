// The story-level records of an InDesign story beside its text: linked-story
// options, direction, generator, placed-text link with its import options,
// metadata, change-tracking switches, the document's hyperlink sources in
// the story and the hyperlink boundaries among its markers.

#include <algorithm>
#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKTOCStyle.h"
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

namespace vkReader {

namespace tag = vkInDesignPacket;

namespace {

constexpr uint32_t kTextFileType = 2;
constexpr int32_t kHyperlinkMarkerKind = 4;
constexpr int32_t kBoundaryStart = 104;
constexpr int32_t kBoundaryEnd = 105;
constexpr uint32_t kTrackChangesPresent = 1u << 2;
constexpr uint32_t kTrackChangesSecond = 1u << 5;
// A metadata packet starts with a header of this many bytes.
constexpr int64_t kMetadataHeader = 10;
// The smallest InDesign string: its two 16-bit header words.
constexpr int64_t kSmallestString = 4;

using parts::readLong;

// Only the upper 16 bits decide, so 0x52500003 counts as a boundary marker whatever its low half
// holds. The shift works on the unsigned value, which keeps sign bits out of the comparison.
bool isBoundaryMarker(int32_t id) {
  const auto tag = static_cast<uint32_t>(id) >> 16;
  return tag == 0x5250 || tag == 0x464E;
}

}  // namespace

// Fills the story record and its extras from the packets of the story object; a packet that is
// absent or too short leaves its fields as they were. record.Self must be set beforehand, since it
// keys storyExtras_ and selects the hyperlink sources. The story's markers must already be in the
// extras, or the last step has nothing to mark.
void IDStoryReader::readStoryRecords(VKStory *story, IDMarkerPacket *object) {
  VKStoryRec &record = story->record;
  IDStoryExtras &extras = storyExtras_[record.Self];
  auto data = [object](int32_t tag) {
    return parts::existingData(InDesignFileMgr::packetOfObject(object, tag));
  };

  // The document's linked-story options hold for every story.
  record.linkedStoryOptions = lists_.linkedStoryOptionBits();
  // The stored direction is one higher than the file's value: 0 becomes 1 and 1 becomes 2.
  if (VKData *direction = data(tag::kStoryDirection);
      direction != nullptr && direction->length() >= 2) {
    record.storyPreference.StoryDirection = direction->readUInt16() + 1;
  }
  // Has to come before the hyperlink sources below, which are stamped with extras.generatorId.
  if (VKData *generator = data(tag::kGeneratorId);
      generator != nullptr && generator->length() >= 4) {
    extras.generatorId = readLong(generator);
    linkIndexStory(story, extras.generatorId);
    applyGeneratorTOCStyle(story, extras.generatorId);
  }
  // The older reference is looked up only when the first one holds no data, so an object with both
  // uses kLinkReference6.
  IDPacket *link = InDesignFileMgr::packetOfObject(object, tag::kLinkReference6);
  if (!objects_.hasPacketData(link))
    link = InDesignFileMgr::packetOfObject(object, tag::kLinkReference);
  if (objects_.hasPacketData(link)) {
    auto info = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
    auto file = VKRef<VKFile>::adopt(new VKFile());
    links_.readLink(link, info.get(), &file->record);
    // Set after readLink, so these two values win over whatever it stored in the record.
    info->record.linkKind = 138499;  // a placed text file
    info->record.fileType = kTextFileType;
    record.link = VKRef<VKObject>::retain(info.get());
  }
  readImportOptions(story, object);
  if (VKData *metadata = data(tag::kStoryMetadataHolder);
      metadata != nullptr && metadata->length() >= 4) {
    // The story's packet holds just an object id; the metadata itself lies in a packet of that
    // object.
    auto holder = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(metadata)));
    IDPacket *packet = InDesignFileMgr::packetOfObject(holder.get(), tag::kPreviewData);
    // A packet of 10 bytes or fewer has nothing after its header and is ignored. A longer one is
    // kept whole, header included.
    if (packet != nullptr && packet->data && packet->data->length() > kMetadataHeader)
      record.metadata = packet->data;
  }
  if (VKData *tracking = data(tag::kTrackChanges); tracking != nullptr && tracking->length() >= 4) {
    // Tracked changes are not read, so the switch stays off whatever the
    // file says; only its presence and the second value are kept.
    tracking->skip(2);
    // This bit records that the packet exists, so a story whose second value is off still differs
    // from a story without the packet.
    record.storyPreference.flags |= kTrackChangesPresent;
    parts::setBit(&record.storyPreference.flags, kTrackChangesSecond,
                  (tracking->readUInt16() & 1) != 0);
  }

  // The document's hyperlink sources in this story.
  if (VKArray *sources = context_.dataRec()->hyperlinkSources) {
    for (int64_t index = 0; index < sources->count(); ++index) {
      auto *source = dynamic_cast<VKHyperlinkSource *>(sources->objectAtIndex(index));
      // Entries of another type and sources of other stories are passed over, but they still count
      // in index, which is stored below.
      if (source == nullptr || source->record.sourceStory != record.Self) continue;
      source->record.value = extras.generatorId;
      // Created at the first match, so a story without hyperlink sources keeps a null reference
      // here.
      if (!record.hyperlinkSourceRanges) {
        record.hyperlinkSourceRanges =
            VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 16, 16, false));
      }
      // The slot holds the source's place in the document's array: if entries 0, 3 and 4 belong to
      // this story, the list reads 0, 3, 4. Reordering that array later would make these numbers
      // point at other sources.
      if (auto *slot =
              static_cast<int32_t *>(record.hyperlinkSourceRanges->appendElements(1, false))) {
        *slot = static_cast<int32_t>(index);
      }
    }
  }

  if (VKData *value = data(tag::kStoryValue); value != nullptr && value->length() >= 4)
    extras.storyValue = readLong(value);
  if (VKData *list = data(tag::kHyperlinkBoundaries)) markHyperlinkBoundaries(story, list);
}

// Follows two steps to the options: the reference packet names a packet tag, and the packet with
// that tag on the same story object holds the id of the options object. Word and Excel options are
// then tested independently, and a break in the chain leaves both preferences untouched.
void IDStoryReader::readImportOptions(VKStory *story, IDMarkerPacket *object) {
  VKData *reference =
      parts::existingData(InDesignFileMgr::packetOfObject(object, tag::kImportOptionsReference));
  // Ten bytes are the 6 skipped next plus the 4 of the tag.
  if (reference == nullptr || reference->length() < 10) return;
  reference->skip(6);
  const int32_t holderClass = readLong(reference);
  if (holderClass == 0) return;
  VKData *holder = parts::existingData(InDesignFileMgr::packetOfObject(object, holderClass));
  if (holder == nullptr || holder->length() < 4) return;
  auto options = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(holder)));
  if (!options) return;
  VKStoryRec &record = story->record;

  if (VKData *word = parts::packetData(
          InDesignFileMgr::packetOfObject(options.get(), tag::kWordRTFImportOptions))) {
    auto preferences = VKRef<VKMSWordRTFImportPrefs>::adopt(new VKMSWordRTFImportPrefs());
    int32_t *values = preferences->record.values;
    // The reads run strictly in file order. Counted from the first value, values[2] lies at byte
    // 16 (two longs and 8 skipped bytes) and values[11] at byte 56 (nine more longs and 4 skipped
    // bytes).
    values[0] = readLong(word);
    values[1] = readLong(word);
    word->skip(8);
    for (int index = 2; index < 11; ++index) values[index] = readLong(word);
    word->skip(4);
    for (int index = 11; index < 16; ++index) values[index] = readLong(word);
    // The style mappings sit in the story object itself.
    if (VKData *maps =
            parts::packetData(InDesignFileMgr::packetOfObject(object, tag::kWordRTFStyleMaps))) {
      const uint32_t stated = maps->readUInt32();
      maps->skip(4);
      // A pair takes at least 8 bytes, two smallest strings, so the stated count is limited by the
      // data before it sizes the array.
      const int64_t count = parts::fittingCount(maps, stated, 2 * kSmallestString);
      if (count > 0) {
        auto list = VKRef<VKArray>::adopt(new VKArray(count, 2));
        // A pair the data cannot hold ends the list.
        for (int64_t index = 0; index < count && parts::bytesLeft(maps) >= 2 * kSmallestString;
             ++index) {
          auto map = VKRef<VKMSWordRTFStyleMap>::adopt(new VKMSWordRTFStyleMap());
          // The imported name comes first in each pair; both strings vary in length, so swapping
          // the reads would swap the names.
          map->record.importedStyle = VKRef<VKString>::adopt(objects_.readString(maps));
          map->record.documentStyle = VKRef<VKString>::adopt(objects_.readString(maps));
          list->addObject(map.get());
        }
        preferences->record.styleMaps = VKRef<VKObject>::retain(list.get());
      }
    }
    record.wordRTFImportPreferences = VKRef<VKObject>::retain(preferences.get());
  }

  if (VKData *excel = parts::packetData(
          InDesignFileMgr::packetOfObject(options.get(), tag::kExcelImportOptions))) {
    auto preferences = VKRef<VKExcelImportPrefs>::adopt(new VKExcelImportPrefs());
    VKExcelImportPrefsRec &fields = preferences->record;
    for (int index = 0; index < 6; ++index) fields.values[index] = readLong(excel);
    for (VKRef<VKObject> &text : fields.members)
      text = VKRef<VKObject>::adopt(objects_.readString(excel));
    // This value follows the strings, so its offset depends on their lengths and it can be read
    // only after them.
    fields.values[6] = readLong(excel);
    record.excelImportPreferences = VKRef<VKObject>::retain(preferences.get());
  }
}

// Resolves each listed source id to its hyperlink and its text range, then marks the boundary
// markers at both ends of the range. A source without an object, hyperlink or range is skipped and
// the list goes on. When a marker is hit by several sources, the last one listed stays in it.
void IDStoryReader::markHyperlinkBoundaries(VKStory *story, VKData *list) {
  VKStoryRec &record = story->record;
  IDStoryExtras &extras = storyExtras_[record.Self];
  list->skip(8);
  const int64_t count = parts::fittingCount(list, list->readUInt32(), 4);
  // Without text the markers are still filled in; only the character replacement is left out.
  auto *units = record.text ? reinterpret_cast<uint16_t *>(record.text->bytes()) : nullptr;
  const int32_t length = record.textLengthWithEnd;
  for (int64_t index = 0; index < count && !extras.markers.empty(); ++index) {
    const int32_t sourceId = readLong(list);
    auto source = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(sourceId));
    if (!source) continue;
    IDPacket *hyperlinkPacket =
        InDesignFileMgr::packetOfObject(source.get(), tag::kHyperlinkOfSource);
    const int32_t hyperlinkId =
        objects_.hasPacketData(hyperlinkPacket) ? readLong(hyperlinkPacket->data.get()) : -1;
    if (hyperlinkId == -1) continue;
    // A negative start means that no range was found, so it stays -1 unless textRangePosition sets
    // it.
    int32_t start = -1;
    int32_t rangeLength = 0;
    IDPacket *textPacket = InDesignFileMgr::packetOfObject(source.get(), tag::kSourceTextObject);
    if (objects_.hasPacketData(textPacket)) {
      auto text =
          VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(textPacket->data.get())));
      IDPacket *chain = InDesignFileMgr::packetOfObject(text.get(), tag::kTextChain);
      if (objects_.hasPacketData(chain))
        textRanges_.textRangePosition(sourceId, readLong(chain->data.get()), &start, &rangeLength);
    }
    if (start < 0) continue;
    // The range's end in 64 bits first: a length from the file may not fit.
    const int64_t wideEnd = int64_t{start} + rangeLength;
    // INT32_MIN itself is refused too, because end - 1 is computed in 32 bits below and would
    // overflow.
    if (wideEnd > INT32_MAX || wideEnd <= INT32_MIN) continue;
    const auto end = static_cast<int32_t>(wideEnd);
    // The boundary markers at the source's first and last character, in
    // list order.
    auto markBoundary = [&](IDStoryMarker &marker) {
      if (!isBoundaryMarker(marker.id)) return;
      // Compared with the unclamped start, since the markers were looked up by unclamped
      // positions; only the copies are clamped.
      const bool isStart = marker.position == start;
      int32_t first = start;
      int32_t last = end;
      VKClampTextRange(&first, &last, length);
      marker.kind = kHyperlinkMarkerKind;
      marker.boundary = isStart ? kBoundaryStart : kBoundaryEnd;
      marker.owner = sourceId;
      marker.hyperlink = hyperlinkId;
      marker.first = first;
      marker.end = last;
      if (units == nullptr) return;
      // The text is changed in place, and only where the expected character stands. For a range of
      // 10 up to 20, the start looks at unit 11 and the end at unit 19, as last is exclusive.
      if (isStart && first + 1 < length && units[first + 1] == 0xEF13) units[first + 1] = 0xEF24;
      if (!isStart && last - 1 >= 0 && last - 1 < length && units[last - 1] == 0xEF11)
        units[last - 1] = 0xEF25;
    };
    // A range at 10 of length 5 visits positions 10 and 14. An empty range at 10 has its last
    // character at 9, so the smaller position is taken first to keep list order.
    extras.forEachMarkerAt(std::min(start, end - 1), markBoundary);
    // A source of one character has both ends at the same position; its marker stays a start and
    // is not visited again.
    if (end - 1 != start) extras.forEachMarkerAt(std::max(start, end - 1), markBoundary);
  }
}

void IDStoryReader::linkIndexStory(VKStory *story, int32_t generatorId) {
  // Zero means no generator; without this test, entries whose first value is 0 would match.
  if (generatorId == 0) return;
  // The first text-story entry of each index instance naming the generator
  // gets the story.
  if (VKArray *instances = context_.listExtras.indexInstances.get()) {
    for (int64_t index = 0; index < instances->count(); ++index) {
      auto *instance = dynamic_cast<VKIndexInstance *>(instances->objectAtIndex(index));
      auto *entries = instance != nullptr
                          ? dynamic_cast<VKArray *>(instance->record.members[0].get())
                          : nullptr;
      for (int64_t entry = 0; entries != nullptr && entry < entries->count(); ++entry) {
        auto *textStory = dynamic_cast<VKIndexTextStory *>(entries->objectAtIndex(entry));
        if (textStory == nullptr || textStory->record.values[0] != generatorId) continue;
        textStory->record.values[1] = story->record.Self;
        storyExtras_[story->record.Self].indexLink = generatorId;
        // Leaves this instance only; the following instances are still searched, so several can
        // receive the same story.
        break;
      }
    }
  }
}

// Takes the first style that matches and stops as soon as appliedTOCStyle is set, so a style
// applied before the call is kept.
void IDStoryReader::applyGeneratorTOCStyle(VKStory *story, int32_t generatorId) {
  if (generatorId == 0) return;
  // The table-of-contents style whose text stories hold the generator.
  if (VKBinaryDict *styles = context_.dataRec()->tocStyles) {
    for (int64_t index = 0; index < styles->count() && story->record.appliedTOCStyle == 0;
         ++index) {
      auto *style = dynamic_cast<VKTOCStyle *>(styles->objectAtIndex(index));
      auto *stories = style != nullptr
                          ? dynamic_cast<VKBinaryDict *>(style->record.readerObjects[1].get())
                          : nullptr;
      // The dictionary is keyed by generator id, and only the presence of an entry matters.
      if (stories != nullptr && stories->objectForKey(generatorId) != nullptr) {
        story->record.appliedTOCStyle = style->record.Self;
      }
    }
  }
}

}  // namespace vkReader
