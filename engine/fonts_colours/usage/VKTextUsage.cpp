#include "engine/fonts_colours/usage/VKTextUsage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKLookupByID.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAnchoredItems.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"

namespace {

constexpr int32_t kParagraphRun = 1;
constexpr int32_t kCharacterRun = 3;

struct IntField {
  int32_t attributeId;
  int32_t VKParaAttribs::*field;
};
struct DoubleField {
  int32_t attributeId;
  double VKParaAttribs::*field;
};
struct CharIntField {
  int32_t attributeId;
  int32_t VKCharAttribs::*field;
};
struct CharDoubleField {
  int32_t attributeId;
  double VKCharAttribs::*field;
};

constexpr IntField kParaIntFields[] = {
    {7038, &VKParaAttribs::justification},
    {7004, &VKParaAttribs::ruleAbove},
    {6988, &VKParaAttribs::ruleAboveColor},
    {7002, &VKParaAttribs::ruleAboveOverprint},
    {7031, &VKParaAttribs::ruleAboveGapColor},
    {7033, &VKParaAttribs::ruleAboveGapOverprint},
    {7005, &VKParaAttribs::ruleBelow},
    {6995, &VKParaAttribs::ruleBelowColor},
    {7003, &VKParaAttribs::ruleBelowOverprint},
    {7035, &VKParaAttribs::ruleBelowGapColor},
    {7037, &VKParaAttribs::ruleBelowGapOverprint},
    {7126, &VKParaAttribs::paragraphShadingOn},
    {7122, &VKParaAttribs::shadingColor},
    {7124, &VKParaAttribs::paragraphShadingOverprint},
    {7161, &VKParaAttribs::paragraphBorderOn},
    {7158, &VKParaAttribs::paragraphBorderColor},
    {7160, &VKParaAttribs::paragraphBorderOverprint},
    {7162, &VKParaAttribs::paragraphBorderGapColor},
    {7164, &VKParaAttribs::paragraphBorderGapOverprint},
};

constexpr DoubleField kParaDoubleFields[] = {
    {6990, &VKParaAttribs::ruleAboveTint},
    {7032, &VKParaAttribs::ruleAboveGapTint},
    {6997, &VKParaAttribs::ruleBelowTint},
    {7036, &VKParaAttribs::ruleBelowGapTint},
    {7123, &VKParaAttribs::shadingTint},
    {7159, &VKParaAttribs::paragraphBorderTint},
    {7163, &VKParaAttribs::paragraphBorderGapTint},
};

constexpr CharIntField kCharIntFields[] = {
    {6955, &VKCharAttribs::appliedFont},
    {6913, &VKCharAttribs::fillColor},
    {6980, &VKCharAttribs::overprintFill},
    {6930, &VKCharAttribs::strokeColor},
    {6979, &VKCharAttribs::overprintStroke},
    {6954, &VKCharAttribs::underline},
    {7053, &VKCharAttribs::underlineColor},
    {7058, &VKCharAttribs::underlineOverprint},
    {7054, &VKCharAttribs::underlineGapColor},
    {7055, &VKCharAttribs::underlineGapOverprint},
    {6973, &VKCharAttribs::strikeThru},
    {7062, &VKCharAttribs::strikeThroughColor},
    {7067, &VKCharAttribs::strikeThroughOverprint},
    {7063, &VKCharAttribs::strikeThroughGapColor},
    {7064, &VKCharAttribs::strikeThroughGapOverprint},
};

constexpr CharDoubleField kCharDoubleFields[] = {
    {6915, &VKCharAttribs::pointSize},         {6978, &VKCharAttribs::fillTint},
    {6977, &VKCharAttribs::strokeTint},        {6922, &VKCharAttribs::strokeWeight},
    {7059, &VKCharAttribs::underlineTint},     {7056, &VKCharAttribs::underlineGapTint},
    {7068, &VKCharAttribs::strikeThroughTint}, {7065, &VKCharAttribs::strikeThroughGapTint},
};

constexpr int32_t kAttributeFontStyle = 6914;

// Where an attribute the scan reads lands in the working records: which
// field table, and the entry of that table.
struct UsageSlot {
  enum Kind : uint8_t { kNone, kParaInt, kParaDouble, kCharInt, kCharDouble, kFontStyle };
  Kind kind = kNone;
  uint8_t index = 0;
};

// Every attribute the scan reads has an id in this range. The ruby and
// kenten fonts, styles and colours of a run (ids 16947 to 16988) are not
// read: the scan records neither as a use, no caller takes them from these
// records, and the working records have no place for them.
constexpr int32_t kFirstUsageAttribute = 6913;
constexpr int32_t kLastUsageAttribute = 7164;
using UsageSlots = std::array<UsageSlot, kLastUsageAttribute - kFirstUsageAttribute + 1>;

template <typename Table>
constexpr void placeSlots(UsageSlots *slots, const Table &table, UsageSlot::Kind kind) {
  uint8_t index = 0;
  for (const auto &entry : table) {
    UsageSlot &slot = (*slots)[entry.attributeId - kFirstUsageAttribute];
    // An attribute lands in one field only; a second place fails to compile.
    if (slot.kind != UsageSlot::kNone) throw "attribute placed twice";
    slot = {kind, index++};
  }
}

constexpr UsageSlots makeUsageSlots() {
  UsageSlots slots{};
  placeSlots(&slots, kParaIntFields, UsageSlot::kParaInt);
  placeSlots(&slots, kParaDoubleFields, UsageSlot::kParaDouble);
  placeSlots(&slots, kCharIntFields, UsageSlot::kCharInt);
  placeSlots(&slots, kCharDoubleFields, UsageSlot::kCharDouble);
  slots[kAttributeFontStyle - kFirstUsageAttribute] = {UsageSlot::kFontStyle, 0};
  return slots;
}

constexpr UsageSlots kUsageSlots = makeUsageSlots();

// One attribute of a dictionary as the scan reads it.
struct UsageValue {
  UsageSlot slot;
  double number;
  VKString *text;  // FontStyle: the string, null when the value is no string
};

// Gives each attribute of the dictionary the scan reads to use, in one walk
// over its entries. Each key stands in one entry, so an entry's own object
// is the one its key finds, and is taken without looking the key up.
template <typename Use>
void forEachUsageValue(const VKBinaryDict *dictionary, Use &&use) {
  for (int64_t index = 0; index < dictionary->count(); ++index) {
    const VKBinaryDictEntry *entry = dictionary->entryAtIndex(index);
    const int32_t attributeId = entry->key;
    if (attributeId < kFirstUsageAttribute || attributeId > kLastUsageAttribute) continue;
    const UsageSlot slot = kUsageSlots[attributeId - kFirstUsageAttribute];
    if (slot.kind == UsageSlot::kNone) continue;
    const VKAttribute *attribute = VKAttributeCast(entry->object);
    if (attribute == nullptr) continue;
    const VKAttributeValue *value = &attribute->attributeValue;
    VKString *text = slot.kind == UsageSlot::kFontStyle && value->type == kVKAttributeTypeString
                         ? static_cast<VKString *>(value->value.object)
                         : nullptr;
    use(UsageValue{slot, VKAttributeNumber(*value), text});
  }
}

// Appends the attributes of the dictionary the scan reads.
void readUsageValues(const VKBinaryDict *dictionary, std::vector<UsageValue> *values) {
  forEachUsageValue(dictionary, [values](const UsageValue &value) { values->push_back(value); });
}

void applyUsageValues(const UsageValue *values, size_t count, VKParaAttribs *para,
                      VKCharAttribs *character) {
  for (const UsageValue *value = values; value != values + count; ++value) {
    const uint8_t index = value->slot.index;
    switch (value->slot.kind) {
      case UsageSlot::kParaInt:
        if (para != nullptr)
          para->*kParaIntFields[index].field = static_cast<int32_t>(value->number);
        break;
      case UsageSlot::kParaDouble:
        if (para != nullptr) para->*kParaDoubleFields[index].field = value->number;
        break;
      case UsageSlot::kCharInt:
        if (character != nullptr) {
          character->*kCharIntFields[index].field = static_cast<int32_t>(value->number);
        }
        break;
      case UsageSlot::kCharDouble:
        if (character != nullptr) character->*kCharDoubleFields[index].field = value->number;
        break;
      case UsageSlot::kFontStyle:
        if (character != nullptr) character->fontStyleName = VKRef<VKString>::retain(value->text);
        break;
      case UsageSlot::kNone:
        break;
    }
  }
}

// Applies the attributes of a run's own dictionary the scan reads as it
// walks them (readUsageValues and applyUsageValues at once).
void applyRunValues(const VKBinaryDict *dictionary, VKParaAttribs *para, VKCharAttribs *character) {
  forEachUsageValue(dictionary, [para, character](const UsageValue &value) {
    applyUsageValues(&value, 1, para, character);
  });
}

// The value a null dictionary stands for: the Black swatch as the character
// record's fill (VKReadUsageTextAttributes).
UsageValue blackFillValue(const VKDocumentDataRec *document) {
  return {kUsageSlots[6913 - kFirstUsageAttribute], static_cast<double>(document->blackSwatchID),
          nullptr};
}

// The readings of the styles met while scanning a story's runs. Many runs
// share a style; the scan changes no style or dictionary, so the values of
// each style (its based-on chain's, root first, then its own) are read
// once, when it is first met, and its chain is marked used then. A run's
// own dictionary is read each time it is met: most runs of a PDF hold one
// of their own, and remembering each would cost more than reading again
// the few that are shared.
class UsageReadings {
 public:
  explicit UsageReadings(const VKDocumentDataRec *document) : document_(document) {}

