// Document-level lists read straight from the container: languages and
// their linguistic settings, the link resource map, mojikumi and kinsoku
// tables, numbering lists and text conditions. Each list packet is a count
// and object ids; every loop also stops at the end of its packet.

#include <algorithm>
#include <cstring>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::bytesLeft;
using parts::fittingCount;

namespace {

// The ids of a composition table list of the resources object: 4 bytes, a
// 16-bit count and the ids; null without the packet. *count is the count the
// list states.
VKData *compositionTableIDs(IDObjectAccess *objects, int32_t listTag, int64_t *count) {
  // The caller owns the returned list and has to adopt it. The stated count and the ids that were
  // read are kept apart: callers size a dictionary with the first and loop over the length of the
  // second.
  IDPacket *packet = InDesignFileMgr::packetOfObject(objects->resourcesObject(), listTag);
  if (!IDObjectAccess::hasPacketData(packet)) return nullptr;
  VKData *list = packet->data.get();
  list->skip(4);
  *count = static_cast<uint16_t>(list->readUInt16());
  return IDObjectAccess::readIDList(list, *count);
}

// Drops the reference the slot holds and puts a new, empty dictionary there, so entries of the old
// one do not mix with those of the file. The slot owns the new dictionary and the returned pointer
// is borrowed. A capacity of 0 or less is raised to 1.
VKBinaryDict *replacedDictionary(VKBinaryDict **slot, int64_t capacity) {
  if (*slot != nullptr) (*slot)->release();
  *slot = new VKBinaryDict(capacity > 0 ? capacity : 1, 16);
  return *slot;
}

}  // namespace

// Fills the document's languages once per reader. The flag is set before the packet is looked up,
// so a file without the packet is not searched again, and the document then keeps the languages it
// had.
void IDDocumentListReader::readLanguages() {
  if (languagesRead_) return;
  languagesRead_ = true;
  IDPacket *packet = InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kLanguages);
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  // Four is the size of a language number alone. An entry also carries a name, so a count accepted
  // here can still be too high; that is why the loop tests for the end of the packet as well.
  const int64_t count = fittingCount(data, data->readUInt32(), 4);
  // The file's languages replace those of a new document.
  VKBinaryDict *languages = replacedDictionary(&context_.dataRec()->languages, count);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto language = VKRef<VKLanguage>::adopt(new VKLanguage());
    language->record.number = static_cast<int32_t>(data->readUInt32());
    language->record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    // The key is the file's own language number, the same numbering that documentLanguage_ uses
    // below.
    languages->setObjectForKey(language.get(), language->record.number, 0, 0);
  }
  // The document language names an entry of this list: a language id of
  // the file's own, not a language table number, so it stays here rather
  // than in the document's languageNumber (the same language has another id
  // in another file).
  if (!data->isAtEnd()) documentLanguage_ = static_cast<int32_t>(data->readUInt32());
}

