#pragma once

// The reader of InDesign documents (document type 2). The bridge makes it
// for a recognised file and drives it as every reader: openFile (the
// container), prepareToRead (the progress total from the class counters),
// read. read finds the document object and the resources object, recovers a
// damaged file through the other page-map roots, then fills the document
// data in a fixed order; a missing part leaves the defaults in place, and
// only a file whose root objects cannot be found even after recovery fails.

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKAnimationSetting;
class VKArray;
class VKColorData;
class VKCompositeFontEntry;
class VKFontFamily;
class VKInk;
class VKLinkFileInfo;
class VKPrintPreference;
class VKPageItem;
class VKShape;
class VKSpread;
class VKStyle;
class VKStory;
class VKStylesGroup;
class VKTable;
class VKTextIndexAnchor;
struct VKTOCStyleRec;
struct VKTableCellRec;
struct VKAnchoredObjectSettingRec;
struct VKDynamicTargetRec;
struct VKFlattenerSettingsRec;
struct VKGuideRec;
struct VKPageItemRec;
struct VKPicBoxRec;
struct VKSpreadRec;
struct VKBaselineFrameGridOption;
struct VKColumnRuleRec;
struct VKContourRec;
struct VKFileRec;
struct VKGridDataInformationRec;
struct VKObjectExportOptionsRec;
struct VKObjectStyleExportTagMapRec;
struct VKStoryPreferenceRec;
struct VKTextFramePreferenceRec;
struct VKTextWrapRec;