  // Applies the values of the style of the id in styles to both working
  // records; an id the list lacks applies nothing.
  void applyStyle(int32_t kind, const VKBinaryDict *styles, int32_t styleId, VKParaAttribs *para,
                  VKCharAttribs *character) {
    Last &last = kind == kParagraphRun ? paragraph_ : character_;
    if (!last.valid || last.styles != styles || last.styleId != styleId) {
      last = {true, styles, styleId, {}};
      if (auto *style = static_cast<VKStyle *>(VKLookupByID(styles, styleId)))
        last.span = styleSpan(styles, style);
    }
    applyUsageValues(values_.data() + last.span.first, last.span.count, para, character);
  }

 private:
  // Where a style's values stand in values_.
  struct Span {
    size_t first = 0;
    size_t count = 0;
  };
  // The style looked up last for each kind of run: runs in a row mostly
  // apply the same one.
  struct Last {
    bool valid = false;
    const VKBinaryDict *styles = nullptr;
    int32_t styleId = 0;
    Span span;
  };
  struct StyleKey {
    const VKBinaryDict *styles;
    const VKStyle *style;
    bool operator==(const StyleKey &) const = default;
  };
  struct StyleKeyHash {
    size_t operator()(const StyleKey &key) const {
      return std::hash<const void *>()(key.styles) ^
             (std::hash<const void *>()(key.style) * 1099511628211ull);
    }
  };

