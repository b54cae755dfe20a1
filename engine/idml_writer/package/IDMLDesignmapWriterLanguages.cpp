/*
 * Writes the Language elements of designmap.xml by joining two dictionaries: each language carries
 * a number, and the linguistic with the same number supplies its names, quotes and vendors. A
 * first pass over the linguistics decides whether the document brings quotes of its own; that one
 * answer then governs which languages are written and where their quotes come from. Gaps in a
 * linguistic are filled from VKLanguageTable, looked up by name. When either dictionary is absent,
 * a fixed element for English: USA is written instead.
 */
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKLanguageSettings.h"

namespace {

constexpr const char *kDefaultLanguage =
    "\t<Language Self=\"Language/$ID/English%3a USA\" Name=\"$ID/English: USA\" "
    "SingleQuotes=\"\u2018\u2019\" DoubleQuotes=\"\u201C\u201D\" "
    "PrimaryLanguageName=\"$ID/English\" "
    "SublanguageName=\"$ID/USA\" Id=\"269\" HyphenationVendor=\"Hunspell\" "
    "SpellingVendor=\"Hunspell\" />\n";

// A zero code unit stands for a quote that is not set, so one missing unit out of the four makes
// the set incomplete.
bool hasAllQuotes(const VKLinguisticRec &record) {
  return record.SingleQuotes[0] != 0 && record.SingleQuotes[1] != 0 &&
         record.DoubleQuotes[0] != 0 && record.DoubleQuotes[1] != 0;
}

// An empty quote text counts as none.
bool hasAnyQuote(const VKLinguisticRec &record) {
  return VKHasText(record.quoteText) || record.SingleQuotes[0] != 0 ||
         record.SingleQuotes[1] != 0 || record.DoubleQuotes[0] != 0 || record.DoubleQuotes[1] != 0;
}

// The name as markup-safe text; ":" and "%" stay as they are.
std::string plainName(VKString *name) { return VKEscapeIDMLString(name, kVKEscapeSet11); }

// Used for Self only, while Name keeps its colon: "English: USA" becomes "English%3a USA". A "%"
// already in the text is passed through unchanged.
std::string withColonsAsPercent3a(const std::string &text) {
  std::string result;
  for (char byte : text) {
    if (byte == ':') {
      result += "%3a";
    } else {
      result += byte;
    }
  }
  return result;
}

// The table ends at the row with an empty selfName, so that row must stay last. The name is
// compared after escaping, and null means the table has no such language.
const VKLanguageRow *languageRowNamed(const std::string &name) {
  for (const VKLanguageRow *row = VKLanguageTable; row->selfName[0] != '\0'; ++row) {
    if (name == row->name) return row;
  }
  return nullptr;
}

// Takes the first linguistic with the number. storageIndex is set only on a match;
// nameStoredEarlier needs it to know where to stop.
const VKLinguistic *linguisticForNumber(const VKBinaryDict *linguistics, int32_t number,
                                        int64_t *storageIndex) {
  for (int64_t index = 0; index < linguistics->count(); ++index) {
    const auto *linguistic = static_cast<const VKLinguistic *>(linguistics->objectAtIndex(index));
    if (linguistic != nullptr && linguistic->record.number == number) {
      *storageIndex = index;
      return linguistic;
    }
  }
  return nullptr;
}

// Looks only at entries before storageIndex, so of several linguistics with one name the first is
// never held back by the later ones.
bool nameStoredEarlier(const VKBinaryDict *linguistics, const VKLinguistic *linguistic,
                       int64_t storageIndex) {
  for (int64_t index = 0; index < storageIndex; ++index) {
    const auto *earlier = static_cast<const VKLinguistic *>(linguistics->objectAtIndex(index));
    if (earlier != nullptr && earlier->record.Name &&
        earlier->record.Name->isEqualToString(linguistic->record.Name.get())) {
      return true;
    }
  }
  return false;
}

// A vendor of the linguistic, else of its table row, else "$ID/".
std::string vendorText(VKString *vendor, const char *rowVendor, bool replaceDefault) {
  // The order of these steps matters: a replaced "DefaultLinguistic" is no longer empty, so the
  // table row's vendor is not consulted for it. An empty row vendor still ends at the prefix.
  std::string text = plainName(vendor);
  if (replaceDefault && text == "DefaultLinguistic") text = kVKBuiltInNamePrefix;
  if (text.empty() && rowVendor != nullptr) text = rowVendor;
  if (text.empty()) text = kVKBuiltInNamePrefix;
  return text;
}

}  // namespace

