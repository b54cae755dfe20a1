// designmap.xml: languages, composition tables, numbering lists, named
// grids, text variables, layers, sections and document users.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/idml/IDMLDesignmapReader.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLReadErrors.h"

namespace vkReader {

namespace {

using designmap::indexIn;
using designmap::madeArray;
using designmap::madeDictionary;

// Turns child elements of designmap.xml into model records held by the document data. The element
// readers share one pattern: make a record, then give readElementItems a callback that receives
// attributes (isChild false) and child elements (isChild true) in file order, and answers 0 for an
// item it took or kItemNotHandled for one it did not. Dictionary records are inserted after the
// element is read, because an attribute may still set the key, and they are inserted whatever the
// read status is. Numbers that the model assigns come mostly from the dictionary's count before
// that insert. The small helpers ahead of the readers translate names into the model's numbers.
constexpr int32_t kFirstMojikumiID = 1000;
// Property type codes of the two containers ("list", "record").
constexpr int32_t kListProperty = 13;
// readLayer compares a property's valueKind with this code and with kListProperty, and refuses a
// LayerColor of either kind because it is not a plain colour name.
constexpr int32_t kRecordProperty = 14;
// Passed to tokenAsPlainString for the Name of a text variable; the other strings in these readers
// go through tokenAsString.
constexpr int32_t kTextDecoding = 11;

// The model number of the language table row whose display name is text; 0
// when none.
int32_t languageNumberNamed(const char *text) {
  // Tested first because strcmp must not be given a null pointer.
  if (text == nullptr) return 0;
  // The table has no stored length: a row whose selfName is null or empty ends it, so a real row
  // must not leave selfName blank.
  for (const VKLanguageRow *row = VKLanguageTable; row->selfName != nullptr && *row->selfName != 0;
       ++row) {
    // A row may lack a display name and is then passed over. The comparison is exact, including
    // letter case, and the first matching row wins.
    if (row->name != nullptr && std::strcmp(row->name, text) == 0) return row->number;
  }
  // 0 doubles as "no match" for readLanguage, so a table row numbered 0 would be treated there as
  // an unknown language.
  return 0;
}

// Gives readLanguage the upper end of the numbers in use, so that it can hand out numbers above
// them to languages the table does not list.
int32_t highestLanguageNumber() {
  int32_t highest = 0;
  for (const VKLanguageRow *row = VKLanguageTable; row->selfName != nullptr && *row->selfName != 0;
       ++row) {
    highest = std::max(highest, row->number);
  }
  // A table without rows gives 0, which makes 1 the first number for an unlisted language.
  return highest;
}

// Here bit is a ready mask such as 1u << 3, not a bit position. An explicit false clears the mask,
// so an attribute can also switch off a flag that was already on.
void setBit(uint32_t *flags, uint32_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// The model's type id (an InDesign enumeration id) of a VariableType name,
// by the name's position in the VariableType enumeration.
int32_t textVariableType(std::string_view text) {
  // The list order carries the meaning: indexIn yields the position, which
  // VKTextVariableTypeEnumID turns into the id. "ChapterNumberType", for example, is passed on as
  // 3. Moving or inserting a name would shift the ids of those after it.
  return VKTextVariableTypeEnumID(
      indexIn(text, {"CustomTextType", "FileNameType", "LastPageNumberType", "ChapterNumberType",
                     "OutputDateType", "CreationDateType", "ModificationDateType",
                     "MatchCharacterStyleType", "MatchParagraphStyleType", "XrefPageNumberType",
                     "XrefChapterNumberType", "LiveCaptionType"}));
}

// The page number style names, in the order of their enumeration.
constexpr const char *kPageNumberStyleNames[] = {
    "UpperRoman",     "LowerRoman",         "UpperLetters",       "LowerLetters",    "Arabic",
    "Kanji",          "DoubleLeadingZeros", "TripleLeadingZeros", "ArabicAlifBaTah", "ArabicAbjad",
    "HebrewBiblical", "HebrewNonStandard",  "SingleLeadingZeros", "FullWidthArabic", "Hindi",
    "Farsi",
};

// The model's id of a page number style name; an unknown name gives upper
// roman numerals.
int32_t pageNumberStyle(std::string_view text) {
  // The "$ID/" prefix has to go first, since the names in the table are bare and are compared in
  // full.
  text = designmap::withoutIDPrefix(text);
  for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPageNumberStyleNames)); ++index) {
    // The position is mapped to the model's id rather than returned itself: "Arabic" is found at
    // index 4, and the result is VKPageNumberStyleEnumID(4).
    if (text == kPageNumberStyleNames[index]) return VKPageNumberStyleEnumID(index);
  }
  return kVKPageNumberUpperRoman;
}

