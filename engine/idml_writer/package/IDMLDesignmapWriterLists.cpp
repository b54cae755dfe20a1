// designmap.xml: top-level bookmarks, hyphenation exceptions, bullets,
// assignments, articles, data-merge image placeholders and preflight
// profiles.

#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKPreflight.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"

namespace {

// Gives the entry at a position, or null when the stored object is of another class. The loops
// below test for null and pass over such an entry, so one odd object does not end a list.
template <typename Object>
Object *entryAt(const VKBinaryDict *dictionary, int64_t index) {
  return dynamic_cast<Object *>(dictionary->objectAtIndex(index));
}

// The value is narrowed to 32 bits before it is formatted. Two positions that differ only above
// bit 31 would give the same text, and so the same Self.
std::string hex(int64_t value) { return VKIDMLFormatHex(static_cast<int32_t>(value)); }

// The words of a blank-separated list, each as a built-in name.
std::string exceptionWords(VKString *words) {
  if (words == nullptr) return std::string();
  // The list is escaped as a whole before it is split, so the blanks looked for below are those of
  // the escaped text and the offsets count its characters, not those of the source string.
  const std::string escaped = VKEscapeIDMLString(words, kVKEscapeSet11);
  std::string result;
  size_t position = 0;
  bool first = true;
  while (position < escaped.size()) {
    const size_t blank = escaped.find(' ', position);
    const size_t end = blank == std::string::npos ? escaped.size() : blank;
    // An empty piece, from a leading, trailing or doubled blank, is dropped. "a  b" with two
    // blanks therefore gives the prefix and "a", one blank, then the prefix and "b"; without this
    // test a bare prefix would appear as a word.
    if (end > position) {
      if (!first) result += ' ';
      first = false;
      result += kVKBuiltInNamePrefix + escaped.substr(position, end - position);
    }
    // Steps over the blank. For "ab cd" the first word ends at 2 and the search goes on at 3; the
    // last word ends at 5, the size, so position becomes 6 and the loop stops.
    position = end + 1;
  }
  return result;
}

// One row of the bullet list written when the document has no bullet settings. The texts go into
// the XML as they stand, without escaping, so they must not hold markup characters. CharacterValue
// is kept as decimal text.
struct FixedBullet {
  const char *type;
  const char *value;
  const char *font;
  const char *style;
};

// The position of a row is the number in its Self, "dABullet0" to "dABullet4", so moving or
// inserting a row renumbers the rows after it.
constexpr FixedBullet kFixedBullets[] = {
    {"UnicodeOnly", "8226", "$ID/", "$ID/"},
    {"UnicodeOnly", "42", "$ID/", "$ID/"},
    {"UnicodeOnly", "9674", "$ID/", "$ID/"},
    {"UnicodeWithFont", "187", "Myriad Pro", "$ID/Regular"},
    {"GlyphWithFont", "503", "Minion Pro", "$ID/Regular"},
};

}  // namespace

// The dictionary holds nested bookmarks beside the top-level ones, because writeBookmark looks up
// children in it by id. Only the top-level ones are started here; the others are reached through
// their parents, and would be written twice without the topLevel test.
int32_t IDMLDesignmapWriter::writeBookmarks() {
  const VKBinaryDict *bookmarks = documentData ? documentData->bookmarks : nullptr;
  if (bookmarks == nullptr) return 0;
  for (int64_t index = 0; index < bookmarks->count(); ++index) {
    const auto *bookmark = entryAt<VKBookmark>(bookmarks, index);
    if (bookmark == nullptr || bookmark->record.topLevel != 1) continue;
    depth = 1;
    navigationWriter.writeBookmark(bookmark);
  }
  // Set once more after the loop, so that depth is 1 on leaving even when no entry was a top-level
  // bookmark.
  depth = 1;
  // The results of the single writes are not collected. The status held by the output is what the
  // caller gets, here and in the other list writers.
  return output.status();
}

