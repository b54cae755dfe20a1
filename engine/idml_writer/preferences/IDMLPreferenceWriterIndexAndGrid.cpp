// The index options and index header groups, the CJK grid elements and the
// data merge options of Preferences.xml.

#include <iterator>
#include <string>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLURL.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/stories/VKIDMLCaretCodes.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

// The first fitting value that targets below version 14 do not get; writeDataMergeOption replaces
// it and higher values with 0.
constexpr int32_t kContentAwareFitting = 5;
// The low 14 bits all set, 16383 in decimal.
constexpr int32_t kMojikumiUiSettings = 0x3FFF;
// 3.25 mm in points.
constexpr const char *kCharacterCountSize = "9.21259842519685";
// Used for the header set itself when it stores no language, and for the symbol, number and A to Z
// sections of the default set.
constexpr int32_t kHeaderLanguage = 256;
constexpr int32_t kArabicLanguage = 1;
constexpr int32_t kHebrewLanguage = 21;
// Comes to 77882, and is written when the document has no stored header groups.
constexpr int32_t kHeaderSetHandler = 77 * 1000 + 882;

// One letter of a default index group. The suffix completes the key of the section's label: "BEH"
// becomes "$ID/kWRIndexSection_BEH".
struct SectionRow {
  const char *sorting;  // UTF-8
  const char *suffix;
};

// Sections are written in the order of these rows. ALEF and KAF carry "Ar" because the Hebrew rows
// use the same key prefix and have letters of the same names.
constexpr SectionRow kArabicSections[] = {
    {"\u0627", "ArALEF"}, {"\u0628", "BEH"},   {"\u062A", "TEH"},   {"\u062B", "THEH"},
    {"\u062C", "JEEM"},   {"\u062D", "HAH"},   {"\u062E", "KHAH"},  {"\u062F", "DAL"},
    {"\u0630", "THAL"},   {"\u0631", "REH"},   {"\u0632", "ZAIN"},  {"\u0633", "SEEN"},
    {"\u0634", "SHEEN"},  {"\u0635", "SAD"},   {"\u0636", "DAD"},   {"\u0637", "TAH"},
    {"\u0638", "ZAH"},    {"\u0639", "AIN"},   {"\u063A", "GHAIN"}, {"\u0641", "FEH"},
    {"\u0642", "QAF"},    {"\u0643", "ArKAF"}, {"\u0644", "LAM"},   {"\u0645", "MEEM"},
    {"\u0646", "NOON"},   {"\u0647", "HEH"},   {"\u0648", "WAW"},   {"\u064A", "YEH"},
};

// The code points leave out the final letter forms, such as U+05DA between YOD and HbKAF, so a
// letter has a single section. "Hb" keeps ALEF and KAF apart from the Arabic keys.
constexpr SectionRow kHebrewSections[] = {
    {"\u05D0", "HbALEF"}, {"\u05D1", "BET"},   {"\u05D2", "GIMEL"},  {"\u05D3", "DALET"},
    {"\u05D4", "HE"},     {"\u05D5", "VAV"},   {"\u05D6", "ZAYIN"},  {"\u05D7", "HET"},
    {"\u05D8", "TET"},    {"\u05D9", "YOD"},   {"\u05DB", "HbKAF"},  {"\u05DC", "LAMED"},
    {"\u05DE", "MEM"},    {"\u05E0", "NUN"},   {"\u05E1", "SAMEKH"}, {"\u05E2", "AYIN"},
    {"\u05E4", "PE"},     {"\u05E6", "TSADI"}, {"\u05E7", "QOF"},    {"\u05E8", "RESH"},
    {"\u05E9", "SHIN"},   {"\u05EA", "TAV"},
};

// Bits count from 0 at the low end, and the number has to stay within 0 to 31 for the shift to be
// defined. With flags of 5, bits 0 and 2 are set and bit 1 is not.
bool bit(uint32_t flags, int number) { return (flags >> number) & 1u; }

}  // namespace