// The order differs from kPageNumberStyleNames and the index itself is the stored value, so the
// two tables cannot be exchanged: "Arabic" is 1 here and 4 there.
const char *const kNumberFormats[] = {
    "Current",           "Arabic", "UpperRoman",      "LowerRoman",         "UpperLetters",
    "LowerLetters",      "Kanji",  "FullWidthArabic", "SingleLeadingZeros", "DoubleLeadingZeros",
    "TripleLeadingZeros"};

// Finds a name's position in kNumberFormats after dropping its prefix; "LowerRoman" gives 3.
// Unlike pageNumberStyle, it does not map the position to an enumeration id.
int32_t numberFormat(std::string_view text) {
  text = designmap::withoutIDPrefix(text);
  for (int32_t index = 0; index < static_cast<int32_t>(std::size(kNumberFormats)); ++index) {
    if (text == kNumberFormats[index]) return index;
  }
  // An unknown name gives the same number as "Current", the first entry.
  return 0;
}

}  // namespace

}  // namespace vkReader

// The reverse of textVariableType: it converts the known names one after another and returns the
// one whose id equals typeID. No second table of ids is needed, but the names must match those in
// textVariableType exactly. The returned pointer refers to a string literal, so the caller has
// nothing to free.
const char *VKTextVariableTypeName(int32_t typeID) {
  static const char *const kNames[] = {"CustomTextType",          "FileNameType",
                                       "LastPageNumberType",      "ChapterNumberType",
                                       "OutputDateType",          "CreationDateType",
                                       "ModificationDateType",    "MatchCharacterStyleType",
                                       "MatchParagraphStyleType", "XrefPageNumberType",
                                       "XrefChapterNumberType",   "LiveCaptionType"};
  for (const char *name : kNames) {
    if (vkReader::textVariableType(name) == typeID) return name;
  }
  // An id that belongs to none of the names gives an empty string, not null, so the result can be
  // used as a C string without a check.
  return "";
}

namespace vkReader {

// One Language element yields two records, a VKLinguistic with all the fields and a VKLanguage
// with the name. Both are stored under the same number, in separate dictionaries, so that number
// links them.
int32_t IDMLDesignmapReader::readLanguage() {
  auto linguistic = VKRef<VKLinguistic>::adopt(new VKLinguistic());
  auto language = VKRef<VKLanguage>::adopt(new VKLanguage());
  int32_t number = 0;
  const int32_t status =
      in_.readElementItems("Language", [&](const std::string &name, bool isChild) {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        VKLinguisticRec &fields = linguistic->record;
        if (name == "Self") {
          fields.Self = VKRef<VKString>::adopt(in_.tokenAsString("Language"));
          // Self and Name may each identify the table row. A lookup that fails leaves an earlier
          // match alone, and if both succeed the attribute that comes later in the element
          // decides.
          if (const int32_t found = languageNumberNamed(fields.Self->cString())) number = found;
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          // The second record gets a string object of its own, built from the first, instead of
          // sharing the pointer.
          language->record.Name = VKRef<VKString>::adopt(new VKString(fields.Name.get()));
          if (const int32_t found = languageNumberNamed(fields.Name->cString())) number = found;
        } else if (name == "SingleQuotes") {
          fields.SingleQuotes[0] = fields.SingleQuotes[1] = 0;
        } else if (name == "DoubleQuotes") {
          fields.DoubleQuotes[0] = fields.DoubleQuotes[1] = 0;
        } else if (name == "PrimaryLanguageName") {
          fields.PrimaryLanguageName = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "SublanguageName") {
          fields.SublanguageName = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "HyphenationVendor") {
          fields.HyphenationVendor = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "SpellingVendor") {
          fields.SpellingVendor = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Id") {
          // Id is kept as a plain field. It plays no part in the dictionary key, which is the
          // number found through the language table.
          fields.Id = in_.tokenAsInt();
        }
        return 0;
      });
  // The pointer belongs to the string held by the language record, which lives to the end of this
  // method. An element without a Name gives an empty display name.
  const char *displayName = language->record.Name ? language->record.Name->cString() : "";
  if (number == 0) {
    // A language the table does not know keeps a number of its own, so that
    // languages of this kind do not replace one another.
    number = highestLanguageNumber() + 1 + unmatchedLanguages_++;
    // An unknown language is only a warning: the document error is recorded, and both records are
    // still stored below.
    VKAddDocumentError(in_.document(), kVKDocumentErrorRead, kVKDocumentErrorWarn,
                       kVKIDMLErrorUnknownLanguage, displayName);
  }
  linguistic->record.number = number;
  language->record.number = number;
  // Adds the display name for every Language element, matched or not, so the list follows the
  // order of the file.
  designmapLanguages_.emplace_back(displayName);
  madeDictionary(&in_.documentData()->linguistics)->setObjectForKey(linguistic.get(), number, 0, 0);
  madeDictionary(&in_.documentData()->languages)->setObjectForKey(language.get(), number, 0, 0);
  return status;
}

// Reads one line-breaking character table. Its key is a running number made here, while the Self
// text from the file is kept as a field beside it.
int32_t IDMLDesignmapReader::readKinsokuTable() {
  VKBinaryDict *tables = madeDictionary(&in_.documentData()->kinsokuTables);
  auto table = VKRef<VKKinsoku>::adopt(new VKKinsoku());
  VKKinsokuRec &fields = table->record;
  // Taken before this table is inserted: an empty dictionary gives id 1, the next table gets 2.
  fields.id = static_cast<int32_t>(tables->count()) + 1;
  const int32_t status =
      in_.readElementItems("KinsokuTable", [&](const std::string &name, bool isChild) {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "Self") {
          fields.Self = VKRef<VKString>::adopt(in_.tokenAsString("KinsokuTable"));
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          // The same token is used twice, as text for Name and as a position for kind.
          // "kSoftKinsokuName" gives 2; the first list entry only holds index 0, so the built-in
          // names start at 1.
          fields.kind = indexIn(in_.tokenText(),
                                {"", "kHardKinsokuName", "kSoftKinsokuName", "kKoreanKinsokuName",
                                 "kSimpChineseKinsokuName", "kTradChineseKinsokuName"});
        } else if (name == "CantBeginLineChars") {
          fields.CantBeginLineChars = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "CantEndLineChars") {
          fields.CantEndLineChars = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "HangingPunctuationChars") {
          fields.HangingPunctuationChars = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "CantBeSeparatedChars") {
          fields.CantBeSeparatedChars = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        }
        return 0;
      });
  tables->setObjectForKey(table.get(), fields.id, 0, 0);
  return status;
}

