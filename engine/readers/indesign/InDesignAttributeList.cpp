// Attribute lists: text, graphic and cell attributes stored as groups of
// entries, each decoded by the value kind the model's attribute type table
// gives its attribute id.

#include <algorithm>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeListItem.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCustomGlyph.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/styles/VKStyleLists.h"
#include "engine/readers/indesign/IDAttributeValues.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace {

// Turns a packed attribute list into a dictionary of VKAttribute objects keyed by attribute id.
// The bytes form groups (id, byte size, entry count), and a group holds entries (key, byte size,
// value); readAttributeList walks both levels, and valueKindOf supplies the kind that selects how
// a group's values are decoded. The end of an entry and of a group is worked out before its
// content is read, and the reader seeks there afterwards, so a case may leave bytes unread without
// upsetting what follows. Values too large for the attribute's own fields are built as objects,
// often through recordData, and handed over by setObject. A size of zero or less ends the walk,
// and the groups decoded so far are still returned.
constexpr int32_t kSkippedEntryKey = 0x6E63;
// In a kind 55 entry this key selects slot 1 of the pair; any other key selects slot 0.
constexpr int32_t kSecondSlotKey = 279;
// The bytes of a group's header: a 4-byte attribute id, a 2-byte size and a 2-byte entry count.
// With 80 bytes left, at most 10 groups can follow.
constexpr int64_t kSmallestGroup = 8;

// Gives 0 when there is no table or the table has no row for the id. Kind 0 falls to the default
// case, so such an attribute still enters the dictionary but gets no value.
int32_t valueKindOf(const VKBinaryDict *table, int32_t attributeId) {
  if (table == nullptr) return 0;
  const auto *row = static_cast<const VKAttributeListItem *>(table->objectForKey(attributeId));
  return row != nullptr ? row->valueType : 0;
}

// Measures to the end of the whole data, not of the current value. Loops that must stay inside a
// value therefore also test next - data->position().
int64_t remainingBytes(const VKData *data) { return data->length() - data->position(); }

// A byte buffer of elements of T, holding the given records.
template <typename T>
VKData *recordData(const std::vector<T> &records) {
  // An empty vector still yields a buffer object, not null. The copy is a plain element copy into
  // raw bytes, so T has to be a simple record without owned references.
  auto *data = new VKData(sizeof(T), static_cast<int64_t>(records.size()), 0, 8, true);
  if (!records.empty() && data->bytes() != nullptr) {
    std::copy(records.begin(), records.end(), reinterpret_cast<T *>(data->bytes()));
  }
  return data;
}

// Takes no reference of its own. The callers pass an object they have just created and do not
// release it, so that first reference passes to the value.
void setObject(VKAttributeValue *value, VKObject *object) {
  value->type = kVKAttributeTypeObject;
  value->value.object = object;
}

}  // namespace