int32_t IDMLDesignmapWriter::writeHyphenationExceptions() {
  const VKBinaryDict *exceptions = documentData ? documentData->hyphenationExceptions : nullptr;
  if (exceptions == nullptr) return 0;
  for (int64_t index = 0; index < exceptions->count(); ++index) {
    const auto *exception = entryAt<VKHyphenationException>(exceptions, index);
    // An entry without a name is left out, but its position still counts in the Self of those
    // after it. Entries 0, 1 and 2 with a nameless 1 are numbered 0 and 2.
    if (exception == nullptr || !exception->record.Name) continue;
    const VKHyphenationExceptionRec &record = exception->record;
    indent(1);
    beginElement("HyphenationException");
    writeAttribute("Self", "dHyphenationException" + hex(index));
    writeAttribute("Name",
                   kVKBuiltInNamePrefix + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11));
    writeAttribute("RemovedExceptions", exceptionWords(record.RemovedExceptions.get()));
    writeAttribute("AddedExceptions", exceptionWords(record.AddedExceptions.get()));
    closeTag(true);
  }
  return output.status();
}

// There are three cases. Without a bullet settings object the fixed bullets are written; with one
// whose list is null nothing is written; otherwise each VKABullet entry of the list becomes an
// element.
int32_t IDMLDesignmapWriter::writeABullets() {
  const auto *numbering =
      documentData ? dynamic_cast<const VKBulletsNumbering *>(documentData->bulletsNumbering)
                   : nullptr;
  if (numbering == nullptr) {
    for (size_t index = 0; index < std::size(kFixedBullets); ++index) {
      const FixedBullet &bullet = kFixedBullets[index];
      indent(1);
      // The tag is put together by hand because type and value are ready-made text here, while the
      // branch for stored bullets goes through the enum and integer attribute calls.
      writeString("<ABullet Self=\"dABullet" + std::to_string(index) + "\" CharacterType=\"" +
                  bullet.type + "\" CharacterValue=\"" + bullet.value + "\">\n");
      indent(2);
      beginProperties();
      indent(3);
      // The last argument is false because the fixed texts are not empty. The branch for stored
      // bullets passes the result of an emptiness test in the same place.
      writeStringProperty("BulletsFont", bullet.font, false);
      indent(3);
      writeStringProperty("BulletsFontStyle", bullet.style, false);
      indent(2);
      endProperties();
      indent(1);
      endElement("ABullet");
    }
    return output.status();
  }
  const VKBinaryDict *bullets = numbering->record.bullets.get();
  // A settings object without a list does not fall back to the fixed bullets.
  if (bullets == nullptr) return 0;
  for (int64_t index = 0; index < bullets->count(); ++index) {
    const auto *bullet = entryAt<VKABullet>(bullets, index);
    if (bullet == nullptr) continue;
    const VKABulletRec &record = bullet->record;
    // A stored font name wins. Without one, a non-zero value is turned into a family name by the
    // font writer. With neither, font stays empty and the property below is written with its empty
    // argument set.
    std::string font;
    // The font name is escaped too: it may hold markup characters.
    if (record.BulletsFont) {
      font = VKEscapeIDMLString(record.BulletsFont.get(), kVKEscapeSet1);
    } else if (record.value != 0) {
      font = fontWriter.fontFamilyName(record.value, nullptr);
    }
    const std::string style = VKEscapeIDMLName(record.BulletsFontStyle.get(), kVKEscapeSet1);
    indent(1);
    beginElement("ABullet");
    writeAttribute("Self", "dABullet" + hex(index));
    writeEnumAttribute("CharacterType", vkIDMLEnumTable::kBulletCharacterType,
                       record.CharacterType);
    writeIntAttribute("CharacterValue", record.CharacterValue);
    // False leaves the element open for the Properties block, so an endElement must follow.
    // Elements without content pass true instead and have no endElement.
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    writeStringProperty("BulletsFont", font.c_str(), font.empty());
    indent(3);
    writeStringProperty("BulletsFontStyle", style.c_str(), style.empty());
    indent(2);
    endProperties();
    indent(1);
    endElement("ABullet");
  }
  return output.status();
}