// No list packet is read for the linguistic settings: the file manager is asked for the ids of all
// objects of their class, and the packets of each object fill one VKLinguistic.
void IDDocumentListReader::readLinguistics() {
  // Without a file manager the method returns before the flag is set, so a later call can still do
  // the work.
  if (linguisticsRead_ || !context_.fileMgr) return;
  linguisticsRead_ = true;
  auto ids = VKRef<VKData>::adopt(
      context_.fileMgr->objectIdsOfClass(vkInDesignClass::kLinguistic, nullptr));
  // Ids take 4 bytes each, so 12 bytes are 3 settings. With none, the return below comes before
  // the replacement, and the document's present dictionary survives.
  const int64_t count = ids ? ids->length() / 4 : 0;
  if (count == 0) return;
  VKBinaryDict *linguistics = replacedDictionary(&context_.dataRec()->linguistics, count);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = reinterpret_cast<const int32_t *>(ids->bytes())[index];
    // A zero id ends the list, whatever length is left.
    if (id == 0) break;
    // A setting whose language Id equals this object's id stands for it.
    bool known = false;
    // Searches the settings stored so far by their Id, which is not the dictionary key; hence the
    // loop instead of a key lookup. If an earlier setting has Id 57, an object with id 57 is
    // passed over.
    for (int64_t at = 0; at < linguistics->count() && !known; ++at) {
      known = static_cast<VKLinguistic *>(linguistics->objectAtIndex(at))->record.Id == id;
    }
    if (known) continue;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    if (!object) continue;
    auto linguistic = VKRef<VKLinguistic>::adopt(new VKLinguistic());
    VKLinguisticRec &record = linguistic->record;
    // The number is the object id, while Id below is a 16-bit value from the packet. The duplicate
    // test above depends on the two staying distinct.
    record.number = id;
    for (int64_t position = 0; position < object->count(); ++position) {
      IDPacket *packet = object->packetAt(position);
      if (!objects_.hasPacketData(packet)) continue;
      VKData *data = packet->data.get();
      if (packet->tag == tag::kLinguistic) {
        // The fields have to be read in stored order: each string moves the position by its own
        // length, so leaving one out would shift all that follow.
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        record.PrimaryLanguageName = VKRef<VKString>::adopt(objects_.readString(data));
        record.SublanguageName = VKRef<VKString>::adopt(objects_.readString(data));
        record.Id = data->readUInt16();
        // Vendor codes and names are read for versions after kVersion4 alone; for older files
        // these fields keep their initial values.
        if (context_.versionCode > kVersion4) {
          record.spellingVendorCode = static_cast<int32_t>(data->readUInt32());
          record.SpellingVendor = VKRef<VKString>::adopt(objects_.readString(data));
          record.hyphenationVendorCode = static_cast<int32_t>(data->readUInt32());
          record.HyphenationVendor = VKRef<VKString>::adopt(objects_.readString(data));
          record.readerObjects[0] = VKRef<VKObject>::adopt(objects_.readString(data));
        }
      } else if (packet->tag == tag::kLinguisticQuotes) {
        record.quoteText = VKRef<VKString>::adopt(objects_.readString(data));
        record.SingleQuotes[0] = static_cast<char16_t>(data->readUInt16());
        record.SingleQuotes[1] = static_cast<char16_t>(data->readUInt16());
        record.DoubleQuotes[0] = static_cast<char16_t>(data->readUInt16());
        record.DoubleQuotes[1] = static_cast<char16_t>(data->readUInt16());
      }
    }
    // The setting is stored even if the object had neither packet; it then carries its number and
    // nothing else from the file.
    linguistics->setObjectForKey(linguistic.get(), id, 0, 0);
  }
}

// The map hangs on the document object, not on the resources object. The local name is a reference
// to the document's field, so assigning to it is what stores the map. One that is already there
// stays.
void IDDocumentListReader::readLinkResourceMap() {
  // The words are already the groups the IDML writer looks objects up in
  // (a count n, then n pairs of link resource id and object id).
  VKRef<VKData> &map = context_.dataRec()->linkResources;
  if (map) return;
  IDPacket *packet =
      InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kLinkResourceMap);
  if (!objects_.hasPacketData(packet)) return;
  // The whole packet is taken as 4-byte words, the count included. A map of 4 pairs is 1 + 2 * 4 =
  // 9 words, or 36 bytes; a remainder of fewer than 4 bytes is dropped.
  map = VKRef<VKData>::adopt(objects_.readIDList(packet->data.get(), packet->data->length() / 4));
}