  Span styleSpan(const VKBinaryDict *styles, VKStyle *style) {
    auto [place, added] = spans_.try_emplace(StyleKey{styles, style});
    if (!added) return place->second;
    style->record.usageFlags |= kVKStyleUsed;
    // The based-on chain, up to a style already in it.
    chain_.clear();
    int32_t basedOn = style->record.BasedOn;
    int32_t current = style->record.Self;
    while (basedOn != 0 && basedOn != current) {
      auto *base = static_cast<VKStyle *>(VKLookupByID(styles, basedOn));
      if (base == nullptr || base == style ||
          std::find(chain_.begin(), chain_.end(), base) != chain_.end()) {
        break;
      }
      chain_.push_back(base);
      current = basedOn;
      basedOn = base->record.BasedOn;
    }
    const size_t first = values_.size();
    for (auto base = chain_.rbegin(); base != chain_.rend(); ++base) {
      (*base)->record.usageFlags |= kVKStyleUsed;
      read((*base)->record.attributes.get());
    }
    read(style->record.attributes.get());
    place->second = {first, values_.size() - first};
    return place->second;
  }

  void read(const VKBinaryDict *dictionary) {
    if (dictionary == nullptr) {
      values_.push_back(blackFillValue(document_));
    } else {
      readUsageValues(dictionary, &values_);
    }
  }

