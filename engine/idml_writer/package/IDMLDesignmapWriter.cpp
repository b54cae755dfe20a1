/*
 * Writes designmap.xml, the package entry that holds the document's own settings and points to the
 * other parts. The body goes straight to the output in call order: XML declaration, aid
 * instruction, the opened Document element, then its children, some written in place and others as
 * idPkg reference lines. Preferences, swatches, frames, stories and navigation are left to their
 * own writers, called in between. Spread and master references come from a source package's path
 * lists where the document has them, otherwise from the model. The member depth carries the
 * nesting level between the calls.
 */
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

constexpr int32_t kMathMLSwatchVersion = 5120;
// The product text for the lowest target version, and also the fallback where the document data is
// absent or has no version text of its own.
constexpr const char *kLowestProductVersion = "8.1(419)";

}  // namespace

int32_t IDMLDesignmapWriter::writeDesignmap() {
  return packageEntries.writePackageEntry(nullptr, "designmap.xml", true,
                                          [this] { return writeDesignmapBody(); });
}

// The order of the calls is the order of the elements in the file, since nothing is collected or
// sorted afterwards. Null document data is allowed: the calls here then pass null on, and the
// methods below that read it test it first. The results of the single steps are not looked at, so
// this returns 0 whatever they give.
int32_t IDMLDesignmapWriter::writeDesignmapBody() {
  writeXMLDeclaration();
  writeAidInstruction();
  writeDocumentStart();
  // The Document tag is open now and its children stand one level in. writeInstanceList takes this
  // as its base level and puts it back before it returns.
  depth = 1;
  writeInstanceList(documentData ? documentData->indexInstances : nullptr,
                    documentData ? documentData->keyValues : nullptr, true);
  writeLanguages();
  writeGraphicReference();
  writeFontsReference();
  preferenceWriter.writeKinsokuTables();
  preferenceWriter.writeMojikumiTables();
  writeStylesReference();
  preferenceWriter.writeNumberingLists();
  preferenceWriter.writeNamedGrids();
  writeConditionalTextPreference();
  writeConditions();
  writeMotionPresets();
  writePreferencesReference();
  writeEndnoteOption();
  frameWriter.writeFootnoteOptionsObject(
      documentData ? &documentData->textFramePreference : nullptr, nullptr);
  storyWriter.writeLinkedStoryOption(documentData ? &documentData->linkedStoryOptions : nullptr);
  writeLinkedPageItemOption();
  writeWatermarkPreference();
  writeTaggedPDFPreference();
  writeAdjustLayoutPreference(documentData ? &documentData->layoutAdjustmentPreference : nullptr);
  writeHTMLFXLExportPreference();
  writePublishExportPreference();
  storyWriter.writeTextVariables();
  writeTagsReference();
  writeLayers();
  writeMasterSpreadReferences();
  writeSpreadReferences();
  writeSections();
  writeDocumentUsers();
  storyWriter.writeCrossReferenceFormats();
  writeIndexes();
  writeBackingStoryReference();
  writeStoryReferences();
  writeMappingReference();
  writeStyleMappings();
  navigationWriter.writeHyperlinkDestinations(0);
  navigationWriter.writeHyperlinkDestinations(1);
  navigationWriter.writeExternalPageDestinations();
  navigationWriter.writeHyperlinkPageItemSources();
  navigationWriter.writeHyperlinks();
  writeBookmarks();
  writeHyphenationExceptions();
  navigationWriter.writePDFCommentPageDestinations();
  navigationWriter.writePDFCommentPageItemDestinations();
  navigationWriter.writePDFCommentTextDestinations();
  navigationWriter.writePDFComments();
  swatchWriter.writeColorGroups();
  writeIndexingSortOptions();
  writeABullets();
  writeAssignments();
  writeArticles();
  writeDataMergeImagePlaceholders();
  writePreflightProfiles();
  // Closes the element that writeDocumentStart opened as plain text, so the two have to stay
  // paired by hand.
  endElement("Document");
  return 0;
}

int32_t IDMLDesignmapWriter::writeAidInstruction() {
  writeString("<?aid");
  writeAttribute("style", "50");
  writeAttribute("type", "document");
  writeAttribute("readerVersion", "6.0");
  writeAttribute("featureSet", "257");
  // The document's own product text is used only if the target is above the lowest version, there
  // is document data and the text is not empty. If one of these fails, the fixed text below is
  // written, so the attribute is present either way.
  if (targetVersion > kIDMLVersionLowest && documentData &&
      VKHasText(documentData->productVersion)) {
    // Escaped, so that a version text read from a source holding a quotation
    // mark or "<" cannot break the instruction; real version texts pass as
    // they are.
    writeEscapedAttribute("product", documentData->productVersion, kVKEscapeSet11);
  } else {
    writeAttribute("product", kLowestProductVersion);
  }
  writeString(" ?>\n");
  return 0;
}

