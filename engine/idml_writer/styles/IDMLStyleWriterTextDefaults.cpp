/*
 * Writes the text defaults of a document, in one pass as attributes and in another as child
 * elements. Without stored defaults, constant tables supply the output, with only the language
 * worked out at run time. With stored defaults, the schema entries for the element are indexed by
 * row, and a list of row ranges chosen by target version sets the order in which they are looked
 * up and written. A few attributes that the stored defaults lack still get a value through
 * writeMissingTextDefault. The element's own tags are left to the caller.
 */
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

// A ready-made attribute. Both members point to string literals, so nothing has to be freed, and
// values are already in output form: numbers and booleans are text here.
struct FixedAttribute {
  const char *name;
  const char *value;
};

// Character defaults, written before the language.
constexpr FixedAttribute kCharacterDefaults[] = {
    {"FontStyle", "Regular"},
    {"PointSize", "12"},
    {"KerningMethod", "$ID/Metrics"},
    {"Tracking", "0"},
    {"Capitalization", "Normal"},
    {"Position", "Normal"},
    {"Underline", "false"},
    {"StrikeThru", "false"},
    {"Ligatures", "true"},
    {"NoBreak", "false"},
    {"HorizontalScale", "100"},
    {"VerticalScale", "100"},
    {"BaselineShift", "0"},
    {"Skew", "0"},
    {"FillTint", "-1"},
    {"StrokeTint", "-1"},
    {"StrokeWeight", "1"},
    {"OverprintStroke", "false"},
    {"OverprintFill", "false"},
    {"OTFFigureStyle", "Default"},
    {"OTFOrdinal", "false"},
    {"OTFFraction", "false"},
    {"OTFDiscretionaryLigature", "false"},
    {"OTFTitling", "false"},
    {"OTFContextualAlternate", "true"},
    {"OTFSwash", "false"},
    {"UnderlineTint", "-1"},
    {"UnderlineGapTint", "-1"},
    {"UnderlineOverprint", "false"},
    {"UnderlineGapOverprint", "false"},
    {"UnderlineOffset", "-9999"},
    {"UnderlineWeight", "-9999"},
    {"StrikeThroughTint", "-1"},
    {"StrikeThroughGapTint", "-1"},
    {"StrikeThroughOverprint", "false"},
    {"StrikeThroughGapOverprint", "false"},
    {"StrikeThroughOffset", "-9999"},
    {"StrikeThroughWeight", "-9999"},
    {"FillColor", "Color/Black"},
    {"StrokeColor", "Swatch/None"},
};

