/*
 * Turns the graphic fields of a page item into an attribute dictionary and lets items with equal
 * attributes share one dictionary. Writing walks the schema's page-item list and stores the fields
 * whose index the switch knows. VKPageItemAttributeTable saves work in two ways: share compares
 * finished dictionaries by content, while remember and remembered map the input fields to a
 * dictionary written earlier, so that writing can be skipped. Inputs are gathered before
 * remembered is asked; after a null answer the dictionary has to be written before it can be
 * shared or remembered. Dictionaries the table holds must stay unchanged, since both ways rely on
 * hashes taken when they were stored.
 */
#include "engine/model/classes/VKPageItemAttributes.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKAttributeConversion.h"

namespace {

// Indices of the page-item attribute list that the converter writes.
enum PageItemAttributeIndex : int32_t {
  // These values are compared with the index field of the schema entries, so they must follow that
  // list. An index without a name here falls to the default case of writeEntry and is not written.
  kFillColor = 30,
  kFillTint = 31,
  kOverprintFill = 32,
  kCornerRadius = 33,
  kStrokeWeight = 34,
  kEndCap = 36,
  kEndJoin = 37,
  kStrokeType = 38,
  kStrokeCornerAdjustment = 39,
  kStrokeDashAndGap = 40,
  kLeftLineEnd = 41,
  kRightLineEnd = 42,
  kStrokeColor = 43,
  kStrokeTint = 44,
  kGradientFillStart = 45,
  kGradientFillLength = 46,
  kGradientFillAngle = 47,
  kGradientStrokeStart = 48,
  kGradientStrokeLength = 49,
  kGradientStrokeAngle = 50,
  kOverprintStroke = 51,
  kGapColor = 52,
  kGapTint = 53,
  kOverprintGap = 54,
  kStrokeAlignment = 55,
  kNonprinting = 56,
  kCornerOption = 66,
  kTopLeftCornerOption = 69,
  kTopLeftCornerRadius = 73,
  kTopRightCornerRadius = 74,
  kBottomLeftCornerRadius = 75,
  kBottomRightCornerRadius = 76,
};

// The most entries writeEntry stores for one item: one for each index the
// switch handles (32) and three more corner options beside the top left's.
// A fresh dictionary gets this room at once instead of growing four times.
constexpr int64_t kMostEntriesWritten = 35;

// Stores values under the entries of the list walked (each the entry its
// name finds, so no lookup is needed), or under other names of the list.
class AttributeWriter {
 public:
  AttributeWriter(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *list)
      : dictionary_(dictionary), list_(list) {}

  // Gives back the stored value so that a caller can complete it, or null, which callers have to
  // check before they write through it.
  VKAttributeValue *set(const VKIDMLSchemaEntry &entry, const void *value) const {
    return VKSetAttributeForEntry(dictionary_, &entry, value);
  }
  VKAttributeValue *set(const char *name, const void *value) const {
    return VKSetAttributeByName(dictionary_, list_, name, value);
  }
  // Key is either a schema entry or a name, which picks the matching set overload; the corner
  // options need the second form.
  template <typename Key>
  void setInteger(const Key &key, int32_t value) const {
    set(key, &value);
  }
  void setReal(const VKIDMLSchemaEntry &entry, double value) const { set(entry, &value); }
  void setFlag(const VKIDMLSchemaEntry &entry, uint64_t flags, uint64_t bit) const {
    // The flag is stored as one byte of 0 or 1, whatever the position of the bit: bit 14 set gives
    // 1, not 16384.
    const uint8_t value = (flags & bit) != 0 ? 1 : 0;
    set(entry, &value);
  }