// Reads one spacing table. Besides its strings it records two links to the predefined sets,
// builtInSet from a numbered Self name and basedOnSet from an attribute, and it hands its
// Properties child to readMojikumiOverrides.
int32_t IDMLDesignmapReader::readMojikumiTable() {
  VKBinaryDict *tables = madeDictionary(&in_.documentData()->mojikumiTables);
  auto table = VKRef<VKMojikumi>::adopt(new VKMojikumi());
  VKMojikumiRec &fields = table->record;
  // Ids count up from kFirstMojikumiID: the first table gets 1000, the second 1001. The count is
  // taken before the insert at the end.
  fields.id = static_cast<int32_t>(tables->count()) + kFirstMojikumiID;
  const int32_t status =
      in_.readElementItems("MojikumiTable", [&](const std::string &name, bool isChild) {
        if (isChild) {
          // The overrides go straight into this table's record, which stays alive because the
          // nested read finishes before this callback returns.
          if (name == "Properties") return readMojikumiOverrides(&fields);
          return IDMLElementReader::kItemNotHandled;
        }
        if (name == "Self") {
          fields.Self = VKRef<VKString>::adopt(in_.tokenAsString("MojikumiTable"));
          // Written in lower case because the loop below lowers only the characters of the file's
          // text before comparing.
          static constexpr char kDefaultName[] = "kmojikumidefaultname";
          const char *text = fields.Self->cString();
          const size_t length = std::strlen(kDefaultName);
          // The length test keeps the loop inside the text, and it also makes text + length a
          // valid place to look for digits.
          bool builtIn = std::strlen(text) >= length;
          for (size_t index = 0; builtIn && index < length; ++index) {
            char c = text[index];
            // Only A to Z are lowered, by arithmetic, so the result does not depend on the locale.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            builtIn = c == kDefaultName[index];
          }
          if (builtIn) {
            int32_t number = 0;
            // Reads the digits right after the name and stops at the first other character:
            // "kMojikumiDefaultName12" gives 12, and no digits give 0. The limit is tested before
            // the multiplication, so the largest result is 99999 * 10 + 9 = 999999, which cannot
            // overflow int32_t.
            for (const char *digit = text + length;
                 *digit >= '0' && *digit <= '9' && number < 100000; ++digit) {
              number = number * 10 + (*digit - '0');
            }
            fields.builtInSet = number;
          }
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "BasedOnMojikumiSet") {
          // The value is kept in two forms, as an enumeration number and as the text from the
          // file.
          fields.basedOnSet = in_.tokenAsEnum(vkIDMLEnumTable::kMojikumiTableDefaults);
          fields.BasedOnMojikumiSet = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        }
        return 0;
      });
  tables->setObjectForKey(table.get(), fields.id, 0, 0);
  return status;
}