// A document without an assignment list still gets one element, the built-in unassigned one. A
// list that exists but is empty gives no element.
int32_t IDMLDesignmapWriter::writeAssignments() {
  if (documentData == nullptr) return 0;
  const VKBinaryDict *assignments = documentData->assignments;
  if (assignments == nullptr) {
    // Built-in ids are given slot by slot as the writers first use them
    // (builtInObjectID), so only the assignment's own slot is filled here;
    // giving every slot a new id now would renumber ids written already.
    if (documentData->builtInAssignmentID == 0)
      documentData->builtInAssignmentID = VKNextObjectID(documentData);
    // The id now stands in documentData, so a later write of the same data finds it non-zero and
    // gives the element the same Self.
    indent(1);
    writeString(
        "<Assignment Self=\"" + makeObjectRef(documentData->builtInAssignmentID, "u") +
        "\" Name=\"$ID/UnassignedInCopy\" UserName=\"$ID/\" ExportOptions=\"AssignedSpreads\""
        " IncludeLinksWhenPackage=\"true\" FilePath=\"$ID/\">\n");
    indent(2);
    beginProperties();
    // The three tabs are part of the text, which is why no indent call comes before it.
    writeString("\t\t\t<FrameColor type=\"enumeration\">Nothing</FrameColor>\n");
    indent(2);
    endProperties();
    indent(1);
    endElement("Assignment");
    return output.status();
  }
  // Becomes true once an assignment goes out under the built-in unassigned name. Nameless
  // assignments after that are dropped together with their stories: a list of nameless, "A",
  // nameless gives two elements.
  bool unassignedWritten = false;
  for (int64_t index = 0; index < assignments->count(); ++index) {
    const auto *assignment = entryAt<VKAssignment>(assignments, index);
    if (assignment == nullptr) continue;
    const VKAssignmentRec &record = assignment->record;
    std::string name = VKEscapeIDMLString(record.Name.get(), kVKEscapeSet1);
    if (name.empty()) {
      if (unassignedWritten) continue;
      unassignedWritten = true;
      name = "$ID/UnassignedInCopy";
    } else if (name == "UnassignedInCopy" || name == "Unassigned InCopy Content") {
      // Both spellings are written as the one built-in name. Setting the flag here also drops the
      // nameless assignments further on in the list.
      unassignedWritten = true;
      name = "$ID/UnassignedInCopy";
    }
    const std::string userName = VKEscapeIDMLString(record.UserName.get(), kVKEscapeSet1);
    const std::string filePath = VKEscapeIDMLString(record.FilePath.get(), kVKEscapeSet11);
    indent(1);
    beginElement("Assignment");
    writeObjectRefAttribute("Self", record.Self);
    writeAttribute("Name", name);
    // An empty user name is written as the bare built-in prefix rather than as an empty attribute;
    // FilePath below is treated the same way.
    writeAttribute("UserName", userName.empty() ? std::string(kVKBuiltInNamePrefix) : userName);
    writeEnumAttribute("ExportOptions", vkIDMLEnumTable::kAssignmentExportOptions,
                       record.ExportOptions);
    writeBoolAttribute("IncludeLinksWhenPackage", record.IncludeLinksWhenPackage);
    writeAttribute("FilePath", filePath.empty() ? std::string(kVKBuiltInNamePrefix) : filePath);
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    // A colour of zero means none is set and is handed on as -1; other values pass unchanged.
    writeColorProperty("FrameColor", record.FrameColor == 0 ? -1 : record.FrameColor);
    indent(2);
    endProperties();
    // Stories are optional. When the object is null or not a dictionary, the loop condition fails
    // at once and the assignment holds only its Properties.
    const auto *stories = dynamic_cast<const VKBinaryDict *>(record.stories.get());
    for (int64_t storyIndex = 0; stories != nullptr && storyIndex < stories->count();
         ++storyIndex) {
      const auto *story = entryAt<VKAssignedStory>(stories, storyIndex);
      if (story == nullptr) continue;
      indent(2);
      beginElement("AssignedStory");
      writeObjectRefAttribute("Self", story->record.Self);
      writeEscapedAttribute("Name", story->record.Name.get(), kVKEscapeSet11);
      writeObjectRefAttribute("StoryReference", story->record.StoryReference);
      writeEscapedAttribute("FilePath", story->record.FilePath.get(), kVKEscapeSet11);
      closeTag(true);
    }
    indent(1);
    endElement("Assignment");
  }
  return output.status();
}

