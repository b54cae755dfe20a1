/*
 * Writes attribute dictionaries as IDML, either as attributes of an open start tag or as elements
 * among the Properties. A walk over the dictionary looks up the schema entry of an attribute,
 * drops what belongs to the other pass, and then either replays bytes kept from an equal value or
 * has the value formed and written. Forming goes through one switch on the value type, which fills
 * a small text holder; a common tail then writes that text, while list-like values write their
 * elements themselves. The kept bytes, the lookup slots and the current depth are members that
 * live on between calls. Kept bytes stay right just as long as the document data and target
 * version they came from, so they have to be dropped when those change.
 */
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/strings/VKSpecialCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaIndex.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKCustomGlyph.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/styles/VKStyleLists.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

// The application's region code for Japan.
constexpr int32_t kJapanRegionCode = 14;
// Targets below this version get no kSameParaStyleSpacing value.
constexpr int32_t kVersionParagraphSpacing = vkInDesignVersion::kVersion14;
// Tracking or kerning stored as exactly this number is written as the fixed text 1e+11, which is
// the number times the usual 1000.
constexpr double kTrackingUnlimited = 100000000;
// The font type of a font family that stands for a composite font, also
// the extra word of a font value that names one.
constexpr int32_t kCompositeFontKind = 3;

// A string type with a null object does not count, so the result of stringOf may be dereferenced
// once this has returned true.
bool isStringValue(const VKAttributeValue *value) {
  return value->type == kVKAttributeTypeString && value->value.object != nullptr;
}

// The cast is unchecked: the value must hold a string, which callers establish with isStringValue.
VKString *stringOf(const VKAttributeValue *value) {
  return static_cast<VKString *>(value->value.object);
}

// Counts of a nested or line style are written within 1 ... 999.
constexpr int32_t kMostRepetitions = 999;

// A nested style's stored delimiter: "^" and a code taken whole, or an
// opening bracket ("(" when the delimiter itself is included), the
// delimiter, a closing bracket and the repetition count.
struct NestedDelimiter {
  // Together with the two defaults below this is the result for an empty or "^" delimiter: the
  // text as stored, once, inclusive.
  std::u16string text;
  int32_t repetition = 1;
  bool inclusive = true;
};

// Reads the stored form from both ends: "(abc)3" gives the text "abc", inclusive, 3 times, and
// "[.]12" gives ".", not inclusive, 12 times.
NestedDelimiter parseNestedDelimiter(const std::u16string &stored) {
  NestedDelimiter delimiter;
  // Digits after "^" belong to the code, so this form leaves before the count is looked for.
  if (stored.empty() || stored[0] == u'^') {
    delimiter.text = stored;
    return delimiter;
  }
  delimiter.inclusive = stored[0] == u'(';
  // Moves back over the trailing digits to the index where the count begins. It stops at 1, so the
  // opening character is not taken for a digit of the count.
  size_t digits = stored.size();
  while (digits > 1 && stored[digits - 1] >= u'0' && stored[digits - 1] <= u'9') --digits;
  // The limit is applied at each digit, so a long run cannot overflow: 12345 goes 1, 12, 123, 999,
  // 999.
  int64_t count = 0;
  for (size_t index = digits; index < stored.size(); ++index)
    count = std::min<int64_t>(count * 10 + (stored[index] - u'0'), kMostRepetitions);
  // A missing count and a count of 0 both mean once.
  delimiter.repetition =
      digits < stored.size() ? static_cast<int32_t>(std::max<int64_t>(count, 1)) : 1;
  // Between the opening bracket and the closing one before the count.
  if (digits > 2) delimiter.text = stored.substr(1, digits - 2);
  // For input too short to hold anything between brackets, such as "(5", the text is still empty
  // here.
  return delimiter;
}

// Colour attributes for which code 0 is written as the string "Text Color" instead of a swatch
// reference.
bool isTextColorAttribute(int32_t id) {
  switch (id) {
    case kVKUseRuleAboveColor:
    case kVKUseRuleBelowColor:
    case kVKUseRuleAboveGapColor:
    case kVKUseRuleBelowGapColor:
    case kVKUseUnderlineColor:
    case kVKUseUnderlineGapColor:
    case kVKUseStrikeThroughColor:
    case kVKUseStrikeThroughGapColor:
    case kRubyFill:
    case kRubyStroke:
    case kKentenFillColor:
    case kKentenStrokeColor:
      return true;
    default:
      return false;
  }
}

// Stroke types whose first half is the stroke-type id.
bool strokeTypeComesFirst(int32_t id) {
  // The answer tells which half of the value's pair is the stroke-type id; the other half is then
  // the custom id. A wrong answer swaps the two in the call of strokeStyleName.
  switch (id) {
    case kStrokeTypeID:
    case kStrokeCornerAdjustmentID:
    case kLeftBorderStrokeType:
    case kRightBorderStrokeType:
    case kTopBorderStrokeType:
    case kBottomBorderStrokeType:
    case kStartRowStrokeType:
    case kEndRowStrokeType:
    case kStartColumnStrokeType:
    case kEndColumnLineStyle:
      return true;
    default:
      // Relies on the edge stroke ids being consecutive, with the left edge lowest and the bottom
      // edge highest.
      return id >= kLeftEdgeStrokeType && id <= kBottomEdgeStrokeType;
  }
}