// The table's OverrideMojikumiAkiList is kept entry by entry rather than read
// and dropped: the package writer writes it back, so a custom table keeps the
// spacing that sets it apart from its based-on set when the document is
// written again.
int32_t IDMLDesignmapReader::readMojikumiOverrides(VKMojikumiRec *table) {
  // Three reads are nested here: Properties, the list inside it, and one per entry in the list.
  // Other items of Properties are reported as not handled.
  return in_.readElementItems("Properties", [&](const std::string &name, bool isChild) {
    if (!isChild || name != "OverrideMojikumiAkiList") return IDMLElementReader::kItemNotHandled;
    // The array is made when the first list turns up, so a table without a list keeps a null
    // overrides pointer. A second list in the same table would add to the existing array.
    if (!table->overrides)
      table->overrides =
          VKRef<VKData>::adopt(new VKData(sizeof(VKMojikumiOverride), 0, 0, 16, true));
    // Only OverrideMojikumiAkiType children count as entries; attributes and other children of the
    // list are not handled.
    return in_.readElementItems(
        "OverrideMojikumiAkiList", [&](const std::string &child, bool isEntry) {
          if (!isEntry || child != "OverrideMojikumiAkiType")
            return IDMLElementReader::kItemNotHandled;
          // Declared inside the callback, so one entry is built per element and is stored only
          // after its attributes have been read.
          VKMojikumiOverride entry;
          const int32_t status = in_.readElementItems(
              "OverrideMojikumiAkiType", [&](const std::string &attribute, bool nested) {
                if (nested) return IDMLElementReader::kItemNotHandled;
                if (attribute == "TargetMojikumiClass") {
                  entry.targetClass = in_.tokenAsInt();
                } else if (attribute == "SideMojikumiClass") {
                  entry.sideClass = in_.tokenAsInt();
                } else if (attribute == "SideIsAfterTarget") {
                  entry.sideIsAfterTarget = in_.tokenIsTrue() ? 1 : 0;
                } else if (attribute == "Minimum") {
                  entry.minimum = in_.tokenAsDouble();
                } else if (attribute == "Desired") {
                  entry.desired = in_.tokenAsDouble();
                } else if (attribute == "Maximum") {
                  entry.maximum = in_.tokenAsDouble();
                } else if (attribute == "CompressionPriority") {
                  entry.compressionPriority = in_.tokenAsInt();
                } else if (attribute == "AkiDoesNotFloat") {
                  entry.akiDoesNotFloat = in_.tokenIsTrue() ? 1 : 0;
                }
                return 0;
              });
          // The entry is copied as raw bytes into an element whose size was fixed when the array
          // was made. VKMojikumiOverride must therefore stay a plain struct without owning
          // members. If no slot is returned, the entry is dropped and the read goes on.
          if (void *slot = table->overrides->appendElements(1, false))
            std::memcpy(slot, &entry, sizeof entry);
          // The status is returned after the append, so an entry whose read failed part-way is
          // still in the array.
          return status;
        });
  });
}

