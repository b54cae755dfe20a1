#pragma once

// Writes Resources/Preferences.xml and the composition tables, numbering
// lists and grids of the designmap. Touches the shared context only; the
// frame, transparency and text default elements it shares with the spreads
// and styles are written by the frame setting, transparency and style
// writers.

#include <cstdint>
#include <string>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLFontWriter;
class IDMLSwatchWriter;
class IDMLValueWriter;
class IDMLTransparencyWriter;
class IDMLFrameSettingWriter;
class IDMLStyleWriter;

class VKObject;
struct VKGridDataInformationRec;

class IDMLPreferenceWriter : public IDMLPartWriter {
 public:
  IDMLPreferenceWriter(IDMLWriterContext &context, IDMLFontWriter &fonts,
                       IDMLSwatchWriter &swatches, IDMLValueWriter &values,
                       IDMLTransparencyWriter &transparency, IDMLFrameSettingWriter &frames,
                       IDMLStyleWriter &styles)
      : IDMLPartWriter(context),
        fontWriter(fonts),
        swatchWriter(swatches),
        valueWriter(values),
        transparencyWriter(transparency),
        frameWriter(frames),
        styleWriter(styles) {}

  int32_t writePreferences();
  // Element writers of other parts of the writer that spreads call.
  int32_t writeGridDataInformation(const VKGridDataInformationRec *grid);
  int32_t writeKinsokuTables();
  int32_t writeMojikumiTables();
  int32_t writeNumberingLists();
  int32_t writeNamedGrids();
  int32_t writeDocumentPreference();
  int32_t writeGridPreference();
  int32_t writeGuidePreference();
  int32_t writeDocumentMarginPreference();
  int32_t writePasteboardPreference();
  int32_t writeViewPreference();
  int32_t writeButtonPreference();
  int32_t writeChapterNumberPreference();
  int32_t writeLayoutAdjustmentPreference();
  int32_t writeTextDefault();
  int32_t writeXMLPreference();
  int32_t writeXMLImportPreference();
  int32_t writeXMLExportPreference();
  int32_t writeExportForWebPreference();
  int32_t writeTextPreference();
  int32_t writeDictionaryPreference();
  int32_t writeAnchoredObjectDefault();
  int32_t writeFootnoteOption();
  // The document's normal and booklet print settings; a kept element text
  // of a source package is written back as it stands.
  int32_t writePrintPreference();
  int32_t writePrintBookletOption();
  int32_t writePrintBookletPrintPreference();
  // One print element from a print preference (VKPrintPreference); booklet
  // selects "PrintBookletPrintPreference". Null writes the defaults.
  int32_t writePrintPreferenceElement(const VKObject *preference, bool booklet);
  // Preference elements whose writers are not part of this library yet.
  int32_t writeIndexOptions();
  int32_t writeIndexHeaderSetting();
  int32_t writePageItemDefault();
  int32_t writeTinDocumentDataObject();
  int32_t writeLayoutGridDataInformation();
  int32_t writeStoryGridDataInformation();
  int32_t writeCjkGridPreference();
  int32_t writeMojikumiUiPreference();
  int32_t writeDataMerge();
  int32_t writeDataMergeOption();
  int32_t writeEPubFixedLayoutExportPreference();
  int32_t writeEPubExportPreference();
  int32_t writeHTMLExportPreference();
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLFontWriter &fontWriter;
  IDMLSwatchWriter &swatchWriter;
  IDMLValueWriter &valueWriter;
  IDMLTransparencyWriter &transparencyWriter;
  IDMLFrameSettingWriter &frameWriter;
  IDMLStyleWriter &styleWriter;
};