// Paragraph and further defaults, written after the language.
constexpr FixedAttribute kParagraphDefaults[] = {
    {"ParagraphKashidaWidth", "2"},
    {"FirstLineIndent", "0"},
    {"LeftIndent", "0"},
    {"RightIndent", "0"},
    {"SpaceBefore", "0"},
    {"SpaceAfter", "0"},
    {"Justification", "LeftAlign"},
    {"SingleWordJustification", "FullyJustified"},
    {"AutoLeading", "120"},
    {"DropCapLines", "0"},
    {"DropCapCharacters", "0"},
    {"KeepLinesTogether", "false"},
    {"KeepAllLinesTogether", "false"},
    {"KeepWithNext", "0"},
    {"KeepFirstLines", "2"},
    {"KeepLastLines", "2"},
    {"StartParagraph", "Anywhere"},
    {"Composer", "HL Composer"},
    {"MinimumWordSpacing", "80"},
    {"MaximumWordSpacing", "133"},
    {"DesiredWordSpacing", "100"},
    {"MinimumLetterSpacing", "0"},
    {"MaximumLetterSpacing", "0"},
    {"DesiredLetterSpacing", "0"},
    {"MinimumGlyphScaling", "100"},
    {"MaximumGlyphScaling", "100"},
    {"DesiredGlyphScaling", "100"},
    {"RuleAbove", "false"},
    {"RuleAboveOverprint", "false"},
    {"RuleAboveLineWeight", "1"},
    {"RuleAboveTint", "-1"},
    {"RuleAboveOffset", "0"},
    {"RuleAboveLeftIndent", "0"},
    {"RuleAboveRightIndent", "0"},
    {"RuleAboveWidth", "ColumnWidth"},
    {"RuleAboveGapTint", "-1"},
    {"RuleAboveGapOverprint", "false"},
    {"RuleBelow", "false"},
    {"RuleBelowLineWeight", "1"},
    {"RuleBelowTint", "-1"},
    {"RuleBelowOffset", "0"},
    {"RuleBelowLeftIndent", "0"},
    {"RuleBelowRightIndent", "0"},
    {"RuleBelowWidth", "ColumnWidth"},
    {"RuleBelowGapTint", "-1"},
    {"HyphenateCapitalizedWords", "true"},
    {"Hyphenation", "true"},
    {"HyphenateBeforeLast", "2"},
    {"HyphenateAfterFirst", "2"},
    {"HyphenateWordsLongerThan", "5"},
    {"HyphenateLadderLimit", "3"},
    {"HyphenationZone", "36"},
    {"HyphenWeight", "5"},
    {"AppliedParagraphStyle", "ParagraphStyle/$ID/NormalParagraphStyle"},
    {"AppliedCharacterStyle", "CharacterStyle/$ID/[No character style]"},
    {"LastLineIndent", "0"},
    {"HyphenateLastWord", "true"},
    {"OTFSlashedZero", "false"},
    {"OTFHistorical", "false"},
    {"OTFStylisticSets", "0"},
    {"GradientFillLength", "-1"},
    {"GradientFillAngle", "0"},
    {"GradientStrokeLength", "-1"},
    {"GradientStrokeAngle", "0"},
    {"GradientFillStart", "0 0"},
    {"GradientStrokeStart", "0 0"},
    {"KeepWithPrevious", "false"},
    {"SpanColumnType", "SingleColumn"},
    {"SplitColumnInsideGutter", "6"},
    {"SplitColumnOutsideGutter", "0"},
    {"SpanColumnMinSpaceBefore", "0"},
    {"SpanColumnMinSpaceAfter", "0"},
    {"RuleBelowOverprint", "false"},
    {"RuleBelowGapOverprint", "false"},
    {"DropcapDetail", "1"},
    {"HyphenateAcrossColumns", "true"},
    {"KeepRuleAboveInFrame", "false"},
    {"IgnoreEdgeAlignment", "false"},
    {"OTFMark", "true"},
    {"OTFLocale", "true"},
    {"PositionalForm", "None"},
    {"ParagraphDirection", "LeftToRightDirection"},
    {"ParagraphJustification", "DefaultJustification"},
    {"MiterLimit", "4"},
    {"StrokeAlignment", "OutsideAlignment"},
    {"EndJoin", "MiterEndJoin"},
    {"OTFOverlapSwash", "false"},
    {"OTFStylisticAlternate", "false"},
    {"OTFJustificationAlternate", "false"},
    {"OTFStretchedAlternate", "false"},
    {"CharacterDirection", "DefaultDirection"},
    {"KeyboardDirection", "DefaultDirection"},
    {"DigitsType", "DefaultDigits"},
    {"Kashidas", "DefaultKashidas"},
    {"DiacriticPosition", "OpentypePositionFromBaseline"},
    {"XOffsetDiacritic", "0"},
    {"YOffsetDiacritic", "0"},
    {"ParagraphBreakType", "Anywhere"},
    {"PageNumberType", "AutoPageNumber"},
    {"GridAlignFirstLineOnly", "false"},
    {"GridAlignment", "None"},
    {"GridGyoudori", "0"},
    {"AutoTcy", "0"},
    {"AutoTcyIncludeRoman", "false"},
    {"KinsokuType", "KinsokuPushInFirst"},
    {"KinsokuHangType", "None"},
    {"BunriKinshi", "true"},
    {"Rensuuji", "true"},
    {"RotateSingleByteCharacters", "false"},
    {"LeadingModel", "LeadingModelAkiBelow"},
    {"CharacterAlignment", "AlignEmCenter"},
    {"Tsume", "0"},
    {"LeadingAki", "-1"},
    {"TrailingAki", "-1"},
    {"CharacterRotation", "0"},
    {"Jidori", "0"},
    {"ShataiMagnification", "0"},
    {"ShataiDegreeAngle", "4500"},
    {"ShataiAdjustRotation", "false"},
    {"ShataiAdjustTsume", "true"},
    {"Tatechuyoko", "false"},
    {"TatechuyokoXOffset", "0"},
    {"TatechuyokoYOffset", "0"},
    {"KentenTint", "-1"},
    {"KentenStrokeTint", "-1"},
    {"KentenWeight", "-1"},
    {"KentenOverprintFill", "Auto"},
    {"KentenOverprintStroke", "Auto"},
    {"KentenKind", "None"},
    {"KentenPlacement", "0"},
    {"KentenAlignment", "AlignKentenCenter"},
    {"KentenPosition", "AboveRight"},
    {"KentenFontSize", "-1"},
    {"KentenXScale", "100"},
    {"KentenYScale", "100"},
    {"KentenCustomCharacter", ""},
    {"KentenCharacterSet", "CharacterInput"},
    {"RubyTint", "-1"},
    {"RubyWeight", "-1"},
    {"RubyOverprintFill", "Auto"},
    {"RubyOverprintStroke", "Auto"},
    {"RubyStrokeTint", "-1"},
    {"RubyFontSize", "-1"},
    {"RubyOpenTypePro", "true"},
    {"RubyXScale", "100"},
    {"RubyYScale", "100"},
    {"RubyType", "PerCharacterRuby"},
    {"RubyAlignment", "RubyJIS"},
    {"RubyPosition", "AboveRight"},
    {"RubyXOffset", "0"},
    {"RubyYOffset", "0"},
    {"RubyParentSpacing", "RubyParent121Aki"},
    {"RubyAutoAlign", "true"},
    {"RubyOverhang", "false"},
    {"RubyAutoScaling", "false"},
    {"RubyParentScalingPercent", "66"},
    {"RubyParentOverhangAmount", "RubyOverhangOneRuby"},
    {"Warichu", "false"},
    {"WarichuSize", "50"},
    {"WarichuLines", "2"},
    {"WarichuLineSpacing", "0"},
    {"WarichuAlignment", "Auto"},
    {"WarichuCharsAfterBreak", "2"},
    {"WarichuCharsBeforeBreak", "2"},
    {"OTFProportionalMetrics", "false"},
    {"OTFHVKana", "false"},
    {"OTFRomanItalics", "false"},
    {"ScaleAffectsLineHeight", "false"},
    {"CjkGridTracking", "false"},
    {"GlyphForm", "None"},
    {"ParagraphGyoudori", "false"},
    {"RubyAutoTcyDigits", "0"},
    {"RubyAutoTcyIncludeRoman", "false"},
    {"RubyAutoTcyAutoScale", "true"},
    {"TreatIdeographicSpaceAsSpace", "true"},
    {"AllowArbitraryHyphenation", "false"},
    {"BulletsAndNumberingListType", "NoList"},
    {"NumberingExpression", "^#.^t"},
    {"BulletsTextAfter", "^t"},
    {"NumberingLevel", "1"},
    {"NumberingContinue", "true"},
    {"NumberingStartAt", "1"},
    {"NumberingApplyRestartPolicy", "true"},
    {"BulletsAlignment", "LeftAlign"},
    {"NumberingAlignment", "LeftAlign"},
    {"AppliedNamedGrid", "n"},
};

