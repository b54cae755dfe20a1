// Preferences.xml: text composition, dictionary, anchored-object defaults,
// footnotes and index generation.

#include <string>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKTextPreferenceAttributeTables.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLPreferencesReader.h"
#include "engine/readers/idml/IDMLPreferencesSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;
using preferences::setFlag;

// Fills the text, dictionary, anchored-object, footnote and index records. The simple ones are
// wholly table driven, while footnotes and index settings run an item loop that matches names
// against lists, tables of field addresses or slot lookups. Values from child blocks are made the
// reader's current token where a token conversion is needed, so one set of conversions serves
// attributes and properties. Index header groups are built from a nested property tree, in which
// the order of sibling items ties each header list to its group. String slots own their text, and
// replaceString releases the old one first.
void replaceString(VKString **slot, VKString *value) {
  VKReleaseAndNull(slot);
  *slot = value;
}

// The text value of an attribute of a property entry; null when absent.
const VKString *attributeValue(const VKProperty *property, const char *name) {
  // A missing property and one without attributes give the same null, so callers need only one
  // check.
  if (property == nullptr || !property->record.attributes) return nullptr;
  VKArray *attributes = property->record.attributes.get();
  for (int64_t index = 0; index < attributes->count(); ++index) {
    auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(index));
    // An attribute without a value is passed over as if it were absent, and the first complete
    // match wins.
    if (attribute != nullptr && attribute->record.name && attribute->record.value &&
        attribute->record.name->isEqualToCString(name)) {
      // The pointer still belongs to the property tree; callers that keep the text copy it, as
      // textOf does.
      return attribute->record.value.get();
    }
  }
  return nullptr;
}

// Accepts null, so a cast list entry can be tested directly and is safe to use after a true
// result.
bool named(const VKProperty *property, const char *name) {
  return property != nullptr && property->record.Name &&
         property->record.Name->isEqualToCString(name);
}

}  // namespace

// Names, fields and conversions come from the table, so another attribute is added there and not
// here.
int32_t IDMLPreferencesReader::readTextPreference() {
  return in_.readAttributeTable(kVKTextPreferenceAttributes, &data_->textPreference);
}

int32_t IDMLPreferencesReader::readDictionaryPreference() {
  return in_.readAttributeTable(kVKDictionaryPreferenceAttributes, &data_->dictionaryPreference);
}

int32_t IDMLPreferencesReader::readAnchoredObjectDefault() {
  return in_.readAttributeTable(kVKAnchoredObjectDefaultAttributes, &data_->anchoredObjectDefault);
}