#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDStyleReader.h"
#include "engine/readers/indesign/IDFontReader.h"
#include "engine/readers/indesign/IDSwatchReader.h"
#include "engine/readers/indesign/IDPrintSettingsReader.h"
#include "engine/readers/indesign/IDIndexReader.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDHyperlinkReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/IDReadRecords.h"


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

  InDesignFileMgr *fileMgr() const { return context_.fileMgr.get(); }
  int32_t versionCode() const { return context_.versionCode; }
  int32_t minorCode() const { return context_.minorCode; }
  uint16_t objectByteOrder() const { return context_.objectByteOrder; }
  // The four damaged-document flags: the constructor sets the third and
  // fourth, recovery all four.
  const int32_t *damagedFlags() const { return context_.damagedFlags; }
  const IDSavedByRecord &savedBy() const { return context_.savedBy; }
  int64_t firstTimeStamp() const { return context_.firstTimeStamp; }
  int64_t lastTimeStamp() const { return context_.lastTimeStamp; }
  const IDDefaultSwatchIDs &defaultSwatchIDs() const { return context_.defaultIDs; }

  // The object access and field readers every part builds on.
  IDObjectAccess &objects() { return objects_; }
  IDStyleReader &styles() { return styles_; }
  IDFontReader &fonts() { return fonts_; }
  IDSwatchReader &swatches() { return swatches_; }
  IDPrintSettingsReader &printSettings() { return print_; }
  IDIndexReader &index() { return index_; }
  IDDocumentListReader &lists() { return lists_; }
  IDHyperlinkReader &hyperlinks() { return hyperlinks_; }
  IDLinkReader &links() { return links_; }
  IDTextRangeReader &textRanges() { return textRanges_; }
  IDSettingsReader &settings() { return settings_; }
  IDOptionGroupReader &optionGroups() { return options_; }
  IDPathReader &paths() { return paths_; }






  // The document's settings and document-level lists, one reader per part
  // in a fixed order; 0, or -2 when the run was cancelled between parts.
  int32_t readDocumentParts();



  // The custom stroke styles by object id (VKCustomStroke); null until a
  // document lists them.
  VKBinaryDict *strokeStyles() const { return context_.strokeStyles.get(); }
  // What the settings readers keep that the model has no place for.
  const IDDocumentSettingsExtras &settingsExtras() const { return context_.settingsExtras; }

  // What the list readers keep that the model has no place for.
  const IDDocumentListExtras &listExtras() const { return context_.listExtras; }

  // Stories: the story list (packet 546, else every story object) and
  // the XML stories, each story with its text, runs and owner ranges.
  void readStories();
  // A new story (the caller's), or null when its object is missing or has
  // no component list.
  VKStory *readStory(int32_t objectId);
  void readStoryText(VKStory *story, int32_t strandId);
  // The runs of an attribute strand (the caller's, never null).
  VKArray *readAttributeRuns(int32_t strandId, bool paragraphs);
  void readOwnerRanges(VKStory *story, int32_t strandId);
  // The first and last text position owned by ownerId; false without an
  // owner-range list.
  bool findOwnerRange(VKStory *story, int32_t ownerId, int32_t *first, int32_t *last);
  // The objects anchored in a story's text (footnotes, endnotes, notes,
  // tables, anchored groups, index marks, hyperlink anchors, text variable
  // instances), then every table of the story.
  void readStoryAnchors(VKStory *story, int32_t strandId);
  // Copies an index mark into the page references of its topic that name
  // it, in every index.
  void linkIndexMark(const VKTextIndexAnchor *mark);
  // Marks the story's PDF comment text destinations at their start
  // markers (kind 10) with their ranges.
  void linkCommentDestinations(VKStory *story);
  // Sets the kind of the story's first marker at position and, with both
  // out pointers, the range it owns (kind 10: as given; else the owner's
  // range, left unchanged without one).
  void setMarkerKind(VKStory *story, int32_t position, int32_t kind, int32_t ownerId, int32_t *first,
                     int32_t *end);
  // Fills the table of the story with this marker id and position from the
  // table object the anchor object names; a table read before is left
  // alone. Always 0.
  int32_t readTable(VKStory *story, int32_t anchorObjectId, int32_t markerId, int32_t position);
  // What the story reader keeps beside a story (by story id); null for a
  // story not read.
  const IDStoryExtras *storyExtras(int32_t storyId) const;
  // The parcels of a story's text chain object (packets 517 and 733).
  void readTextChain(VKStory *story, int32_t chainId);
  // The text options of a frame's column object and its thread: the story
  // it shows, its text range and its neighbours in the thread.
  void completeTextFrame(VKPageItem *item);

  // Master spreads (list class 5121) and spreads (1281), each only while
  // the document has none; their spread layers and page items.
  void readMasterSpreads();
  void readSpreads();
  void readSpreadList(int32_t listClass);
  // The new spread (its dictionary's), or null when the object is missing.
  VKSpread *readSpread(int32_t listClass, int32_t objectId);
  void readSpreadLayers(VKData *data, VKSpread *spread, int32_t listClass);
  void readSpreadLayer(VKSpread *spread, int32_t position, int32_t listClass, int32_t layerObjectId);
  void readFlattenerSettings(VKData *data, VKFlattenerSettingsRec *record);
  void readDynamicTargets(VKData *data, VKSpreadRec *record);
  // The timing of a spread or page item into the dynamic-target block:
  // values the list count, trigger + 1 and group count, attributes the
  // VKTimingGroups under their index.
  void readTimingSetting(VKData *data, VKDynamicTargetRec *record);

  // Page items. spreadKind is 5121 on master spreads, 0 in stories and
  // another value on spreads. A list at the data's position (a count and
  // the ids; the caller's), null for null data; items whose objects are
  // missing are left out with an error entry. An item (the caller's), or
  // null when its object is missing or names one of its own ancestors.
  VKArray *readPageItemList(int32_t spreadKind, VKData *data);
  VKPageItem *readPageItem(int32_t spreadKind, int32_t objectId);
  // Kind, shape, bounds and transform parts of an item whose packets are
  // read.
  void classifyPageItem(VKPageItem *item);
  void markHyperlinkSourcesOfItem(int32_t itemId);
  // The graphic of a frame (its first child) into its picture box.
  void readFrameContent(VKPageItemRec *record);
  // The file type of an image kind code ('TIFF' for an unknown one);
  // *media tells whether it is a media kind.
  static uint32_t fileTypeForImageKind(int32_t kindCode, bool *media);
  // The copy of a metadata packet (5896) in native order, or null when the
  // data ends before its entries do (the caller's).
  static VKData *copyImageMetadata(VKData *data);
  void readImageInformation(VKData *data, VKPicBoxRec *picture);
  // How many graphics named an embedded image object.
  int32_t embeddedImageCount() const { return embeddedImageCount_; }
  // Writes the preview of every placed graphic into the folder's
  // "Lo-Res Previews" (made when missing; existing files are kept): 0, -7
  // without an existing folder, -2 when cancelled.
  int32_t extractLowResPreviews(VKFilePath *folder) override;
  // The "Lo-Res Previews" folder the last extraction wrote into; empty
  // until one wrote an image.
  const std::string &lowResPreviewFolder() const { return lowResPreviewFolder_; }
  void readGuideRecord(VKData *data, VKGuideRec *guide);
  // Packet 26129 into the item's EPS text: its texts, and a copy of the
  // packet in big-endian order.
  void readEPSText(VKPageItemRec *record, VKData *data);

  // Interactive items. Button behaviours (packet 87553) go into the item's
  // lastMembers[0] as a VKArray of IDBehaviorList; the states of a
  // multi-state object (83233) into thirdBuffer (20-byte entries: 0, id,
  // 0, enabled, type; the active state in dynamicTarget.values[0]); its
  // appearance nodes (83238) into objectStates, each node's items in its
  // member and the last node's first item's bounds in thirdRectangle.
  void readBehaviors(VKData *data, VKPageItemRec *record);
  IDBehavior *readBehavior(int32_t objectId, int32_t kind, VKData *data);
  void readStates(VKData *data, VKPageItemRec *record);
  void readAppearanceNodes(VKData *data, VKPageItemRec *record, int32_t spreadKind);
  // Media (81924) and media content (81954) of a graphic, its media path
  // and poster (mediaMembers 0 and 1), and its QR code (packet 281).
  void readMedia(VKData *data, VKPicBoxRec *picture);
  void readMediaContent(VKData *data, VKPicBoxRec *picture);
  void readMediaPathAndPoster(IDMarkerPacket *object, VKPageItemRec *record);
  void readQRCode(int32_t qrObjectId, VKPicBoxRec *picture);




  void readLayers();
  void readLayer(int32_t layerId);




 protected:
  ~InDesignDocument() override;

 private:
  // The normal read in its fixed order; 0 or -2 when cancelled.
  int32_t readContents();
  // Marks every object id of the file used, so that ids made while reading
  // never equal one.
  void markFileObjectIDs();
  // The story packets beside its text, the hyperlink boundaries among its
  // markers and the table of contents or index that generated it.
  void readStoryRecords(VKStory *story, IDMarkerPacket *object);
  // The Word/RTF or Excel import options of a linked story (packet 35876).
  void readImportOptions(VKStory *story, IDMarkerPacket *object);
  void markHyperlinkBoundaries(VKStory *story, VKData *list);
  void linkGeneratedStory(VKStory *story, int32_t generatorId);
  // Table parts: the continuation entries of packet 66692, one cell entry
  // of the cell strand's content, the sizes the file leaves open and the
  // cells' text ranges.
  void readTableContinuation(VKData *data, int64_t tableCount, IDTableExtras *extras);
  void readCellEntry(VKData *data, int64_t runEnd, VKTable *table, VKTableCellRec *cell, IDTableCellExtras *cellExtras,
                     const VKTableCellRec *above, const IDTableCellExtras *aboveExtras);
  void deriveTableSizes(VKTable *table, IDTableExtras *extras);
  void assignCellTexts(VKStory *story, VKTable *table, IDTableExtras *extras);
  void addPageItemError(const char *text);
  void readItemChildren(VKPageItem *item, VKData *data, int32_t spreadKind);
  void readColumns(VKData *data, VKPageItemRec *record);
  void readMasterOverrides(VKData *data, VKPageItemRec *record);
  void classifyShape(VKPageItemRec *record);
  static void setPolygonFlag(VKPageItemRec *record, bool on);
  bool hasDocumentPreferences();
  void readGraphicLink(IDMarkerPacket *object, VKPicBoxRec *picture, uint32_t kindType);
  void readGraphicLayers(VKData *data, VKPicBoxRec *picture);
  // The image data of a linked graphic: its embedded object, the image of
  // packet 9505, else its preview.
  void readGraphicImage(IDMarkerPacket *object, VKPicBoxRec *picture);
  // The link packet of a graphic: 36028, or before 6.0 the link object's
  // 35844 (else 35867 itself); the link object is kept in *linkObject.
  IDPacket *graphicLinkPacket(IDMarkerPacket *object, VKRef<IDMarkerPacket> *linkObject);

  IDReadContext context_{*this};
  IDObjectAccess objects_{context_};
  IDPathReader paths_{context_, objects_};
  IDOptionGroupReader options_{context_, objects_, paths_};
  IDSettingsReader settings_{context_, objects_, options_};
  IDTextRangeReader textRanges_{context_, objects_};
  IDLinkReader links_{context_, objects_};
  IDHyperlinkReader hyperlinks_{context_, links_, objects_, textRanges_};
  IDDocumentListReader lists_{context_, links_, objects_, paths_, textRanges_};
  IDIndexReader index_{context_, objects_};
  IDPrintSettingsReader print_{context_, objects_};
  IDSwatchReader swatches_{context_, objects_};
  IDFontReader fonts_{context_, objects_};
  IDStyleReader styles_{context_, objects_, options_};
  std::map<int32_t, IDStoryExtras> storyExtras_;
  // Cells made for the document's tables so far (bounded in total).
  int64_t tableCellsMade_ = 0;
  // The spread being read (its 1-based number among its kind) and the ids
  // of the page items being read, outermost first.
  int32_t currentSpreadNumber_ = 0;
  bool currentSpreadMaster_ = false;
  std::vector<int32_t> itemPath_;
  int32_t embeddedImageCount_ = 0;
  // The flags of the item whose graphic is being read.
  uint64_t currentItemFlags_ = 0;
  std::string lowResPreviewFolder_;
};

}  // namespace vkReader