// Writes a single element without content. Two small helpers turn stored style names into
// references, one for paragraph styles and one for character styles, each with its own no-style
// name.
int32_t IDMLPreferenceWriter::writeIndexOptions() {
  const VKIndexOptions &options = documentData->indexOptions;
  // No name, or the no-style name without its built-in mark, is the
  // built-in no-style.
  auto paragraphStyle = [](VKString *name) {
    const std::string escaped = VKEscapeIDMLName(name, kVKEscapeSet1);
    const bool none = escaped.empty() || escaped == "[No paragraph style]";
    return "ParagraphStyle/" + (none ? std::string("$ID/[No paragraph style]") : escaped);
  };
  indent(1);
  beginElement("IndexOptions");
  // A null title alone is replaced by "Index"; an empty title that is present goes through the
  // escaper like any other.
  writeAttribute("Title", options.Title != nullptr
                              ? VKEscapeIDMLString(options.Title, kVKEscapeSet1)
                              : std::string("Index"));
  writeAttribute("TitleStyle", paragraphStyle(options.TitleStyle));
  // The bit numbers belong to the stored flags. Bits 0 to 2 come before IndexFormat and bits 3 and
  // 4 after it, so moving an attribute must not change its number.
  writeBoolAttribute("ReplaceExistingIndex", bit(options.flags, 0));
  writeBoolAttribute("IncludeBookDocuments", bit(options.flags, 1));
  writeBoolAttribute("IncludeHiddenEntries", bit(options.flags, 2));
  writeEnumAttribute("IndexFormat", vkIDMLEnumTable::kIndexFormat, options.IndexFormat);
  writeBoolAttribute("IncludeSectionHeadings", bit(options.flags, 3));
  writeBoolAttribute("IncludeEmptyIndexSections", bit(options.flags, 4));
  // The same rule as for paragraph styles, with the character style prefix and its own no-style
  // name: a plain name Page gives "CharacterStyle/Page".
  auto characterStyle = [](VKString *name) {
    const std::string escaped = VKEscapeIDMLName(name, kVKEscapeSet1);
    const bool none = escaped.empty() || escaped == "[No character style]";
    return "CharacterStyle/" + (none ? std::string("$ID/[No character style]") : escaped);
  };
  // The first pair names its type so that the list's element type can be deduced; the braced pairs
  // after it follow that type. The section heading is a paragraph style, like the four levels.
  for (const auto &[name, style] :
       {std::pair<const char *, VKString *>{"Level1Style", options.Level1Style},
        {"Level2Style", options.Level2Style},
        {"Level3Style", options.Level3Style},
        {"Level4Style", options.Level4Style},
        {"SectionHeadingStyle", options.SectionHeadingStyle}}) {
    writeAttribute(name, paragraphStyle(style));
  }
  // These three apply to text within an entry, so they refer to character styles.
  for (const auto &[name, style] :
       {std::pair<const char *, VKString *>{"PageNumberStyle", options.PageNumberStyle},
        {"CrossReferenceStyle", options.CrossReferenceStyle},
        {"CrossReferenceTopicStyle", options.CrossReferenceTopicStyle}}) {
    writeAttribute(name, characterStyle(style));
  }
  // The fallbacks are already in the form the file uses, as "^=" shows, and are written without
  // encoding. They stand in for a null text; an empty stored text is encoded and kept.
  const struct {
    const char *name;
    VKString *text;
    const char *fallback;
  } separators[] = {
      {"FollowingTopicSeparator", options.FollowingTopicSeparator, "  "},
      {"BetweenEntriesSeparator", options.BetweenEntriesSeparator, "; "},
      {"PageRangeSeparator", options.PageRangeSeparator, "^="},
      {"BetweenPageNumbersSeparator", options.BetweenPageNumbersSeparator, ", "},
      {"BeforeCrossReferenceSeparator", options.BeforeCrossReferenceSeparator, ". "},
      {"EntryEndSeparator", options.EntryEndSeparator, ""},
  };
  for (const auto &separator : separators) {
    writeAttribute(separator.name, separator.text != nullptr ? VKEncodeCaretCodes(separator.text)
                                                             : std::string(separator.fallback));
  }
  closeTag(true);
  return 0;
}

