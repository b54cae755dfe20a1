/*
 * Writes the CrossReferenceFormat elements of a document, each with its BuildingBlock children, in
 * one of two ways. When the document data holds no format array, a fixed table of built-in formats
 * is written, with ids counted up from a fixed slot. Otherwise the stored formats are written from
 * their records and the table is not used. Both ways build a block's Self from the Self of its
 * format, and both return 0.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/stories/VKIDMLCaretCodes.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/navigation/VKCrossReference.h"

namespace {

// The nine entries of kFixedFormats take slots 22 to 30 in table order, so inserting or moving an
// entry changes the ids of those after it.
constexpr int kFirstFormatSlot = 22;

// The numbers are looked up in kBuildingBlockTypes to get the written name, so they must agree
// with that table.
enum BlockType : int32_t {
  kCustomString = 0,
  kFullParagraph = 4,
  kParagraphNumber = 5,
  kParagraphText = 6,
  kBookmarkName = 7,
  kPageNumber = 3,
};

struct FixedBlock {
  BlockType type;
  const char *customText;  // null: "$ID/"
};

// The name and the custom texts go into the output as they stand, so they must already be
// XML-escaped here.
struct FixedFormat {
  const char *name;
  FixedBlock blocks[4];
  // Must equal the number of blocks listed. The rest of the four are zero-filled, so a count set
  // too high would write extra kCustomString blocks with "$ID/" as their text.
  int blockCount;
};

// The built-in cross-reference formats of a new document.
constexpr FixedFormat kFixedFormats[] = {
    {"Full Paragraph &amp; Page Number",
     {{kCustomString, "&quot;"},
      {kFullParagraph, nullptr},
      {kCustomString, "&quot; on page "},
      {kPageNumber, nullptr}},
     4},
    {"Full Paragraph",
     {{kCustomString, "&quot;"}, {kFullParagraph, nullptr}, {kCustomString, "&quot;"}},
     3},
    {"Paragraph Text &amp; Page Number",
     {{kCustomString, "&quot;"},
      {kParagraphText, nullptr},
      {kCustomString, "&quot; on page "},
      {kPageNumber, nullptr}},
     4},
    {"Paragraph Text",
     {{kCustomString, "&quot;"}, {kParagraphText, nullptr}, {kCustomString, "&quot;"}},
     3},
    {"Paragraph Number &amp; Page Number",
     {{kParagraphNumber, nullptr}, {kCustomString, " on page "}, {kPageNumber, nullptr}},
     3},
    {"Paragraph Number", {{kParagraphNumber, nullptr}}, 1},
    {"Text Anchor Name &amp; Page Number",
     {{kCustomString, "&quot;"},
      {kBookmarkName, nullptr},
      {kCustomString, "&quot; on page "},
      {kPageNumber, nullptr}},
     4},
    {"Text Anchor Name",
     {{kCustomString, "&quot;"}, {kBookmarkName, nullptr}, {kCustomString, "&quot;"}},
     3},
    {"Page Number", {{kCustomString, "page "}, {kPageNumber, nullptr}}, 2},
};

// "CharacterStyle/" and the stored style reference, or "n" without one.
std::string appliedCharacterStyle(VKString *stored) {
  std::string reference = VKEscapeIDMLString(stored, kVKEscapeSet11);
  if (reference.empty() || reference == "n") return "n";
  // The prefix is 15 characters long. A stored "Bold" becomes "CharacterStyle/Bold", while
  // "CharacterStyle/Bold" comes back unchanged.
  if (reference.compare(0, 15, "CharacterStyle/") == 0) return reference;
  return "CharacterStyle/" + reference;
}

}  // namespace

int32_t IDMLStoryWriter::writeCrossReferenceFormats() {
  // Missing document data counts as a missing array. An array that exists but is empty does not
  // bring in the built-in table, and then nothing is written.
  const VKArray *formats = documentData ? documentData->crossReferenceFormats : nullptr;
  if (formats == nullptr) {
    int slot = kFirstFormatSlot;
    for (const FixedFormat &format : kFixedFormats) {
      const std::string self = makeObjectRef(builtInObjectID(slot++), "u");
      indent(1);
      writeString("<CrossReferenceFormat Self=\"" + self + "\" Name=\"" + format.name +
                  "\" AppliedCharacterStyle=\"n\">\n");
      for (int block = 0; block < format.blockCount; ++block) {
        const FixedBlock &entry = format.blocks[block];
        indent(2);
        writeString("<BuildingBlock Self=\"" + self + "BuildingBlock" + std::to_string(block) +
                    "\" BlockType=\"" +
                    VKEnumValueName(vkIDMLEnumTable::kBuildingBlockTypes, entry.type) +
                    "\" AppliedCharacterStyle=\"n\" CustomText=\"" +
                    (entry.customText ? entry.customText : "$ID/") +
                    "\" AppliedDelimiter=\"$ID/\" IncludeDelimiter=\"false\" />\n");
      }
      indent(1);
      endElement("CrossReferenceFormat");
    }
    return 0;
  }
  for (int64_t index = 0; index < formats->count(); ++index) {
    const auto *format = static_cast<const VKCrossReference *>(formats->objectAtIndex(index));
    if (format == nullptr) continue;
    const VKArray *blocks = format->record.buildingBlocks.get();
    const bool hasBlocks = blocks != nullptr && blocks->count() > 0;
    const std::string self = makeObjectRef(format->record.Self, "u");
    indent(1);
    beginElement("CrossReferenceFormat");
    writeAttribute("Self", self);
    writeEscapedAttribute("Name", format->record.Name.get(), kVKEscapeSet11);
    writeAttribute("AppliedCharacterStyle",
                   appliedCharacterStyle(format->record.AppliedCharacterStyle.get()));
    closeTag(!hasBlocks);
    // closeTag(true) has already ended the element, so the end tag below must not be written for
    // it.
    if (!hasBlocks) continue;
    for (int64_t blockIndex = 0; blockIndex < blocks->count(); ++blockIndex) {
      const auto *block = static_cast<const VKBuildingBlock *>(blocks->objectAtIndex(blockIndex));
      // A skipped null still uses up its index: with block 1 null between two others, the Self
      // values end in 0 and 2.
      if (block == nullptr) continue;
      const std::string customText = VKEncodeCrossReferenceText(block->record.CustomText.get());
      indent(2);
      beginElement("BuildingBlock");
      writeAttribute("Self",
                     self + "BuildingBlock" + VKIDMLFormatHex(static_cast<int32_t>(blockIndex)));
      writeEnumAttribute("BlockType", vkIDMLEnumTable::kBuildingBlockTypes,
                         block->record.BlockType);
      writeAttribute("AppliedCharacterStyle",
                     appliedCharacterStyle(block->record.AppliedCharacterStyle.get()));
      writeAttribute("CustomText", customText.empty() ? "$ID/" : customText);
      writeAttribute("AppliedDelimiter", "$ID/");
      writeBoolAttribute("IncludeDelimiter", block->record.IncludeDelimiter);
      closeTag(true);
    }
    indent(1);
    endElement("CrossReferenceFormat");
  }
  return 0;
}