// The typed children of text defaults, one line each.
constexpr const char *kDefaultChildren[] = {
    R"(<AppliedFont type="string">Minion Pro</AppliedFont>)",
    R"(<Leading type="enumeration">Auto</Leading>)",
    R"(<UnderlineColor type="string">Text Color</UnderlineColor>)",
    R"(<UnderlineGapColor type="object">Swatch/None</UnderlineGapColor>)",
    R"(<UnderlineType type="object">StrokeStyle/$ID/Solid</UnderlineType>)",
    R"(<StrikeThroughColor type="string">Text Color</StrikeThroughColor>)",
    R"(<StrikeThroughGapColor type="object">Swatch/None</StrikeThroughGapColor>)",
    R"(<StrikeThroughType type="object">StrokeStyle/$ID/Solid</StrikeThroughType>)",
    R"(<BalanceRaggedLines type="enumeration">NoBalancing</BalanceRaggedLines>)",
    R"(<RuleAboveColor type="string">Text Color</RuleAboveColor>)",
    R"(<RuleAboveGapColor type="object">Swatch/None</RuleAboveGapColor>)",
    R"(<RuleAboveType type="object">StrokeStyle/$ID/Solid</RuleAboveType>)",
    R"(<RuleBelowColor type="string">Text Color</RuleBelowColor>)",
    R"(<RuleBelowGapColor type="object">Swatch/None</RuleBelowGapColor>)",
    R"(<RuleBelowType type="object">StrokeStyle/$ID/Solid</RuleBelowType>)",
    R"(<SpanSplitColumnCount type="enumeration">All</SpanSplitColumnCount>)",
    R"(<TabList type="list">)",
    R"(</TabList>)",
    R"(<KinsokuSet type="enumeration">Nothing</KinsokuSet>)",
    R"(<Mojikumi type="enumeration">Nothing</Mojikumi>)",
    R"(<KentenFillColor type="string">Text Color</KentenFillColor>)",
    R"(<KentenStrokeColor type="string">Text Color</KentenStrokeColor>)",
    R"(<KentenFont type="string">$ID/</KentenFont>)",
    R"(<KentenFontStyle type="enumeration">Nothing</KentenFontStyle>)",
    R"(<RubyFill type="string">Text Color</RubyFill>)",
    R"(<RubyStroke type="string">Text Color</RubyStroke>)",
    R"(<RubyFont type="string">$ID/</RubyFont>)",
    R"(<RubyFontStyle type="enumeration">Nothing</RubyFontStyle>)",
    R"(<BulletChar BulletCharacterType="UnicodeOnly" BulletCharacterValue="8226" />)",
    R"(<BulletsFont type="string">$ID/</BulletsFont>)",
    R"(<BulletsFontStyle type="enumeration">Nothing</BulletsFontStyle>)",
    R"(<BulletsCharacterStyle type="object">CharacterStyle/$ID/[No character style]</BulletsCharacterStyle>)",
    R"(<NumberingCharacterStyle type="object">CharacterStyle/$ID/[No character style]</NumberingCharacterStyle>)",
    R"(<AppliedNumberingList type="object">NumberingList/$ID/[Default]</AppliedNumberingList>)",
    R"(<NumberingFormat type="string">1, 2, 3, 4...</NumberingFormat>)",
    R"(<NumberingRestartPolicies RestartPolicy="AnyPreviousLevel" LowerLevel="0" UpperLevel="0" />)",
};