// The members of an article are not objects but a packed run of 32-bit page item ids in a VKData
// block, read below in stored order.
int32_t IDMLDesignmapWriter::writeArticles() {
  const VKBinaryDict *articles = documentData ? documentData->articles : nullptr;
  if (articles == nullptr) return 0;
  for (int64_t index = 0; index < articles->count(); ++index) {
    const auto *article = entryAt<VKArticle>(articles, index);
    if (article == nullptr) continue;
    const VKArticleRec &record = article->record;
    indent(1);
    beginElement("Article");
    writeObjectRefAttribute("Self", record.Self);
    writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet17);
    writeBoolAttribute("ArticleExportStatus", record.ArticleExportStatus);
    closeTag(false);
    const auto *members = dynamic_cast<const VKData *>(record.members.get());
    // The division rounds down, so trailing bytes that do not fill an id are ignored: 10 bytes
    // give 2 members. A missing block gives 0, and the article is written without members.
    const int64_t count =
        members != nullptr ? members->length() / static_cast<int64_t>(sizeof(int32_t)) : 0;
    for (int64_t member = 0; member < count; ++member) {
      int32_t itemID = 0;
      // Copied rather than read through a cast pointer, since a byte buffer need not be aligned
      // for a 32-bit integer.
      std::memcpy(&itemID, members->bytes() + member * sizeof(int32_t), sizeof itemID);
      indent(2);
      beginElement("ArticleMember");
      // Built from the article's own reference and the member's position, not from the item id, so
      // an item that is listed twice still gets two different Selfs.
      writeAttribute("Self", makeObjectRef(record.Self, "u") + "ArticleMember" + hex(member));
      writeObjectRefAttribute("ItemRef", itemID);
      closeTag(true);
    }
    indent(1);
    endElement("Article");
  }
  return output.status();
}

// Placeholders have no list of their own. They are the hyperlink sources that carry the data-merge
// flag, picked out here by one pass over all sources.
int32_t IDMLDesignmapWriter::writeDataMergeImagePlaceholders() {
  const VKArray *sources = documentData ? documentData->hyperlinkSources : nullptr;
  if (sources == nullptr) return 0;
  int64_t number = 0;
  for (int64_t index = 0; index < sources->count(); ++index) {
    const auto *source = dynamic_cast<const VKHyperlinkSource *>(sources->objectAtIndex(index));
    if (source == nullptr) continue;
    const VKHyperlinkSourceRec &record = source->record;
    if ((record.flags & kVKHyperlinkDataMergePlaceholder) == 0 || record.placeholderPageItem == 0)
      continue;
    indent(1);
    beginElement("DataMergeImagePlaceholder");
    // The counter moves only when an element is written, so the numbering has no gaps: if sources
    // 0 and 3 qualify they become 0 and 1. Several other lists here number by dictionary position
    // instead.
    writeAttribute("Self", "dDataMergeImagePlaceholder" + hex(number++));
    writeEscapedAttribute("Field", record.dataMergeField.get(), kVKEscapeSet11);
    writeObjectRefAttribute("PlaceholderPageItem", record.placeholderPageItem);
    closeTag(true);
  }
  return output.status();
}