// Reads one numbering list under a running number. The callback does not look at the element's own
// Self attribute, so the key depends only on how many lists came before.
int32_t IDMLDesignmapReader::readNumberingList() {
  VKBinaryDict *lists = madeDictionary(&in_.documentData()->numberingLists);
  auto list = VKRef<VKNumberingList>::adopt(new VKNumberingList());
  VKNumberingListRec &fields = list->record;
  // The first list gets 1, the second 2, and so on. The number must be fixed before the insert
  // below changes the count.
  fields.Self = static_cast<int32_t>(lists->count()) + 1;
  const int32_t status =
      in_.readElementItems("NumberingList", [&](const std::string &name, bool isChild) {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "ContinueNumbersAcrossStories") {
          fields.ContinueNumbersAcrossStories = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "ContinueNumbersAcrossDocuments") {
          fields.ContinueNumbersAcrossDocuments = in_.tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
  lists->setObjectForKey(list.get(), fields.Self, 0, 0);
  return status;
}

// Reads one named grid: the name is taken here, and the layout values come from its
// GridDataInformation child.
int32_t IDMLDesignmapReader::readNamedGrid() {
  VKBinaryDict *grids = madeDictionary(&in_.documentData()->namedGrids);
  auto grid = VKRef<VKNamedGrid>::adopt(new VKNamedGrid());
  VKNamedGridRec &fields = grid->record;
  fields.Self = static_cast<int32_t>(grids->count()) + 1;
  // Made before the read so that the nested reader has a target, and so that a grid without the
  // child element still has an information object.
  fields.gridDataInformation = VKRef<VKGridDataInformation>::adopt(new VKGridDataInformation());
  const int32_t status =
      in_.readElementItems("NamedGrid", [&](const std::string &name, bool isChild) {
        if (isChild) {
          if (name == "GridDataInformation" || name == "GridDataInformation/") {
            // A name that ends in a slash stands for an element closed in its own tag. The nested
            // reader uses the bare name, so this fact has to reach it through the flag, set before
            // the call.
            if (name.back() == '/') in_.setEmptyElement(true);
            return readGridDataInformation(fields.gridDataInformation.get());
          }
          return IDMLElementReader::kItemNotHandled;
        }
        if (name == "Name") fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        return 0;
      });
  grids->setObjectForKey(grid.get(), fields.Self, 0, 0);
  return status;
}

// Fills a grid information object that the caller owns. Scalar values come from attributes, and
// the font comes from the Properties block.
int32_t IDMLDesignmapReader::readGridDataInformation(VKGridDataInformation *grid) {
  if (grid == nullptr) return 0;
  VKGridDataInformationRec &fields = grid->record;
  // Set before anything is read, so it holds even for an element without attributes.
  fields.value = 1;
  return in_.readElementItems("GridDataInformation", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("GridDataInformation", [&](VKBinaryDict *block) {
        if (VKString *font = designmap::propertyValue(block, "AppliedFont")) {
          // propertyValue hands over a reference. Adopting it passes that reference to the field,
          // so there is no release here, unlike in readers that only look at the string.
          fields.AppliedFont = VKRef<VKString>::adopt(font);
        }
      });
    }
    if (name == "FontStyle") {
      fields.value = 1;
      fields.FontStyle = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    } else if (name == "PointSize") {
      fields.PointSize = in_.tokenAsDouble();
    } else if (name == "CharacterAki") {
      fields.CharacterAki = in_.tokenAsDouble();
    } else if (name == "LineAki") {
      fields.LineAki = in_.tokenAsDouble();
    } else if (name == "CharacterCountSize") {
      fields.CharacterCountSize = in_.tokenAsDouble();
    } else if (name == "HorizontalScale") {
      // The file gives a percentage and the model keeps a factor: 100 becomes 1.0 and 90 becomes
      // 0.9. VerticalScale is treated the same way.
      fields.HorizontalScale = in_.tokenAsDouble() / 100;
    } else if (name == "VerticalScale") {
      fields.VerticalScale = in_.tokenAsDouble() / 100;
    } else if (name == "LineAlignment") {
      fields.LineAlignment = in_.tokenAsEnum(vkIDMLEnumTable::kLineAlignment);
    } else if (name == "GridAlignment") {
      fields.GridAlignment = in_.tokenAsEnum(vkIDMLEnumTable::kGridAlignment);
    } else if (name == "CharacterAlignment") {
      fields.CharacterAlignment = in_.tokenAsEnum(vkIDMLEnumTable::kCharacterAlignment);
    } else if (name == "GridView") {
      fields.GridView = in_.tokenAsEnum(vkIDMLEnumTable::kGridViewSettings);
    } else if (name == "CharacterCountLocation") {
      fields.CharacterCountLocation = in_.tokenAsEnum(vkIDMLEnumTable::kCharacterCountLocation);
    }
    return 0;
  });
}