// The tag stays open from the first writeString to the ">" near the end, so whatever is called in
// between may write attributes only. An attribute added after that point would land in the
// element's content.
int32_t IDMLDesignmapWriter::writeDocumentStart() {
  writeString("<Document ");
  writeNamespaceAndDOMVersion();
  writeAttribute("Self", "d");
  writeStoryList();
  if (document != nullptr && document->filePath() != nullptr) {
    // appendFileNameTo adds to an existing string, hence the empty one to start from. The VKRef
    // owns it and releases it at the end of the block, after the attribute has been written.
    VKRef<VKString> name = VKRef<VKString>::adopt(new VKString(""));
    document->filePath()->appendFileNameTo(name.get(), true);
    name->appendCString(".indd");
    writeEscapedAttribute("Name", name.get(), kVKEscapeSet11);
  }
  if (documentData != nullptr) {
    writePointAttribute("ZeroPoint", documentData->ZeroPoint[0], documentData->ZeroPoint[1]);
    // An id of 0 means that no layer is active, and the attribute is then left out.
    if (documentData->ActiveLayer != 0) {
      writeObjectRefAttribute("ActiveLayer", documentData->ActiveLayer);
    }
  }
  swatchWriter.writeColorSettingsAttributes();
  writeString(">\n");
  return 0;
}

int32_t IDMLDesignmapWriter::writeInstanceList(const VKArray *indexInstances,
                                               const VKArray *keyValues, bool wrapped) {
  // With neither list there is no Properties element at all, and the MathML swatch line further
  // down is left out too, whatever the target version.
  if (indexInstances == nullptr && keyValues == nullptr) return 0;
  const int32_t level = depth;
  if (wrapped) {
    indent(level);
    beginProperties();
  }
  if (indexInstances != nullptr) {
    indent(level + 1);
    writeString("<InstanceList>\n");
    for (int64_t index = 0; index < indexInstances->count(); ++index) {
      const auto *instance =
          dynamic_cast<const VKIndexInstance *>(indexInstances->objectAtIndex(index));
      // The cast gives null for an empty entry or one of another class, and such entries are
      // passed over.
      if (instance == nullptr) continue;
      indent(level + 2);
      beginElement("IndexInstanceType");
      writeAttribute("Name",
                     VKEscapeIDMLName(dynamic_cast<VKString *>(instance->record.members[1].get()),
                                      kVKEscapeSet11));
      // The stories the instance generated, by their ids (IDML asks for the
      // attribute, empty or not).
      std::string references;
      if (const auto *stories = dynamic_cast<const VKArray *>(instance->record.members[0].get())) {
        for (int64_t entry = 0; entry < stories->count(); ++entry) {
          const auto *story = dynamic_cast<const VKIndexTextStory *>(stories->objectAtIndex(entry));
          // A story with id 0 has nothing to refer to. The space goes in only once there is a
          // reference before it, so the list has none at either end.
          if (story == nullptr || story->record.values[1] == 0) continue;
          if (!references.empty()) references += ' ';
          references += makeObjectRef(story->record.values[1], "u");
        }
      }
      writeAttribute("Story", references);
      closeTag(true);
    }
    indent(level + 1);
    endElement("InstanceList");
  }
  if (keyValues != nullptr) {
    // Back to the level at entry, so that writeLabel starts from it whatever the calls above did
    // to depth.
    depth = level;
    writeLabel(keyValues, false);
  }
  // Written only for targets from kMathMLSwatchVersion on. The two tabs are part of the text and
  // do not follow level: they suit a caller at depth 1, as writeDesignmapBody is.
  if (targetVersion >= kMathMLSwatchVersion) {
    writeString("\t\t<AppliedMathMLSwatch type=\"enumeration\">Nothing</AppliedMathMLSwatch>\n");
  }
  if (wrapped) {
    indent(level);
    endProperties();
  }
  depth = level;
  return 0;
}

// Builds one whole reference line with its newline: kind names the element as well as the part, so
// "Stories" and "Story" give an idPkg:Story element whose src begins with "Stories/". The file
// name comes from the spread writer's partFileName. Parts that belong to the document as a whole,
// such as Graphic or Tags, pass 0 as the id.
std::string IDMLDesignmapWriter::packageReference(const char *folder, const char *kind,
                                                  int32_t objectID) {
  return std::string("<idPkg:") + kind + " src=\"" + folder + "/" +
         spreadWriter.partFileName(kind, objectID) + "\" />\n";
}

namespace {

// The level is fixed at 1 because references are direct children of Document. The line has to
// bring its own newline.
int32_t writeReferenceLine(IDMLDesignmapWriter *writer, const std::string &line) {
  writer->indent(1);
  writer->writeString(line);
  return 0;
}

}  // namespace

int32_t IDMLDesignmapWriter::writeGraphicReference() {
  return writeReferenceLine(this, packageReference("Resources", "Graphic", 0));
}

int32_t IDMLDesignmapWriter::writeFontsReference() {
  return writeReferenceLine(this, packageReference("Resources", "Fonts", 0));
}

int32_t IDMLDesignmapWriter::writeStylesReference() {
  return writeReferenceLine(this, packageReference("Resources", "Styles", 0));
}