// Brings several code ranges down to the 0 to 5 of the kerning method table. Small codes pass
// unchanged, and 79875 defers to the extra word: with 4 it gives 4, with 3 it gives 0. Unknown
// codes become 2, so the lookup gets a code from 0 to 5 whatever was stored.
int32_t kerningMethodCode(int32_t code, int32_t extraWord) {
  if (code >= 0 && code <= 5) return code;
  switch (code) {
    case 545:
      return 2;
    case 15972:
      return 1;
    case 15973:
      return 5;
    case 79875:
      return extraWord == 1 || extraWord == 2 || extraWord == 4 ? extraWord : 0;
    default:
      return 2;
  }
}

// Codes outside the list, 0 among them, fall back to "HL Composer", so a composer attribute is not
// left out for an unknown code.
const char *composerName(int32_t code) {
  switch (code) {
    case 8193:
      return "HL Single";
    case 8208:
      return "HL Composer J";
    case 8209:
      return "HL Single J";
    case 8312:
      return "HL Composer Optyca";
    case 8313:
      return "HL Single Optyca";
    default:
      return "HL Composer";
  }
}

// When a font style text equals name, style is written in its place.
struct FontStyleAlias {
  const char *name;
  const char *style;
};

// Matched against the whole text. None of the replacement styles is itself a name in this table,
// so a replaced text cannot match again.
constexpr FontStyleAlias kStoneSerifStyles[] = {
    {"Stone Serif", "Medium"},
    {"Stone Serif Bold", "Bold"},
    {"Stone Serif Italic", "Italic"},
    {"Stone Serif Bold Italic", "Bold Italic"},
    {"Stone Serif Semibold", "Semibold"},
    {"Stone Serif Semibold Italic", "Semibold Italic"},
};

// The value text and type of one attribute, built by the rules. Most
// values are a name with static storage, a number or a short joined text:
// the text is a view of the name, of the characters formed on the stack,
// or of an owned string only when a heap text is given or a join is long.
class ValueText {
 public:
  // The type attribute of a property element. A property whose type is still empty at the end is
  // not written; a start-tag attribute ignores it.
  const char *type = "";
  // Set where an empty text is a real value. Without it an empty text means that nothing is
  // written.
  bool writeEmpty = false;

  ValueText() = default;
  // The view may point into this object's own characters, so a copy would refer to the original's
  // storage.
  ValueText(const ValueText &) = delete;
  ValueText &operator=(const ValueText &) = delete;

  // The view holds until the next setter call or the end of this object.
  std::string_view value() const { return text; }
  // A null name becomes the empty text, which by default leaves the attribute out.
  void set(const char *name) { text = name != nullptr ? name : ""; }
  // The view is taken after the move because a short string keeps its characters inside the string
  // object itself.
  void set(std::string made) {
    owned = std::move(made);
    text = owned;
  }
  // A text that outlives the value.
  void setKept(std::string_view kept) { text = kept; }
  // The type is set even when the lookup yields no name; the empty text then keeps the value from
  // being written.
  void setEnumeration(int32_t table, int32_t code) {
    type = "enumeration";
    set(VKEnumValueName(table, code));
  }
  void setNumber(double number) {
    text = std::string_view(formed, VKFormatIDMLNumberInto(kVKIDMLNumberDigits, number, formed));
  }
  void setInteger(int32_t number) {
    // No terminator is added, as the view carries the length.
    const auto end = std::to_chars(formed, formed + sizeof formed, number).ptr;
    text = std::string_view(formed, static_cast<size_t>(end - formed));
  }
  // The two texts one after the other.
  void setJoined(std::string_view first, std::string_view second) {
    // Neither part may be a view of this object's own text, since the copies below would overwrite
    // it while it is being read.
    if (first.size() + second.size() <= sizeof formed) {
      // An empty view may hold no pointer at all.
      if (!first.empty()) std::memcpy(formed, first.data(), first.size());
      if (!second.empty()) std::memcpy(formed + first.size(), second.data(), second.size());
      text = std::string_view(formed, first.size() + second.size());
      return;
    }
    // Too long for the stack characters, so the join goes to the heap string.
    owned.assign(first);
    owned.append(second);
    text = owned;
  }

 private:
  std::string_view text;
  // Room for two numbers with a space (a point) and for most joined names.
  char formed[2 * kVKIDMLNumberTextSize];
  // Holds the characters just for heap texts and long joins; otherwise text points elsewhere and
  // this is stale or empty.
  std::string owned;
};

// Kept value bytes are dropped past this many values and made again as
// ranges need them.
constexpr size_t kMostKeptValues = 1u << 16;