  const VKDocumentDataRec *document_;
  std::unordered_map<StyleKey, Span, StyleKeyHash> spans_;
  std::vector<UsageValue> values_;
  std::vector<VKStyle *> chain_;
  Last paragraph_;
  Last character_;
};

// Sets the fields the scan reads back to the defaults' (each paragraph run
// starts from them). The scan changes no other field of the working
// records, which keep the defaults' all along.
void resetUsageFields(const VKDocumentDataRec *document, VKParaAttribs *para,
                      VKCharAttribs *character) {
  const VKParaAttribs &paraDefaults = document->defaultParaAttribs;
  const VKCharAttribs &charDefaults = document->defaultCharAttribs;
  for (const IntField &field : kParaIntFields) para->*field.field = paraDefaults.*field.field;
  for (const DoubleField &field : kParaDoubleFields) para->*field.field = paraDefaults.*field.field;
  for (const CharIntField &field : kCharIntFields)
    character->*field.field = charDefaults.*field.field;
  for (const CharDoubleField &field : kCharDoubleFields)
    character->*field.field = charDefaults.*field.field;
  if (character->fontStyleName.get() != charDefaults.fontStyleName.get())
    character->fontStyleName = charDefaults.fontStyleName;
}

// One entry of a story's runs in text order.
struct UsageRun {
  int32_t kind;
  const VKAttributesRunRec *run;
};

void addRuns(std::vector<UsageRun> *runs, const VKArray *list, int32_t kind, int32_t start,
             int32_t end) {
  if (list == nullptr) return;
  for (int64_t index = 0; index < list->count(); ++index) {
    auto *run = static_cast<const VKAttributesRun *>(list->objectAtIndex(index));
    if (run == nullptr) continue;
    const VKAttributesRunRec &record = run->record;
    const bool inside = record.start >= start && record.start < end;
    const bool overlaps = record.start < start && record.end > start;
    if (inside || overlaps) runs->push_back({kind, &record});
  }
}

const VKBinaryDict *styleDictionary(const VKDocumentDataRec *document, int32_t kind) {
  const VKObject *group =
      kind == kParagraphRun ? document->paragraphStyleGroup : document->characterStyleGroup;
  if (group == nullptr) return nullptr;
  return static_cast<const VKStylesGroup *>(group)->record.styles.get();
}

// The font and colour uses of one character run, in the order they are
// recorded. A colour with no id is no mark and is left out.
struct CharacterUses {
  struct ColorMark {
    int32_t attributeId;
    int32_t colorId;
    int32_t overprint;
    double tint;
  };
  // The most marks one run makes: the two text colours, two each for the
  // underline, the strike-through and both rules, the shading and two for
  // the border.
  static constexpr size_t kMaximumMarks = 13;

  int32_t familyId = 0;
  const VKString *styleName = nullptr;
  double pointSize = 0;
  size_t markCount = 0;
  ColorMark marks[kMaximumMarks] = {};

  void mark(int32_t attributeId, int32_t colorId, int32_t overprint, double tint) {
    if (colorId > 0) marks[markCount++] = {attributeId, colorId, overprint, tint};
  }

  // Equal uses have the same bytes in every field that is read: a tint or
  // size that differs in its bits only (0 and -0) is a different use.
  bool operator==(const CharacterUses &other) const {
    if (familyId != other.familyId || styleName != other.styleName ||
        !sameBits(pointSize, other.pointSize) || markCount != other.markCount) {
      return false;
    }
    for (size_t index = 0; index < markCount; ++index) {
      const ColorMark &mine = marks[index];
      const ColorMark &theirs = other.marks[index];
      if (mine.attributeId != theirs.attributeId || mine.colorId != theirs.colorId ||
          mine.overprint != theirs.overprint || !sameBits(mine.tint, theirs.tint)) {
        return false;
      }
    }
    return true;
  }

