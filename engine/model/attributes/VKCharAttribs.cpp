#include "engine/model/attributes/VKCharAttribs.h"

#include <array>
#include <bit>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKAttributeConversion.h"

// Boolean and 16-bit attributes are read from the first bytes of a 32-bit
// field, which hold its low part only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int32_t kNotWritten = -1;

enum class Rule {
  plain,      // written when there is no base or the field differs
  fontStyle,  // only when the record has a style name
  direction,  // also when equal but not 0
  font,       // the style form writes it always
  // A manual kern, which only some readers set: with no base it is written
  // only when not 0, so that the runs of the readers that never kern do not
  // all carry a kerning value of 0.
  kerning,
};

struct Conversion {
  int32_t styleIndex;
  int32_t rangeIndex;
  int32_t VKCharAttribs::*integer;
  double VKCharAttribs::*real;
  Rule rule;
};

constexpr Conversion integerField(int32_t styleIndex, int32_t rangeIndex,
                                  int32_t VKCharAttribs::*field, Rule rule = Rule::plain) {
  return {styleIndex, rangeIndex, field, nullptr, rule};
}

constexpr Conversion realField(int32_t styleIndex, int32_t rangeIndex,
                               double VKCharAttribs::*field) {
  return {styleIndex, rangeIndex, nullptr, field, Rule::plain};
}

// Entry indices in the CharacterStyle and CharacterStyleRange lists.
constexpr Conversion kConversions[] = {
    {5, 2, nullptr, nullptr, Rule::fontStyle},
    realField(6, 3, &VKCharAttribs::pointSize),
    integerField(7, 4, &VKCharAttribs::kerningMethod),
    {59, 1, nullptr, &VKCharAttribs::kerningValue, Rule::kerning},
    realField(8, 5, &VKCharAttribs::tracking),
    integerField(9, 6, &VKCharAttribs::capitalization),
    integerField(10, 7, &VKCharAttribs::position),
    integerField(11, 8, &VKCharAttribs::underline),
    integerField(12, 9, &VKCharAttribs::strikeThru),
    integerField(13, 10, &VKCharAttribs::ligatures),
    integerField(14, 11, &VKCharAttribs::noBreak),
    realField(15, 12, &VKCharAttribs::horizontalScale),
    realField(16, 13, &VKCharAttribs::verticalScale),
    realField(17, 14, &VKCharAttribs::baselineShift),
    realField(18, 15, &VKCharAttribs::skew),
    realField(19, 16, &VKCharAttribs::fillTint),
    realField(20, 17, &VKCharAttribs::strokeTint),
    realField(21, 18, &VKCharAttribs::strokeWeight),
    integerField(22, 19, &VKCharAttribs::overprintStroke),
    integerField(23, 20, &VKCharAttribs::overprintFill),
    integerField(24, 21, &VKCharAttribs::otfFigureStyle),
    integerField(25, 22, &VKCharAttribs::otfOrdinal),
    integerField(26, 23, &VKCharAttribs::otfFraction),
    integerField(27, 24, &VKCharAttribs::otfDiscretionaryLigature),
    integerField(28, 25, &VKCharAttribs::otfTitling),
    integerField(29, 26, &VKCharAttribs::otfContextualAlternate),
    integerField(30, 27, &VKCharAttribs::otfSwash),
    realField(31, 28, &VKCharAttribs::underlineTint),
    realField(32, 29, &VKCharAttribs::underlineGapTint),
    integerField(33, 30, &VKCharAttribs::underlineOverprint),
    integerField(34, 31, &VKCharAttribs::underlineGapOverprint),
    realField(35, 32, &VKCharAttribs::underlineOffset),
    realField(36, 33, &VKCharAttribs::underlineWeight),
    realField(37, 34, &VKCharAttribs::strikeThroughTint),
    realField(38, 35, &VKCharAttribs::strikeThroughGapTint),
    integerField(39, 36, &VKCharAttribs::strikeThroughOverprint),
    integerField(40, 37, &VKCharAttribs::strikeThroughGapOverprint),
    realField(41, 38, &VKCharAttribs::strikeThroughOffset),
    realField(42, 39, &VKCharAttribs::strikeThroughWeight),
    integerField(43, 40, &VKCharAttribs::fillColor),
    integerField(44, 41, &VKCharAttribs::strokeColor),
    integerField(46, 42, &VKCharAttribs::appliedLanguage),
    integerField(kNotWritten, 60, &VKCharAttribs::composer),
    integerField(47, 100, &VKCharAttribs::otfSlashedZero),
    integerField(48, 101, &VKCharAttribs::otfHistorical),
    integerField(49, 102, &VKCharAttribs::otfStylisticSets),
    integerField(56, 121, &VKCharAttribs::otfMark),
    integerField(57, 122, &VKCharAttribs::otfLocale),
    integerField(65, 129, &VKCharAttribs::otfOverlapSwash),
    integerField(66, 130, &VKCharAttribs::otfStylisticAlternate),
    integerField(67, 131, &VKCharAttribs::otfJustificationAlternate),
    integerField(68, 132, &VKCharAttribs::otfStretchedAlternate),
    integerField(69, 133, &VKCharAttribs::characterDirection, Rule::direction),
    integerField(kNotWritten, 140, &VKCharAttribs::paragraphBreakType),
    integerField(77, 141, &VKCharAttribs::pageNumberType),
    integerField(78, 154, &VKCharAttribs::characterAlignment),
    integerField(134, 208, &VKCharAttribs::otfProportionalMetrics),
    integerField(135, 209, &VKCharAttribs::otfHVKana),
    integerField(136, 210, &VKCharAttribs::otfRomanItalics),
    integerField(146, 231, &VKCharAttribs::appliedFont, Rule::font),
    integerField(148, 233, &VKCharAttribs::underlineColor),
    integerField(149, 234, &VKCharAttribs::underlineGapColor),
    integerField(150, 235, &VKCharAttribs::underlineType),
    integerField(151, 236, &VKCharAttribs::strikeThroughColor),
    integerField(152, 237, &VKCharAttribs::strikeThroughGapColor),
    integerField(153, 238, &VKCharAttribs::strikeThroughType),
};

