#pragma once

// Writes designmap.xml: the Document element with its references to the
// other parts, and the document-wide elements that stand in it (languages,
// story list, layers, sections, users, document options, lists, indexes).
// The other parts' elements in it come from their writers.

#include <cstdint>
#include <string>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLPackageEntries;
class IDMLFontWriter;
class IDMLSwatchWriter;
class IDMLValueWriter;
class IDMLFrameSettingWriter;
class IDMLNavigationWriter;
class IDMLPreferenceWriter;
class IDMLSpreadWriter;
class IDMLStoryWriter;

class VKArray;
struct VKLanguageRow;
class VKTopicStr;
struct VKLayoutAdjustmentPreference;
struct VKTextFramePreferenceRec;

class IDMLDesignmapWriter : public IDMLPartWriter {
 public:
  IDMLDesignmapWriter(IDMLWriterContext &context, IDMLPackageEntries &package,
                      IDMLFontWriter &fonts, IDMLSwatchWriter &swatches, IDMLValueWriter &values,
                      IDMLFrameSettingWriter &frames, IDMLNavigationWriter &navigation,
                      IDMLPreferenceWriter &preferences, IDMLSpreadWriter &spreads,
                      IDMLStoryWriter &stories)
      : IDMLPartWriter(context),
        packageEntries(package),
        fontWriter(fonts),
        swatchWriter(swatches),
        valueWriter(values),
        frameWriter(frames),
        navigationWriter(navigation),
        preferenceWriter(preferences),
        spreadWriter(spreads),
        storyWriter(stories) {}

  int32_t writeDesignmap();
  // designmap.xml and the resource parts written with it.
  int32_t writeDesignmapBody();
  int32_t writeAidInstruction();
  // The Document start tag: namespace, DOMVersion, Self, StoryList, Name,
  // ZeroPoint, ActiveLayer and the colour settings.
  int32_t writeDocumentStart();
  // Properties with the index instances, the label and, from 20.0, the
  // MathML swatch; nothing when both lists are null.
  int32_t writeInstanceList(const VKArray *indexInstances, const VKArray *keyValues, bool wrapped);
  // One idPkg reference element with its src, ending in a line break.
  std::string packageReference(const char *folder, const char *kind, int32_t objectID);
  int32_t writeGraphicReference();
  int32_t writeFontsReference();
  int32_t writeStylesReference();
  int32_t writePreferencesReference();
  int32_t writeTagsReference();
  int32_t writeMasterSpreadReferences();
  int32_t writeSpreadReferences();
  int32_t writeBackingStoryReference();
  int32_t writeStoryReferences();
  int32_t writeMappingReference();
  // Languages, composition tables, numbering lists and grids.
  int32_t writeLanguages();
  void writeLanguageTableRow(const VKLanguageRow *row);
  std::string quoteCharacterText(char16_t unit);
  // Story list, text variables, layers, sections, users and cross-reference
  // formats.
  int32_t writeStoryList();
  int32_t writeLayers();
  int32_t writeSections();
  int32_t writeDocumentUsers();
  // Designmap elements whose writers are not part of this library yet.
  int32_t writeConditionalTextPreference();
  int32_t writeConditions();
  int32_t writeMotionPresets();
  int32_t writeEndnoteOption();
  int32_t writeLinkedPageItemOption();
  int32_t writeWatermarkPreference();
  int32_t writeTaggedPDFPreference();
  int32_t writeAdjustLayoutPreference(const VKLayoutAdjustmentPreference *options);
  int32_t writeHTMLFXLExportPreference();
  int32_t writePublishExportPreference();
  int32_t writeIndexes();
  // The topic at `position` of an index's topic list at nesting level
  // `level` (1 = top), with its cross-references and the topics below it;
  // `position` is left on the last topic written.
  void writeTopic(const VKArray *topics, int64_t &position, int32_t level);
  // The topic's CrossReference children, one level below it; false when it has none. The topic's
  // start tag is closed first when it is still open.
  bool writeCrossReferences(const VKTopicStr *text, int32_t level, bool startTagOpen);
  int32_t writeStyleMappings();
  int32_t writeIndexingSortOptions();
  // Top-level bookmarks, hyphenation exceptions, bullets (five built-in ones
  // without a bullet table), assignments (a built-in one without any),
  // articles, data-merge image placeholders and preflight profiles.
  int32_t writeBookmarks();
  int32_t writeHyphenationExceptions();
  int32_t writeABullets();
  int32_t writeAssignments();
  int32_t writeArticles();
  int32_t writeDataMergeImagePlaceholders();
  int32_t writePreflightProfiles();
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLPackageEntries &packageEntries;
  IDMLFontWriter &fontWriter;
  IDMLSwatchWriter &swatchWriter;
  IDMLValueWriter &valueWriter;
  IDMLFrameSettingWriter &frameWriter;
  IDMLNavigationWriter &navigationWriter;
  IDMLPreferenceWriter &preferenceWriter;
  IDMLSpreadWriter &spreadWriter;
  IDMLStoryWriter &storyWriter;
};