  static bool sameBits(double first, double second) {
    return std::memcmp(&first, &second, sizeof first) == 0;
  }
};

struct CharacterUsesHash {
  size_t operator()(const CharacterUses &uses) const {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    auto bits = [](double value) {
      uint64_t word = 0;
      std::memcpy(&word, &value, sizeof word);
      return word;
    };
    mix(static_cast<uint32_t>(uses.familyId));
    mix(reinterpret_cast<uintptr_t>(uses.styleName));
    mix(bits(uses.pointSize));
    for (size_t index = 0; index < uses.markCount; ++index) {
      const CharacterUses::ColorMark &mark = uses.marks[index];
      mix(static_cast<uint64_t>(static_cast<uint32_t>(mark.attributeId)) << 32 |
          static_cast<uint32_t>(mark.colorId));
      mix(static_cast<uint32_t>(mark.overprint));
      mix(bits(mark.tint));
    }
    return static_cast<size_t>(hash);
  }
};

// Fills uses with the run's: the marks past the count are left as they are
// (no field past it is read), so one CharacterUses serves every run of a
// scan without being cleared for each.
void characterUsesOf(const VKParaAttribs &para, const VKCharAttribs &character,
                     CharacterUses *out) {
  CharacterUses &uses = *out;
  uses.familyId = character.appliedFont;
  uses.styleName = character.fontStyleName.get();
  uses.pointSize = character.pointSize;
  uses.markCount = 0;
  uses.mark(kVKUseTextFillColor, character.fillColor, character.overprintFill, character.fillTint);
  if (character.strokeWeight > 0) {
    uses.mark(kVKUseTextStrokeColor, character.strokeColor, character.overprintStroke,
              character.strokeTint);
  }
  if (character.underline != 0) {
    uses.mark(kVKUseUnderlineColor, character.underlineColor, character.underlineOverprint,
              character.underlineTint);
    uses.mark(kVKUseUnderlineGapColor, character.underlineGapColor, character.underlineGapOverprint,
              character.underlineGapTint);
  }
  if (character.strikeThru != 0) {
    uses.mark(kVKUseStrikeThroughColor, character.strikeThroughColor,
              character.strikeThroughOverprint, character.strikeThroughTint);
    uses.mark(kVKUseStrikeThroughGapColor, character.strikeThroughGapColor,
              character.strikeThroughGapOverprint, character.strikeThroughGapTint);
  }
  // Rules carry no blend mode of their own in the attribute records.
  if (para.ruleAbove != 0 && para.ruleAboveLineWeight > 0) {
    uses.mark(kVKUseRuleAboveColor, para.ruleAboveColor, para.ruleAboveOverprint,
              para.ruleAboveTint);
    uses.mark(kVKUseRuleAboveGapColor, para.ruleAboveGapColor, para.ruleAboveGapOverprint,
              para.ruleAboveGapTint);
  }
  if (para.ruleBelow != 0 && para.ruleBelowLineWeight > 0) {
    uses.mark(kVKUseRuleBelowColor, para.ruleBelowColor, para.ruleBelowOverprint,
              para.ruleBelowTint);
    uses.mark(kVKUseRuleBelowGapColor, para.ruleBelowGapColor, para.ruleBelowGapOverprint,
              para.ruleBelowGapTint);
  }
  if (para.paragraphShadingOn != 0) {
    uses.mark(kVKUseParagraphShadingColor, para.shadingColor, para.paragraphShadingOverprint,
              para.shadingTint);
  }
  if (para.paragraphBorderOn != 0) {
    uses.mark(kVKUseParagraphBorderColor, para.paragraphBorderColor, para.paragraphBorderOverprint,
              para.paragraphBorderTint);
    uses.mark(kVKUseParagraphBorderGapColor, para.paragraphBorderGapColor,
              para.paragraphBorderGapOverprint, para.paragraphBorderGapTint);
  }
}

void recordUses(VKDocumentDataRec *document, VKPageItem *item, const CharacterUses &uses) {
  VKAddUsedFont(document, item, uses.familyId, uses.styleName, uses.pointSize);
  for (size_t index = 0; index < uses.markCount; ++index) {
    const CharacterUses::ColorMark &mark = uses.marks[index];
    VKMarkColorUsage(document, item, mark.attributeId, mark.colorId, mark.overprint, 0, mark.tint);
  }
}

}  // namespace

