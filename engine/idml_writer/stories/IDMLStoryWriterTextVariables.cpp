/*
 * Writes a document's text variables as IDML elements. With no variable dictionary a fixed block
 * of built-in variables goes out whole; otherwise each non-null entry becomes one TextVariable
 * element. The variable's type picks the child element and then which fields of the shared record
 * become its attributes, with stored codes passing through normalizers and enum tables on the way.
 * The output calls are order-bound: an element's attributes must be written after beginElement and
 * before closeTag, and closeTag(false) needs a matching endElement.
 */
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/stories/VKIDMLCaretCodes.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/text/VKTextVariable.h"

namespace {

// The built-in text variables of a new document.
constexpr const char *kDefaultTextVariables =
    "\t<TextVariable Self=\"dTextVariablen&lt;?AID 001b?&gt;TV XRefChapterNumber\" "
    "Name=\"&lt;?AID 001b?&gt;TV XRefChapterNumber\" VariableType=\"XrefChapterNumberType\" />\n"
    "\t<TextVariable Self=\"dTextVariablen&lt;?AID 001b?&gt;TV XRefPageNumber\" "
    "Name=\"&lt;?AID 001b?&gt;TV XRefPageNumber\" VariableType=\"XrefPageNumberType\" />\n"
    "\t<TextVariable Self=\"dTextVariablenChapter Number\" Name=\"Chapter Number\" "
    "VariableType=\"ChapterNumberType\">\n"
    "\t\t<ChapterNumberVariablePreference TextBefore=\"\" Format=\"Current\" TextAfter=\"\" />\n"
    "\t</TextVariable>\n"
    "\t<TextVariable Self=\"dTextVariablenCreation Date\" Name=\"Creation Date\" "
    "VariableType=\"CreationDateType\">\n"
    "\t\t<DateVariablePreference TextBefore=\"\" Format=\"MM/dd/yy\" TextAfter=\"\" />\n"
    "\t</TextVariable>\n"
    "\t<TextVariable Self=\"dTextVariablenFile Name\" Name=\"File Name\" "
    "VariableType=\"FileNameType\">\n"
    "\t\t<FileNameVariablePreference TextBefore=\"\" IncludePath=\"false\" "
    "IncludeExtension=\"false\" TextAfter=\"\" />\n"
    "\t</TextVariable>\n"
    "\t<TextVariable Self=\"dTextVariablenImage Name\" Name=\"Image Name\" "
    "VariableType=\"LiveCaptionType\">\n"
    "\t\t<CaptionMetadataVariablePreference TextBefore=\"\" "
    "MetadataProviderName=\"$ID/#LinkInfoNameStr\" TextAfter=\"\" />\n"
    "\t</TextVariable>\n"
    "\t<TextVariable Self=\"dTextVariablenLast Page Number\" Name=\"Last Page Number\" "
    "VariableType=\"LastPageNumberType\">\n"
    "\t\t<PageNumberVariablePreference TextBefore=\"\" Format=\"Current\" TextAfter=\"\" "
    "Scope=\"SectionScope\" />\n"
    "\t</TextVariable>\n"
    "\t<TextVariable Self=\"dTextVariablenModification Date\" Name=\"Modification Date\" "
    "VariableType=\"ModificationDateType\">\n"
    "\t\t<DateVariablePreference TextBefore=\"\" Format=\"MMMM d, yyyy h:mm aa\" TextAfter=\"\" "
    "/>\n"
    "\t</TextVariable>\n"
    "\t<TextVariable Self=\"dTextVariablenOutput Date\" Name=\"Output Date\" "
    "VariableType=\"OutputDateType\">\n"
    "\t\t<DateVariablePreference TextBefore=\"\" Format=\"MM/dd/yy\" TextAfter=\"\" />\n"
    "\t</TextVariable>\n"
    "\t<TextVariable Self=\"dTextVariablenRunning Header\" Name=\"Running Header\" "
    "VariableType=\"MatchParagraphStyleType\">\n"
    "\t\t<MatchParagraphStylePreference TextBefore=\"\" TextAfter=\"\" "
    "AppliedParagraphStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\" "
    "SearchStrategy=\"FirstOnPage\" ChangeCase=\"None\" DeleteEndPunctuation=\"false\" />\n"
    "\t</TextVariable>\n";

// Takes the stored type code, not the normalized one. The null result is meaningful: the caller
// then writes the variable without a child. A type added here also needs its own case in the
// attribute switch of writeTextVariables, or its child gets only TextBefore and TextAfter.
const char *preferenceElement(int32_t type) {
  switch (type) {
    case kVKVariableCustomText:
      return "CustomTextVariablePreference";
    case kVKVariableFileName:
      return "FileNameVariablePreference";
    case kVKVariableLastPageNumber:
      return "PageNumberVariablePreference";
    case kVKVariableChapterNumber:
      return "ChapterNumberVariablePreference";
    case kVKVariableOutputDate:
    case kVKVariableCreationDate:
    case kVKVariableModificationDate:
      return "DateVariablePreference";
    case kVKVariableMatchCharacterStyle:
      return "MatchCharacterStylePreference";
    case kVKVariableMatchParagraphStyle:
      return "MatchParagraphStylePreference";
    case kVKVariableLiveCaption:
      return "CaptionMetadataVariablePreference";
    default:
      return nullptr;
  }
}

// The style reference as read, with its kind in front when it has none; the
// fallback when the variable names no style.
std::string appliedStyle(VKString *stored, const std::string &kind, const char *fallback) {
  // A built-in style keeps its "$ID/" prefix, as the style's own Self does.
  std::string reference = VKEscapeIDMLName(stored, kVKEscapeSet11);
  // A result of just "n" counts as no style, the same as an empty one. With kind "ParagraphStyle"
  // and the caller's fallback this gives "ParagraphStyle/$ID/NormalParagraphStyle".
  if (reference.empty() || reference == "n") return kind + "/" + fallback;
  // The comparison takes in the slash, so for "ParagraphStyle" it covers 15 characters.
  // "ParagraphStyle/Body" is returned as it is, while "Body" or "ParagraphStyles" still gets the
  // kind in front. A reference shorter than that simply compares unequal.
  if (reference.compare(0, kind.size() + 1, kind + "/") == 0) return reference;
  return kind + "/" + reference;
}

}  // namespace

