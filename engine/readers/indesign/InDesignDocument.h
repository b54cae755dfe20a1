#pragma once

// The reader of InDesign documents (document type 2). The bridge makes it
// for a recognised file and drives it as every reader: openFile (the
// container), prepareToRead (the progress total from the class counters),
// read. read finds the document object and the resources object, recovers a
// damaged file through the other page-map roots, then fills the document
// data in a fixed order; a missing part leaves the defaults in place, and
// only a file whose root objects cannot be found even after recovery fails.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKColorData;
class VKShape;

// The version history entry that last saved the document.
struct IDSavedByRecord {
  static constexpr int kVersionTextCapacity = 64;

  int32_t numbers[5] = {};
  char versionText[kVersionTextCapacity] = {};  // at most 63 bytes kept
  int32_t build = 0;
  int64_t timeStamp = 0;
};

// The ids the document-defaults step sets, in the order the used swatch ids
// take them.
struct IDDefaultSwatchIDs {
  int32_t defaultFill = 0;
  int32_t colorFill = 0;
  int32_t secondColorFill = 0;
  int32_t fillE = 0;
  int32_t defaultStroke = 0;
  int32_t colorStroke = 0;
  int32_t secondColorStroke = 0;
  int32_t strokeE = 0;
  int32_t gradientFill = 0;
  int32_t unusedFill = 0;
  int32_t fillD = 0;
  int32_t gradientStroke = 0;
  int32_t unusedStroke = 0;
  int32_t strokeD = 0;
  int32_t pastedSmoothShade = 0;
  int32_t secondPastedSmoothShade = 0;
};

// A text-to-image marker: a name and the object holding its prompt.
class IDText2ImageMarker : public VKObject {
 public:
  VKRef<VKString> name;
  int32_t objectId = 0;

 protected:
  ~IDText2ImageMarker() override = default;
};

// A text-to-image entry: an image id and the marker name it uses.
class IDText2ImageEntry : public VKObject {
 public:
  int32_t imageId = 0;
  VKRef<VKString> text;

 protected:
  ~IDText2ImageEntry() override = default;
};

namespace vkReader {

class InDesignDocument : public VKDocument {
 public:
  static InDesignDocument *create(VKFilePath *path, VKAppPreferences *settings);
  InDesignDocument(VKFilePath *path, VKAppPreferences *settings);

  // 0, or -1 without a stream.
  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override;
  void adjustDefaults() override {}
  // 0, -2 (cancelled) or -3 (nothing readable, even after recovery).
  int32_t read() override;
  int64_t prepareToRead() override;

  InDesignFileMgr *fileMgr() const { return fileMgr_.get(); }
  int32_t versionCode() const { return versionCode_; }
  int32_t minorCode() const { return minorCode_; }
  uint16_t objectByteOrder() const { return objectByteOrder_; }
  // The four damaged-document flags: the constructor sets the third and
  // fourth, recovery all four.
  const int32_t *damagedFlags() const { return damagedFlags_; }
  const IDSavedByRecord &savedBy() const { return savedBy_; }
  int64_t firstTimeStamp() const { return firstTimeStamp_; }
  int64_t lastTimeStamp() const { return lastTimeStamp_; }
  const IDDefaultSwatchIDs &defaultSwatchIDs() const { return defaultIDs_; }
  // By object id and by image id; null until a document lists them.
  VKBinaryDict *text2ImageMarkers() const { return text2ImageMarkers_.get(); }
  VKBinaryDict *text2ImageEntries() const { return text2ImageEntries_.get(); }

  // Object lookups. The root objects are read on first use and kept; an
  // object without packets is not kept (the next call tries again).
  IDMarkerPacket *documentObject();
  IDMarkerPacket *resourcesObject();
  // 1 with the data at position 0 when the packet has data, else 0.
  static int32_t hasPacketData(IDPacket *packet);
  // A string field at the data's position (never null); the data is left
  // after the last character read. At most 1024 characters are kept.
  VKString *readString(VKData *data);
  // Four doubles left, top, right, bottom.
  static void readBounds(VKData *data, VKRect *rect);