// Writes either the stored header set or a default one built from the document's script flags.
// Both paths use the same helpers: group opens a group and its section array, section adds one
// entry, and endGroup closes both levels. A call to group therefore needs its endGroup after the
// last section.
int32_t IDMLPreferenceWriter::writeIndexHeaderSetting() {
  const auto *setting =
      dynamic_cast<const VKIndexHeaderSetting *>(documentData->indexHeaderSettings);
  // A header set without a group array counts as not stored, so its name, language and handler
  // values are replaced by the defaults as well.
  const bool stored = setting != nullptr && setting->record.groups;
  // Takes the UI string before the document string, while section below takes the document string
  // before the UI string. The arguments are all strings, so a swapped pair still compiles.
  auto group = [&](const std::string &internalName, const std::string &uiString,
                   const std::string &documentString, bool visible) {
    indent(4);
    beginElement("IndexHeaderGroupType");
    writeAttribute("InternalName", internalName);
    writeAttribute("UIString", uiString);
    writeAttribute("DocumentString", documentString);
    writeBoolAttribute("Visibility", visible);
    closeTag(false);
    indent(5);
    writeString("<SectionHeaderArray>\n");
  };
  auto section = [&](const std::string &sorting, const std::string &document, const std::string &ui,
                     int32_t language) {
    indent(6);
    beginElement("SectionHeaderType");
    writeAttribute("SortingHeaderString", sorting);
    writeAttribute("DocumentHeaderString", document);
    writeAttribute("UIHeaderString", ui);
    writeIntAttribute("Language", language);
    closeTag(true);
  };
  // Closes the two levels group left open, the inner array first.
  auto endGroup = [&] {
    indent(5);
    writeString("</SectionHeaderArray>\n");
    indent(4);
    endElement("IndexHeaderGroupType");
  };
  // Adds the built-in prefix to whatever text is stored, so an empty text becomes the bare "$ID/"
  // that the default set also writes.
  auto builtIn = [](VKString *text) { return "$ID/" + VKEscapeIDMLString(text, kVKEscapeSet11); };

  indent(1);
  beginElement("IndexHeaderSetting");
  if (stored) {
    const VKIndexHeaderSettingRec &record = setting->record;
    writeAttribute("HeaderSetName", builtIn(record.HeaderSetName.get()));
    // The readers keep the header set's language as the text their source
    // gives (IDML writes it as a number in text), so it is written back as
    // that text; without one, the default language number.
    const std::string language = VKEscapeIDMLString(record.HeaderSetLanguage.get(), kVKEscapeSet11);
    writeAttribute("HeaderSetLanguage",
                   language.empty() ? std::to_string(kHeaderLanguage) : language);
    writeIntAttribute("IndexHeaderSetHandler", record.IndexHeaderSetHandler);
    writeIntAttribute("IndexHeaderSetGroupValue", record.IndexHeaderSetGroupValue);
    writeIntAttribute("IndexHeaderSetGroupOptionValue", record.IndexHeaderSetGroupOptionValue);
  } else {
    writeAttribute("HeaderSetName", "$ID/");
    writeIntAttribute("HeaderSetLanguage", kHeaderLanguage);
    writeIntAttribute("IndexHeaderSetHandler", kHeaderSetHandler);
    writeIntAttribute("IndexHeaderSetGroupValue", 0);
    writeIntAttribute("IndexHeaderSetGroupOptionValue", 0);
  }
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  writeString("<ListOfIndexHeaderGroup>\n");
  if (stored) {
    // Not null here, because the stored test above includes the group array.
    const VKArray *groups = setting->record.groups.get();
    for (int64_t index = 0; index < groups->count(); ++index) {
      const auto *entry = dynamic_cast<const VKIndexHeaderGroup *>(groups->objectAtIndex(index));
      if (entry == nullptr) continue;
      const VKIndexHeaderGroupRec &record = entry->record;
      // The internal name and UI string go through the name escaper, whereas the document string
      // is given the "$ID/" prefix unconditionally.
      group(VKEscapeIDMLName(record.InternalName.get(), kVKEscapeSet11),
            VKEscapeIDMLName(record.UIString.get(), kVKEscapeSet11),
            builtIn(record.DocumentString.get()), record.Visibility != 0);
      const VKArray *sections = record.SectionHeaderArray.get();
      // The null test sits in the loop condition, so a group without sections is still written,
      // with an empty array.
      for (int64_t at = 0; sections != nullptr && at < sections->count(); ++at) {
        const auto *header =
            dynamic_cast<const VKIndexSectionHeader *>(sections->objectAtIndex(at));
        if (header == nullptr) continue;
        // A section's header type holds its language.
        section(builtIn(header->record.SortingHeaderString.get()),
                builtIn(header->record.DocumentString.get()),
                builtIn(header->record.UIString.get()), header->record.SectionHeaderType);
      }
      endGroup();
    }
  } else {
    // The default set has the symbol group and the A to Z group for every document. The number
    // group and the script groups depend on these flags, so a document with neither flag gets two
    // groups.
    const uint32_t flags = documentData->documentFlags;
    const bool arabic = (flags & kVKDocumentFlagArabic) != 0;
    const bool hebrew = (flags & kVKDocumentFlagHebrew) != 0;
    group("kIndexGroup_Symbol", "$ID/kIndexGroup_Symbol", "$ID/", false);
    section("$ID/", "$ID/", "$ID/kIndexSection_Symbol", kHeaderLanguage);
    endGroup();
    // Either script is enough to add the number group, and it is written once even when both flags
    // are set.
    if (arabic || hebrew) {
      group("kIndexGroup_Numeric", "$ID/kIndexGroup_Numeric", "$ID/", false);
      // The ten digits share one section, with the whole run as its sorting string.
      section("$ID/0123456789", "$ID/", "$ID/kIndexSection_Numeric", kHeaderLanguage);
      endGroup();
    }
    // Here the internal name carries the "$ID/" prefix, unlike the internal names of the other
    // default groups.
    group("$ID/IDX_Basic", "$ID/kIndexGroup_Alphabet", "$ID/", false);
    // Gives 26 sections; B, for example, sorts under "$ID/B" and is labelled
    // "$ID/kIndexSection_B".
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const std::string text(1, letter);
      section("$ID/" + text, "$ID/", "$ID/kIndexSection_" + text, kHeaderLanguage);
    }
    endGroup();
    // Ties each script's flag to its group name, letters and language. A document with both flags
    // gets the Arabic group first and then the Hebrew one.
    const struct {
      bool present;
      const char *name;
      const SectionRow *rows;
      size_t count;
      int32_t language;
    } scripts[] = {
        {arabic, "kWRIndexGroup_ArabicAlphabet", kArabicSections, std::size(kArabicSections),
         kArabicLanguage},
        {hebrew, "kWRIndexGroup_HebrewAlphabet", kHebrewSections, std::size(kHebrewSections),
         kHebrewLanguage},
    };
    for (const auto &script : scripts) {
      if (!script.present) continue;
      // The script groups are written as visible, while the symbol, number and A to Z groups of
      // the default set are not.
      group(script.name, std::string("$ID/") + script.name, "$ID/", true);
      for (size_t row = 0; row < script.count; ++row) {
        // For the second Arabic row this gives U+0628 behind "$ID/" as sorting string,
        // "$ID/kWRIndexSection_BEH" as label and language 1.
        section(std::string("$ID/") + script.rows[row].sorting, "$ID/",
                std::string("$ID/kWRIndexSection_") + script.rows[row].suffix, script.language);
      }
      endGroup();
    }
  }
  // Both paths end with their groups closed and the list still open, so the closing tags are
  // shared.
  indent(3);
  writeString("</ListOfIndexHeaderGroup>\n");
  indent(2);
  endProperties();
  indent(1);
  endElement("IndexHeaderSetting");
  return 0;
}