// Schema rows of the text defaults in writing order: inclusive ranges.
struct RowRange {
  int32_t first;
  // Included in the range, so {268, 268} is one row and {0, 89} is ninety.
  int32_t last;
};

// Rows 90 to 93 lie in the gap between the two ranges, so targets that use this order do not get
// them.
constexpr RowRange kRowOrder[] = {{0, 89}, {94, 329}};
// Taken together these ranges cover rows 0 to 329 once each, including rows 90 to 93, which reach
// the output through {54, 94}. When a range is split or moved, check this by hand: a gap silently
// drops rows and an overlap writes an attribute or child twice. The order starts with row 0, then
// rows 95 to 148, then goes back to 13.
constexpr RowRange kRowOrderFromVersion13_1[] = {
    {0, 0},     {95, 148},  {13, 53},   {161, 166}, {1, 12},    {54, 94},   {149, 160}, {167, 193},
    {206, 267}, {195, 205}, {269, 273}, {268, 268}, {274, 282}, {194, 194}, {297, 303}, {308, 309},
    {284, 292}, {304, 304}, {283, 283}, {293, 296}, {305, 307}, {312, 319}, {310, 311}, {320, 329},
};
constexpr int32_t kEnglishLanguage = 85;

// Also the size of the array in RowEntries, so it must stay one above the highest row in both
// orders: 329 + 1 = 330.
constexpr int32_t kRowCount = 330;  // rows 0 to 329 of the orders above