// Indent levels are fixed at 1 to 4 instead of following depth, so the output fits directly under
// a top-level element. The result is 0 on both paths and says nothing about how many variables
// were written.
int32_t IDMLStoryWriter::writeTextVariables() {
  const VKBinaryDict *variables = documentData ? documentData->textVariables : nullptr;
  // A missing dictionary and an empty one differ: null brings the built-in variables, while a
  // dictionary with no entries writes nothing.
  if (variables == nullptr) {
    writeString(kDefaultTextVariables);
    return 0;
  }
  for (int64_t index = 0; index < variables->count(); ++index) {
    // The cast checks nothing at run time, so the dictionary must hold only VKTextVariable
    // objects; the test below catches null entries alone.
    const auto *variable = static_cast<const VKTextVariable *>(variables->objectAtIndex(index));
    if (variable == nullptr) continue;
    const VKTextVariableRec &record = variable->record;
    const int32_t type = record.VariableType;
    indent(1);
    beginElement("TextVariable");
    // Self is a fixed prefix plus the variable's name, the same pattern as in the built-in block,
    // as in "dTextVariablenFile Name". It uses another escape set than Name, so the two can differ
    // for the same variable.
    writeAttribute("Self",
                   "dTextVariablen" + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet33));
    writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
    writeEnumAttribute("VariableType", vkIDMLEnumTable::kVariableTypes,
                       VKNormalizeTextVariableType(type));
    const char *child = preferenceElement(type);
    if (child == nullptr) {
      // closeTag(true) ends the element itself, so no endElement follows.
      closeTag(true);
      continue;
    }
    closeTag(false);
    indent(2);
    beginElement(child);
    // Custom text keeps its value in a Contents property, not in attributes. The child's tag is
    // therefore closed at once, both elements are ended here, and TextBefore and TextAfter are not
    // written.
    if (type == kVKVariableCustomText) {
      closeTag(false);
      indent(3);
      beginProperties();
      indent(4);
      writeStringProperty("Contents",
                          VKEncodeSymbolCaretCodes(record.formatOrContents.get()).c_str(), false);
      indent(3);
      endProperties();
      indent(2);
      endElement(child);
      indent(1);
      endElement("TextVariable");
      continue;
    }
    writeAttribute("TextBefore", VKEncodeSymbolCaretCodes(record.TextBefore.get()));
    // Encoded once but written inside each case, because its place among the attributes varies:
    // after Format for numbers and dates, before the style reference for the match types. The
    // order follows the built-in block.
    const std::string textAfter = VKEncodeSymbolCaretCodes(record.TextAfter.get());
    switch (type) {
      case kVKVariableFileName:
        writeBoolAttribute("IncludePath", (record.flags & kVKTextVariableIncludePath) != 0);
        writeBoolAttribute("IncludeExtension",
                           (record.flags & kVKTextVariableIncludeExtension) != 0);
        writeAttribute("TextAfter", textAfter);
        break;
      case kVKVariableLastPageNumber:
      case kVKVariableChapterNumber:
        // formatOrProvider has two meanings by type: a numbering style here, a link info field for
        // live captions. Each needs its own normalizer.
        writeEnumAttribute("Format", vkIDMLEnumTable::kVariableNumberingStyles,
                           VKNormalizeVariableNumberFormat(record.formatOrProvider));
        writeAttribute("TextAfter", textAfter);
        if (type == kVKVariableLastPageNumber) writeAttribute("Scope", "SectionScope");
        break;
      case kVKVariableOutputDate:
      case kVKVariableCreationDate:
      case kVKVariableModificationDate:
        // For dates, formatOrContents holds a pattern such as "MM/dd/yy", so it is only escaped
        // and does not get the caret encoding that custom text gets from the same field.
        writeEscapedAttribute("Format", record.formatOrContents.get(), kVKEscapeSet11);
        writeAttribute("TextAfter", textAfter);
        break;
      case kVKVariableMatchParagraphStyle:
      case kVKVariableMatchCharacterStyle:
        writeAttribute("TextAfter", textAfter);
        if (type == kVKVariableMatchParagraphStyle) {
          writeAttribute("AppliedParagraphStyle",
                         appliedStyle(record.AppliedParagraphStyle.get(), "ParagraphStyle",
                                      "$ID/NormalParagraphStyle"));
        } else {
          writeAttribute("AppliedCharacterStyle",
                         appliedStyle(record.AppliedCharacterStyle.get(), "CharacterStyle",
                                      "$ID/[No character style]"));
        }
        writeEnumAttribute("SearchStrategy", vkIDMLEnumTable::kSearchStrategies,
                           record.SearchStrategy);
        writeEnumAttribute("ChangeCase", vkIDMLEnumTable::kChangeCaseOptions,
                           VKNormalizeLetterCase(record.ChangeCase));
        writeBoolAttribute("DeleteEndPunctuation",
                           (record.flags & kVKTextVariableDeleteEndPunctuation) != 0);
        break;
      case kVKVariableLiveCaption:
        // The value is a prefix followed by the enum name, so the name is looked up and joined
        // here instead of going through writeEnumAttribute.
        writeAttribute("MetadataProviderName",
                       std::string(kVKBuiltInNamePrefix) +
                           VKEnumValueName(vkIDMLEnumTable::kMetadataProvider,
                                           VKNormalizeLinkInfoField(record.formatOrProvider)));
        writeAttribute("TextAfter", textAfter);
        break;
      default:
        writeAttribute("TextAfter", textAfter);
        break;
    }
    // Every type except custom text ends here: its child holds attributes only and closes as an
    // empty element, leaving just TextVariable to end.
    closeTag(true);
    indent(1);
    endElement("TextVariable");
  }
  return 0;
}