int32_t IDMLDesignmapWriter::writeLanguages() {
  const VKBinaryDict *linguistics = documentData ? documentData->linguistics : nullptr;
  const VKBinaryDict *languages = documentData ? documentData->languages : nullptr;
  if (linguistics == nullptr || languages == nullptr) {
    writeString(kDefaultLanguage);
    return 0;
  }
  // This has to be known before the first element is written, since a single quote anywhere
  // changes the treatment of every language.
  bool customQuotes = false;
  for (int64_t index = 0; index < linguistics->count(); ++index) {
    const auto *linguistic = static_cast<const VKLinguistic *>(linguistics->objectAtIndex(index));
    if (linguistic != nullptr && hasAnyQuote(linguistic->record)) customQuotes = true;
  }
  for (int64_t index = 0; index < languages->count(); ++index) {
    const auto *language = static_cast<const VKLanguage *>(languages->objectAtIndex(index));
    if (language == nullptr) continue;
    int64_t storageIndex = 0;
    const VKLinguistic *linguistic =
        linguisticForNumber(linguistics, language->record.number, &storageIndex);
    if (linguistic == nullptr) continue;
    const VKLinguisticRec &record = linguistic->record;
    // A linguistic with Id 0 is represented by the table's first row, and by nothing at all once
    // the document has its own quotes.
    if (record.Id == 0) {
      if (!customQuotes) writeLanguageTableRow(&VKLanguageTable[0]);
      continue;
    }
    const std::string name = plainName(record.Name.get());
    const VKLanguageRow *row = languageRowNamed(name);
    // With custom quotes, a language is written only if its linguistic has a quote text, all four
    // quote characters and a name not stored earlier. Without them this test lets every language
    // through.
    if (customQuotes && (!VKHasText(record.quoteText) || !hasAllQuotes(record) ||
                         nameStoredEarlier(linguistics, linguistic, storageIndex))) {
      continue;
    }
    indent(1);
    beginElement("Language");
    writeAttribute("Self", "Language/$ID/" + withColonsAsPercent3a(name));
    writeBuiltinNameAttribute("Name", name.c_str());
    // Past the test above, this is true just when customQuotes is: without custom quotes no
    // linguistic has even one quote character, so the else branch serves all of those languages.
    if (hasAllQuotes(record)) {
      writeAttribute("SingleQuotes", quoteCharacterText(record.SingleQuotes[0]) +
                                         quoteCharacterText(record.SingleQuotes[1]));
      writeAttribute("DoubleQuotes", quoteCharacterText(record.DoubleQuotes[0]) +
                                         quoteCharacterText(record.DoubleQuotes[1]));
    } else {
      const bool singles = row != nullptr && row->singleQuotes[0] != '\0';
      const bool doubles = row != nullptr && row->doubleQuotes[0] != '\0';
      // row is null for a language the table does not know. The fallbacks are already entities and
      // must not be escaped a second time.
      writeStringAttribute("SingleQuotes", singles ? row->singleQuotes : "&apos;&apos;");
      writeStringAttribute("DoubleQuotes", doubles ? row->doubleQuotes : "&quot;&quot;");
    }
    if (VKHasText(record.PrimaryLanguageName.get())) {
      writeBuiltinNameAttribute("PrimaryLanguageName",
                                plainName(record.PrimaryLanguageName.get()).c_str());
    }
    if (VKHasText(record.SublanguageName.get())) {
      writeBuiltinNameAttribute("SublanguageName", plainName(record.SublanguageName.get()).c_str());
    }
    writeIntegerAttribute("Id", record.Id);
    writeAttribute("HyphenationVendor", vendorText(record.HyphenationVendor.get(),
                                                   row ? row->hyphenationVendor : nullptr, true));
    writeAttribute("SpellingVendor", vendorText(record.SpellingVendor.get(),
                                                row ? row->spellingVendor : nullptr, false));
    closeTag(true);
  }
  return 0;
}

void IDMLDesignmapWriter::writeLanguageTableRow(const VKLanguageRow *row) {
  indent(1);
  beginElement("Language");
  // selfName does not pass through withColonsAsPercent3a, so the table has to hold it in the form
  // Self needs.
  writeAttribute("Self", std::string("Language/$ID/") + row->selfName);
  writeBuiltinNameAttribute("Name", row->name);
  // The table's quote texts are XML-ready: written as they stand.
  writeStringAttribute("SingleQuotes", row->singleQuotes);
  writeStringAttribute("DoubleQuotes", row->doubleQuotes);
  writeBuiltinNameAttribute("PrimaryLanguageName", row->primaryName);
  writeBuiltinNameAttribute("SublanguageName", row->subName);
  writeIntegerAttribute("Id", static_cast<int32_t>(row->id));
  writeAttribute("HyphenationVendor",
                 row->hyphenationVendor[0] != '\0' ? row->hyphenationVendor : "$ID/");
  writeAttribute("SpellingVendor", row->spellingVendor[0] != '\0' ? row->spellingVendor : "$ID/");
  closeTag(true);
}

// Attribute values stand between double quotes, so a raw double quote here would end the value
// early. One UTF-16 unit is handled at a time, which rules out characters that need a surrogate
// pair.
std::string IDMLDesignmapWriter::quoteCharacterText(char16_t unit) {
  if (unit == u'\'') return "&apos;";
  if (unit == u'"') return "&quot;";
  VKRef<VKString> text = VKRef<VKString>::adopt(new VKString(&unit, 1));
  return VKEscapeIDMLString(text.get(), 0);
}