 private:
  VKBinaryDict *dictionary_;
  const VKIDMLSchemaEntry *list_;
};

// Handles one schema entry. Each field read here must also be added in
// VKAddPageItemAttributeInputs, or two items that differ in that field alone would be given the
// same remembered dictionary.
void writeEntry(const AttributeWriter &writer, const VKIDMLSchemaEntry &entry,
                const VKPageItemRec &item) {
  const VKIDMLSchemaEntry &name = entry;
  switch (entry.index) {
    case kFillColor:
      writer.setInteger(name, item.FillColor);
      break;
    case kFillTint:
      writer.setReal(name, item.FillTint);
      break;
    case kOverprintFill:
      writer.setFlag(name, item.itemFlags, kVKPageItemOverprintFill);
      break;
    case kCornerRadius:
    case kTopLeftCornerRadius:
    case kTopRightCornerRadius:
    case kBottomLeftCornerRadius:
    case kBottomRightCornerRadius:
      // The record has one radius for all corners, so the general entry and the four single ones
      // get the same value.
      writer.setReal(name, item.strokeExtras->CornerRadius);
      break;
    case kStrokeWeight:
      writer.setReal(name, item.StrokeWeight);
      break;
    case kEndCap:
      writer.setInteger(name, item.EndCap);
      break;
    case kEndJoin:
      writer.setInteger(name, item.EndJoin);
      break;
    case kStrokeType:
      if (VKAttributeValue *stored = writer.set(name, &item.StrokeType)) {
        // The value is a pair: set receives the stroke type, and the style id is then put in the
        // second half of what was stored.
        stored->value.pair[1] = item.strokeExtras->strokeStyleID;
      }
      break;
    case kStrokeCornerAdjustment:
      writer.setInteger(name, item.strokeExtras->StrokeCornerAdjustment);
      break;
    case kStrokeDashAndGap:
      if (item.dashes) {
        const VKDashes *dashes = item.dashes.get();
        // The value is the pointer itself, so its address is passed, as the other cases pass the
        // address of a number. Without dashes nothing is stored, rather than a null object.
        writer.set(name, &dashes);
      }
      break;
    case kLeftLineEnd:
      writer.setInteger(name, item.strokeExtras->LeftLineEnd);
      break;
    case kRightLineEnd:
      writer.setInteger(name, item.strokeExtras->RightLineEnd);
      break;
    case kStrokeColor:
      writer.setInteger(name, item.StrokeColor);
      break;
    case kStrokeTint:
      writer.setReal(name, item.StrokeTint);
      break;
    case kGradientFillStart:
    case kGradientStrokeStart:
      // The array stands for the address of its two doubles, x and y. Fill and stroke entries read
      // the same gradient geometry.
      writer.set(name, item.gradient->gradientStart);
      break;
    case kGradientFillLength:
    case kGradientStrokeLength:
      writer.setReal(name, item.gradient->gradientLength);
      break;
    case kGradientFillAngle:
    case kGradientStrokeAngle:
      writer.setReal(name, item.gradient->gradientAngle);
      break;
    case kOverprintStroke:
      writer.setFlag(name, item.itemFlags, kVKPageItemOverprintStroke);
      break;
    case kGapColor:
      writer.setInteger(name, item.GapColor);
      break;
    case kGapTint:
      writer.setReal(name, item.GapTint);
      break;
    case kOverprintGap:
      writer.setFlag(name, item.itemFlags, kVKPageItemOverprintGap);
      break;
    case kStrokeAlignment:
      writer.setInteger(name, item.strokeExtras->StrokeAlignment);
      break;
    case kNonprinting:
      writer.setFlag(name, item.itemFlags, kVKPageItemNonprinting);
      break;
    case kCornerOption:
      writer.setInteger(name, item.strokeExtras->CornerOption);
      break;
    case kTopLeftCornerOption:
      // The per-corner options only where the corners are shaped at all.
      if (item.strokeExtras->CornerOption != 0 || item.strokeExtras->CornerRadius != 0) {
        // This one case writes all four corners by name. A radius of 12 with option 0 stores four
        // zeros; a radius of 0 with option 0 stores nothing.
        for (const char *corner : {"TopLeftCornerOption", "TopRightCornerOption",
                                   "BottomLeftCornerOption", "BottomRightCornerOption"}) {
          writer.setInteger(corner, item.strokeExtras->CornerOption);
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace

// Gives the item's own dictionary, filled in place, or a new one when the item has none. The item
// is const, so a new dictionary is not attached to it here and the caller has to take it from the
// result. A group or a null item gives null; a missing schema list gives the dictionary as it
// stands.
VKBinaryDict *VKWritePageItemAttributes(const VKPageItemRec *item) {
  if (item == nullptr || item->itemKind == kVKPageItemGroup) return nullptr;
  VKBinaryDict *dictionary = item->attributes ? item->attributes.get() : nullptr;
  if (dictionary == nullptr) VKPrepareAttributeDictionary(&dictionary);
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kVKPageItemAttributeKind);
  if (list == nullptr) return dictionary;
  // Room is reserved for an empty dictionary alone; one that already has entries is left to grow
  // as it needs.
  if (dictionary->count() == 0) dictionary->reserve(kMostEntriesWritten);
  const AttributeWriter writer(dictionary, list);
  // The list ends with an entry whose index is -1, not with a null pointer.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry)
    writeEntry(writer, *entry, *item);
  return dictionary;
}

bool VKPageItemAttributeInputs::add(uint64_t word) {
  if (count >= kMostWords) {
    // A count one past the limit marks the inputs as overflowed. The mark stays through later
    // calls, and it is what keeps a cut-off set of words from passing for a complete one. A count
    // of exactly kMostWords is still valid.
    count = kMostWords + 1;
    return false;
  }
  words[count++] = word;
  return true;
}

bool VKPageItemAttributeInputs::addReal(double value) {
  uint64_t bits = 0;
  // Reals are keyed by their bits. 0.0 and -0.0 therefore count as different inputs, which costs
  // one more write at worst, and a NaN matches another of the same bits, which == on doubles would
  // deny.
  std::memcpy(&bits, &value, sizeof bits);
  return add(bits);
}

bool VKPageItemAttributeInputs::operator==(const VKPageItemAttributeInputs &other) const {
  // Overflowed inputs equal nothing, not even themselves, so a lookup cannot find an entry through
  // them.
  return count == other.count && count <= kMostWords &&
         std::equal(words, words + count, other.words);
}

uint64_t VKPageItemAttributeInputs::hash() const {
  uint64_t key = VKHashMix(0, static_cast<uint64_t>(count));
  // The second bound matters after an overflow, when count is one more than the words the array
  // holds.
  for (int32_t index = 0; index < count && index < kMostWords; ++index)
    key = VKHashMix(key, words[index]);
  return key;
}

// What writeEntry reads, field by field: a field it comes to read belongs
// here too.
bool VKAddPageItemAttributeInputs(const VKPageItemRec &item, VKPageItemAttributeInputs *inputs) {
  // A dash pattern is an object that these words do not describe, so an item with dashes cannot be
  // keyed and has to be written each time.
  if (inputs == nullptr || item.dashes) return false;
  const auto word = [](int32_t value) {
    // Going through uint32_t keeps a negative value from filling the upper half: -1 becomes
    // 0x00000000FFFFFFFF.
    return static_cast<uint64_t>(static_cast<uint32_t>(value));
  };
  const VKPageItemStrokeExtrasRec &extras = item.strokeExtras.read();
  const VKPageItemGradientRec &gradient = item.gradient.read();
  // Just the four flags that writeEntry reads are kept, so items that differ in, say, visibility
  // or locking still share one key.
  constexpr uint64_t kFlagsRead = kVKPageItemOverprintFill | kVKPageItemOverprintStroke |
                                  kVKPageItemOverprintGap | kVKPageItemNonprinting;
  // Groups get no dictionary, so this word keeps a group from matching another item with the same
  // paint. The words that follow have a fixed order, because inputs are compared by position: this
  // one, the flags, 12 integers and 9 reals make 23.
  bool added = inputs->add(item.itemKind == kVKPageItemGroup ? 1 : 0);
  // The add stands before && so that it runs even after an earlier one failed; the result stays
  // false once one word did not fit.
  added = inputs->add(item.itemFlags & kFlagsRead) && added;
  for (const int32_t value :
       {item.FillColor, item.StrokeColor, item.GapColor, item.StrokeType, item.EndCap, item.EndJoin,
        extras.CornerOption, extras.StrokeAlignment, extras.StrokeCornerAdjustment,
        extras.strokeStyleID, extras.LeftLineEnd, extras.RightLineEnd})
    added = inputs->add(word(value)) && added;
  for (const double value : {item.FillTint, item.StrokeWeight, item.StrokeTint, item.GapTint,
                             extras.CornerRadius, gradient.gradientLength, gradient.gradientAngle,
                             gradient.gradientStart[0], gradient.gradientStart[1]})
    added = inputs->addReal(value) && added;
  return added;
}

namespace {

// Null for an entry whose object is no attribute; the callers then treat the whole dictionary as
// one that cannot be compared.
const VKAttribute *attributeOf(const VKBinaryDictEntry &entry) {
  return VKAttributeCast(entry.object);
}

bool sameBytes(const VKData *first, const VKData *second) {
  if (first == second) return true;
  if (first == nullptr || second == nullptr) return false;
  // Byte order counts as well, since equal bytes read in different orders are different numbers.
  if (first->elementSize() != second->elementSize() || first->count() != second->count() ||
      first->byteOrder() != second->byteOrder()) {
    return false;
  }
  const int64_t length = first->length();
  // Empty buffers are settled before memcmp, which must not be given a null pointer even for a
  // length of 0.
  return length == 0 ||
         std::memcmp(first->bytes(), second->bytes(), static_cast<size_t>(length)) == 0;
}

uint64_t hashBytes(uint64_t key, const VKData *data) {
  if (data == nullptr) return VKHashStep(key, 0);
  // The length goes in first because the last word is padded with zeros: the bytes 1 2 3 and 1 2 3
  // 0 fill the same word and differ by length alone.
  key = VKHashStep(key, static_cast<uint64_t>(data->length()));
  const uint8_t *bytes = data->bytes();
  const int64_t length = bytes != nullptr ? data->length() : 0;
  for (int64_t index = 0; index < length; index += 8) {
    uint64_t word = 0;
    // The last step copies what is left: 12 bytes are taken as 8 and then 4, so nothing is read
    // past the end.
    std::memcpy(&word, bytes + index, static_cast<size_t>(std::min<int64_t>(8, length - index)));
    key = VKHashStep(key, word);
  }
  return key;
}

// The string or object of types 32 and 64, compared by content: strings by
// text and tag, dash patterns and data by their values. Anything else only
// equals itself.
bool sameObject(const VKObject *first, const VKObject *second) {
  if (first == second) return true;
  if (first == nullptr || second == nullptr) return false;
  if (const auto *text = dynamic_cast<const VKString *>(first)) {
    const auto *other = dynamic_cast<const VKString *>(second);
    // The tag is part of the content, so two strings with the same text but different tags are not
    // merged.
    return other != nullptr && text->tag() == other->tag() &&
           std::strcmp(text->cString(), other->cString()) == 0;
  }
  if (const auto *dashes = dynamic_cast<const VKDashes *>(first)) {
    const auto *other = dynamic_cast<const VKDashes *>(second);
    return other != nullptr && dashes->record.count == other->record.count &&
           dashes->record.extra == other->record.extra &&
           sameBytes(dashes->record.lengths.get(), other->record.lengths.get());
  }
  const auto *data = dynamic_cast<const VKData *>(first);
  const auto *otherData = dynamic_cast<const VKData *>(second);
  return data != nullptr && otherData != nullptr && data->kind() == otherData->kind() &&
         sameBytes(data, otherData);
}

// Must give equal hashes for whatever sameObject calls equal, or share would miss the match; a
// field that sameObject ignores must not be mixed in.
uint64_t hashObject(uint64_t key, const VKObject *object) {
  if (object == nullptr) return VKHashStep(key, 0);
  if (const auto *text = dynamic_cast<const VKString *>(object)) {
    key = VKHashStep(key, static_cast<uint16_t>(text->tag()));
    for (const char *c = text->cString(); *c != 0; ++c)
      key = VKHashStep(key, static_cast<uint8_t>(*c));
    return key;
  }
  if (const auto *dashes = dynamic_cast<const VKDashes *>(object)) {
    key = VKHashStep(key, static_cast<uint32_t>(dashes->record.count));
    return hashBytes(key, dashes->record.lengths.get());
  }
  if (const auto *data = dynamic_cast<const VKData *>(object)) return hashBytes(key, data);
  // An object of another class is hashed by its address, in step with sameObject, where it equals
  // itself alone.
  return VKHashStep(key, reinterpret_cast<uintptr_t>(object));
}

// For these two types the value is a pointer, whose bits say nothing about the content, so it has
// to be followed to be hashed or compared.
bool holdsObject(const VKAttributeValue &value) {
  return value.type == kVKAttributeTypeString || value.type == kVKAttributeTypeObject;
}

// The hash of every entry's key, type, extra and attribute value; false when
// an entry holds something other than an attribute. Asked for every frame
// whose inputs were remembered, it takes one cheap step a field and one
// finish (each step keeps every field's difference).
bool hashDictionary(const VKBinaryDict &dictionary, uint64_t *hash) {
  uint64_t key = VKHashStep(0, static_cast<uint64_t>(dictionary.count()));
  for (int64_t index = 0; index < dictionary.count(); ++index) {
    const VKBinaryDictEntry &entry = *dictionary.entryAtIndex(index);
    const VKAttribute *attribute = attributeOf(entry);
    if (attribute == nullptr) return false;
    const VKAttributeValue &value = attribute->attributeValue;
    key = VKHashStep(key, static_cast<uint32_t>(entry.key));
    // Both halves go through uint32_t so that a negative extra cannot spill into the type code:
    // type code 2 with extra -1 gives 0x00000002FFFFFFFF.
    key = VKHashStep(key, (static_cast<uint64_t>(static_cast<uint32_t>(entry.typeCode)) << 32) |
                              static_cast<uint32_t>(entry.extra));
    // Packs three fields without overlap: the id in the upper 32 bits, the type in bits 16 to 31
    // and the font type in the lowest 16. Id 1, type 32 and font type 0 give 0x0000000100200000.
    key = VKHashStep(key, (static_cast<uint64_t>(static_cast<uint32_t>(value.attributeId)) << 32) |
                              (static_cast<uint64_t>(static_cast<uint16_t>(value.type)) << 16) |
                              static_cast<uint16_t>(value.fontType));
    key = holdsObject(value) ? hashObject(key, value.value.object)
                             : VKHashStep(key, value.value.bits);
    key = VKHashStep(key, value.second.bits);
  }
  *hash = VKHashFinish(key);
  return true;
}

// Compares entry by entry at equal positions, as hashDictionary walks them, and covers each field
// that is hashed there. The cheap fields come first and the objects last.
bool sameDictionary(const VKBinaryDict &first, const VKBinaryDict &second) {
  if (first.count() != second.count()) return false;
  for (int64_t index = 0; index < first.count(); ++index) {
    const VKBinaryDictEntry &one = *first.entryAtIndex(index);
    const VKBinaryDictEntry &other = *second.entryAtIndex(index);
    if (one.key != other.key || one.typeCode != other.typeCode || one.extra != other.extra)
      return false;
    const VKAttribute *a = attributeOf(one);
    const VKAttribute *b = attributeOf(other);
    if (a == nullptr || b == nullptr) return false;
    const VKAttributeValue &x = a->attributeValue;
    const VKAttributeValue &y = b->attributeValue;
    if (x.attributeId != y.attributeId || x.type != y.type || x.fontType != y.fontType ||
        x.second.bits != y.second.bits) {
      return false;
    }
    if (holdsObject(x) ? !sameObject(x.value.object, y.value.object) : x.value.bits != y.value.bits)
      return false;
  }
  return true;
}

}  // namespace

// Swaps the caller's reference for the kept dictionary of equal content, or keeps the caller's own
// as the first of its kind. Of three equal dictionaries the first is filed, and the holders of the
// second and third end up with the first. False means nothing was shared and the reference is as
// it was: it was null, or an entry is no attribute.
bool VKPageItemAttributeTable::share(VKRef<VKBinaryDict> *held) {
  if (held == nullptr || !*held) return false;
  uint64_t hash = 0;
  if (!hashDictionary(**held, &hash)) return false;
  // Different dictionaries may fall on one hash, so each candidate under it is compared in full
  // before it replaces the caller's.
  const auto [first, last] = kept_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (it->second.get() == held->get()) return true;
    if (sameDictionary(*it->second, **held)) {
      *held = it->second;
      return true;
    }
  }
  // The first of its kind: it stays as long as the table, so its spare room
  // goes back now.
  (*held)->shrinkToFit();
  // From here on the dictionary is filed under this hash, so a change made in place would leave it
  // under the wrong one.
  kept_.emplace(hash, *held);
  return true;
}

void VKPageItemAttributeTable::remember(const VKPageItemAttributeInputs &inputs,
                                        const VKRef<VKBinaryDict> &held) {
  uint64_t contents = 0;
  if (!held || inputs.count > VKPageItemAttributeInputs::kMostWords ||
      !hashDictionary(*held, &contents))
    return;
  // A page of thousands of distinct paints (hostile or not) stops adding
  // inputs here: its frames are written as before, and the table of kept
  // dictionaries still shares them.
  if (written_.size() >= kMostRemembered && written_.find(inputs) == written_.end()) return;
  // Inputs already known get here even at the limit, since overwriting adds no entry. That lets a
  // fresh dictionary replace one that remembered turns down because it was changed.
  written_[inputs] = Written{held, contents};
}

// Null means that the caller has to write the dictionary itself. A pointer given back is borrowed
// from the table's entry, so a caller that keeps it needs a reference of its own.
VKBinaryDict *VKPageItemAttributeTable::remembered(const VKPageItemAttributeInputs &inputs) const {
  if (inputs.count > VKPageItemAttributeInputs::kMostWords) return nullptr;
  const auto found = written_.find(inputs);
  if (found == written_.end()) return nullptr;
  // A kept dictionary is final, but one changed in place since would no
  // longer be what the inputs write.
  uint64_t contents = 0;
  // The content is hashed again at each lookup and checked against the hash that remember stored,
  // which costs a walk over the entries but no writing.
  if (!hashDictionary(*found->second.dictionary, &contents) || contents != found->second.contents)
    return nullptr;
  return found->second.dictionary.get();
}
