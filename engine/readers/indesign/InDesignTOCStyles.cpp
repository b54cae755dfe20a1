// Table-of-contents styles of an InDesign document: one object per style
// with its options and entries, and the text stories it generated. Style
// ids are turned into the names of the styles read before.

#include <algorithm>
#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDStyleReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

namespace {

using parts::bytesLeft;
using parts::fittingCount;
using parts::readFlag;
using parts::readLong;
using parts::readShort;

// A copy of the name of the style with this id in the group; null when
// there is none.
VKRef<VKString> styleName(const VKObject *groupObject, int32_t id) {
  // A null pointer or an object of another type makes the cast null, so a missing group ends in an
  // empty name rather than a crash. An id of 0 stands for no style and is not looked up.
  const auto *group = dynamic_cast<const VKStylesGroup *>(groupObject);
  if (group == nullptr || !group->record.styles || id == 0) return {};
  const VKStyle *style = VKStyleByID(group->record.styles.get(), id);
  if (style == nullptr || !style->record.Name) return {};
  // The tag goes with the name: a built-in style is named "$ID/…" in the
  // package, which the writer finds only by the tag.
  auto name = VKRef<VKString>::adopt(new VKString(style->record.Name->cString()));
  name->setTag(style->record.Name->tag());
  return name;
}

// A text-story entry of a style: the generated story's entry id or, for
// the second form, 0 and the id.
VKTOCTextStory *textStory(int32_t first, int32_t second) {
  // Both callers adopt the pointer at once, so nothing else has to free the story.
  auto *story = new VKTOCTextStory();
  story->record.values[0] = first;
  story->record.values[1] = second;
  return story;
}

}  // namespace

void IDStyleReader::readTOCStyles() {
  // The dictionary doubles as the mark that the styles were read: a second call finds it and
  // leaves the list alone.
  if (context_.dataRec()->tocStyles != nullptr) return;
  IDPacket *packet = InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kTOCStyleList);
  if (!objects_.hasPacketData(packet)) return;
  VKData *list = packet->data.get();
  // The count is widened without its sign, so 0x8001 means 32769 entries and not a negative
  // number. The 4 is the size of one style id.
  const int64_t count = fittingCount(list, static_cast<uint16_t>(list->readUInt16()), 4);
  context_.dataRec()->tocStyles = new VKBinaryDict(std::max<int64_t>(count, 1), 8);
  // Both groups have to be read before this point, since ids become names here; with a group still
  // null its names stay empty.
  const VKObject *paragraphs = context_.dataRec()->paragraphStyleGroup;
  const VKObject *characters = context_.dataRec()->characterStyleGroup;
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = readLong(list);
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    // The id is already consumed, so skipping a style that cannot be loaded leaves the list at the
    // next id.
    if (!object || object->count() == 0) continue;
    auto style = VKRef<VKTOCStyle>::adopt(new VKTOCStyle());
    VKTOCStyleRec &record = style->record;
    record.Self = id;
    // Packets are taken in stored order, and the two kinds of story packet share one slot, so the
    // later one replaces the earlier.
    for (int64_t packetIndex = 0; packetIndex < object->count(); ++packetIndex) {
      IDPacket *part = object->packetAt(packetIndex);
      if (!objects_.hasPacketData(part)) continue;
      VKData *data = part->data.get();
      // Eight bytes are the count and one story id; a shorter packet is passed over.
      if (part->tag == tag::kStoryIDs && data->length() >= 8) {
        const int64_t stories = fittingCount(data, data->readUInt32(), 4);
        auto dictionary =
            VKRef<VKBinaryDict>::adopt(new VKBinaryDict(std::max<int64_t>(stories, 1), 8));
        for (int64_t story = 0; story < stories; ++story) {
          const int32_t storyId = readLong(data);
          auto entry = VKRef<VKTOCTextStory>::adopt(textStory(storyId, 0));
          dictionary->setObjectForKey(entry.get(), storyId, 0, 0);
        }
        // The local reference ends with this block, so the record needs one of its own.
        record.readerObjects[1] = VKRef<VKObject>::retain(dictionary.get());
      } else if (part->tag == tag::kTOCStyleOptions) {
        readTOCStyleOptions(data, &record, paragraphs, characters);
      } else if (part->tag == tag::kTOCStory && data->length() >= 4) {
        // The single-story form has no count. Its one entry sits under key 0, with the id as the
        // second value, which tells it apart from the list form above.
        auto dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(1, 8));
        auto entry = VKRef<VKTOCTextStory>::adopt(textStory(0, readLong(data)));
        dictionary->setObjectForKey(entry.get(), 0, 0, 0);
        record.readerObjects[1] = VKRef<VKObject>::retain(dictionary.get());
      }
    }
    context_.dataRec()->tocStyles->setObjectForKey(style.get(), id, 0, 0);
  }
  // The default style's id follows the last style id. The position is right because each pass of
  // the loop reads its id before it can skip a style.
  context_.listExtras.defaultTOCStyle = bytesLeft(list) >= 4 ? readLong(list) : 0;
}