// Reads a text variable in two layers: the outer read takes the name and type, and a preference
// child is given to readPreference, which fills the same record. Fields such as formatOrContents
// and formatOrProvider serve several kinds, so their meaning depends on which preference was read.
int32_t IDMLDesignmapReader::readTextVariable() {
  VKBinaryDict *variables = madeDictionary(&in_.documentData()->textVariables);
  auto variable = VKRef<VKTextVariable>::adopt(new VKTextVariable());
  VKTextVariableRec &fields = variable->record;
  fields.number = static_cast<int32_t>(variables->count()) + 1;

  // The one preference child that says how the variable's text is formed.
  // Each kind takes only the attributes of its own schema list, so that an
  // attribute another kind owns (a Scope on a chapter number, a Format on a
  // running header) sets nothing.
  auto readPreference = [&](const std::string &elementName) -> int32_t {
    // Only the custom kind takes its text from a Properties block; for the others a child element
    // is not handled.
    const bool custom = elementName == "CustomTextVariablePreference";
    // The schema list is looked up once per preference and then consulted for each attribute in
    // the callback below.
    const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed(elementName.c_str());
    return in_.readElementItems(elementName.c_str(), [&](const std::string &name, bool isChild) {
      if (isChild) {
        if (custom) {
          return in_.readPropertiesBlock(elementName.c_str(), [&](VKBinaryDict *block) {
            if (VKString *contents = designmap::propertyValue(block, "Contents")) {
              // The field takes over the reference that propertyValue returned. A date variable
              // keeps its format string in this same field.
              fields.formatOrContents = VKRef<VKString>::adopt(contents);
            }
          });
        }
        return IDMLElementReader::kItemNotHandled;
      }
      // A custom variable's text comes only from its Contents property: its
      // attributes are read and dropped (the rest of the element is still
      // read, so a Properties block on the same line is kept).
      if (custom || VKIDMLSchemaEntryByName(entries, name.c_str()) == nullptr) return 0;
      if (name == "TextBefore") {
        fields.TextBefore = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "TextAfter") {
        fields.TextAfter = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "Format") {
        // Format has two meanings. For a date it is a pattern and is kept as text; for the other
        // kinds it names a number style and is kept as an index, so "UpperRoman" becomes 2.
        if (elementName == "DateVariablePreference") {
          fields.formatOrContents = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else {
          fields.formatOrProvider = numberFormat(in_.tokenText());
        }
      } else if (name == "IncludePath") {
        // The yes/no options of all the kinds share one flags word, each with its own mask.
        setBit(&fields.flags, kVKTextVariableIncludePath, in_.tokenIsTrue());
      } else if (name == "IncludeExtension") {
        setBit(&fields.flags, kVKTextVariableIncludeExtension, in_.tokenIsTrue());
      } else if (name == "MetadataProviderName") {
        // Shares its field with the number format above. The schema check decides which of the two
        // attributes a given preference may set.
        fields.formatOrProvider = in_.tokenAsEnum(vkIDMLEnumTable::kMetadataProvider);
      } else if (name == "Scope") {
        fields.Scope = indexIn(in_.tokenText(), {"DocumentScope", "SectionScope"});
      } else if (name == "AppliedCharacterStyle") {
        // In IDML "n" stands for no object. Skipping it leaves the reference null instead of
        // storing a style called "n".
        if (in_.tokenText() != "n")
          fields.AppliedCharacterStyle =
              VKRef<VKString>::adopt(in_.tokenAsString("CharacterStyle"));
      } else if (name == "AppliedParagraphStyle") {
        if (in_.tokenText() != "n")
          fields.AppliedParagraphStyle =
              VKRef<VKString>::adopt(in_.tokenAsString("ParagraphStyle"));
      } else if (name == "SearchStrategy") {
        // Stored as a position in the list: "FirstOnPage" is 0 and "LastOnPage" is 1.
        fields.SearchStrategy = indexIn(in_.tokenText(), {"FirstOnPage", "LastOnPage"});
      } else if (name == "ChangeCase") {
        fields.ChangeCase = indexIn(
            in_.tokenText(), {"None", "Uppercase", "Lowercase", "Titlecase", "Sentencecase"});
      } else if (name == "DeleteEndPunctuation") {
        setBit(&fields.flags, kVKTextVariableDeleteEndPunctuation, in_.tokenIsTrue());
      }
      return 0;
    });
  };
  static const char *const kPreferenceNames[] = {
      "ChapterNumberVariablePreference", "DateVariablePreference",
      "FileNameVariablePreference",      "CaptionMetadataVariablePreference",
      "PageNumberVariablePreference",    "MatchCharacterStylePreference",
      "MatchParagraphStylePreference",   "CustomTextVariablePreference"};

  // Every attribute is read wherever it stands, then the preference child:
  // VariableType is usually the last attribute, but a package that writes
  // Name or another attribute after it would otherwise lose it to the
  // designmap's root loop.
  const int32_t status =
      in_.readElementItems("TextVariable", [&](const std::string &name, bool isChild) {
        if (isChild) {
          // The trailing slash of a self-closed element is removed, so that the name can be
          // compared with the known preferences and used for the schema lookup.
          const std::string elementName =
              name.back() == '/' ? name.substr(0, name.size() - 1) : name;
          // Another child is no preference: it is skipped whole.
          if (std::none_of(std::begin(kPreferenceNames), std::end(kPreferenceNames),
                           [&](const char *known) { return elementName == known; })) {
            return IDMLElementReader::kItemNotHandled;
          }
          // Must come before readPreference, which receives only the stripped name and could not
          // tell otherwise that the element has no content.
          if (name.back() == '/') in_.setEmptyElement(true);
          // A failed value inside the preference does not stop the read.
          const int32_t result = readPreference(elementName);
          // Status -3 becomes 0 only while the reader itself reports no failure; a real failure,
          // or any other status, is passed on.
          return result == -3 && in_.failureStatus() == 0 ? 0 : result;
        }
        if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kTextDecoding));
        } else if (name == "VariableType") {
          fields.VariableType = textVariableType(in_.tokenText());
        }
        return 0;
      });
  variables->setObjectForKey(variable.get(), fields.number, 0, 0);
  return status;
}