// Reads nothing from the document: the element and its content are the same for each package.
int32_t IDMLPreferenceWriter::writeTinDocumentDataObject() {
  indent(1);
  beginElement("TinDocumentDataObject");
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  // The content is a fixed text that has to be written character for character, which the CDATA
  // section allows without escaping.
  writeString("<GaijiRefMaps><![CDATA[/////wAAAAAAAAAA]]></GaijiRefMaps>\n");
  indent(2);
  endProperties();
  indent(1);
  endElement("TinDocumentDataObject");
  return 0;
}

// The grid attributes both grid elements share, and their applied font.
static void writeGridStart(IDMLPreferenceWriter *writer, const char *name,
                           const VKGridDataInformationRec &grid, bool layout) {
  // Leaves the start tag open, so that a caller can add attributes of its own before writeGridEnd
  // closes it.
  writer->indent(1);
  writer->beginElement(name);
  const std::string style = VKEscapeIDMLName(grid.FontStyle.get(), kVKEscapeSet1);
  // For the layout grid an empty style name also becomes Regular; for the story grid a missing one
  // does, and an empty name that is present is written as it is.
  const bool fallback = layout ? style.empty() : !grid.FontStyle;
  writer->writeAttribute("FontStyle", fallback ? std::string("$ID/Regular") : style);
  writer->writeNumberAttribute("PointSize", grid.PointSize);
  writer->writeNumberAttribute("CharacterAki", grid.CharacterAki);
  writer->writeNumberAttribute("LineAki", grid.LineAki);
  // Stored as a fraction and written as a percentage: 1.0 gives 100.
  writer->writeNumberAttribute("HorizontalScale", grid.HorizontalScale * 100.0);
  writer->writeNumberAttribute("VerticalScale", grid.VerticalScale * 100.0);
}