// Where writeSchemaAttributes writes the values of an entry: in the start
// tag (kAttributePass) or among the Properties (kPropertyPass), with
// kSelfEntry for a Self; 0 for a missing entry or one whose values are not
// written through the list.
constexpr uint32_t kAttributePass = 1u << 0;
constexpr uint32_t kPropertyPass = 1u << 1;
// Added to a pass bit, not used in place of one, so the pass test in the walk works for a Self as
// well.
constexpr uint32_t kSelfEntry = 1u << 2;

// Works out once what the walk would otherwise test for each attribute, including the string
// comparison with "Self". The result is stored in the lookup slot.
uint32_t schemaEntryPasses(const VKIDMLSchemaEntry *entry) {
  if (entry == nullptr || entry->key == 0 || entry->valueType == 0) return 0;
  // Such an entry is skipped in both passes.
  if (entry->flags & kVKIDMLFlagNotWrittenGenerically) return 0;
  const uint32_t pass = (entry->flags & kVKIDMLFlagProperty) != 0 ? kPropertyPass : kAttributePass;
  return std::strcmp(entry->name, "Self") == 0 ? pass | kSelfEntry : pass;
}

// Whether the list lies in the schema table, whose lists never change; a
// list made elsewhere may be another one at the same address next time.
bool isTableList(const VKIDMLSchemaEntry *list) {
  // The start index one past the last kind is the end of the whole table, so a single range test
  // covers the lists of all kinds.
  static const VKIDMLSchemaEntry *const end =
      VKIDMLSchemaEntries + VKIDMLSchemaListStarts[VKIDMLSchemaKindCount(VKIDMLSchemaTable)];
  // std::less orders pointers into unrelated arrays as well, where a plain < gives no defined
  // order.
  const std::less<const VKIDMLSchemaEntry *> before;
  return list != nullptr && !before(list, VKIDMLSchemaEntries) && before(list, end);
}

}  // namespace

// Returns a pointer into the attribute itself, so it must not outlive that attribute. A missing
// dictionary and a missing id both give null. The value's type is not tested here, so it may be
// kVKAttributeTypeNone.
const VKAttributeValue *IDMLValueWriter::attributeForID(const VKBinaryDict *attributes,
                                                        int32_t attributeID) {
  if (attributes == nullptr) return nullptr;
  const VKAttribute *attribute =
      static_cast<const VKAttribute *>(attributes->objectForKey(attributeID));
  return attribute ? &attribute->attributeValue : nullptr;
}

// Writes one pass over the dictionary in its stored order. For both forms it is called twice, with
// properties false while the start tag is still open and true among the Properties. The result is
// 0 in every case.
int32_t IDMLValueWriter::writeSchemaAttributes(const VKBinaryDict *attributes,
                                               const VKIDMLSchemaEntry *schema, bool properties) {
  if (attributes == nullptr) return 0;
  const VKIDMLSchemaKeyLookup lookup(schema);
  const bool remembered = isTableList(schema);
  const auto slotFor = [&](int32_t key) -> SchemaEntrySlot {
    // A list from outside the table is looked up afresh and leaves the shared slots untouched.
    if (!remembered) {
      const VKIDMLSchemaEntry *entry = lookup.find(key);
      return {schema, entry, key, schemaEntryPasses(entry)};
    }
    // Picks one slot from the list address and the key. There is no probing: two keys that meet in
    // a slot replace each other, which costs a new lookup but not a wrong entry, because both
    // parts are compared below.
    const uint64_t mixed =
        VKHashMix(reinterpret_cast<uintptr_t>(schema), static_cast<uint32_t>(key));
    SchemaEntrySlot &slot = schemaEntries_[mixed % kSchemaEntrySlots];
    if (slot.schema != schema || slot.key != key) {
      const VKIDMLSchemaEntry *entry = lookup.find(key);
      // A key without an entry is stored too, with passes 0, so repeated unknown attributes skip
      // the lookup.
      slot = {schema, entry, key, schemaEntryPasses(entry)};
    }
    return slot;
  };
  const uint32_t pass = properties ? kPropertyPass : kAttributePass;
  const int64_t count = attributes->count();
  for (int64_t index = 0; index < count; ++index) {
    const VKAttribute *attribute =
        static_cast<const VKAttribute *>(attributes->objectAtIndex(index));
    if (attribute == nullptr || attribute->attributeValue.type == kVKAttributeTypeNone) continue;
    // Held by value, so a write further down that refills the slot cannot change the entry in use
    // here.
    const SchemaEntrySlot slot = slotFor(attribute->attributeValue.attributeId);
    if ((slot.passes & pass) == 0) continue;
    const VKIDMLSchemaEntry *entry = slot.entry;
    // A Self may be made unique as it is written: never kept.
    if (!valueBytesKept_ || !output.isOpen() || (slot.passes & kSelfEntry) != 0) {
      writeAttributeValue(&attribute->attributeValue, entry, entry->valueType);
      continue;
    }
    // A property's bytes include its indentation, so its depth is part of the key: the same value
    // at depths 3 and 4 is kept twice. Start-tag attributes have no indentation and share depth 0.
    ValueKey key{entry, {}, properties ? depth : 0};
    static_assert(sizeof key.words == sizeof(VKAttributeValue));
    // The value goes in bit for bit, so a string or object counts by its address and not by its
    // content.
    std::memcpy(key.words, &attribute->attributeValue, sizeof key.words);
    auto [kept, added] = valueBytes_.try_emplace(key);
    if (added) {
      const VKAttributeValue &value = attribute->attributeValue;
      // The key holds the object's address. Retaining the object keeps that address from being
      // reused by another object while the entry exists, which would otherwise replay the wrong
      // bytes.
      if (value.type == kVKAttributeTypeString || value.type == kVKAttributeTypeObject)
        kept->second.object = VKRef<VKObject>::retain(value.value.object);
      // Writing may move depth, and a replay has to move it by the same amount.
      const int32_t before = depth;
      // Recorded into room that keeps its size from value to value, then
      // copied into the kept memory. A value written within a value's
      // writing, should one come, records into a string of its own.
      const bool roomFree = !valueRecordingInUse_;
      std::string nested;
      std::string &recorded = roomFree ? valueRecording_ : nested;
      recorded.clear();
      // Just the writer that found the room free clears this again; a nested one leaves it set for
      // the outer writer.
      valueRecordingInUse_ = true;
      {
        // The inner block ends the recording before the bytes are copied below.
        IDMLOutput::Recording recording(output, recorded);
        writeAttributeValue(&value, entry, entry->valueType);
      }
      if (roomFree) valueRecordingInUse_ = false;
      kept->second.bytes = keptValueMemory_.keep(recorded);
      kept->second.depthMoved = depth - before;
    } else {
      // The bytes alone do not touch depth, so the recorded change is applied with them.
      output.writeRecorded(kept->second.bytes);
      depth += kept->second.depthMoved;
    }
  }
  // Checked after the loop, so no entry is dropped while it is in use. The limit can therefore be
  // passed by up to one dictionary's values. Passing true empties the store and goes on keeping.
  if (valueBytes_.size() > kMostKeptValues) keepValueBytes(true);
  return 0;
}