// Reads one layer. It gets a provisional key from its position, normally replaced by the file's
// Self, and a separate orderIndex that keeps its place in the file.
int32_t IDMLDesignmapReader::readLayer() {
  VKBinaryDict *layers = madeDictionary(&in_.documentData()->layers);
  auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
  VKDocLayerRec &fields = layer->record;
  // Stands only if the element has no Self attribute. orderIndex starts at 0 instead, so the first
  // layer begins with Self 1 and orderIndex 0.
  fields.Self = static_cast<int32_t>(layers->count()) + 1;
  fields.orderIndex = static_cast<int32_t>(layers->count());
  const int32_t status = in_.readElementItems("Layer", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("Layer", [&](VKBinaryDict *block) {
        // Only a colour name counts: a list of components keeps only its
        // type word as its value, which names no stock colour and would give
        // the layer a stock row's RGB that is not its colour.
        const VKProperty *property = nullptr;
        // Stops at the first property named LayerColor. Objects in the block that are not a
        // VKProperty, or have no name, are passed over.
        for (int64_t index = 0; index < block->count() && property == nullptr; ++index) {
          auto *candidate = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
          if (candidate != nullptr && candidate->record.Name &&
              candidate->record.Name->isEqualToCString("LayerColor")) {
            property = candidate;
          }
        }
        // Any of these tests leaves the layer's colour fields as they were. The value is also
        // checked for null here, before its text is used below.
        if (property == nullptr || !property->record.value || property->record.children ||
            property->record.valueKind == kListProperty ||
            property->record.valueKind == kRecordProperty) {
          return;
        }
        const std::string colorName(designmap::withoutIDPrefix(property->record.value->cString()));
        if (colorName.empty()) return;
        // Two fields that differ only in the case of one letter: LayerColor receives the stock
        // colour's id, and layerColor receives the RGB looked up from that id, so the order of the
        // two calls matters.
        fields.LayerColor = VKStockColorIDForEnumName(in_.documentData(), colorName.c_str());
        VKGetStockColorRGB(in_.documentData(), fields.LayerColor, fields.layerColor);
      });
    }
    // A name's position is its bit number: "Visible" sets 1u << 0 and "Printable" 1u << 7, which
    // is 128. Reordering the names would change the meaning of stored flags.
    static const char *const kFlagNames[] = {"Visible",    "Locked", "IgnoreWrap", "ShowGuides",
                                             "LockGuides", "UI",     "Expendable", "Printable"};
    if (name == "Self") {
      fields.Self = in_.tokenAsObjectID(nullptr);
    } else if (name == "Name") {
      fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    } else {
      // The bound must equal the number of names above. An attribute that matches none of them
      // changes nothing.
      for (uint32_t bit = 0; bit < 8; ++bit) {
        if (name == kFlagNames[bit]) setBit(&fields.flags, 1u << bit, in_.tokenIsTrue());
      }
    }
    return 0;
  });
  // Inserted last because Self may have been replaced while the attributes were read; an earlier
  // insert would file the layer under its provisional number.
  layers->setObjectForKey(layer.get(), fields.Self, 0, 0);
  return status;
}