const Conversion *conversionAt(int32_t index, bool forStyle) {
  // Built once; initialising a function-local static is thread-safe.
  static const auto byIndex = VKIndexConversions(kConversions);
  return VKConversionAt(byIndex[forStyle ? 0 : 1], index);
}

// One written attribute of a list: its conversion (a copy, read with the
// entry in one place) and the entry its name finds in the list, under which
// the value is stored.
struct PlannedConversion {
  Conversion conversion;
  const VKIDMLSchemaEntry *target;
};

// The conversions of a list's entries in list order, and the place in that
// order of each conversion of kConversions (-1 for one the list has not). A
// range list holds some 250 entries of which a quarter have a conversion,
// and runs are written by the thousand: walking the whole list and finding
// each name again for every run cost more than the values written.
struct ListPlan {
  std::vector<PlannedConversion> conversions;
  std::array<int32_t, std::size(kConversions)> positions;
};

ListPlan planConversions(int32_t kind) {
  ListPlan plan;
  plan.positions.fill(-1);
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
  if (list == nullptr) return plan;
  const bool forStyle = kind == vkIDMLKind::kCharacterStyle;
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    const Conversion *conversion = conversionAt(entry->index, forStyle);
    if (conversion == nullptr) continue;
    const auto number = static_cast<size_t>(conversion - kConversions);
    // A conversion reached again would store its value again where it
    // first stood: it is planned once.
    if (plan.positions[number] >= 0) continue;
    plan.positions[number] = static_cast<int32_t>(plan.conversions.size());
    plan.conversions.push_back({*conversion, VKIDMLSchemaEntryByName(list, entry->name)});
  }
  return plan;
}

const ListPlan &conversionsOf(int32_t kind) {
  static const ListPlan style = planConversions(vkIDMLKind::kCharacterStyle);
  static const ListPlan range = planConversions(vkIDMLKind::kCharacterStyleRange);
  return kind == vkIDMLKind::kCharacterStyle ? style : range;
}

bool fontStyleIsWritten(const VKCharAttribs *base, const VKCharAttribs *record) {
  const VKString *name = record->fontStyleName.get();
  if (name == nullptr) return false;
  if (base == nullptr || !base->fontStyleName) return true;
  return !name->isEqualToString(base->fontStyleName.get());
}