int32_t IDMLDesignmapWriter::writePreflightProfiles() {
  const VKBinaryDict *profiles = documentData ? documentData->preflightProfiles : nullptr;
  if (profiles == nullptr) return 0;
  for (int64_t index = 0; index < profiles->count(); ++index) {
    const auto *profile = entryAt<VKPreflightProfile>(profiles, index);
    if (profile == nullptr) continue;
    const VKPreflightProfileRec &record = profile->record;
    const auto *rules = dynamic_cast<const VKBinaryDict *>(record.rules.get());
    // A profile without a rule dictionary is left out whole. One with an empty dictionary is still
    // written, just without rule instances.
    if (rules == nullptr) continue;
    indent(1);
    beginElement("PreflightProfile");
    writeObjectRefAttribute("Self", record.Self);
    writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet17);
    writeEscapedAttribute("Description", record.Description.get(), kVKEscapeSet11);
    closeTag(false);
    for (int64_t ruleIndex = 0; ruleIndex < rules->count(); ++ruleIndex) {
      const auto *rule = entryAt<VKPreflightRuleInstance>(rules, ruleIndex);
      if (rule == nullptr) continue;
      const VKPreflightRuleInstanceRec &instance = rule->record;
      const std::string self = makeObjectRef(instance.Self, "u");
      const std::string name = VKEscapeIDMLString(instance.Name.get(), kVKEscapeSet17);
      // This is the answer for each value other than 1, 2 and 3, so an unknown flag turns the rule
      // off instead of raising its level.
      const char *flag = "RuleIsDisabled";
      if (instance.Flag == 1) flag = "ReturnAsWarning";
      if (instance.Flag == 2) flag = "ReturnAsInformational";
      if (instance.Flag == 3) flag = "ReturnAsError";
      const VKArray *objects = instance.dataObjects.get();
      // Decides two things that must agree: whether the start tag is closed at once, and whether
      // the data objects and the end tag are written. Changing one without the other leaves the
      // XML unbalanced.
      const bool hasObjects = objects != nullptr && objects->count() > 0;
      indent(2);
      beginElement("PreflightRuleInstance");
      writeAttribute("Self", self);
      writeAttribute("Name", name);
      writeAttribute("Id", name);
      writeAttribute(
          "Description",
          kVKBuiltInNamePrefix + VKEscapeIDMLString(instance.Description.get(), kVKEscapeSet11));
      writeAttribute("Flag", flag);
      closeTag(!hasObjects);
      if (!hasObjects) continue;
      for (int64_t objectIndex = 0; objectIndex < objects->count(); ++objectIndex) {
        const auto *object =
            dynamic_cast<const VKPreflightRuleDataObject *>(objects->objectAtIndex(objectIndex));
        if (object == nullptr) continue;
        const VKPreflightRuleDataObjectRec &data = object->record;
        const std::string dataName = VKEscapeIDMLString(data.Name.get(), kVKEscapeSet17);
        // Indexed by DataType itself, so slot 0 is only padding. Types 5 and 6 share one name here
        // and are told apart by the type of DataValue, "longlong" against "double".
        static constexpr const char *kDataTypes[] = {"",
                                                     "BooleanDataType",
                                                     "StringDataType",
                                                     "ShortIntegerDataType",
                                                     "IntegerDataType",
                                                     "RealDataType",
                                                     "RealDataType"};
        // Guards the table lookup below. Its bounds must follow the table when a type is added, as
        // must the switch.
        const bool known = data.DataType >= 1 && data.DataType <= 6;
        std::string valueType = "empty";
        std::string value;
        switch (data.DataType) {
          case 1:
            valueType = "boolean";
            // Only the low 16 bits of the stored integer decide, so 65536 is written as "false"
            // and 1 as "true".
            value = static_cast<int16_t>(data.integerValue) != 0 ? "true" : "false";
            break;
          case 2:
            valueType = "string";
            break;
          case 3:
            valueType = "short";
            value = std::to_string(static_cast<int16_t>(data.integerValue));
            break;
          case 4:
            valueType = "long";
            value = std::to_string(static_cast<int32_t>(data.integerValue));
            break;
          case 5:
            valueType = "longlong";
            // The integer is converted to double for the formatter, and a double holds whole
            // numbers exactly only up to 2 to the power of 53.
            value = VKFormatIDMLNumber(16, static_cast<double>(data.integerValue));
            break;
          case 6:
            valueType = "double";
            value = VKFormatIDMLNumber(16, data.realValue);
            break;
          default:
            break;
        }
        indent(3);
        beginElement("RuleDataObject");
        // The rule's Self is the stem, so the same data name may occur under several rules, but
        // names must differ within one rule for the Selfs to differ.
        writeAttribute("Self", self + "RuleDataObjectn" + dataName);
        writeAttribute("Name", dataName);
        writeAttribute("DataType", known ? kDataTypes[data.DataType] : "");
        writeAttribute("Id", dataName);
        closeTag(false);
        indent(4);
        beginProperties();
        indent(5);
        // The value goes out unescaped. It is built from numbers or the words true and false, not
        // from text in the document.
        writeString("<DataValue type=\"" + valueType + "\">" + value + "</DataValue>\n");
        indent(4);
        endProperties();
        indent(3);
        endElement("RuleDataObject");
      }
      indent(2);
      endElement("PreflightRuleInstance");
    }
    indent(1);
    endElement("PreflightProfile");
  }
  return output.status();
}