// Taking the array by reference keeps its length, which the range loop needs, and lets one
// function check tables of different sizes at compile time.
template <size_t N>
constexpr bool rowsWithinCount(const RowRange (&ranges)[N]) {
  for (const RowRange &range : ranges) {
    // The last row is part of the range, so 329 passes and 330 fails. Only the bounds are tested;
    // gaps, overlaps and a first row above the last are not noticed.
    if (range.first < 0 || range.last >= kRowCount) return false;
  }
  return true;
}
// The writing loop indexes RowEntries with these rows and has no bounds test of its own. A range
// outside the array therefore has to stop the build here.
static_assert(rowsWithinCount(kRowOrder) && rowsWithinCount(kRowOrderFromVersion13_1));

// Each row's first entry in the list, found in one walk of it rather than one
// walk per row (the rows are written twice for every package).
struct RowEntries {
  // Starts out as all null, and a row that the schema list does not have stays null, which the
  // writing loop takes as "skip". The pointers refer to the caller's schema list, so that list
  // must outlive this object.
  const VKIDMLSchemaEntry *entries[kRowCount] = {};

  // Accepts a null list, which simply leaves each row empty.
  explicit RowEntries(const VKIDMLSchemaEntry *list) {
    // An entry with index -1 ends the list. No order is assumed among the entries before it.
    for (const VKIDMLSchemaEntry *entry = list; entry && entry->index != -1; ++entry) {
      // The null test makes the first entry win when several share an index; later ones are
      // ignored. Indexes outside 0 to 329 are passed over and do not end the walk, so an entry
      // with index 330 has no effect here.
      if (entry->index >= 0 && entry->index < kRowCount && entries[entry->index] == nullptr)
        entries[entry->index] = entry;
    }
  }
};

}  // namespace