void IDStyleReader::readTOCStyleOptions(VKData *data, VKTOCStyleRec *record,
                                        const VKObject *paragraphs, const VKObject *characters) {
  auto set = [record](uint32_t bit, bool on) { parts::setBit(&record->switches, bit, on); };
  // From here on the order of the reads is the layout of the data. Before kVersion3 the bookmark
  // flag is not stored: the switch is simply on and no byte is read for it, since a read there
  // would shift every later field.
  record->Name = VKRef<VKString>::adopt(objects_.readString(data));
  set(kVKTOCIncludeHidden, readFlag(data));
  set(kVKTOCIncludeBookDocuments, readFlag(data));
  set(kVKTOCCreateBookmarks, context_.versionCode < kVersion3 || readFlag(data));
  set(kVKTOCRunIn, readShort(data) != 0);
  // The id is read before the lookup starts, so the position moves on even when no style matches.
  record->TitleStyle = styleName(paragraphs, readLong(data));
  record->Title = VKRef<VKString>::adopt(objects_.readString(data));
  record->readerObjects[0] = VKRef<VKObject>::adopt(objects_.readString(data));
  record->readerValue = 2;
  if (context_.versionCode >= kVersion4) {
    // The stored value is one lower than the model's: 1 becomes 2, while 5 becomes 6, which is out
    // of range and gives 0.
    const int32_t direction = readShort(data) + 1;
    record->StoryDirection = direction >= 0 && direction <= 2 ? direction : 0;
  }
  if (context_.versionCode >= kVersion5) {
    // A value outside the three kinds names none: the full paragraph.
    const int32_t numbered = readShort(data);
    record->NumberedParagraphs = numbered >= 0 && numbered <= 2 ? numbered : 0;
    set(kVKTOCNumberedParagraphs, record->NumberedParagraphs == 1);
  }
  // Each flag is read only from the version that stores it, and the entry count must come right
  // after them.
  if (context_.versionCode >= kVersion9) set(kVKTOCMakeAnchor, readFlag(data));
  if (context_.versionCode >= kVersion13) set(kVKTOCRemoveForcedLineBreak, readFlag(data));

  // Every entry takes at least 26 bytes.
  const int64_t entries = fittingCount(data, static_cast<uint16_t>(data->readUInt16()), 26);
  // The capacity is at least 1, so a style without entries still gets an array, an empty one.
  record->entries = VKRef<VKArray>::adopt(new VKArray(std::max<int64_t>(entries, 1), 4));
  // The strings vary in length and may use up the data before the count is reached, hence the
  // second check. The 26 bytes are 22 for the numbers and one for each of the four strings.
  for (int64_t index = 0; index < entries && bytesLeft(data) > 0; ++index) {
    auto entry = VKRef<VKTOCStyleEntry>::adopt(new VKTOCStyleEntry());
    VKTOCStyleEntryRec &fields = entry->record;
    fields.Name = VKRef<VKString>::adopt(objects_.readString(data));
    fields.readerObject = VKRef<VKObject>::adopt(objects_.readString(data));
    // Entry text is formatted by a paragraph style, but the page number and the separator take
    // character styles, so the group passed must match the field.
    fields.FormatStyle = styleName(paragraphs, readLong(data));
    fields.Level = readShort(data);
    fields.SortAlphabet = readShort(data);
    fields.PageNumberPosition = readShort(data);
    fields.PageNumberStyle = styleName(characters, readLong(data));
    fields.Separator = VKRef<VKString>::adopt(objects_.readString(data));
    fields.SeparatorStyle = styleName(characters, readLong(data));
    fields.readerValues[0] = readShort(data);
    fields.readerText = VKRef<VKObject>::adopt(objects_.readString(data));
    fields.readerValues[1] = readShort(data);
    record->entries->addObject(entry.get());
  }
}

}  // namespace vkReader