// The character runs' uses already recorded for one document. A colour mark
// only ever sets bits that its own values and the swatches decide, so making
// it again changes nothing. A font use made again changes nothing but its
// family's size range, which another use may have narrowed since (a use at
// size 0 clears the smallest size, a family's first used font resets the
// range to that font's): it is made again when widening the range would
// change it.
struct VKTextUsesScope::Uses {
  explicit Uses(const VKDocumentDataRec *document) : readings(document) {}

  struct Recorded {
    VKFontFamily *family;    // null when the document has no such family
    VKRef<VKString> pinned;  // keeps the style name's address from being reused
  };
  // The entries are carved from memory dropped with the scope, rather than
  // each allocated and freed alone: a book's scopes record thousands.
  std::pmr::monotonic_buffer_resource recordedMemory;
  std::pmr::unordered_map<CharacterUses, Recorded, CharacterUsesHash> recorded{&recordedMemory};

  void record(VKDocumentDataRec *document, VKPageItem *item, const CharacterUses &uses) {
    auto [place, added] = recorded.try_emplace(uses);
    if (!added) {
      const VKFontFamily *family = place->second.family;
      if (family == nullptr || !VKFontUseAgainChangesFamily(family, uses.pointSize)) return;
      VKAddUsedFont(document, item, uses.familyId, uses.styleName, uses.pointSize);
      return;
    }
    place->second.pinned = VKRef<VKString>::retain(const_cast<VKString *>(uses.styleName));
    if (document->fontFamilies != nullptr && uses.familyId > 0) {
      place->second.family =
          static_cast<VKFontFamily *>(document->fontFamilies->objectForKey(uses.familyId));
    }
    recordUses(document, item, uses);
  }

  // The styles' readings and the room for a story's runs, for every scan
  // while the scope lives (its styles stay meanwhile), rather than made
  // again for each story; taken by one scan at a time.
  UsageReadings readings;
  std::vector<UsageRun> runs;
  bool scanning = false;
};

namespace {

thread_local VKTextUsesScope *currentUsesScope = nullptr;

}  // namespace

VKTextUsesScope::VKTextUsesScope(const VKDocumentDataRec *document)
    : document_(document), uses_(std::make_unique<Uses>(document)), outer_(currentUsesScope) {
  currentUsesScope = this;
}

VKTextUsesScope::~VKTextUsesScope() { currentUsesScope = outer_; }