// Which conversions write a value for record: a bit for each place in
// kConversions. Each conversion's test is made with its field and rule known
// at compile time, so that a run's some 65 fields cost a few instructions
// each; a walk of the table testing every conversion's rule in turn cost
// some twenty a field, a third of the time a run's dictionary took.
using WrittenConversions = std::array<uint64_t, (std::size(kConversions) + 63) / 64>;

template <size_t Number>
bool conversionWrites(const VKCharAttribs *base, const VKCharAttribs *record, bool forStyle) {
  constexpr Conversion conversion = kConversions[Number];
  if constexpr (conversion.rule == Rule::fontStyle) {
    return fontStyleIsWritten(base, record);
  } else if constexpr (conversion.real != nullptr) {
    const double value = record->*conversion.real;
    if (base == nullptr) return conversion.rule != Rule::kerning || value != 0;
    return VKFieldDiffers(value, base->*conversion.real);
  } else {
    const int32_t value = record->*conversion.integer;
    bool written = base == nullptr || VKFieldDiffers(value, base->*conversion.integer);
    if constexpr (conversion.rule == Rule::direction) written = written || value != 0;
    if constexpr (conversion.rule == Rule::font) written = written || forStyle;
    return written;
  }
}

template <size_t... Numbers>
WrittenConversions writtenConversions(const VKCharAttribs *base, const VKCharAttribs *record,
                                      bool forStyle, std::index_sequence<Numbers...>) {
  WrittenConversions written{};
  ((written[Numbers / 64] |=
    static_cast<uint64_t>(conversionWrites<Numbers>(base, record, forStyle)) << (Numbers % 64)),
   ...);
  return written;
}

// Calls visit(place) for each set bit, in ascending order.
template <typename Visit>
void forEachWritten(const WrittenConversions &written, Visit visit) {
  for (size_t word = 0; word < written.size(); ++word) {
    for (uint64_t bits = written[word]; bits != 0; bits &= bits - 1)
      visit(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
  }
}

// The value a conversion that writes points at: the record's field, or for
// the font style styleName holding the record's style name.
const void *writtenValue(const Conversion &conversion, const VKCharAttribs *record,
                         VKString **styleName) {
  if (conversion.rule == Rule::fontStyle) {
    *styleName = record->fontStyleName.get();
    return styleName;
  }
  if (conversion.real != nullptr) return &(record->*conversion.real);
  return &(record->*conversion.integer);
}

void writeCharacterAttributes(const VKCharAttribs *base, const VKCharAttribs *record,
                              VKBinaryDict **dictionary, int32_t kind) {
  if (record == nullptr || !VKPrepareAttributeDictionary(dictionary)) return;
  if (VKIDMLSchemaElement(kind) == nullptr) return;
  const bool forStyle = kind == vkIDMLKind::kCharacterStyle;
  const WrittenConversions written = writtenConversions(
      base, record, forStyle, std::make_index_sequence<std::size(kConversions)>());
  // The same bits by place in the list's order, so that the written values
  // come in that order: the order the dictionary stores them in.
  const ListPlan &plan = conversionsOf(kind);
  WrittenConversions inListOrder{};
  forEachWritten(written, [&](size_t number) {
    const int32_t position = plan.positions[number];
    if (position < 0) return;
    const auto place = static_cast<size_t>(position);
    inListOrder[place / 64] |= uint64_t{1} << (place % 64);
  });
  // The written values are gathered first, so that the dictionary is
  // stored in one go with room made once; a list plans each conversion once,
  // so they fit.
  std::array<VKAttributeSetting, std::size(kConversions)> settings;
  int64_t count = 0;
  VKString *styleName = nullptr;
  forEachWritten(inListOrder, [&](size_t position) {
    const PlannedConversion &planned = plan.conversions[position];
    settings[static_cast<size_t>(count++)] = {planned.target,
                                              writtenValue(planned.conversion, record, &styleName)};
  });
  VKSetAttributesForEntries(*dictionary, settings.data(), count);
}

}  // namespace

void VKWriteCharacterStyleAttributes(const VKCharAttribs *base, const VKCharAttribs *record,
                                     VKBinaryDict **dictionary) {
  writeCharacterAttributes(base, record, dictionary, vkIDMLKind::kCharacterStyle);
}

void VKWriteCharacterRangeAttributes(const VKCharAttribs *base, const VKCharAttribs *record,
                                     VKBinaryDict **dictionary) {
  writeCharacterAttributes(base, record, dictionary, vkIDMLKind::kCharacterStyleRange);
}