// Builds one table for each id of the list. The dictionary itself marks the list as read: it is
// created even for an empty list, and a second call then returns at once, while a missing packet
// leaves it null.
void IDDocumentListReader::readMojikumiTables() {
  if (context_.dataRec()->mojikumiTables != nullptr) return;
  int64_t count = 0;
  auto ids = VKRef<VKData>::adopt(compositionTableIDs(&objects_, tag::kMojikumiTableList, &count));
  if (!ids) return;
  context_.dataRec()->mojikumiTables = new VKBinaryDict(count > 0 ? count : 1, 8);
  for (int64_t index = 0; index < ids->length() / 4; ++index) {
    const int32_t id = reinterpret_cast<const int32_t *>(ids->bytes())[index];
    auto table = VKRef<VKMojikumi>::adopt(new VKMojikumi());
    table->record.id = id;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    // A table whose object cannot be loaded skips this loop but is still stored below, with its id
    // alone.
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *field = object->packetAt(position);
      if (!objects_.hasPacketData(field)) continue;
      VKData *data = field->data.get();
      if (field->tag == tag::kTextString) {
        table->record.Name = VKRef<VKString>::adopt(objects_.readString(data));
      } else if (field->tag == tag::kMojikumiSpacing) {
        // The spacing entries (34 bytes each) become the table's aki
        // overrides; the based-on set follows them.
        data->skip(8);
        // An entry is two 16-bit classes, three doubles and three more 16-bit values: 4 + 24 + 6 =
        // 34 bytes.
        const int64_t entries = fittingCount(data, data->readUInt32(), 34);
        auto overrides =
            VKRef<VKData>::adopt(new VKData(sizeof(VKMojikumiOverride), 0, entries, 16, true));
        for (int64_t entry = 0; entry < entries; ++entry) {
          // The fields are copied one at a time because the entry is packed in the file, with its
          // first double at byte 4, which need not match the layout of the struct.
          VKMojikumiOverride spacing;
          spacing.targetClass = data->readUInt16();
          spacing.sideClass = data->readUInt16();
          spacing.minimum = data->readDouble();
          spacing.desired = data->readDouble();
          spacing.maximum = data->readDouble();
          spacing.compressionPriority = data->readUInt16();
          spacing.akiDoesNotFloat = data->readUInt16();
          spacing.sideIsAfterTarget = data->readUInt16();
          // Without a slot the entry is dropped, but its bytes are already consumed, so the next
          // entry still starts in the right place.
          if (void *slot = overrides->appendElements(1, false))
            std::memcpy(slot, &spacing, sizeof spacing);
        }
        // A table without entries gets a null reference, not an empty array.
        table->record.overrides = entries > 0 ? overrides : VKRef<VKData>();
        data->skip(8);
        table->record.basedOnSet = data->readUInt16();
      } else if (field->tag == tag::kMojikumiBuiltInSet) {
        table->record.builtInSet = data->readUInt16();
      }
    }
    context_.dataRec()->mojikumiTables->setObjectForKey(table.get(), id, 0, 0);
  }
}

// Works like the mojikumi tables: a dictionary that exists is kept, an empty list still creates
// one, and an object that fails to load leaves a table with its id alone.
void IDDocumentListReader::readKinsokuTables() {
  if (context_.dataRec()->kinsokuTables != nullptr) return;
  int64_t count = 0;
  auto ids = VKRef<VKData>::adopt(compositionTableIDs(&objects_, tag::kKinsokuTableList, &count));
  if (!ids) return;
  context_.dataRec()->kinsokuTables = new VKBinaryDict(count > 0 ? count : 1, 8);
  // The order is part of the result, since a name's position plus one becomes the table's kind.
  static const char *const kKindNames[] = {"kHardKinsokuName", "kSoftKinsokuName",
                                           "kKoreanKinsokuName", "kSimpChineseKinsokuName",
                                           "kTradChineseKinsokuName"};
  for (int64_t index = 0; index < ids->length() / 4; ++index) {
    const int32_t id = reinterpret_cast<const int32_t *>(ids->bytes())[index];
    auto table = VKRef<VKKinsoku>::adopt(new VKKinsoku());
    VKKinsokuRec &record = table->record;
    record.id = id;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    for (int64_t position = 0; object && position < object->count(); ++position) {
      IDPacket *field = object->packetAt(position);
      if (!objects_.hasPacketData(field)) continue;
      VKData *data = field->data.get();
      if (field->tag == tag::kTextString) {
        record.Name = VKRef<VKString>::adopt(objects_.readString(data));
        // Kind 0 stays for a name that matches none of the five. For example "kKoreanKinsokuName"
        // is at index 2 and gives kind 3.
        record.kind = 0;
        for (int kind = 0; kind < 5; ++kind) {
          if (record.Name->isEqualToCString(kKindNames[kind])) record.kind = kind + 1;
        }
      } else if (field->tag == tag::kKinsokuCharacters) {
        int32_t counts[5];
        // All five counts come before the first character, so they have to be collected first. The
        // cast keeps a count above 32767 from turning negative.
        for (int32_t &setCount : counts) setCount = static_cast<uint16_t>(data->readUInt16());
        VKRef<VKString> sets[5];
        for (int set = 0; set < 5; ++set) {
          sets[set] = VKRef<VKString>::adopt(new VKString(""));
          // If the packet ends early, the sets not reached stay empty strings rather than null.
          for (int32_t unit = 0; unit < counts[set] && bytesLeft(data) >= 2; ++unit) {
            const auto character = static_cast<char16_t>(data->readUInt16());
            if (character == 0) break;
            sets[set]->appendUniChar(character);
          }
        }
        record.CantBeginLineChars = sets[0];
        record.CantEndLineChars = sets[1];
        // The third set goes to the generic reader object. It is retained, not adopted, because
        // the local array keeps its own reference until the end of this block.
        record.readerObject = VKRef<VKObject>::retain(sets[2].get());
        record.HangingPunctuationChars = sets[3];
        record.CantBeSeparatedChars = sets[4];
      }
    }
    context_.dataRec()->kinsokuTables->setObjectForKey(table.get(), id, 0, 0);
  }
}