// Child entries carry the enumerated styles, swatches and stroke types, while attributes carry
// flags, measures and texts. Attribute names are tried as flags first, then as numbers, then
// singly, and each match ends the search.
int32_t IDMLPreferencesReader::readFootnoteOption() {
  VKFootnoteOption &record = data_->footnoteOption;
  return in_.readElementItems("FootnoteOption", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("FootnoteOption", [&](VKBinaryDict *block) {
        // Entries are handled in block order, so a later duplicate of a property overwrites the
        // earlier value.
        for (int64_t index = 0; index < block->count(); ++index) {
          auto *property = static_cast<VKProperty *>(block->objectAtIndex(index));
          // Entries without a name or a value are skipped, which lets the code below use both
          // without further checks.
          if (property == nullptr || !property->record.Name || !property->record.value) continue;
          // Makes the property's text the current token, so that the tokenText calls below read
          // this entry. It must come before the name tests, or they would convert the text of an
          // earlier token.
          in_.setToken(property->record.value->cString());
          const VKString *entry = property->record.Name.get();
          // The list order gives the stored code: "UpperRoman" is 0 and "Arabic" is 4.
          if (entry->isEqualToCString("FootnoteNumberingStyle")) {
            record.FootnoteNumberingStyle =
                indexIn(in_.tokenText(),
                        {"UpperRoman", "LowerRoman", "UpperLetters", "LowerLetters", "Arabic",
                         "Symbols", "Kanji", "FullWidthArabic", "SingleLeadingZeros",
                         "DoubleLeadingZeros", "Asterisks", "ArabicAlifBaTah", "ArabicAbjad",
                         "HebrewBiblical", "HebrewNonStandard"});
          } else if (entry->isEqualToCString("RestartNumbering")) {
            // "DontRestart" is 0, and "SectionRestart" is 3.
            record.RestartNumbering = indexIn(
                in_.tokenText(), {"DontRestart", "PageRestart", "SpreadRestart", "SectionRestart"});
          } else if (entry->isEqualToCString("ShowPrefixSuffix")) {
            // "NoPrefixSuffix" is 0 and "PrefixSuffixBoth" is 3.
            record.ShowPrefixSuffix =
                indexIn(in_.tokenText(), {"NoPrefixSuffix", "PrefixSuffixReference",
                                          "PrefixSuffixMarker", "PrefixSuffixBoth"});
          } else if (entry->isEqualToCString("MarkerPositioning")) {
            // One text is spread over three fields, so the position is only a case label and is
            // not stored itself.
            switch (indexIn(in_.tokenText(), {"NormalMarker", "SuperscriptMarker",
                                              "SubscriptMarker", "RubyMarker"})) {
              // "SuperscriptMarker" is the one choice that sets markerPosition to 1.
              case 1:
                record.markerPosition = 1;
                break;
              // "SubscriptMarker" is told from the normal marker by its own field, since
              // markerPosition is 0 for both.
              case 2:
                record.markerPosition = 0;
                record.subscriptMarker = 1;
                break;
              // "RubyMarker" is found at 3 and gives markerPosition 0 with rubyMarker 1.
              case 3:
                record.markerPosition = 0;
                record.rubyMarker = 1;
                break;
              // Takes "NormalMarker" and also texts that are not in the list.
              default:
                record.markerPosition = 0;
                break;
            }
          } else if (entry->isEqualToCString("RuleColor")) {
            // Colours are kept as swatch ids, so the reference is resolved through the package
            // reader at this point.
            record.RuleColor = in_.swatchIDForReference(in_.tokenText().c_str());
          } else if (entry->isEqualToCString("RuleGapColor")) {
            record.RuleGapColor = in_.swatchIDForReference(in_.tokenText().c_str());
          } else if (entry->isEqualToCString("ContinuingRuleColor")) {
            record.ContinuingRuleColor = in_.swatchIDForReference(in_.tokenText().c_str());
          } else if (entry->isEqualToCString("ContinuingRuleGapColor")) {
            record.ContinuingRuleGapColor = in_.swatchIDForReference(in_.tokenText().c_str());
          } else if (entry->isEqualToCString("RuleType")) {
            // Null is passed because the found result is not needed: a name with no built-in style
            // ends up as solid.
            record.RuleType = IDMLStrokeTypeForReference(in_.tokenText(), nullptr);
          } else if (entry->isEqualToCString("ContinuingRuleType")) {
            record.ContinuingRuleType = IDMLStrokeTypeForReference(in_.tokenText(), nullptr);
          }
        }
      });
    }
    // Array position is bit number: "RuleOn" at 2 has mask 4, and "EnableStraddling" at 8 has mask
    // 256. Moving an entry would change what the stored bits mean.
    static constexpr const char *kFlags[] = {"EosPlacement",
                                             "NoSplitting",
                                             "RuleOn",
                                             "RuleGapOverprint",
                                             "RuleOverprint",
                                             "ContinuingRuleOn",
                                             "ContinuingRuleOverprint",
                                             "ContinuingRuleGapOverprint",
                                             "EnableStraddling"};
    for (uint32_t bit = 0; bit < std::size(kFlags); ++bit) {
      if (name == kFlags[bit]) {
        // Clears the bit for a false value as well as setting it for a true one, then leaves the
        // callback.
        setFlag(&record.flags, 1u << bit, in_.tokenIsTrue());
        return 0;
      }
    }
    // Pairs an attribute name with the address of its field, so the measures need one loop instead
    // of a branch each.
    struct Number {
      const char *name;
      double *field;
    };
    // The addresses point into the live record, so a write through the table goes straight into
    // the document's data. Every field listed must be a double.
    const Number numbers[] = {
        {"SpaceBetween", &record.SpaceBetween},
        {"Spacer", &record.Spacer},
        {"FootnoteMinimumFirstBaselineOffset", &record.FootnoteMinimumFirstBaselineOffset},
        {"RuleLineWeight", &record.RuleLineWeight},
        {"RuleTint", &record.RuleTint},
        {"RuleGapTint", &record.RuleGapTint},
        {"RuleLeftIndent", &record.RuleLeftIndent},
        {"RuleWidth", &record.RuleWidth},
        {"RuleOffset", &record.RuleOffset},
        {"ContinuingRuleLineWeight", &record.ContinuingRuleLineWeight},
        {"ContinuingRuleTint", &record.ContinuingRuleTint},
        {"ContinuingRuleGapTint", &record.ContinuingRuleGapTint},
        {"ContinuingRuleLeftIndent", &record.ContinuingRuleLeftIndent},
        {"ContinuingRuleWidth", &record.ContinuingRuleWidth},
        {"ContinuingRuleOffset", &record.ContinuingRuleOffset}};
    for (const Number &number : numbers) {
      // The whole name is compared, so "RuleWidth" cannot be taken for "ContinuingRuleWidth".
      if (name == number.name) {
        *number.field = in_.tokenAsDouble();
        return 0;
      }
    }
    // Style references are read with the kind of style they name, "ParagraphStyle" for the
    // footnote text and "CharacterStyle" for its marker, whereas Prefix and Suffix are plain texts
    // and pass null.
    if (name == "StartAt")
      record.StartAt = in_.tokenAsInt();
    else if (name == "Prefix")
      replaceString(&record.Prefix, in_.tokenAsString(nullptr));
    else if (name == "Suffix")
      replaceString(&record.Suffix, in_.tokenAsString(nullptr));
    else if (name == "FootnoteTextStyle")
      replaceString(&record.FootnoteTextStyle, in_.tokenAsString("ParagraphStyle"));
    else if (name == "FootnoteMarkerStyle")
      replaceString(&record.FootnoteMarkerStyle, in_.tokenAsString("CharacterStyle"));
    else if (name == "SeparatorText")
      replaceString(&record.separatorText, in_.tokenAsPlainString(11));
    else if (name == "FootnoteFirstBaselineOffset") {
      // Stored as a position: "LeadingOffset" is 0 and "XHeight" is 4.
      record.FootnoteFirstBaselineOffset = indexIn(
          in_.tokenText(),
          {"LeadingOffset", "AscentOffset", "CapHeight", "EmboxHeight", "XHeight", "FixedHeight"});
    }
    return 0;
  });
}

