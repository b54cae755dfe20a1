#pragma once

// Writes Resources/Styles.xml (the root style groups with their character,
// paragraph, table, cell, object and TOC styles, and the trap presets), the
// document's text defaults, and the object export options that object styles
// and page items share. Touches the shared context, the group counter and
// the kept export-option bytes below.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLSwatchWriter;
class IDMLValueWriter;
class IDMLTransparencyWriter;
class IDMLFrameSettingWriter;

class VKObjectExportOptions;
class VKStyle;
class VKStylesGroup;

class IDMLStyleWriter : public IDMLPartWriter {
 public:
  IDMLStyleWriter(IDMLWriterContext &context, IDMLSwatchWriter &swatches, IDMLValueWriter &values,
                  IDMLTransparencyWriter &transparency, IDMLFrameSettingWriter &frames)
      : IDMLPartWriter(context),
        swatchWriter(swatches),
        valueWriter(values),
        transparencyWriter(transparency),
        frameWriter(frames) {}

  // The document's text defaults, or the fixed defaults without them.
  int32_t writeDefaultTextStyles(bool properties);
  int32_t writeStylesXML();
  int32_t writeObjectExportOption(const VKObjectExportOptions *options);
  int32_t writeObjectExportOptionElement(const VKObjectExportOptions *options);
  // The transform attributes an object style applies, at the current depth.
  int32_t writeTransformAttributeOption(const VKStyle *style);
  int32_t writeObjectStyleExportTagMap(const VKStyle *holder);
  // "TOCStyle/..." of the TOC style that holds the key; "n" for none.
  std::string writeTOCStyleReference(int32_t tocStyleKey);
  int32_t writeRootStyleGroup(const VKStylesGroup *group, const char *elementName);
  int32_t writeRootStyleGroupMembers(const VKStylesGroup *group, int32_t rootID);
  int32_t writeStyleGroup(const VKStylesGroup *group, const VKStyle *groupRecord,
                          const char *elementName);
  int32_t writeStyleExportTagMaps(const VKStyle *style);
  int32_t writeCharacterStyle(const VKStyle *style);
  int32_t writeParagraphStyle(const VKStyle *style);
  std::string nextStyleReference(const VKStyle *style, const std::string &self);
  int32_t writeTableStyle(const VKStyle *style);
  int32_t writeCellStyle(const VKStyle *style);
  // Object styles are found by id alone (IDMLValueWriter::styleEntryForID):
  // no lookup here stands in the group's first style for an id it lacks, as
  // that pick would be arbitrary; each caller writes its built-in fallback.
  int32_t writeObjectStyle(const VKStyle *style);
  int32_t writeTOCStyles();
  int32_t writeTrapPresets();
  // A text default the document does not set: the ones with defaults of
  // their own.
  void writeMissingTextDefault(int32_t key, const char *name);
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLSwatchWriter &swatchWriter;
  IDMLValueWriter &valueWriter;
  IDMLTransparencyWriter &transparencyWriter;
  IDMLFrameSettingWriter &frameWriter;

 private:
  int32_t rootStyleGroupCounter = 1;
  // The ObjectExportOption bytes of items without options, by target
  // version (high half) and depth.
  std::unordered_map<int64_t, RecordedBytes> defaultExportOptionBytes;
};