// The layout differs from the other lists: the first id stands before the 16-bit count, and the
// count covers the ids after it. A count of 2 therefore means three lists, which is why the loop
// runs while index <= count.
void IDDocumentListReader::readNumberingLists() {
  if (context_.dataRec()->numberingLists != nullptr || context_.versionCode < kVersion5) return;
  IDPacket *packet =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kNumberingListList);
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  int32_t id = static_cast<int32_t>(data->readUInt32());
  const int64_t count = static_cast<uint16_t>(data->readUInt16());
  // The capacity is bounded by the bytes left, plus one for the first id: a count of 5 with 8
  // bytes left gives 2 + 1 = 3.
  context_.dataRec()->numberingLists =
      new VKBinaryDict(std::min<int64_t>(count, bytesLeft(data) / 4) + 1, 8);
  for (int64_t index = 0; index <= count; ++index) {
    if (index > 0) {
      if (data->isAtEnd()) break;
      id = static_cast<int32_t>(data->readUInt32());
    }
    // A zero is replaced by the next id within the same pass, so it does not use up one of the
    // counted passes.
    if (id == 0) {
      if (data->isAtEnd()) break;
      id = static_cast<int32_t>(data->readUInt32());
    }
    // An id of -1 ends the list early.
    if (id == -1) break;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    IDPacket *field = InDesignFileMgr::packetOfObject(object.get(), tag::kNumberingList);
    if (!objects_.hasPacketData(field)) continue;
    auto list = VKRef<VKNumberingList>::adopt(new VKNumberingList());
    list->record.Self = id;
    list->record.Name = VKRef<VKString>::adopt(objects_.readString(field->data.get()));
    list->record.ContinueNumbersAcrossStories = field->data->readUInt16();
    list->record.ContinueNumbersAcrossDocuments = field->data->readUInt16();
    context_.dataRec()->numberingLists->setObjectForKey(list.get(), id, 0, 0);
  }
}

// Reads the text conditions into a new dictionary keyed by object id, unless the document already
// has one. The count is 32 bits wide here, without the 4 bytes that precede it in the composition
// table lists.
void IDDocumentListReader::readConditions() {
  if (context_.dataRec()->conditions != nullptr) return;
  IDPacket *packet =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kConditionList);
  if (!objects_.hasPacketData(packet)) return;
  auto ids =
      VKRef<VKData>::adopt(objects_.readIDList(packet->data.get(), packet->data->readUInt32()));
  const int64_t count = ids->length() / 4;
  context_.dataRec()->conditions = new VKBinaryDict(count > 0 ? count : 1, 8);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = reinterpret_cast<const int32_t *>(ids->bytes())[index];
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    IDPacket *field = InDesignFileMgr::packetOfObject(object.get(), tag::kCondition);
    // A condition without its packet gets no entry, unlike the mojikumi and kinsoku tables, which
    // are stored regardless.
    if (!objects_.hasPacketData(field)) continue;
    VKData *data = field->data.get();
    auto condition = VKRef<VKCondition>::adopt(new VKCondition());
    condition->record.Self = id;
    condition->record.Visible = data->readUInt16();
    condition->record.IndicatorColor = static_cast<int32_t>(data->readUInt32());
    condition->record.Name = VKRef<VKString>::adopt(objects_.readString(data));
    condition->record.IndicatorMethod = static_cast<int32_t>(data->readUInt32());
    condition->record.UnderlineIndicatorAppearance = static_cast<int32_t>(data->readUInt32());
    context_.dataRec()->conditions->setObjectForKey(condition.get(), id, 0, 0);
  }
}

}  // namespace vkReader