// Returns null for missing data or a group count outside 1 to 65535, otherwise a new dictionary
// that the caller has to release. With recordUsedIDs set, decoding also adds to the document
// record's lists of used ids, so the call has an effect beyond its result.
VKBinaryDict *IDObjectAccess::readAttributeList(VKData *data, const VKBinaryDict *typeTable,
                                                bool countIs32Bit, bool recordUsedIDs) {
  if (data == nullptr) return nullptr;
  const int64_t groupCount = countIs32Bit
                                 ? static_cast<int64_t>(static_cast<int32_t>(data->readUInt32()))
                                 : data->readUInt16();
  if (groupCount < 1 || groupCount > 65535) return nullptr;
  // The dictionary is sized by the group count, but never beyond the groups
  // the remaining data can hold, so a damaged count reserves no more than
  // the packet could fill.
  const int64_t capacity =
      std::max<int64_t>(1, std::min<int64_t>(groupCount, remainingBytes(data) / kSmallestGroup));
  auto *dictionary = new VKBinaryDict(capacity, 64);

  for (int64_t group = 0; group < groupCount; ++group) {
    const auto attributeId = static_cast<int32_t>(data->readUInt32());
    // Held as a signed 16-bit number, so a stored size of 32768 or more turns negative and ends
    // the list just as zero does.
    const int16_t size = data->readUInt16();
    if (size <= 0) return dictionary;
    // Counted from behind the size field, so the group's size includes the two bytes of the entry
    // count read next.
    const int64_t groupEnd = data->position() + size;
    const int16_t entryCount = data->readUInt16();
    // The kind belongs to the attribute id, not to the entry key, so one lookup serves the whole
    // group.
    const int32_t kind = entryCount > 0 ? valueKindOf(typeTable, attributeId) : 0;

    // Entries lie inside their group; a count that runs past it stops there.
    for (int32_t entry = 0; entry < entryCount && !data->isAtEnd() && data->position() < groupEnd;
         ++entry) {
      const auto key = static_cast<int32_t>(data->readUInt32());
      const int16_t valueSize = data->readUInt16();
      if (valueSize <= 0) return dictionary;
      const int64_t valueStart = data->position();
      // Not const, because kind 55 consumes two entries and moves this on to the end of the
      // second.
      int64_t next = valueStart + valueSize;
      // An entry with this key counts towards entryCount but creates no attribute.
      if (key == kSkippedEntryKey) {
        data->seek(next);
        continue;
      }
      auto *attribute = new VKAttribute();
      VKAttributeValue *value = &attribute->attributeValue;
      value->attributeId = attributeId;
      // Stored before its value is decoded, so a case that breaks off early still leaves an
      // attribute with its id. The code keeps writing through value after the release below, which
      // relies on the dictionary's reference keeping the attribute alive.
      dictionary->setObjectForKey(attribute, attributeId, 0, 0);
      attribute->release();

      switch (kind) {
        case 1:
          // The stored size decides the type here: one byte gives a boolean, two bytes a 16-bit
          // number. Any other size sets neither type nor value.
          if (valueSize == 1) {
            value->type = kVKAttributeTypeBoolean;
            value->value.byte = static_cast<int8_t>(data->readByte());
          } else if (valueSize == 2) {
            value->type = kVKAttributeTypeInt16;
            value->value.int16 = data->readUInt16();
          }
          break;
        case 2:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 24:
        case 28:
        case 29:
        case 38:
        case 43:
        case 44:
        case 45:
        case 46:
        case 47:
        case 60:
        case 61:
        case 68:
        case 69:
        case 70:
          value->type = kVKAttributeTypeInt16;
          value->value.int16 = data->readUInt16();
          break;
        case 3:
        case 6:
        case 7:
        case 8:
        case 11:
        case 25:
        case 27:
        case 30:
        case 37:
        case 42:
        case 51:
        case 54:
        case 57:
        case 58:
        case 59:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
          value->type = kVKAttributeTypeInt32;
          value->value.int32 = static_cast<int32_t>(data->readUInt32());
          // Kinds 8 and 11 hold ids of other objects, which are gathered here as they are met so
          // that the document record lists what its attributes use.
          if (recordUsedIDs && kind == 8)
            VKAddUniqueID(context_.dataRec(), &context_.dataRec()->usedSwatchIDs,
                          value->value.int32);
          if (recordUsedIDs && kind == 11)
            VKAddUniqueID(context_.dataRec(), &context_.dataRec()->usedFontIDs, value->value.int32);
          break;
        case 4:
        case 48: {
          double number = data->readDouble();
          VKSnapPercent(&number);
          value->type = kVKAttributeTypeDouble;
          value->value.real = number;
          break;
        }
        case 5:
          value->type = kVKAttributeTypePoint;
          value->value.real = data->readDouble();
          // A point spans both halves of the attribute value: the first double goes in value, the
          // second in second.
          value->second.real = data->readDouble();
          break;
        case 9:
        case 10:
        case 12:
        case 67: {
          value->type = kVKAttributeTypeString;
          value->value.object = readString(data);
          // The string may be followed by a flag byte and 32-bit fixed-point numbers with 16
          // fraction bits, so a raw 98304 becomes 1.5. They are read only if at least 13 bytes of
          // the value are left, and are stored as an attribute of their own under
          // kFontStyleExtraID. That key is shared by the whole dictionary, not tied to
          // attributeId.
          if (kind == 12 && next - data->position() >= 13) {
            IDFontStyleExtra extra;
            extra.flag = data->readByte();
            for (double &number : extra.values) {
              number = static_cast<int32_t>(data->readUInt32()) / 65536.0;
            }
            auto *record = new VKAttribute();
            record->attributeValue.attributeId = kFontStyleExtraID;
            setObject(&record->attributeValue, recordData(std::vector<IDFontStyleExtra>{extra}));
            dictionary->setObjectForKey(record, kFontStyleExtraID, 0, 0);
            record->release();
          }
          break;
        }
        case 13:
        case 39:
        case 40:
          value->type = kVKAttributeTypeIntPair;
          value->value.pair[0] = static_cast<int32_t>(data->readUInt32());
          // A value of four bytes or fewer holds just the first number; reading a second would
          // take bytes of the next entry.
          if (valueSize > 4) value->value.pair[1] = static_cast<int32_t>(data->readUInt32());
          break;
        case 23: {
          if (valueSize < 2) break;
          const int16_t stops = data->readUInt16();
          std::vector<VKTabStopRec> records;
          for (int32_t stop = 0; stop < stops && !data->isAtEnd(); ++stop) {
            VKTabStopRec record;
            record.position = data->readDouble();
            record.alignment = data->readUInt16();
            // The character is present in the data only for alignment 3, so reading it for other
            // alignments would shift the fields after it. Codes 0 and 1 become 46, a full stop,
            // and 2 becomes 44, a comma; other codes are kept as the character itself.
            const int32_t character = record.alignment == 3 ? data->readUInt16() : 0;
            record.alignmentCharacter = character == 0 || character == 1 ? 46
                                        : character == 2                 ? 44
                                                                         : character;
            const int32_t leaders = std::max<int32_t>(0, data->readUInt16());
            for (int32_t leader = 0; leader < leaders && !data->isAtEnd(); ++leader) {
              const auto unit = static_cast<uint16_t>(data->readUInt16());
              // Units beyond the capacity are still read, because the next tab stop begins after
              // the last of them; they are just not stored. leaderCount is cut to the same limit.
              if (leader < kVKTabStopLeaderCapacity) record.leader[leader] = unit;
            }
            record.leaderCount = std::min<int32_t>(leaders, kVKTabStopLeaderCapacity);
            records.push_back(record);
          }
          value->type = kVKAttributeTypeObject;
          // With no stops the attribute has the object type but is given no object, so code using
          // it has to allow for that.
          if (stops > 0) value->value.object = recordData(records);
          break;
        }
        case 26: {
          // Six bytes are the least a glyph needs: two for the name length and four for the glyph
          // number.
          if (valueSize < 6) break;
          const int16_t nameLength = data->readUInt16();
          auto *glyph = new VKCustomGlyph();
          if (nameLength > 0 && remainingBytes(data) > 0) {
            const int64_t available = std::min<int64_t>(nameLength, remainingBytes(data));
            glyph->name = VKRef<VKString>::adopt(
                new VKString(reinterpret_cast<const char *>(data->currentBytes()), available));
            data->skip(available);
          }
          glyph->glyph = static_cast<int32_t>(data->readUInt32());
          // A glyph without a name is dropped. It was never handed to the value, so it has to be
          // released here, and the attribute keeps only its id.
          if (glyph->name && glyph->name->length() > 0) {
            setObject(value, glyph);
          } else {
            glyph->release();
          }
          break;
        }
        case 31:
        case 33:
        case 34:
        case 35: {
          if (valueSize <= 4) break;
          const int32_t items = parts::readCount(data);
          if (items < 1) break;
          // The capacity follows the count but is held to a quarter of the bytes left: a count of
          // 1000 with 40 bytes remaining reserves 10 places. The loop also stops at the end of the
          // data, so the list may hold fewer items than the count.
          auto *list = new VKArray(
              std::min<int64_t>(items, std::max<int64_t>(1, remainingBytes(data) / 4)), 2);
          for (int32_t item = 0; item < items && !data->isAtEnd(); ++item) {
            // The kind sets the layout of an item: 33 has two 32-bit numbers, 35 a bare string,
            // and 31 and 34 a style id followed by one string. For the last two the string is
            // wrapped in a one-element array, which is what their records take.
            if (kind == 33) {
              auto *lineStyle = new VKLineStyleList();
              lineStyle->record.AppliedCharacterStyle = static_cast<int32_t>(data->readUInt32());
              lineStyle->record.LineCount = static_cast<int32_t>(data->readUInt32());
              list->addObject(lineStyle);
              lineStyle->release();
            } else if (kind == 35) {
              VKString *text = readString(data);
              list->addObject(text);
              text->release();
            } else {
              const auto styleId = static_cast<int32_t>(data->readUInt32());
              auto strings = VKRef<VKArray>::adopt(new VKArray(1, 1));
              VKString *text = readString(data);
              strings->addObject(text);
              text->release();
              VKObject *styleList = nullptr;
              if (kind == 31) {
                auto *nested = new VKNestedStyleList();
                nested->record.value = styleId;
                nested->record.styles = strings;
                styleList = nested;
              } else {
                auto *grep = new VKGrepStyleList();
                grep->record.value = styleId;
                grep->record.styles = strings;
                styleList = grep;
              }
              list->addObject(styleList);
              styleList->release();
            }
          }
          setObject(value, list);
          break;
        }
        case 32: {
          const int16_t pairs = data->readUInt16();
          if (pairs <= 0) break;
          std::vector<int64_t> records;
          // A count past the value's end stops there.
          for (int32_t pair = 0;
               pair < pairs && next - data->position() >= 8 && remainingBytes(data) >= 8; ++pair) {
            const uint32_t first = data->readUInt32();
            const uint32_t second = data->readUInt32();
            int64_t record = 0;
            // The two numbers are placed by address, so the first lies in the first four bytes of
            // the 8-byte record whatever the machine's byte order.
            auto *slots = reinterpret_cast<uint32_t *>(&record);
            slots[0] = first;
            slots[1] = second;
            records.push_back(record);
          }
          setObject(value, recordData(records));
          break;
        }
        case 41:
          value->type = kVKAttributeTypePresent;
          value->value.pair[0] = static_cast<int32_t>(data->readUInt32());
          value->value.pair[1] = static_cast<int32_t>(data->readUInt32());
          value->second.int32 = static_cast<int32_t>(data->readUInt32());
          break;
        case 50: {
          auto *gradient = new IDTableGradient();
          for (double &number : gradient->values) number = data->readDouble();
          setObject(value, gradient);
          break;
        }
        case 52: {
          if (valueSize <= 4) break;
          const int32_t count = parts::readCount(data);
          if (count < 1) break;
          // Gradient stops: location (0 to 1), absolute midpoint and opacity,
          // already in the units of the model's stop record. A record's
          // index is its place in the list (0, 1, 2 ... in order), so the
          // model's stop record, which keeps the stops in that order, holds
          // no index of its own. A count past the value's end stops there.
          std::vector<VKOpacityGradientStopRec> records;
          for (int32_t index = 0;
               index < count && next - data->position() >= 24 && remainingBytes(data) >= 24;
               ++index) {
            VKOpacityGradientStopRec record;
            record.location = data->readDouble();
            record.midpoint = data->readDouble();
            record.opacity = data->readDouble();
            records.push_back(record);
          }
          setObject(value, recordData(records));
          break;
        }
        case 55: {
          value->type = kVKAttributeTypeIntPair;
          // Two consecutive entries form one pair, and their keys, not their order, decide the
          // slots. If key 279 comes first, its number still lands in slot 1.
          value->value.pair[key == kSecondSlotKey ? 1 : 0] =
              static_cast<int32_t>(data->readUInt32());
          data->seek(next);
          // The second entry is consumed here, so it is counted here too; a group with entryCount
          // 2 then ends after this one pass.
          ++entry;
          const auto secondKey = static_cast<int32_t>(data->readUInt32());
          const int16_t secondSize = data->readUInt16();
          const int64_t secondStart = data->position();
          value->value.pair[secondKey == kSecondSlotKey ? 1 : 0] =
              static_cast<int32_t>(data->readUInt32());
          // Four bytes of the second value have been read whatever its size says, so the end is
          // put at least that far on: a size of 2 still moves next by 4.
          next = secondStart + std::max<int16_t>(secondSize, 4);
          break;
        }
        case 56: {
          if (valueSize <= 4) break;
          data->skip(8);
          const int32_t count = parts::readCount(data);
          if (count < 1) break;
          std::vector<double> lengths;
          // The lengths and the closing code stay within the value, whatever
          // its count says.
          for (int32_t index = 0;
               index < count && next - data->position() >= 8 && remainingBytes(data) >= 8;
               ++index) {
            lengths.push_back(data->readDouble());
          }
          // The closing code is optional. When fewer than two bytes are left, or the code lies
          // outside 0 to 3, it becomes 3.
          int16_t closing = next - data->position() >= 2 ? data->readUInt16() : 3;
          if (closing < 0 || closing > 3) closing = 3;
          auto *dashes = new VKDashes();
          // Counts the lengths actually read, not the stored count, so it agrees with the buffer
          // when the value ended early.
          dashes->record.count = static_cast<int32_t>(lengths.size());
          dashes->record.lengths = VKRef<VKData>::adopt(recordData(lengths));
          dashes->record.extra = closing;
          setObject(value, dashes);
          break;
        }
        default:
          // Kinds 0, 36, 49, 53 and unknown codes keep no value.
          break;
      }
      // Brings the position to the entry's end whether the case read too little, too much or
      // nothing, as for kinds that keep no value.
      data->seek(next);
    }
    // Skips whatever the entry loop left in the group, so the next group's id is read from the
    // right place even when entryCount was too small or zero.
    data->seek(groupEnd);
  }
  return dictionary;
}

}  // namespace vkReader
