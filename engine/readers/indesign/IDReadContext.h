#pragma once

// What the parts of the InDesign reader share: the document they fill, the
// open file with its version and object byte order, and the records that
// several parts write or the document's users read after the reading.
// Everything else belongs to the one part that uses it.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDDocumentRecords.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

namespace vkReader {

struct IDReadContext {
  explicit IDReadContext(VKDocument &reading) : document(reading) {}
  IDReadContext(const IDReadContext &) = delete;
  IDReadContext &operator=(const IDReadContext &) = delete;

  VKDocumentDataRec *dataRec() const { return document.dataRec; }

  // The document being filled: its data record, settings and cancellation.
  VKDocument &document;
  VKRef<InDesignFileMgr> fileMgr;
  int32_t versionCode = 0;
  int32_t minorCode = 0;
  uint16_t objectByteOrder = kVKByteOrderLittleEndian;
  // The four damaged-document flags: the reader sets the third and fourth,
  // recovery all four.
  int32_t damagedFlags[4] = {};
  // The saved-by record of the version history with its first and last time
  // stamps, and the default swatch ids of the document defaults. They stay
  // with the reader rather than in the shared document data: only later
  // steps of this reader (text preferences, swatches) and the reader's users
  // read them, while the document data takes the ids the writer and the
  // views use (None, Paper, Black, Registration, the standard swatches, the
  // default fill and stroke, the smooth shades) and the version texts.
  IDSavedByRecord savedBy;
  int64_t firstTimeStamp = 0;
  int64_t lastTimeStamp = 0;
  IDDefaultSwatchIDs defaultIDs;
  IDDocumentSettingsExtras settingsExtras;
  IDDocumentListExtras listExtras;
  // The custom stroke styles by object id (VKCustomStroke); null until a
  // document lists them.
  VKRef<VKBinaryDict> strokeStyles;
  // Where the reading is: the spread being read (its 1-based number among
  // its kind), the ids of the page items being read, outermost first, and
  // the flags of the item whose graphic is being read.
  int32_t currentSpreadNumber = 0;
  bool currentSpreadMaster = false;
  std::vector<int32_t> itemPath;
  uint64_t currentItemFlags = 0;
};

}  // namespace vkReader
