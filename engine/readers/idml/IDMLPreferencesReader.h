#pragma once

// The reader of Resources/Preferences.xml: the document's preference records,
// its default records (text, page items, transparency, anchored objects) and
// its print, export and XML settings. It reads through the package reader's
// tokenizer, element loops and the option readers that page items and styles
// share, and touches only the preference and default records of the
// document's data record.

#include <cstdint>

class VKData;
struct VKDocumentDataRec;

namespace vkReader {

class IDMLReader;

class IDMLPreferencesReader {
 public:
  explicit IDMLPreferencesReader(IDMLReader &reader);

  // The part's root loop; the part is open in the reader's file manager.
  int32_t readPreferencesPart();

 private:
  int32_t readPreferencesChild();
  // A print element kept whole as its XML text into *slot.
  int32_t readRawPrintElement(const char *name, VKData **slot);
  int32_t readHTMLExportPreference();
  int32_t readTransparencyDefaults();
  int32_t readPageItemDefault();
  int32_t readTextDefault();
  int32_t readPrintPreference();
  int32_t readPrintBookletPrintPreference();
  int32_t readTransparencyPreference();
  int32_t readButtonPreference();
  int32_t readTinDocumentDataObject();
  int32_t readMojikumiUiPreference();
  int32_t readChapterNumberPreference();
  int32_t readDocumentPreference();
  int32_t readPasteboardPreference();
  int32_t readViewPreference();
  int32_t readGuidePreference();
  int32_t readGridPreference();
  int32_t readLayoutAdjustmentPreference();
  int32_t readCjkGridPreference();
  int32_t readLayoutGridDataInformation();
  int32_t readStoryGridDataInformation();
  int32_t readTextPreference();
  int32_t readDictionaryPreference();
  int32_t readAnchoredObjectDefault();
  int32_t readFootnoteOption();
  int32_t readIndexOptions();
  int32_t readIndexHeaderSetting();
  int32_t readXMLPreference();
  int32_t readXMLImportPreference();
  int32_t readXMLExportPreference();
  int32_t readExportForWebPreference();
  int32_t readEPubExportPreference();
  int32_t readEPubFixedLayoutExportPreference();
  int32_t readDataMergeOption();
  int32_t readPrintBookletOption();

  IDMLReader &in_;  // the package reader: tokenizer, element loops, shared option readers
  VKDocumentDataRec *data_;
};

}  // namespace vkReader
