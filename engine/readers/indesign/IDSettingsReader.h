#pragma once

// The document settings: version history, default text attributes and
// document defaults, document options, named grids and stroke styles, and
// the layout, text, XML and export preferences, each from its packets of
// the document and resources objects. It writes the data record's settings
// and the context's settings extras, saved-by record, default swatch ids and
// stroke styles.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;

namespace vkReader {

class IDObjectAccess;
class IDOptionGroupReader;

class IDSettingsReader {
 public:
  IDSettingsReader(IDReadContext &context, IDObjectAccess &objects, IDOptionGroupReader &options)
      : context_(context), objects_(objects), options_(options) {}
  IDSettingsReader(const IDSettingsReader &) = delete;
  IDSettingsReader &operator=(const IDSettingsReader &) = delete;

  void readVersionHistory();
  void readDefaultTextAttributes();
  void readDocumentDefaults();
  // Document options, named grids and stroke styles.
  void readDocumentOptions();
  void readResourcesOption();
  // Layout preferences.
  void readDocumentPreference();
  void readViewPreference();
  void readGuidePreference();
  void readGridPreference();
  void readTransparencyPreference();
  void readPasteboardPreference();
  void readWatermarkPreference();
  // Text preferences.
  void readTextWrapPreference();
  void readEndnoteOption();
  void readTextPreferences();
  void readStoryPreference();
  void readAnchoredObjectSetting();
  void readAnchoredObjectDefault();
  void readFootnoteOption();
  // Names the footnote and endnote styles by the style ids the two options
  // store; run once the style groups are read.
  void resolveNoteStyles();
  // XML preferences and tags.
  void readXMLPreferences();
  void readXMLImportPreference();
  void readXMLExportPreference();
  void readXMLTags();
  // Export preferences.
  void readHTMLExportPreference();
  void readEPubExportPreferences();
  // The EPUB accessibility strings, stored in this order: feature, hazard,
  // mode, mode sufficient, summary, conforms to, certified by, credentials,
  // report link. Replaces all nine texts of the group and sets its page
  // navigation switch.
  void readEPubMetadata(VKData *data, VKEpubAccessibility *group);

 private:
  void readNamedGrids(VKData *data);
  void readStrokeStyles(VKData *data);

  IDReadContext &context_;
  IDObjectAccess &objects_;
  IDOptionGroupReader &options_;
};

}  // namespace vkReader