// Reads one section, with the same provisional key as a layer. The page number style may arrive as
// a property or as an attribute, and both go through pageNumberStyle.
int32_t IDMLDesignmapReader::readSection() {
  VKBinaryDict *sections = madeDictionary(&in_.documentData()->sections);
  auto section = VKRef<VKSection>::adopt(new VKSection());
  VKSectionRec &fields = section->record;
  fields.Self = static_cast<int32_t>(sections->count()) + 1;
  const int32_t status =
      in_.readElementItems("Section", [&](const std::string &name, bool isChild) {
        if (isChild) {
          return in_.readPropertiesBlock("Section", [&](VKBinaryDict *block) {
            if (VKString *style = designmap::propertyValue(block, "PageNumberStyle")) {
              // The style is converted before the string is released, since its characters belong
              // to that string.
              fields.PageNumberStyle = pageNumberStyle(style->cString());
              style->release();
            }
          });
        }
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "AlternateLayout") {
          fields.AlternateLayout = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Marker") {
          fields.Marker = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "SectionPrefix") {
          fields.SectionPrefix = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Length") {
          fields.Length = in_.tokenAsInt();
        } else if (name == "AlternateLayoutLength") {
          fields.AlternateLayoutLength = in_.tokenAsInt();
        } else if (name == "PageNumberStart") {
          fields.PageNumberStart = in_.tokenAsInt();
        } else if (name == "PageStart") {
          // A reference to a page, so it is converted to an object id in the same way as Self, not
          // kept as text.
          fields.PageStart = in_.tokenAsObjectID(nullptr);
        } else if (name == "Pagination") {
          // Stored as a list position: "AutoPaginate" is 0 and "FromLastPage" is 1.
          fields.Pagination = indexIn(in_.tokenText(), {"AutoPaginate", "FromLastPage"});
        } else if (name == "ContinueNumbering") {
          setBit(&fields.flags, kVKSectionContinueNumbering, in_.tokenIsTrue());
        } else if (name == "IncludeSectionPrefix") {
          setBit(&fields.flags, kVKSectionIncludeSectionPrefix, in_.tokenIsTrue());
        } else if (name == "PageNumberStyle") {
          // Writes the same field as the property above; if an element has both, the one read
          // later stands.
          fields.PageNumberStyle = pageNumberStyle(in_.tokenText());
        }
        return 0;
      });
  sections->setObjectForKey(section.get(), fields.Self, 0, 0);
  return status;
}

// Users have no key: they form an array in file order. The record joins the array before its
// element is read, so a user stays listed even if the read then fails.
int32_t IDMLDesignmapReader::readDocumentUser() {
  auto user = VKRef<VKDocUser>::adopt(new VKDocUser());
  madeArray(&in_.documentData()->documentUsers)->addObject(user.get());
  return in_.readElementItems("DocumentUser", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("DocumentUser", [&](VKBinaryDict *block) {
        if (VKString *color = designmap::propertyValue(block, "UserColor")) {
          // The property's text is made the current token so that tokenAsEnum, which works on the
          // token, can look up the colour name.
          in_.setToken(color->cString());
          color->release();
          user->record.UserColor = in_.tokenAsEnum(vkIDMLEnumTable::kInCopyUIColors);
        }
      });
    }
    if (name == "UserName")
      user->record.UserName = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    return 0;
  });
}

// Reads one colour group. Its swatch references are collected by readColorGroupSwatch, which is
// called once per ColorGroupSwatch child.
int32_t IDMLDesignmapReader::readColorGroup() {
  VKBinaryDict *groups = designmap::madeDictionary(&in_.documentData()->colorGroups);
  auto group = VKRef<VKColorGroup>::adopt(new VKColorGroup());
  VKColorGroupRec &record = group->record;
  // Unlike the lists above, a group takes its number from the document's object id supply, not
  // from the count of its dictionary.
  record.Self = static_cast<int32_t>(VKNextObjectID(in_.documentData()));
  const int32_t status =
      in_.readElementItems("ColorGroup", [&](const std::string &name, bool isChild) {
        if (isChild) {
          // The child's name is accepted with or without the trailing slash of a self-closed
          // element.
          if (name != "ColorGroupSwatch" && name != "ColorGroupSwatch/")
            return IDMLElementReader::kItemNotHandled;
          return in_.readNamedChild([&] { return readColorGroupSwatch(group.get()); });
        }
        if (name == "Name") {
          record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "IsRootColorGroup") {
          record.IsRootColorGroup = in_.tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
  groups->setObjectForKey(group.get(), record.Self, 0, 0);
  return status;
}

// Adds the reference from one swatch element to the group, so the references end up in the order
// of the file.
int32_t IDMLDesignmapReader::readColorGroupSwatch(VKColorGroup *group) {
  VKColorGroupRec &record = group->record;
  return in_.readElementItems("ColorGroupSwatch", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    if (name == "SwatchItemRef") {
      // Made on the first reference; a group without swatches keeps a null array, which users of
      // the record have to allow for.
      if (!record.swatchReferences) record.swatchReferences = VKRef<VKArray>::adopt(new VKArray());
      auto reference = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      record.swatchReferences->addObject(reference.get());
    }
    return 0;
  });
}

}  // namespace vkReader