namespace {

// Index texts and style names decoded from their IDML escapes ("&amp;"
// ...).
constexpr int32_t kIndexTextDecoding = 11;

// Gives the address of the string slot, not the string, so the caller can release the old text and
// store the new one. readIndexOptions reads the level and section heading styles as paragraph
// styles and the others found here as character styles.
VKString **indexStyleSlot(VKIndexOptions *record, const std::string &name) {
  const std::pair<const char *, VKString **> slots[] = {
      {"Level1Style", &record->Level1Style},
      {"Level2Style", &record->Level2Style},
      {"Level3Style", &record->Level3Style},
      {"Level4Style", &record->Level4Style},
      {"SectionHeadingStyle", &record->SectionHeadingStyle},
      {"PageNumberStyle", &record->PageNumberStyle},
      {"CrossReferenceStyle", &record->CrossReferenceStyle},
      {"CrossReferenceTopicStyle", &record->CrossReferenceTopicStyle}};
  for (const auto &[slotName, slot] : slots) {
    // Copying the pair does no harm: the pointer still leads to the slot in the record.
    if (name == slotName) return slot;
  }
  // Null means that the name is not one of these styles, and the caller goes on to its next test.
  return nullptr;
}

// Works like indexStyleSlot but is kept apart from it, because separators are read as plain text
// and styles as references to a kind of style.
VKString **indexSeparatorSlot(VKIndexOptions *record, const std::string &name) {
  const std::pair<const char *, VKString **> slots[] = {
      {"FollowingTopicSeparator", &record->FollowingTopicSeparator},
      {"BetweenEntriesSeparator", &record->BetweenEntriesSeparator},
      {"PageRangeSeparator", &record->PageRangeSeparator},
      {"BetweenPageNumbersSeparator", &record->BetweenPageNumbersSeparator},
      {"BeforeCrossReferenceSeparator", &record->BeforeCrossReferenceSeparator},
      {"EntryEndSeparator", &record->EntryEndSeparator}};
  for (const auto &[slotName, slot] : slots) {
    if (name == slotName) return slot;
  }
  return nullptr;
}

}  // namespace