namespace {

// The region cell style of a cell by its place in the table.
int32_t regionCellStyle(const VKTableRec &table, const VKTableCellRec &cell,
                        const VKCellAttributes &record) {
  if (cell.row < table.HeaderRowCount) {
    return record.HeaderRegionSameAsBodyRegion != 0 ? record.BodyRegionCellStyle
                                                    : record.HeaderRegionCellStyle;
  }
  if (cell.row >= table.rowCount - table.FooterRowCount) {
    return record.FooterRegionSameAsBodyRegion != 0 ? record.BodyRegionCellStyle
                                                    : record.FooterRegionCellStyle;
  }
  if (cell.column == 0 && record.LeftColumnRegionSameAsBodyRegion == 0) {
    return record.LeftColumnRegionCellStyle;
  }
  if (cell.column == table.ColumnCount - 1 && record.RightColumnRegionSameAsBodyRegion == 0) {
    return record.RightColumnRegionCellStyle;
  }
  return record.BodyRegionCellStyle;
}

void markCellStroke(VKDocumentDataRec *document, VKPageItem *item, int32_t attributeId,
                    const VKCellStroke &stroke) {
  if (stroke.weight > 0) {
    VKMarkColorUsage(document, item, attributeId, stroke.color, stroke.overprint, 0, stroke.tint);
  }
}

void collectCellUsage(VKDocumentDataRec *document, VKPageItem *item, const VKTable *table,
                      const VKTableCellRec &cell, uint32_t mask) {
  VKCellAttributes working = cell.attributes;
  const auto *cellStyles = static_cast<const VKStylesGroup *>(document->cellStyleGroup);
  const int32_t regionStyle = regionCellStyle(table->record, cell, working);
  if (regionStyle > 0 && cellStyles != nullptr) VKApplyCellStyle(cellStyles, regionStyle, &working);
  if (cell.AppliedCellStyle > 0 && cellStyles != nullptr) {
    VKApplyCellStyle(cellStyles, cell.AppliedCellStyle, &working);
  }
  VKReadCellAttributes(cell.cellAttributes, &working);

  if (cell.pageItems != nullptr && cell.pageItems->count() > 0) {
    // A graphic cell counts only its items, not its text and colours.
    for (int64_t index = 0; index < cell.pageItems->count(); ++index) {
      if (auto *cellItem = dynamic_cast<VKPageItem *>(cell.pageItems->objectAtIndex(index))) {
        VKCollectItemUsage(document, cellItem, mask);
      }
    }
    return;
  }
  if (const VKStory *cellStory = table->record.cellStory) {
    VKCollectRunsUsage(document, item, &cellStory->record, cell.textStart,
                       cell.textStart + std::max(cell.textLength, 0), mask);
  }
  double overprintFill = 0;
  VKGetAttribute(cell.cellAttributes, kAttributeCellOverprintFill, &overprintFill);
  VKMarkColorUsage(document, item, kVKUseCellFillColor, working.fill.color,
                   overprintFill != 0 ? 1 : 0, 0, working.fill.tint);
  markCellStroke(document, item, kVKUseInnerRowStrokeColor, working.innerRowStroke);
  markCellStroke(document, item, kVKUseInnerColumnStrokeColor, working.innerColumnStroke);
  markCellStroke(document, item, kVKUseTopEdgeStrokeColor, working.topEdgeStroke);
  markCellStroke(document, item, kVKUseLeftEdgeStrokeColor, working.leftEdgeStroke);
  markCellStroke(document, item, kVKUseBottomEdgeStrokeColor, working.bottomEdgeStroke);
  markCellStroke(document, item, kVKUseRightEdgeStrokeColor, working.rightEdgeStroke);
}

void collectTablesUsage(VKDocumentDataRec *document, VKPageItem *item, const VKArray *tables,
                        uint32_t mask) {
  if (tables == nullptr || tables->objectAtIndex(0) == nullptr) return;
  for (int64_t index = 0; index < tables->count(); ++index) {
    auto *table = static_cast<const VKTable *>(tables->objectAtIndex(index));
    if (table == nullptr || !table->record.cells) continue;
    for (int32_t cellIndex = 0; cellIndex < table->record.cellCount; ++cellIndex) {
      const VKTableCellRec *cell = table->cellAt(cellIndex);
      if (cell != nullptr && !(cell->state & kVKCellCoveredBySpan))
        collectCellUsage(document, item, table, *cell, mask);
    }
  }
}

}  // namespace

void VKReadUsageTextAttributes(const VKDocumentDataRec *document, const VKBinaryDict *dictionary,
                               VKParaAttribs *paraRecord, VKCharAttribs *charRecord) {
  if (document == nullptr) return;
  if (dictionary == nullptr) {
    if (charRecord != nullptr) charRecord->fillColor = document->blackSwatchID;
    return;
  }
  std::vector<UsageValue> values;
  readUsageValues(dictionary, &values);
  applyUsageValues(values.data(), values.size(), paraRecord, charRecord);
}