static void writeGridEnd(IDMLPreferenceWriter *writer, const char *name,
                         const VKGridDataInformationRec &grid) {
  // No attribute can follow this, so a caller's own attributes have to be written before
  // writeGridEnd is called, with the same element name as at the start.
  writer->closeTag(false);
  writer->indent(2);
  writer->beginProperties();
  writer->indent(3);
  // The grid record keeps its font's family name, not a family id (the
  // readers give the name their source names), so the name is written as it
  // is rather than looked up by id; without one, the default family.
  std::string font = VKEscapeIDMLName(grid.AppliedFont.get(), kVKEscapeSet1);
  if (font.empty()) font = writer->fontWriter.defaultFontFamilyName();
  writer->writeStringProperty("AppliedFont", font.c_str(), false);
  writer->indent(2);
  writer->endProperties();
  writer->indent(1);
  writer->endElement(name);
}

int32_t IDMLPreferenceWriter::writeLayoutGridDataInformation() {
  const VKGridDataInformationRec &grid = documentData->layoutGridDataInformation;
  // The layout grid has no attributes beyond the shared ones, so start and end follow each other
  // directly.
  writeGridStart(this, "LayoutGridDataInformation", grid, true);
  writeGridEnd(this, "LayoutGridDataInformation", grid);
  return 0;
}

// Writes its alignment, view and character count attributes between the shared start and end,
// while the start tag is still open.
int32_t IDMLPreferenceWriter::writeStoryGridDataInformation() {
  const VKGridDataInformationRec &grid = documentData->storyGridDataInformation;
  writeGridStart(this, "StoryGridDataInformation", grid, false);
  writeEnumAttribute("LineAlignment", vkIDMLEnumTable::kLineAlignment, grid.LineAlignment);
  writeEnumAttribute("GridAlignment", vkIDMLEnumTable::kGridAlignment, grid.GridAlignment);
  writeEnumAttribute("CharacterAlignment", vkIDMLEnumTable::kCharacterAlignment,
                     grid.CharacterAlignment);
  writeEnumAttribute("GridView", vkIDMLEnumTable::kGridViewSettings, grid.GridView);
  writeEnumAttribute("CharacterCountLocation", vkIDMLEnumTable::kCharacterCountLocation,
                     grid.CharacterCountLocation);
  // A fixed size passed as text, so its digits reach the file without number formatting; the grid
  // record is not consulted.
  writeAttribute("CharacterCountSize", kCharacterCountSize);
  writeGridEnd(this, "StoryGridDataInformation", grid);
  return 0;
}