  // An attribute list at the data's position: a dictionary (the caller's)
  // from attribute id to VKAttribute, or null for null data or a group
  // count outside 1 ... 65535. typeTable gives each id's value kind.
  VKBinaryDict *readAttributeList(VKData *data, const VKBinaryDict *typeTable, bool countIs32Bit,
                                  bool recordUsedIDs);

  void readVersionHistory();
  void readDefaultTextAttributes();
  void readDocumentDefaults();

  // Cloud-library links of placed images (the link text with its "%"
  // escapes decoded; invalid UTF-8 is no link): whether the text is one,
  // and, through the shared cloud-library manager, the file-system path and
  // the display name of its element as new strings (the caller's), or null.
  bool isCCLibraryPath(const VKString *link) const;
  VKString *ccLibraryImagePath(const VKString *link) const;
  VKString *ccLibraryImageName(const VKString *link) const;

  void readText2ImageMarkers();
  // The prompt of an image (the caller's), or null.
  VKString *text2ImagePrompt(int32_t imageId);

  // The shape of a path packet (the caller's), every point mapped through
  // matrix (made the identity first when its a, b, c and d are 0); null
  // when the packet holds no geometry.
  VKShape *readPathGeometry(VKData *data, VKMatrix *matrix);
  // The path of a graphic object: packet 5675 when it holds paths, else
  // 5685, through pageTransform.
  VKShape *readGraphicPath(IDMarkerPacket *object, VKMatrix *pageTransform);

  // The UI colour list: the 37 stock colours, then the document's own.
  void readUIColors();
  void buildDefaultStockColors();

  // Read steps of the parts this build does not read yet: each reads
  // nothing and leaves the defaults in place.
  void readDocumentParts();
  void readCompositeFonts();
  void readFontFamilies();
  void markCompositeFontFamilies();
  void readLanguages();
  void readLinguistics();
  void readLayers();
  void readSwatches();
  void readColorGroups();
  void readInks();
  void readTrapPresets();
  void readColorProfiles();
  void readCharacterStyles();
  void readParagraphStyles();
  void readTableStyles();
  void readCellStyles();
  void readObjectStyles();
  void readTOCStyles();
  void readHyperlinks();
  void readLinkResourceMap();
  void readMojikumiTables();
  void readKinsokuTables();
  void readBulletsAndNumbering();
  void readNumberingLists();
  void readConditions();
  void readPreflightProfiles();
  void readStories();
  void readMasterSpreads();
  void readSpreads();
  // Fills a zeroed colour record from a swatch object.
  void readColorRecord(IDMarkerPacket *object, VKColorData *record);

 protected:
  ~InDesignDocument() override;

 private:
  IDMarkerPacket *rootObject(VKRef<IDMarkerPacket> *cache, int32_t classCode);
  // The normal read in its fixed order; 0 or -2 when cancelled.
  int32_t readContents();
  // Marks every object id of the file used, so that ids made while reading
  // never equal one.
  void markFileObjectIDs();

  int32_t versionCode_ = 0;
  int32_t minorCode_ = 0;
  uint16_t objectByteOrder_ = kVKByteOrderLittleEndian;
  VKRef<InDesignFileMgr> fileMgr_;
  VKRef<IDMarkerPacket> documentObject_;
  VKRef<IDMarkerPacket> resourcesObject_;
  int32_t damagedFlags_[4] = {};
  IDSavedByRecord savedBy_;
  int64_t firstTimeStamp_ = 0;
  int64_t lastTimeStamp_ = 0;
  IDDefaultSwatchIDs defaultIDs_;
  VKRef<VKBinaryDict> text2ImageMarkers_;
  VKRef<VKBinaryDict> text2ImageEntries_;
};

}  // namespace vkReader