int32_t IDMLDesignmapWriter::writePreferencesReference() {
  return writeReferenceLine(this, packageReference("Resources", "Preferences", 0));
}

int32_t IDMLDesignmapWriter::writeTagsReference() {
  return writeReferenceLine(this, packageReference("XML", "Tags", 0));
}

int32_t IDMLDesignmapWriter::writeBackingStoryReference() {
  return writeReferenceLine(this, packageReference("XML", "BackingStory", 0));
}

int32_t IDMLDesignmapWriter::writeMappingReference() {
  // One of the two maps is enough for the reference. With neither, the designmap does not mention
  // a mapping part.
  if (documentData == nullptr ||
      (documentData->exportMaps == nullptr && documentData->importMaps == nullptr)) {
    return 0;
  }
  return writeReferenceLine(this, packageReference("XML", "Mapping", 0));
}

namespace {

// The reference lines of a source package's own paths, as they stand.
bool writeSourcePaths(IDMLDesignmapWriter *writer, const VKArray *paths, const char *kind) {
  // False tells the caller that there is no source list and that it has to build the references
  // from the model. A list that exists but is empty still gives true, so no references are written
  // then.
  if (paths == nullptr) return false;
  for (int64_t index = 0; index < paths->count(); ++index) {
    const auto *path = static_cast<const VKString *>(paths->objectAtIndex(index));
    if (path == nullptr || path->cString() == nullptr) continue;
    writeReferenceLine(writer,
                       std::string("<idPkg:") + kind + " src=\"" + path->cString() + "\" />\n");
  }
  return true;
}

}  // namespace

int32_t IDMLDesignmapWriter::writeMasterSpreadReferences() {
  if (documentData == nullptr) return 0;
  if (writeSourcePaths(this, documentData->masterSpreadSourcePaths, "MasterSpread")) return 0;
  const VKBinaryDict *masters = documentData->masterSpreads;
  if (masters == nullptr) return 0;
  // A QuarkXPress document lists its masters by their sequence numbers.
  const bool bySequence = documentData->documentType == kVKDocumentTypeQuarkXPress;
  // The masters already referenced, kept here rather than as a mark in each
  // master's flag word, so that writing the designmap leaves the model as it
  // was and nothing needs clearing afterwards.
  std::vector<bool> referenced(static_cast<size_t>(masters->count()), false);
  int32_t sequence = 1;
  for (int64_t position = 0; position < masters->count(); ++position) {
    int64_t candidate = position;
    // Looks for the master that carries the next number, so that the lines follow the numbers and
    // not the places in the dictionary. Masters stored with the numbers 2, 1, 3 are found at index
    // 1, then 0, then 2. For other document types candidate stays at position, which gives the
    // stored order.
    if (bySequence) {
      for (int64_t index = 0; index < masters->count(); ++index) {
        const auto *master = static_cast<const VKSpread *>(masters->objectAtIndex(index));
        if (master && !referenced[static_cast<size_t>(index)] &&
            master->record.shortValue == sequence) {
          candidate = index;
          ++sequence;
          break;
        }
      }
    }
    const auto *master = static_cast<const VKSpread *>(masters->objectAtIndex(candidate));
    // A master without a part gets no line. When it was found by its number, sequence has already
    // moved past it, so the search goes on with the next number.
    if (!spreadWriter.spreadHasPart(master)) continue;
    referenced[static_cast<size_t>(candidate)] = true;
    writeReferenceLine(this,
                       packageReference("MasterSpreads", "MasterSpread", master->record.Self));
  }
  return 0;
}

int32_t IDMLDesignmapWriter::writeSpreadReferences() {
  if (documentData == nullptr) return 0;
  // As for the masters, a source list replaces the model's spreads completely and the two are
  // never mixed. Without one, the spreads follow in stored order.
  if (writeSourcePaths(this, documentData->spreadSourcePaths, "Spread")) return 0;
  const VKBinaryDict *spreads = documentData->spreads;
  if (spreads == nullptr) return 0;
  for (int64_t index = 0; index < spreads->count(); ++index) {
    const auto *spread = static_cast<const VKSpread *>(spreads->objectAtIndex(index));
    if (!spreadWriter.spreadHasPart(spread)) continue;
    writeReferenceLine(this, packageReference("Spreads", "Spread", spread->record.Self));
  }
  return 0;
}

int32_t IDMLDesignmapWriter::writeStoryReferences() {
  const VKBinaryDict *stories = documentData ? documentData->stories : nullptr;
  if (stories == nullptr) return 0;
  // The model keeps no order numbers for stories: every story is referenced
  // in the first pass, from the last entry to the first.
  for (int64_t index = stories->count() - 1; index >= 0; --index) {
    const auto *story = static_cast<const VKStory *>(stories->objectAtIndex(index));
    // Left out are empty entries, stories without an id, from which the part's file name is made,
    // and stories flagged as not written.
    if (story == nullptr || story->record.Self == 0 ||
        (story->record.storyFlags & kVKStoryNotWritten) != 0) {
      continue;
    }
    writeReferenceLine(this, packageReference("Stories", "Story", story->record.Self));
  }
  return 0;
}