size_t IDMLValueWriter::ValueKeyHash::operator()(const ValueKey &key) const {
  uint64_t hash = VKHashStep(reinterpret_cast<uintptr_t>(key.entry), key.words[0]);
  // Swapping the halves of the third word keeps the sum from being symmetric: the small words 5
  // and 7 hash differently from 7 and 5.
  hash = VKHashStep(hash, key.words[1] + std::rotl(key.words[2], 32));
  // The depth comes in before the final mix, so that neighbouring depths spread over the buckets.
  return static_cast<size_t>(VKHashFinish(hash + static_cast<uint32_t>(key.depth)));
}

// Either argument drops what was kept; the flag just decides whether later values are kept. The
// key names neither the document nor the target version, yet the texts depend on both, so this has
// to be called before either changes.
void IDMLValueWriter::keepValueBytes(bool keep) {
  valueBytesKept_ = keep;
  if (!valueBytes_.empty()) keptValueMemory_.dropAll(valueBytes_);
}

// Cases that break hand their text to the tail after the switch. Cases that return have either
// written their own elements or decided to write nothing. The value type comes as a parameter of
// its own and selects the case, while the entry supplies the name, the flags and the enumeration
// table.
int32_t IDMLValueWriter::writeAttributeValue(const VKAttributeValue *value,
                                             const VKIDMLSchemaEntry *entry, int32_t valueType) {
  const int32_t id = value->attributeId;
  const int32_t table = entry->enumerationTable;
  const double number = idmlStyleRows::numericValue(value);
  // A number no integer code holds (a damaged document's 3e13) codes as 0
  // rather than converting undefined.
  const int32_t code = VKNarrow<int32_t>(number).value_or(0);
  // Despite its name this is read for kerning methods and font styles too, with a different
  // meaning in each case.
  const int32_t extraWord = value->fontType;
  ValueText text;

  switch (valueType) {
    case kVKIDMLValueBoolean:
    case kVKIDMLValueUnderline:
      if (table != 0) {
        text.setEnumeration(table, code);
      } else {
        // Just the low byte decides: 257 is true, 256 is false. A number that fits no 64-bit
        // integer counts as 0 and so as false.
        text.set((VKNarrow<int64_t>(number).value_or(0) & 0xFF) != 0 ? "true" : "false");
      }
      break;

    case kVKIDMLValueShortInteger:
      if (table == 0) {
        // An unset ruby flag is left out unless the application runs with the Japanese region.
        if (id == kRubyFlag && code == 0 && applicationRegionCode() != kJapanRegionCode) return 0;
        text.setInteger(code);
      } else if (id == kRubyOverprintFill || id == kRubyOverprintStroke ||
                 id == kKentenOverprintFill || id == kKentenOverprintStroke) {
        // 65535 and -1 are the same 16 bits read unsigned and signed; both take the name of code
        // 0.
        if (code == 65535 || code == -1) {
          text.setEnumeration(vkIDMLEnumTable::kAdornmentOverprint, 0);
        } else {
          text.set(VKEnumValueName(vkIDMLEnumTable::kAdornmentOverprint, code));
        }
      } else if (id == kKentenCustomCharacter && code == 0) {
        // Code 0 is written as an empty attribute, not left out.
        text.writeEmpty = true;
      } else if (id == kSpanSplitColumnCountID) {
        // 0 writes nothing, 1 is a named option, and other counts are written as plain numbers
        // with the type "short".
        if (code == 0) return 0;
        if (code == 1) {
          text.setEnumeration(vkIDMLEnumTable::kSpanColumnCountOptions, 1);
        } else {
          text.type = "short";
          text.setInteger(code);
        }
      } else {
        // Narrowed to 16 bits so that a code stored unsigned finds its signed name: 65535 is
        // looked up as -1.
        text.set(VKEnumValueName(table, static_cast<int16_t>(code)));
      }
      break;

    case kVKIDMLValueInteger:
    case kVKIDMLValueDropCapDetail:
      if (table != 0) {
        text.setEnumeration(table, code);
      } else {
        text.setInteger(code);
      }
      break;

    case kVKIDMLValueReal: {
      double written = number;
      // Percentages are stored as fractions, so 0.5 is written as 50. A ruby parent scaling of 0
      // or less is written as 66; elsewhere -1 is a marker and stays -1.
      if (entry->flags & kVKIDMLFlagPercentage) {
        if (id == kRubyParentScalingPercent) {
          written = number <= 0 ? 66 : 100 * number;
        } else if (number != -1) {
          written = 100 * number;
        }
      } else if (entry->flags & (kVKIDMLFlagTracking | kVKIDMLFlagKerning)) {
        // Compared before scaling, and the break leaves the switch, so the number formatting below
        // is skipped.
        if (number == kTrackingUnlimited) {
          text.set("1e+11");
          break;
        }
        // Stored in units of one and written in thousandths: 0.025 becomes 25.
        written = 1000 * number;
      }
      if (id == kLeadingID) {
        // Zero or negative leading is not a length but takes the name of code 0 in the leading
        // table.
        if (number <= 0) {
          text.setEnumeration(vkIDMLEnumTable::kLeading, 0);
          break;
        }
        text.type = "unit";
      } else if (id == kSameParaStyleSpacing) {
        if (targetVersion < kVersionParagraphSpacing) return 0;
        // A negative spacing is a marker and is written as a name, not as a length.
        if (number < 0) {
          text.type = "enumeration";
          text.set("SetIgnore");
          break;
        }
        text.type = "unit";
      }
      text.setNumber(written);
      break;
    }

    case kVKIDMLValuePoint: {
      // One character more than a number needs, for the space that separates the two coordinates.
      // With the space in the first part, two parts are enough for setJoined.
      char first[kVKIDMLNumberTextSize + 1];
      const int32_t length = VKFormatIDMLNumberInto(kVKIDMLNumberDigits, value->value.real, first);
      first[length] = ' ';
      char second[kVKIDMLNumberTextSize];
      text.setJoined(std::string_view(first, length + 1),
                     std::string_view(second, VKFormatIDMLNumberInto(kVKIDMLNumberDigits,
                                                                     value->second.real, second)));
    } break;

    case kVKIDMLValueNamedObject:
      if (id == kKerningMethodID) {
        text.setJoined(kVKBuiltInNamePrefix, VKEnumValueName(vkIDMLEnumTable::kKerningMethod,
                                                             kerningMethodCode(code, extraWord)));
      } else if (id == kComposerID) {
        text.set(composerName(code));
      } else {
        return 0;
      }
      break;

    case kVKIDMLValueIdReference:
      if (table != 0) {
        int32_t setCode = code;
        if (id == kMojikumi) {
          // kinsokuSetCode and this call both turn the stored code into a table code, but here -1
          // stands for a custom table. Without mojikumi tables in the document, -1 goes to the
          // name lookup unchanged.
          setCode = mojikumiSetCode(code);
          // A custom table is referenced by its name; one without a name
          // takes the first set.
          if (setCode == -1 && documentData && documentData->mojikumiTables) {
            const std::string reference = mojikumiTableReference(code);
            if (!reference.empty()) {
              text.type = "object";
              text.set(reference);
              // Leaves the switch, so that setEnumeration below does not replace the reference.
              break;
            }
            setCode = 0;
          }
        } else if (id == kKinsokuSet) {
          setCode = kinsokuSetCode(code);
        }
        text.setEnumeration(table, setCode);
      } else if (id == kAppliedLanguageID) {
        text.setJoined(kVKBuiltInNamePrefix, keptLanguageName(code));
      } else if (id == kAppliedNumberingList) {
        text.type = "object";
        if (isStringValue(value)) {
          // Escaped as the list's own Self is (":" as "%3a"), so that the
          // reference names the list even when its name holds a colon.
          text.set("NumberingList/" + VKEscapeIDMLName(stringOf(value), kVKEscapeSet17));
        } else {
          // Code 0 is a built-in list and carries the built-in prefix before its name.
          text.set(std::string("NumberingList/") + (code == 0 ? kVKBuiltInNamePrefix : "") +
                   numberingListName(code));
        }
      } else if (id == kBulletsCharacterStyle || id == kNumberingCharacterStyle) {
        text.type = "object";
        const VKStylesGroup *group =
            documentData ? static_cast<const VKStylesGroup *>(documentData->characterStyleGroup)
                         : nullptr;
        if (isStringValue(value)) {
          // Escaped as the style's own Self is, so that a name holding ":" names it.
          text.set("CharacterStyle/" + VKEscapeIDMLName(stringOf(value), kVKEscapeSet17));
        } else if (code != 0 && group) {
          // Gives the same text as characterStyleReference does for this code.
          text.set("CharacterStyle/" +
                   styleReferenceName(group->record.styles.get(), code, kVKEscapeSet17));
        } else {
          text.set("CharacterStyle/$ID/[No character style]");
        }
      } else {
        return 0;
      }
      break;

    case kVKIDMLValueColor:
      text.type = "object";
      // What code 0 means depends on the attribute: the text's own colour, no swatch for paragraph
      // borders, or otherwise a code looked up like the rest.
      if (isTextColorAttribute(id) && code == 0) {
        text.type = "string";
        text.set("Text Color");
      } else if ((id == kVKUseParagraphBorderColor || id == kVKUseParagraphBorderGapColor) &&
                 code == 0) {
        text.set("Swatch/None");
      } else {
        // The view refers to a name the swatch writer keeps, so it is not copied here.
        text.setKept(swatchWriter.keptColorReferenceName(code));
      }
      break;

    case kVKIDMLValueString:
    case kVKIDMLValueRubyString:
    case kVKIDMLValueFontStyle:
    case kVKIDMLValueNamedGrid:
      // A value that is not a string can still be a code when the entry has a table; without a
      // table nothing is written.
      if (value->type != kVKAttributeTypeString) {
        if (table != 0) text.setEnumeration(table, code);
        break;
      }
      // A null string is written as an empty attribute, whereas an empty string under an entry
      // with a table, tested next, writes nothing.
      if (!isStringValue(value)) {
        text.writeEmpty = true;
        break;
      }
      if (table != 0 && stringOf(value)->length() == 0) break;
      if (id == kAppliedNamedGrid) {
        text.set("n");
      } else if (id == kVKIDMLKeyAppliedCharacterStyle || id == kVKIDMLKeyAppliedParagraphStyle) {
        text.set((id == kVKIDMLKeyAppliedCharacterStyle ? "CharacterStyle/" : "ParagraphStyle/") +
                 VKEscapeIDMLName(stringOf(value), kVKEscapeSet1));
      } else {
        text.type = "string";
        text.set(VKEscapeIDMLString(stringOf(value), kVKEscapeSet1));
        if (valueType == kVKIDMLValueFontStyle) {
          for (const FontStyleAlias &alias : kStoneSerifStyles) {
            // "Stone Serif Bold" becomes "Bold". The comparison sees the escaped text.
            if (text.value() == alias.name) text.set(alias.style);
          }
          if (text.value().empty()) {
            // For an empty style the extra word decides: 3 writes an empty value, 2 and 8 write
            // "R", and others write "$ID/Regular".
            if (extraWord == 3) {
              text.writeEmpty = true;
            } else {
              text.set(extraWord == 2 || extraWord == 8 ? "R" : "$ID/Regular");
            }
          }
        }
      }
      break;

    case kVKIDMLValueFont: {
      text.type = "string";
      // Without a family just the built-in prefix is written, and no font lookup takes place.
      if (code == 0) {
        text.set(kVKBuiltInNamePrefix);
        break;
      }
      int32_t familyKind = 0;
      // One lookup yields both the name and the family kind that the composite test below needs.
      // The kind stays 0 unless the call sets it.
      text.setKept(fontWriter.keptFontFamilyName(code, &familyKind));
      if (text.value() == "StoneSerif") text.set("ITC Stone Serif");
      // A composite font is applied as a family of kind 3 (or a value so
      // marked) named like the composite font: it is referenced as the
      // composite font.
      if (extraWord == kCompositeFontKind || familyKind == kCompositeFontKind) {
        std::string composite = fontWriter.compositeFontReference(std::string(text.value()));
        // An empty reference leaves the plain family name in place with the type "string".
        if (!composite.empty()) {
          text.type = "object";
          text.set(std::move(composite));
        }
      }
      break;
    }

    case kVKIDMLValueStrokeType: {
      bool typeFirst = strokeTypeComesFirst(id);
      // For a pair of 4 and 9, kStrokeTypeID reads type 4 and custom id 9; an id not listed in
      // strokeTypeComesFirst reads type 9 and custom id 4.
      int32_t strokeTypeID = typeFirst ? value->value.pair[0] : value->value.pair[1];
      int32_t customID = typeFirst ? value->value.pair[1] : value->value.pair[0];
      text.type = "object";
      text.set(strokeStyleName(strokeTypeID, customID));
      break;
    }

    case kVKIDMLValueCharacterAlignment:
      text.setEnumeration(vkIDMLEnumTable::kCharacterAlignment, code);
      break;

    case kVKIDMLValueBulletCharacter:
      // Two numbers do not fit a single text, so this case writes its own element and returns past
      // the common tail.
      indent(depth);
      beginElement("BulletChar");
      writeAttribute("BulletCharacterType",
                     VKEnumValueName(vkIDMLEnumTable::kBulletCharacterType, value->value.pair[0]));
      writeIntAttribute("BulletCharacterValue", value->value.pair[1]);
      closeTag(true);
      return 0;

    case kVKIDMLValueNumberingFormat:
      text.type = "string";
      text.set(numberingFormatName(value->value.pair[0]));
      break;

    case kVKIDMLValueRestartPolicies:
      // Takes three numbers: the policy and lower level from the pair, the upper level from the
      // second value.
      indent(depth);
      beginElement("NumberingRestartPolicies");
      writeAttribute("RestartPolicy",
                     VKEnumValueName(vkIDMLEnumTable::kRestartPolicy, value->value.pair[0]));
      writeIntAttribute("LowerLevel", value->value.pair[1]);
      writeIntAttribute("UpperLevel", value->second.int32);
      closeTag(true);
      return 0;

    case kVKIDMLValueCornerOption:
      text.setEnumeration(table, VKNormalizeCornerOption(code));
      break;

    case kVKIDMLValueTabList:
      // A value of another type is passed on as null, so its bits are not read as a pointer.
      return writeTabListProperty(value->type == kVKAttributeTypeObject
                                      ? static_cast<const VKData *>(value->value.object)
                                      : nullptr);

    case kVKIDMLValueNestedStyles:
    case kVKIDMLValueOpenTypeFeatures:
    case kVKIDMLValueLineStyles:
    case kVKIDMLValueGrepStyles:
      if (value->type != kVKAttributeTypeObject || value->value.object == nullptr) return 0;
      return writeStyleListProperty(value->value.object, entry->name, valueType);

    case kVKIDMLValueCustomGlyph: {
      const auto *glyph = value->type == kVKAttributeTypeObject
                              ? dynamic_cast<const VKCustomGlyph *>(value->value.object)
                              : nullptr;
      // A glyph without a name writes nothing.
      if (glyph == nullptr || !glyph->name || glyph->name->length() == 0) return 0;
      text.type = "string";
      // Escaped so that a name holding markup characters keeps the part
      // well-formed; glyph names otherwise come out as they are.
      text.set("$ID/" + VKEscapeIDMLString(glyph->name.get(), kVKEscapeSet11));
      break;
    }

    default:
      // Value types with no case of their own can be written just when the entry has a table.
      if (table == 0) return 0;
      text.setEnumeration(table, code);
      break;
  }

  const std::string_view written = text.value();
  if (written.empty() && !text.writeEmpty) return 0;
  if (!(entry->flags & kVKIDMLFlagProperty)) {
    writeAttribute(entry->name, written);
    return 0;
  }
  // Tested before the first character goes out, so an untyped property leaves no half-written
  // element.
  if (*text.type == 0) return 0;
  indent(depth);
  beginElement(entry->name);
  writeAttribute("type", text.type);
  writeChar('>');
  // Free names were escaped in their cases above, before they were put into the text.
  output.writeText(written.data(), written.size());
  endElement(entry->name);
  return 0;
}