int32_t IDMLPreferenceWriter::writeCjkGridPreference() {
  const VKCjkGridPreference &grid = documentData->cjkGridPreference;
  indent(1);
  beginElement("CjkGridPreference");
  // Bits 0 to 6 of the flags follow the order of the attributes, with the scale and the colour
  // interval written in between. The numbers index the stored flags, not the attributes.
  writeBoolAttribute("ShowAllLayoutGrids", bit(grid.flags, 0));
  writeBoolAttribute("ShowAllFrameGrids", bit(grid.flags, 1));
  // The scale is a fraction in the model, so 0.25 is written as 25.
  writeNumberAttribute("MinimumScale", grid.MinimumScale * 100.0);
  writeBoolAttribute("SnapToLayoutGrid", bit(grid.flags, 2));
  writeIntAttribute("ColorEveryNthCell", grid.ColorEveryNthCell);
  writeBoolAttribute("SingleLineColorMode", bit(grid.flags, 3));
  writeBoolAttribute("ICFMode", bit(grid.flags, 4));
  writeBoolAttribute("UseCircularCells", bit(grid.flags, 5));
  writeBoolAttribute("ShowCharacterCount", bit(grid.flags, 6));
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  // The colour is a property element, not an attribute, so the start tag has to be closed and the
  // properties opened first.
  writeColorProperty("LayoutGridColorIndex", grid.LayoutGridColorIndex);
  indent(2);
  endProperties();
  indent(1);
  endElement("CjkGridPreference");
  return 0;
}

int32_t IDMLPreferenceWriter::writeMojikumiUiPreference() {
  indent(1);
  beginElement("MojikumiUiPreference");
  // The setting is a constant, independent of the document.
  writeIntAttribute("MojikumiUiSettings", kMojikumiUiSettings);
  closeTag(true);
  return 0;
}

int32_t IDMLPreferenceWriter::writeDataMergeOption() {
  const VKDataMergeOption &merge = documentData->dataMergeOption;
  // Works on a copy, so the replacement for older targets does not change the document.
  int32_t fitting = merge.FittingOption;
  // A stored 5 becomes 0 for a version 13 target and stays 5 for version 14; values below 5 pass
  // for any target.
  if (targetVersion < vkInDesignVersion::kVersion14 && fitting >= kContentAwareFitting) fitting = 0;
  indent(1);
  beginElement("DataMergeOption");
  writeEnumAttribute("FittingOption", vkIDMLEnumTable::kFitting, fitting);
  writeBoolAttribute("CenterImage", bit(merge.flags, 0));
  writeBoolAttribute("LinkImages", bit(merge.flags, 1));
  writeBoolAttribute("RemoveBlankLines", bit(merge.flags, 2));
  writeBoolAttribute("CreateNewDocument", bit(merge.flags, 3));
  writeIntAttribute("DocumentSize", merge.DocumentSize);
  closeTag(true);
  return 0;
}