// Tries flags, title and format first, then the two slot lookups. A lookup's result is both the
// test and the target, so it runs only when the earlier names have failed.
int32_t IDMLPreferencesReader::readIndexOptions() {
  VKIndexOptions &record = data_->indexOptions;
  return in_.readElementItems("IndexOptions", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLReader::kItemNotHandled;
    // "IncludeEmptyIndexSections" is found at 5 and sets mask 1 << 4, which is 16; the empty entry
    // keeps position 0 from meaning a flag.
    const int32_t bit =
        indexIn(name, {"", "ReplaceExistingIndex", "IncludeBookDocuments", "IncludeHiddenEntries",
                       "IncludeSectionHeadings", "IncludeEmptyIndexSections"});
    if (bit > 0)
      setFlag(&record.flags, 1u << (bit - 1), in_.tokenIsTrue());
    else if (name == "Title")
      replaceString(&record.Title, in_.tokenAsPlainString(kIndexTextDecoding));
    else if (name == "TitleStyle")
      replaceString(&record.TitleStyle,
                    in_.tokenAsStringWithFlags("ParagraphStyle", kIndexTextDecoding));
    else if (name == "IndexFormat")
      record.IndexFormat = indexIn(in_.tokenText(), {"NestedFormat", "RuninFormat"});
    else if (VKString **style = indexStyleSlot(&record, name))
      replaceString(
          style, in_.tokenAsStringWithFlags(
                     name.starts_with("Level") || name == "SectionHeadingStyle" ? "ParagraphStyle"
                                                                                : "CharacterStyle",
                     kIndexTextDecoding));
    else if (VKString **separator = indexSeparatorSlot(&record, name))
      replaceString(separator,
                    in_.tokenAsPlainString(kIndexTextDecoding));  // caret codes stay as they stand
    return 0;
  });
}