// Style 0 and a document without character styles both refer to the built-in "no style" entry, so
// the result is never empty.
std::string IDMLValueWriter::characterStyleReference(int32_t styleID) {
  const VKStylesGroup *group =
      documentData ? static_cast<const VKStylesGroup *>(documentData->characterStyleGroup)
                   : nullptr;
  if (styleID == 0 || group == nullptr) return "CharacterStyle/$ID/[No character style]";
  return "CharacterStyle/" +
         styleReferenceName(group->record.styles.get(), styleID, kVKEscapeSet17);
}

// Writes a list as nested elements: the list at the current depth, its ListItem records one deeper
// and their fields two deeper. Open type features take a path of their own, because they come as
// packed bytes and not as an array of objects.
int32_t IDMLValueWriter::writeStyleListProperty(VKObject *list, const char *name,
                                                int32_t valueType) {
  // Indentation is computed from this fixed level; depth itself is not changed here, so it needs
  // no restoring on return.
  const int32_t level = depth;
  // Leaves the element open: each call needs a matching endElement.
  auto open = [&](int32_t at, const char *element, const char *type) {
    indent(at);
    beginElement(element);
    writeAttribute("type", type);
    writeChar('>');
  };
  // The content must already be escaped where it comes from the document.
  auto line = [&](const char *element, const char *type, const std::string &content) {
    open(level + 2, element, type);
    writeString(content);
    endElement(element);
  };
  // Just the first string of the array is used. Null covers a missing, empty or wrongly typed one,
  // and the callers then skip the item.
  auto firstText = [](const VKArray *texts) -> VKString * {
    if (texts == nullptr || texts->count() == 0) return nullptr;
    auto *text = dynamic_cast<VKString *>(texts->objectAtIndex(0));
    return text != nullptr && text->length() > 0 ? text : nullptr;
  };

  if (valueType == kVKIDMLValueOpenTypeFeatures) {
    const auto *pairs = dynamic_cast<const VKData *>(list);
    // An element is two 32-bit words, the tag and the value; data of another element size cannot
    // be read this way and writes nothing.
    if (pairs == nullptr || pairs->count() == 0 || pairs->elementSize() != 8) return 0;
    // One list of a tag and its value per feature: the IDML schema allows
    // two items in each inner list, so the pairs are not put into one.
    open(level, name, "list");
    writeChar('\n');
    for (int64_t index = 0; index < pairs->count(); ++index) {
      uint32_t pair[2];
      // Copied out because the bytes need not be aligned for 32-bit reads.
      std::memcpy(pair, pairs->bytes() + index * 8, sizeof pair);
      std::u16string tag;
      // Takes the tag from its highest byte down: 0x6C696761 becomes "liga". Zero bytes are
      // dropped, so a shorter tag gets no null characters.
      for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<char16_t>((pair[0] >> shift) & 0xFF);
        if (byte != 0) tag.push_back(byte);
      }
      VKEscapeIDMLText(&tag, kVKEscapeSet11);
      open(level + 1, "ListItem", "list");
      writeChar('\n');
      line("ListItem", "string", "$ID/" + VKIDMLUniStrToUTF8(tag));
      // Read as signed, so 0xFFFFFFFF is written as -1.
      line("ListItem", "long", std::to_string(static_cast<int32_t>(pair[1])));
      indent(level + 1);
      endElement("ListItem");
    }
    indent(level);
    endElement(name);
    return 0;
  }

  const auto *items = dynamic_cast<const VKArray *>(list);
  if (items == nullptr || items->count() == 0) return 0;
  open(level, name, "list");
  writeChar('\n');
  for (int64_t index = 0; index < items->count(); ++index) {
    VKObject *item = items->objectAtIndex(index);
    int32_t styleID = 0;
    VKString *text = nullptr;
    if (valueType == kVKIDMLValueNestedStyles) {
      const auto *nested = dynamic_cast<const VKNestedStyleList *>(item);
      // Skipping happens before the ListItem is opened, so an unusable item leaves nothing behind.
      // The text found here is parsed further down.
      if (nested == nullptr || (text = firstText(nested->record.styles.get())) == nullptr) continue;
      styleID = nested->record.value;
    } else if (valueType == kVKIDMLValueGrepStyles) {
      const auto *grep = dynamic_cast<const VKGrepStyleList *>(item);
      if (grep == nullptr || (text = firstText(grep->record.styles.get())) == nullptr) continue;
      styleID = grep->record.value;
    } else {
      const auto *lineStyle = dynamic_cast<const VKLineStyleList *>(item);
      if (lineStyle == nullptr) continue;
      // A line style has no text to check, so it writes its whole record here and goes on to the
      // next item.
      styleID = lineStyle->record.AppliedCharacterStyle;
      open(level + 1, "ListItem", "record");
      writeChar('\n');
      line("AppliedCharacterStyle", "object", characterStyleReference(styleID));
      // Limited like a nested style's count: 0 is written as 1 and 5000 as 999.
      line("LineCount", "long",
           std::to_string(std::clamp(lineStyle->record.LineCount, 1, kMostRepetitions)));
      line("RepeatLast", "long", "-1");
      indent(level + 1);
      endElement("ListItem");
      continue;
    }
    open(level + 1, "ListItem", "record");
    writeChar('\n');
    line("AppliedCharacterStyle", "object", characterStyleReference(styleID));
    if (valueType == kVKIDMLValueNestedStyles) {
      const NestedDelimiter delimiter = parseNestedDelimiter(VKStringToUniStr(text));
      // A result of 0 or more is a code in the delimiter table; a negative one means ordinary
      // text, which is written as a string.
      const int special = VKSpecialCharCode(VKIDMLUniStrToUTF8(delimiter.text).c_str());
      if (special >= 0) {
        line("Delimiter", "enumeration",
             VKEnumValueName(vkIDMLEnumTable::kNestedStyleDelimiters, special));
      } else {
        // Escaping changes its argument in place, so it works on a copy of the const delimiter.
        std::u16string escaped = delimiter.text;
        VKEscapeIDMLText(&escaped, kVKEscapeSet11);
        line("Delimiter", "string", VKIDMLUniStrToUTF8(escaped));
      }
      line("Repetition", "long", std::to_string(delimiter.repetition));
      line("Inclusive", "boolean", delimiter.inclusive ? "true" : "false");
    } else {
      // The expression is the item's first text, escaped so that markup characters in it do not
      // break the element.
      line("GrepExpression", "string", VKEscapeIDMLString(text, kVKEscapeSet11));
    }
    indent(level + 1);
    endElement("ListItem");
  }
  indent(level);
  endElement(name);
  return 0;
}