void VKCollectRunsUsage(VKDocumentDataRec *document, VKPageItem *item, const VKStoryRec *story,
                        int32_t start, int32_t end, uint32_t) {
  if (document == nullptr || item == nullptr || story == nullptr) return;
  VKTextUsesScope *scope = currentUsesScope;
  std::optional<VKTextUsesScope> ownScope;
  if (scope == nullptr || scope->document() != document) scope = &ownScope.emplace(document);
  VKTextUsesScope::Uses &scopeUses = *scope->uses();
  // A scan within a scan (none is known) takes readings and room of its own.
  std::optional<UsageReadings> ownReadings;
  std::vector<UsageRun> ownRuns;
  const bool shared = !scopeUses.scanning;
  UsageReadings &readings = shared ? scopeUses.readings : ownReadings.emplace(document);
  std::vector<UsageRun> &runs = shared ? scopeUses.runs : ownRuns;
  runs.clear();
  struct Scanning {
    bool *flag;
    bool was;
    ~Scanning() { *flag = was; }
  } scanning{&scopeUses.scanning, scopeUses.scanning};
  scopeUses.scanning = true;
  // A whole story takes all its runs: room for them at once rather than
  // grown run by run (a table cell's text takes a few).
  if (start <= 0 && end == std::numeric_limits<int32_t>::max()) {
    runs.reserve(static_cast<size_t>((story->paragraphRuns ? story->paragraphRuns->count() : 0) +
                                     (story->characterRuns ? story->characterRuns->count() : 0)));
  }
  addRuns(&runs, story->paragraphRuns.get(), kParagraphRun, start, end);
  const auto firstCharacterRun = static_cast<std::ptrdiff_t>(runs.size());
  addRuns(&runs, story->characterRuns.get(), kCharacterRun, start, end);
  const auto inTextOrder = [](const UsageRun &a, const UsageRun &b) {
    if (a.run->start != b.run->start) return a.run->start < b.run->start;
    return a.kind < b.kind;
  };
  // Each list is mostly in text order already: two ordered lists are merged,
  // which orders them as the stable sort does.
  const auto middle = runs.begin() + firstCharacterRun;
  if (std::is_sorted(runs.begin(), middle, inTextOrder) &&
      std::is_sorted(middle, runs.end(), inTextOrder)) {
    std::inplace_merge(runs.begin(), middle, runs.end(), inTextOrder);
  } else {
    std::stable_sort(runs.begin(), runs.end(), inTextOrder);
  }

  VKParaAttribs para = document->defaultParaAttribs;
  VKCharAttribs character = document->defaultCharAttribs;
  CharacterUses uses;
  bool changed = false;  // whether a field the scan reads may differ from the defaults'
  for (const UsageRun &entry : runs) {
    if (entry.kind == kParagraphRun && changed) {
      resetUsageFields(document, &para, &character);
      changed = false;
    }
    const int32_t styleId = entry.run->appliedStyle;
    if (styleId == 0) continue;
    const VKBinaryDict *styles = styleDictionary(document, entry.kind);
    if (styles == nullptr) continue;
    changed = true;
    readings.applyStyle(entry.kind, styles, styleId, &para, &character);
    if (const VKBinaryDict *attributes = entry.run->attributes.get()) {
      applyRunValues(attributes, &para, &character);
    } else {
      VKReadUsageTextAttributes(document, nullptr, &para, &character);
    }
    if (entry.kind == kCharacterRun) {
      characterUsesOf(para, character, &uses);
      scopeUses.record(document, item, uses);
    }
  }
}

void VKCollectTextUsage(VKDocumentDataRec *document, VKPageItem *item,
                        const VKTextLinkRec *textLink, uint32_t mask) {
  if (document == nullptr || textLink == nullptr || textLink->PreviousTextFrame != 0) return;
  const VKStoryRec *story = textLink->story;
  if (story == nullptr || (!story->paragraphRuns && !story->characterRuns)) return;

  VKCollectRunsUsage(document, item, story, 0, std::numeric_limits<int32_t>::max(), mask);
  VKForEachAnchoredItem(
      story, [&](VKPageItem *anchored) { VKCollectItemUsage(document, anchored, mask); });
  collectTablesUsage(document, item, story->tables.get(), mask);
}