int32_t IDMLPreferencesReader::readIndexHeaderSetting() {
  // Reuses the settings object in the slot when its class fits, so a further element updates it in
  // place. The reference below points into that object and needs it to exist first.
  auto *setting = preferences::ownedRecord<VKIndexHeaderSetting>(&data_->indexHeaderSettings);
  VKIndexHeaderSettingRec &record = setting->record;
  auto text = [this](VKRef<VKString> *slot) {
    *slot = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
  };
  // Copies the text with its length, since the value belongs to the property tree and the slot
  // must own its string. A null value leaves the slot as it was.
  auto textOf = [](VKRef<VKString> *slot, const VKString *value) {
    if (value != nullptr)
      *slot = VKRef<VKString>::adopt(new VKString(value->cString(), value->length()));
  };
  return in_.readElementItems("IndexHeaderSetting", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("IndexHeaderSetting", [&](VKBinaryDict *block) {
        // Starts a fresh list for each child block, so groups read before are replaced and not
        // added to. A block without a group list leaves the array empty, not null.
        record.groups = VKRef<VKArray>::adopt(new VKArray());
        for (int64_t index = 0; index < block->count(); ++index) {
          auto *list = static_cast<VKProperty *>(block->objectAtIndex(index));
          if (!named(list, "ListOfIndexHeaderGroup") || !list->record.children) continue;
          VKBinaryDict *items = list->record.children.get();
          // The group still waiting for its header list. A group and its headers are siblings in
          // the tree, not parent and child, so this pointer is what links them.
          VKIndexHeaderGroup *current = nullptr;
          for (int64_t position = 0; position < items->count(); ++position) {
            auto *item = static_cast<VKProperty *>(items->objectAtIndex(position));
            // Opens a new group; if two follow each other directly, the first one stays in the
            // list without headers.
            if (named(item, "IndexHeaderGroupType") && item->record.attributes) {
              auto group = VKRef<VKIndexHeaderGroup>::adopt(new VKIndexHeaderGroup());
              textOf(&group->record.InternalName, attributeValue(item, "InternalName"));
              textOf(&group->record.UIString, attributeValue(item, "UIString"));
              textOf(&group->record.DocumentString, attributeValue(item, "DocumentString"));
              const VKString *visible = attributeValue(item, "Visibility");
              // Only the exact text "true" gives 1; another text or a missing attribute gives 0.
              group->record.Visibility =
                  visible != nullptr && visible->isEqualToCString("true") ? 1 : 0;
              // The array has to hold the group from here on: the local reference ends with this
              // branch, while current is used in a later turn of the loop.
              record.groups->addObject(group.get());
              current = group.get();
            } else if (named(item, "SectionHeaderArray") && item->record.children &&
                       current != nullptr) {
              VKBinaryDict *headers = item->record.children.get();
              // The count is used to size the array, not to fill it, so entries skipped below
              // simply make the list shorter.
              current->record.SectionHeaderArray =
                  VKRef<VKArray>::adopt(new VKArray(headers->count(), 64));
              for (int64_t at = 0; at < headers->count(); ++at) {
                auto *entry = static_cast<VKProperty *>(headers->objectAtIndex(at));
                // Entries of another name or without attributes are left out, and the order of the
                // rest is kept.
                if (!named(entry, "SectionHeaderType") || !entry->record.attributes) continue;
                auto header = VKRef<VKIndexSectionHeader>::adopt(new VKIndexSectionHeader());
                textOf(&header->record.SortingHeaderString,
                       attributeValue(entry, "SortingHeaderString"));
                // The attribute names differ from the field names here: "DocumentHeaderString"
                // fills DocumentString and, below, "UIHeaderString" fills UIString.
                textOf(&header->record.DocumentString,
                       attributeValue(entry, "DocumentHeaderString"));
                textOf(&header->record.UIString, attributeValue(entry, "UIHeaderString"));
                if (const VKString *language = attributeValue(entry, "Language")) {
                  // Makes the attribute's text the current token so that tokenAsInt can parse it;
                  // without the attribute the field keeps its initial value.
                  in_.setToken(language->cString());
                  header->record.SectionHeaderType = in_.tokenAsInt();
                }
                current->record.SectionHeaderArray->addObject(header.get());
              }
              // Closes the group, so a second header list without a new group item before it is
              // ignored and cannot replace the first.
              current = nullptr;
            }
          }
        }
      });
    }
    if (name == "HeaderSetName")
      text(&record.HeaderSetName);
    else if (name == "HeaderSetLanguage")
      // Kept as its text, the form the model holds it in: the package
      // writer writes it back as it stood.
      text(&record.HeaderSetLanguage);
    else if (name == "IndexHeaderSetHandler")
      record.IndexHeaderSetHandler = in_.tokenAsInt();
    else if (name == "IndexHeaderSetGroupValue")
      record.IndexHeaderSetGroupValue = in_.tokenAsInt();
    else if (name == "IndexHeaderSetGroupOptionValue")
      record.IndexHeaderSetGroupOptionValue = in_.tokenAsInt();
    // Attributes not named above are passed over without an error.
    return 0;
  });
}

}  // namespace vkReader