// With properties false it adds attributes to a start tag the caller has open; with true it writes
// child elements, which belong after that tag is closed. Both calls are needed for the full set of
// defaults, in that order. The result is 0 on each path.
int32_t IDMLStyleWriter::writeDefaultTextStyles(bool properties) {
  const VKBinaryDict *textDefaults = documentData ? documentData->textDefaults : nullptr;
  // Covers a missing document as well as a document without stored text defaults. Both get the
  // constant tables, and the target version plays no part in them.
  if (textDefaults == nullptr) {
    if (properties) {
      for (const char *line : kDefaultChildren) {
        // The indentation is fixed at 3 and does not follow the writer's depth. The lines are
        // finished markup, so they are written as they stand, and the opening and closing lines of
        // TabList share this level.
        indent(3);
        writeString(line);
        writeChar('\n');
      }
      // Returning here keeps attributes out of the pass for child elements.
      return 0;
    }
    for (const FixedAttribute &attribute : kCharacterDefaults)
      writeAttribute(attribute.name, attribute.value);
    // The language of the application's region, as a new document of the
    // user's has it; English: USA where the region names none.
    int32_t language = VKLanguageForRegionCode(valueWriter.applicationRegionCode());
    // A negative result counts as "no language" just as 0 does.
    if (language <= 0) language = kEnglishLanguage;
    writeAttribute("AppliedLanguage", "$ID/" + valueWriter.languageName(language));
    for (const FixedAttribute &attribute : kParagraphDefaults)
      writeAttribute(attribute.name, attribute.value);
    return 0;
  }

  // Built anew in each call, so each of the two passes walks the schema list once and then finds
  // its rows by index.
  const RowEntries rows(VKIDMLSchemaElement(vkIDMLKind::kTextDefault));
  // Exactly version 13.1 already takes the later order.
  bool laterOrder = targetVersion >= vkInDesignVersion::kVersion13_1;
  const RowRange *ranges = laterOrder ? kRowOrderFromVersion13_1 : kRowOrder;
  // The count must come from the same table as the pointer, since a plain pointer no longer knows
  // how many ranges it has.
  size_t rangeCount = laterOrder ? std::size(kRowOrderFromVersion13_1) : std::size(kRowOrder);
  for (size_t range = 0; range < rangeCount; ++range) {
    for (int32_t row = ranges[range].first; row <= ranges[range].last; ++row) {
      // Row 0 is part of both orders but is turned into a null entry on purpose, so the next test
      // skips it even if the schema list has an entry with that index.
      const VKIDMLSchemaEntry *entry = row == 0 ? nullptr : rows.entries[row];
      // An entry without a key can't be looked up, and one without a value type can't be
      // formatted.
      if (entry == nullptr || entry->key == 0 || entry->valueType == 0) continue;
      // This comes before the lookup, so a flagged entry is left out even when the defaults hold a
      // value for it, and it gets no fallback either.
      if (entry->flags & kVKIDMLFlagNotWrittenGenerically) continue;
      // The mask is first reduced to true or false, because the raw bit need not equal true when
      // compared with a bool. An entry with the property flag passes only when properties is true,
      // one without it only when it is false, so the two passes share the rows out with no entry
      // in both.
      if (((entry->flags & kVKIDMLFlagProperty) != 0) != properties) continue;
      // A stored value takes precedence; the fallback is tried only when the dictionary has none
      // for this key.
      if (const VKAttributeValue *value = valueWriter.attributeForID(textDefaults, entry->key)) {
        valueWriter.writeAttributeValue(value, entry, entry->valueType);
      } else if (!properties) {
        // Only attributes have a fallback. A child element without a stored value is left out.
        writeMissingTextDefault(entry->key, entry->name);
      }
    }
  }
  return 0;
}

// Gives a value to three keys, the named grid and the two applied styles; for another key it
// returns without output, so the attribute is absent. It reads documentData without a null test
// and relies on writeDefaultTextStyles calling it only after stored defaults were found.
void IDMLStyleWriter::writeMissingTextDefault(int32_t key, const char *name) {
  // The same "n" stands for this attribute in kParagraphDefaults, so documents with and without
  // stored defaults agree here.
  if (key == kAppliedNamedGrid) {
    writeAttribute(name, "n");
    return;
  }
  bool character = key == kVKIDMLKeyAppliedCharacterStyle;
  // Past this test the key is one of the two style keys, so the flag alone tells which, and each
  // later choice can depend on it.
  if (!character && key != kVKIDMLKeyAppliedParagraphStyle) return;
  // The cast leaves a null group null, and the test below then skips the lookup.
  const VKStylesGroup *group = static_cast<const VKStylesGroup *>(
      character ? documentData->characterStyleGroup : documentData->paragraphStyleGroup);
  std::string reference;
  // The reference names the group's own default style, so a renamed default is followed. Without a
  // group, or with a default id that leads to no name, the string stays empty.
  if (group)
    reference = valueWriter.styleReferenceName(group->record.styles.get(),
                                               group->record.defaultStyleID, kVKEscapeSet17);
  if (reference.empty()) {
    // For paragraphs this differs from the constant tables: there the applied style is
    // "$ID/NormalParagraphStyle", here it is "$ID/[No paragraph style]".
    reference = character ? "$ID/[No character style]" : "$ID/[No paragraph style]";
  }
  // The prefix is added last, so looked-up and built-in names take the same form; a missing
  // character group gives "CharacterStyle/$ID/[No character style]".
  writeAttribute(name, (character ? "CharacterStyle/" : "ParagraphStyle/") + reference);
}