// Collects the defaults for new page items from the document's graphic defaults. The helpers look
// an attribute up by id and supply a fallback, so most attributes are written even when the
// document stores nothing for them. The overprint and arrow head attributes are the conditional
// ones.
int32_t IDMLPreferenceWriter::writePageItemDefault() {
  constexpr double kDefaultRadius = 12;
  constexpr double kDefaultMiterLimit = 4;
  constexpr double kDefaultArrowHeadScale = 100;
  const VKBinaryDict *defaults = documentData->graphicDefaults;
  // Tries the attribute's own id, then the second id, then the constant. A second id of 0 means
  // there is none.
  auto number = [&](int32_t id, double fallback, int32_t fallbackID = 0) {
    double value = 0;
    if (VKGetAttribute(defaults, id, &value) != nullptr) return value;
    if (fallbackID != 0 && VKGetAttribute(defaults, fallbackID, &value) != nullptr) return value;
    return fallback;
  };
  // Tells a stored value from a missing one, which number cannot do when the stored value equals
  // the fallback.
  auto has = [&](int32_t id) {
    double value = 0;
    return VKGetAttribute(defaults, id, &value) != nullptr;
  };
  // Without a stored option the value is 0. It is normalised before the enum table is consulted,
  // so the table sees the normalised value.
  auto corner = [&](const char *name, int32_t id, int32_t fallbackID) {
    writeEnumAttribute(name, vkIDMLEnumTable::kCornerOptions,
                       VKNormalizeCornerOption(static_cast<int32_t>(number(id, 0, fallbackID))));
  };
  // A missing colour is passed on as id -1, and the swatch writer turns the id into a name.
  auto color = [&](const char *name, int32_t id) {
    writeAttribute(name, swatchWriter.colorReferenceName(static_cast<int32_t>(number(id, -1))));
  };
  // A colour that is set and is not the None swatch carries an overprint.
  auto paints = [&](int32_t id) {
    // The check for a stored value comes first because number would give -1 for a missing colour,
    // which could pass for a colour other than None.
    return has(id) && static_cast<int32_t>(number(id, -1)) != documentData->noneSwatchID;
  };
  // The object styles that new frames of each kind take, looked up by id
  // alone (this is the object-style look-up, objectStyleForID): an id the group lacks gives the
  // built-in style of that kind rather than the group's first style, which would be an arbitrary
  // pick.
  const auto *objectStyles = dynamic_cast<const VKStylesGroup *>(documentData->objectStyleGroup);
  // The fallback already holds the "ObjectStyle/" prefix, whereas a name that was found has it
  // added here. Without a style group the name is empty and the fallback is used.
  auto objectStyle = [&](int32_t styleID, const char *fallback) {
    const std::string name = objectStyles != nullptr
                                 ? valueWriter.styleReferenceName(objectStyles->record.styles.get(),
                                                                  styleID, kVKEscapeSet17)
                                 : "";
    return name.empty() ? std::string(fallback) : "ObjectStyle/" + name;
  };

  indent(1);
  beginElement("PageItemDefault");
  // The top left corner and the general corner option and radius below have a second id to try;
  // the other three corners go straight to their constants.
  corner("TopLeftCornerOption", kCornerOptionID, kVKIDMLKeyCornerOption);
  corner("TopRightCornerOption", kTopRightCornerOptionID, 0);
  corner("BottomLeftCornerOption", kBottomLeftCornerOptionID, 0);
  corner("BottomRightCornerOption", kBottomRightCornerOptionID, 0);
  writeNumberAttribute("TopLeftCornerRadius",
                       number(kCornerRadiusID, kDefaultRadius, kVKIDMLKeyCornerRadius));
  writeNumberAttribute("TopRightCornerRadius", number(kTopRightCornerRadiusID, kDefaultRadius));
  writeNumberAttribute("BottomLeftCornerRadius", number(kBottomLeftCornerRadiusID, kDefaultRadius));
  writeNumberAttribute("BottomRightCornerRadius",
                       number(kBottomRightCornerRadiusID, kDefaultRadius));
  // Stands in for a missing style group so that the ids below can be read. Their values do not
  // matter then, since objectStyle makes no look-up without a group.
  const VKStylesGroupRec noGroup;
  const VKStylesGroupRec &group = objectStyles != nullptr ? objectStyles->record : noGroup;
  writeAttribute("AppliedGraphicObjectStyle",
                 objectStyle(group.defaultStyleID, "ObjectStyle/$ID/[Normal Graphics Frame]"));
  writeAttribute("AppliedTextObjectStyle",
                 objectStyle(group.defaultTextFrameStyleID, "ObjectStyle/$ID/[Normal Text Frame]"));
  writeAttribute("AppliedGridObjectStyle",
                 objectStyle(group.defaultGridStyleID, "ObjectStyle/$ID/[Normal Grid]"));
  // Read with the same ids and fallbacks as the top left corner, so the two options agree, and so
  // do the radii.
  corner("CornerOption", kCornerOptionID, kVKIDMLKeyCornerOption);
  writeNumberAttribute("CornerRadius",
                       number(kCornerRadiusID, kDefaultRadius, kVKIDMLKeyCornerRadius));
  color("FillColor", kFillColorID);
  writeNumberAttribute("FillTint", number(kFillTintID, -1));
  writeNumberAttribute("StrokeWeight", number(kStrokeWeightID, 1));
  // The limit is written as a whole number, and the cast drops the fraction: 4.7 becomes 4.
  writeIntAttribute("MiterLimit", static_cast<int32_t>(number(kMiterLimitID, kDefaultMiterLimit)));
  writeEnumAttribute("EndCap", vkIDMLEnumTable::kEndCap,
                     static_cast<int32_t>(number(kEndCapID, 0)));
  writeEnumAttribute("EndJoin", vkIDMLEnumTable::kEndJoin,
                     static_cast<int32_t>(number(kEndJoinID, 0)));
  // The stroke type and, for a custom stroke style, that style's id.
  const VKAttributeValue *strokeType = VKGetAttribute(defaults, kStrokeTypeID, nullptr);
  const bool strokePair = strokeType != nullptr && strokeType->type == kVKAttributeTypeIntPair;
  // A stroke type that is not stored as a pair has no custom style, and 0 is passed for its id. A
  // missing type is taken as solid.
  writeAttribute("StrokeType", valueWriter.strokeStyleName(
                                   static_cast<int32_t>(number(kStrokeTypeID, kVKSolidStrokeType)),
                                   strokePair ? strokeType->value.pair[1] : 0));
  writeEnumAttribute("LeftLineEnd", vkIDMLEnumTable::kArrowHead,
                     VKNormalizeArrowHead(static_cast<int32_t>(number(kLeftLineEndID, 0))));
  writeEnumAttribute("RightLineEnd", vkIDMLEnumTable::kArrowHead,
                     VKNormalizeArrowHead(static_cast<int32_t>(number(kRightLineEndID, 0))));
  color("StrokeColor", kStrokeColorID);
  writeNumberAttribute("StrokeTint", number(kStrokeTintID, -1));
  writeNumberAttribute("GradientFillAngle", number(kGradientFillAngleID, 0));
  writeNumberAttribute("GradientStrokeAngle", number(kGradientStrokeAngleID, 0));
  // Both overprint attributes are left out entirely when their colour is unset or None, and not
  // written as false.
  if (paints(kStrokeColorID))
    writeBoolAttribute("OverprintStroke", number(kOverprintStrokeID, 0) != 0);
  if (paints(kFillColorID)) writeBoolAttribute("OverprintFill", number(kOverprintFillID, 0) != 0);
  color("GapColor", kGapColorID);
  writeNumberAttribute("GapTint", number(kGapTintID, -1));
  writeEnumAttribute("StrokeAlignment", vkIDMLEnumTable::kTextStrokeAlign,
                     static_cast<int32_t>(number(kStrokeAlignmentID, 0)));
  writeBoolAttribute("Nonprinting", number(kNonprintingID, 0) != 0);
  // The arrow head alignment and scales are written for version 12 and later targets; a scale that
  // is not stored is 100.
  if (targetVersion >= vkInDesignVersion::kVersion12) {
    writeEnumAttribute("ArrowHeadAlignment", vkIDMLEnumTable::kArrowHeadAlignment,
                       static_cast<int32_t>(number(kArrowHeadAlignmentID, 0)));
    writeNumberAttribute("LeftArrowHeadScale",
                         number(kLeftArrowHeadScaleID, kDefaultArrowHeadScale));
    writeNumberAttribute("RightArrowHeadScale",
                         number(kRightArrowHeadScaleID, kDefaultArrowHeadScale));
  }
  closeTag(false);
  // The transparency settings are children of this element, so depth is raised to 2 for them and
  // set back to 1 before the end tag.
  depth = 2;
  transparencyWriter.writeTransparencySettings(&documentData->pageItemTransparency,
                                               &documentData->defaultTransparency, 0);
  depth = 1;
  indent(1);
  endElement("PageItemDefault");
  return 0;
}

// Shares its record with writeDataMergeOption, but depends on a data source: without a source file
// the element is left out, while the options are still written.
int32_t IDMLPreferenceWriter::writeDataMerge() {
  const VKDataMergeOption &merge = documentData->dataMergeOption;
  // A null and an empty file name are treated alike, so the element is not written with an empty
  // source.
  if (merge.DataSourceFile == nullptr || merge.DataSourceFile->length() == 0) return 0;
  indent(1);
  beginElement("DataMerge");
  writeEnumAttribute("DataSourceFileType", vkIDMLEnumTable::kDataSourceType,
                     merge.DataSourceFileType);
  writeAttribute("DataSourceFile", VKDataSourceFilePath(merge.DataSourceFile));
  closeTag(true);
  return 0;
}
