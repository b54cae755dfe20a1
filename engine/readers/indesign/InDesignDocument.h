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

// Where the page-item reader keeps what the model has no named field for:
// slots of VKPageItemRec::nativeValues, bits of itemFlags and of moreFlags.
enum IDPageItemValue : int32_t {
  kItemChildWord1 = 0,
  kItemChildWord2 = 1,
  kItemChildCount = 2,
  kItemFirstChild = 3,
  kItemContentKind = 4,  // -1 when the item has none
  kItem48916First = 5,
  kItem48916Second = 6,
};
constexpr uint64_t kItemFlippedHorizontally = 1ull << 1;
constexpr uint64_t kItemFlippedVertically = 1ull << 2;
constexpr uint64_t kItemHasNestedItems = 1ull << 21;
constexpr uint64_t kItemIsNestedItem = 1ull << 22;
constexpr uint64_t kItemPosterItem = 1ull << 6;
constexpr uint64_t kItemIncludeGraphicProxies = 1ull << 33;
constexpr uint64_t kItemIncludeAllResources = 1ull << 34;
constexpr uint64_t kItemMoreFlag11311 = 1ull << 0;
constexpr uint64_t kItemMoreFlagClass35892Child = 1ull << 1;
// Bits of a placed graphic's VKPicBoxRec::flags and, for those the model
// names otherwise there, of its lastFlags.
constexpr uint32_t kPictureFileFound = 1u << 0;
constexpr uint32_t kPictureMedia = 1u << 15;
constexpr uint32_t kPictureNoFileLink = 1u << 7;        // lastFlags
constexpr uint32_t kPictureEmbeddedObject = 1u << 8;    // lastFlags
constexpr uint32_t kPicturePageDescription = 1u << 11;  // lastFlags
constexpr uint32_t kPictureAllowOverrides = 1u << 13;   // lastFlags
constexpr uint32_t kPicturePacket31752 = 1u << 14;      // lastFlags
constexpr uint32_t kPictureEmbeddedPreview = 1u << 16;  // lastFlags
constexpr uint32_t kPictureQRCode = 1u << 17;           // lastFlags
constexpr uint32_t kPictureGenerated = 1u << 18;        // lastFlags
constexpr uint32_t kPictureProfileDiffers = 1u << 27;   // lastFlags

// The link flag of a resource with no local file.
constexpr uint32_t kIDLinkNoLocalFile = 1u << 6;

// One text-range node: w7 parent id, w9 node id, w13 the child whose offset
// counts forward, w14 offset (absolute for a root), w15 length, w16 end,
// w17 owner key, w18 the child on the path last resolved.
struct IDTextRangeNode {
  int32_t w[19] = {};
};

// The node table of one chain of text-range objects.
struct IDTextRangeTable {
  int32_t chainId = 0;
  std::vector<IDTextRangeNode> nodes;
};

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

// Values of the document settings that the model has no place for, kept as
// read.
struct IDDocumentSettingsExtras {
  int32_t pagesPerDocument = 0;
  int32_t zeroPointValue = 0;
  int32_t gridPair[2] = {};
  // Three values stored less 1 (0, 3 and 2 when below 1), then two as read.
  int32_t textDefaults[5] = {};
  int32_t policyValue = 0;
  int32_t documentValues[2] = {};
  // The option record of packet 31752: present, a 16-bit and a 32-bit value.
  int32_t optionRecord[3] = {};
  int32_t fourValueInts[2] = {};
  double fourValueDoubles[2] = {};
  VKRef<VKString> documentStrings[2];
  // Present bit 0 and bits 1 to 5; two doubles.
  uint8_t flagGroup = 0;
  double flagGroupValues[2] = {};
  int32_t value147740 = 0;
  // From the layout preferences: the unit codes ViewPreference has no
  // field for.
  int32_t typographicUnits = 0;
  int32_t textSizeUnits = 0;
  int32_t lineUnits = 0;
  double transparencyValue = 0;
  int32_t transparencyLong = 0;
  int32_t pasteboardColor = 0;
  double pasteboardExtraMargins[4] = {};
  // From the text preferences.
  int32_t textValue51955 = 0;
  int32_t footnoteMarkerStyle = 0;
  int32_t footnoteTextStyle = 0;
  int32_t endnoteTitleStyle = 0;
  int32_t endnoteMarkerStyle = 0;
  int32_t endnoteTextStyle = 0;
  int32_t endnoteValues[5] = {};
  // From the XML export preference.
  int32_t xmlExportValue = 0;
  // From the export preferences: the EPUB title, creator, date,
  // description, rights and subject; the accessibility strings of the
  // reflowable (0) and fixed-layout (1) EPUB and their page navigation
  // switch; the fixed-layout strings and values the model has no place for.
  VKRef<VKString> epubStrings[6];
  VKRef<VKString> epubAccessibility[2][9];
  int32_t epubCreatePageNavigation[2] = {};
  int32_t epubUseSVGAs = 0;
  VKRef<VKString> fixedLayoutStrings[4];  // cover image, TOC style, publisher, id
  int32_t fixedLayoutValues[3] = {};      // the 16-bit value, ExportOrder, SpaceUnit
};

// Values of the document lists that the model has no place for, kept as
// read.
// A special character of a story's text: its marker id (a two-letter tag
// in the high 16 bits and a counter), kind (102 a table end) and position.
// Anchored objects set its kind and the text range they own.
struct IDStoryMarker {
  int32_t id = 0;
  int32_t kind = 0;
  int32_t position = 0;
  int32_t first = 0;
  int32_t end = 0;
  // A hyperlink boundary: 104 at the source's start, 105 at its end, with
  // the source object and hyperlink ids.
  int32_t boundary = 0;
  int32_t owner = 0;
  int32_t hyperlink = 0;
};

// An object anchored in a story as read: its class and object id, marker
// id (0 for a text variable), position, the text range it owns and the
// values its packets give that the model has no field for.
struct IDStoryAnchor {
  int32_t classCode = 0;
  int32_t objectId = 0;
  int32_t markerId = 0;
  int32_t position = 0;
  int32_t first = 0;
  int32_t end = 0;
  int32_t values[8] = {};
  double doubles[2] = {};
};

// What the table reader keeps of a cell beside its model record.
struct IDTableCellExtras {
  int32_t rawColumnSpan = 0;
  int32_t stylePriority = 0;
  int32_t blockRows = 0;
  int32_t blockColumns = 0;
  int32_t values49127[2] = {};
  double outerWidth = 0;
  double outerHeight = 0;
  VKRef<VKBinaryDict> inheritedAttributes;
};

// One table continuation entry.
struct IDTableContinuation {
  int32_t flags = 0;
  int32_t values[2] = {};
  double doubles[2] = {};
  int32_t more[6] = {};
};

// What the table reader keeps of a table beside its model record.
struct IDTableExtras {
  int32_t objectId = 0;
  int32_t tableStyleId = 0;
  int32_t bodyRows = 0;
  double width = 0;
  double height = 0;
  VKRef<VKBinaryDict> attributes;
  std::vector<IDTableCellExtras> cells;
  std::vector<IDTableContinuation> continuation;
};

// An owner range: the text from first to last (inclusive) belongs to the
// owner object (the story itself, a footnote, a table, a note).
struct IDOwnerRange {
  int32_t owner = 0;
  int32_t kind = 0;
  int32_t first = 0;
  int32_t last = 0;
};

// What the story reader keeps beside a story: its component ids, markers
// and owner ranges.
struct IDStoryExtras {
  int32_t characterStrand = 0;
  int32_t paragraphStrand = 0;
  int32_t textStrand = 0;
  int32_t anchorStrand = 0;
  int32_t ownerStrand = 0;
  int32_t textChain = 0;
  // The parcels of the text chain in thread order: id, text start and
  // length, and the frame showing it (0 until a frame names it).
  struct Parcel {
    int32_t id = 0;
    int32_t start = 0;
    int32_t length = 0;
    int32_t frame = 0;
  };
  std::vector<Parcel> parcels;
  std::vector<IDStoryMarker> markers;
  // Whether the markers' positions ascend (as they do for text read in one
  // piece): -1 not yet known; reset whenever a marker is added.
  int markersAscending = -1;
  // Calls visit for each marker at the position, in list order: a binary
  // search where the positions ascend, so that marking every anchor of a
  // long story stays linear.
  template <typename Visit>
  void forEachMarkerAt(int32_t position, Visit visit) {
    if (markersAscending < 0) {
      markersAscending = std::is_sorted(markers.begin(), markers.end(),
                                        [](const IDStoryMarker &a, const IDStoryMarker &b) {
                                          return a.position < b.position;
                                        })
                             ? 1
                             : 0;
    }
    if (markersAscending == 0) {
      for (IDStoryMarker &marker : markers) {
        if (marker.position == position) visit(marker);
      }
      return;
    }
    auto at = std::lower_bound(
        markers.begin(), markers.end(), position,
        [](const IDStoryMarker &marker, int32_t value) { return marker.position < value; });
    for (; at != markers.end() && at->position == position; ++at) visit(*at);
  }
  std::vector<IDOwnerRange> ownerRanges;
  bool hasOwnerRanges = false;
  std::vector<IDStoryAnchor> anchors;
  VKRef<VKArray> indexMarks;  // VKTextIndexAnchors
  // The id of the table-of-contents or index entry that generated the
  // story, the same id when an index entry took the story, and the value
  // of packet 140824.
  int32_t generatorId = 0;
  int32_t indexLink = 0;
  int32_t value140824 = 0;
  // By table object id.
  std::map<int32_t, IDTableExtras> tables;
};

struct IDDocumentListExtras {
  // The applied style of each style list by kind (the id after the list),
  // and the object lists' applied text-frame and grid styles.
  int32_t appliedStyleIds[5] = {};
  int32_t appliedTextObjectStyle = 0;
  int32_t appliedGridObjectStyle = 0;
  // The index options' separators in the order following topic, between
  // page numbers, between entries, before cross-reference, page range, entry
  // end; the style names level 1 to 4, section heading, page number,
  // cross-reference, cross-reference topic; the further string.
  VKRef<VKString> indexSeparators[6];
  VKRef<VKString> indexStyles[8];
  VKRef<VKString> indexOptionString;
  int32_t indexOptionValue = 0;
  uint8_t indexOptionFlags = 0;  // bits 1 to 4: book documents, hidden entries, section headings, empty sections
  int32_t indexHeaderSettingValue = 0;
  // The index instances (VKIndexInstance: values[0] its id, members[0] a
  // VKArray of VKIndexTextStory, members[1] its name).
  VKRef<VKArray> indexInstances;
  // Bit 5 of the linked story option; the hyphenation exceptions' language
  // ids of old documents are kept in their Self.
  bool linkedStoryFurtherOption = false;
  bool linkedPageItemPreserveKind = false;
  // The bullets' 16-bit value and the numbering defaults.
  int32_t bulletsValue = 0;
  int32_t numberingDefaults[4] = {};
  // The data-merge source file (VKLinkFileInfo) and import options: the
  // tab-delimited switch, PreserveSpaces, Encoding, Platform.
  VKRef<VKObject> dataMergeSource;
  int32_t dataMergeImport[4] = {};
  // The print settings: the stored print and booklet packets as read
  // (platform print record and preset) and what they parse into
  // (VKPrintPreference), each made by the first one read.
  VKRef<VKData> printPreferencePacket;
  VKRef<VKData> printBookletPreferencePacket;
  VKRef<VKObject> printPreference;
  VKRef<VKObject> printBookletPrintPreference;
  // The id of the default table-of-contents style.
  int32_t defaultTOCStyle = 0;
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

// One behaviour of a button (the model has no record of these fields): its
// object and kind (the packet tag), then the fields its kind stores.
class IDBehavior : public VKObject {
 public:
  int32_t objectId = 0;
  int32_t kind = 0;
  int32_t values[2] = {};
  VKRef<VKString> name;
  int32_t enabled = 0;
  VKRef<VKString> url;  // URL or file path
  int32_t anchor = 0;
  int32_t targetItem = 0;  // for show/hide fields, the field count
  int32_t zoom = 0;
  int32_t operation = 0;
  int32_t navigationPoint = 0;
  int32_t rollOff = 0;
  int32_t pageNumber = 0;
  int32_t stateObject = 0;
  int32_t stateValue = 0;
  int32_t fieldId = 0;
  int32_t showFields = 0;

 protected:
  ~IDBehavior() override = default;
};

// The behaviours of a button for one event.
class IDBehaviorList : public VKObject {
 public:
  int32_t eventCode = 0;
  int32_t count = 0;
  VKRef<VKArray> behaviors;  // IDBehavior

 protected:
  ~IDBehaviorList() override = default;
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

  // The document's settings and document-level lists, one reader per part
  // in a fixed order; 0, or -2 when the run was cancelled between parts.
  int32_t readDocumentParts();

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
  // XML preferences and tags.
  void readXMLPreferences();
  void readXMLImportPreference();
  void readXMLExportPreference();
  void readXMLTags();
  // Export preferences.
  void readHTMLExportPreference();
  void readEPubExportPreferences();
  // The EPUB accessibility strings, in this order: feature, hazard, mode,
  // mode sufficient, summary, conforms to, certified by, credentials,
  // report link. Nine owned slots.
  void readEPubMetadata(VKData *data, VKRef<VKString> *group);

  // Option groups shared by the document defaults, page items and object
  // styles; each reads at the data's position into the group.
  // A label of one key and value (the caller's), or null when either is
  // empty.
  VKArray *readLabel(VKData *data);
  void readGridDataInformation(VKData *data, VKGridDataInformationRec *group,
                               bool withCountLocation);
  void readBaselineFrameGridOption(VKData *data, VKBaselineFrameGridOption *group);
  void readTextWrapOptions(VKData *data, VKTextWrapRec *group, bool isDocumentDefault);
  void readContourOptions(VKData *data, VKContourRec *group);
  void readStoryOptions(VKData *data, VKStoryPreferenceRec *group, bool shiftOldValues);
  void readAnchoredObjectOptions(VKData *data, VKAnchoredObjectSettingRec *group);
  void readTextFrameOptions(VKData *data, VKTextFramePreferenceRec *group);
  void readTextFrameOptionsExtension(VKData *data, VKTextFramePreferenceRec *group);
  void readColumnRuleOptions(VKData *data, VKColumnRuleRec *group);
  void readObjectExportOptions(VKData *data, VKObjectExportOptionsRec *record);
  void readObjectExportTagMap(VKData *data, VKObjectStyleExportTagMapRec *record);
  // The animation of a page item (the caller's), or null when it has none.
  VKAnimationSetting *readAnimationSetting(VKData *data);

  // The custom stroke styles by object id (VKCustomStroke); null until a
  // document lists them.
  VKBinaryDict *strokeStyles() const { return strokeStyles_.get(); }
  // What the settings readers keep that the model has no place for.
  const IDDocumentSettingsExtras &settingsExtras() const { return settingsExtras_; }

  // The index: topics, options, sort options, header setting, instances.
  void readTopics();
  void readIndexOptions();
  void readIndexingSortOptions();
  void readIndexHeaderSetting();
  void readIndexInstances();
  // count header groups at the data's position (the caller's), or null for
  // a count of 0 or a damaged list.
  VKArray *readIndexHeaderGroups(VKData *data, int64_t count);
  // Dictionary, linked options, style mappings, text variables, sections.
  void readDictionaryPreference();
  void readLinkedStoryOption();
  void readLinkedPageItemOption();
  void readStyleMappings();
  void readTextVariables();
  void readSections();
  // Labels, users, assignments, articles and bullets.
  void readDocumentLabels();
  void readDocumentUsers();
  void readAssignments();
  void readArticles();
  void readBulletsAndNumbering();
  // The XMP packet of the container's metadata block, data merge, motion
  // presets.
  void readMetadataPacket();
  void readDataMerge();
  void readMotionPresets();
  // Print settings: packet 2636 (print) or 2802 (booklet) is kept and
  // parsed into the document's print preference of that kind.
  void readPrintPreferenceRecord(int32_t tag);
  void parsePrintPreference(bool isBooklet);
  // The preset of a print packet at the data's position into preference,
  // whose preset offset and wrapper bits the caller set.
  void readPrintPreset(VKData *data, VKPrintPreference *preference);
  void readPrintBookletOption();
  void readPDFComments();
  void readPreflightProfiles();
  // What the list readers keep that the model has no place for.
  const IDDocumentListExtras &listExtras() const { return listExtras_; }

  // The style lists, each only while the document has no such group.
  void readCharacterStyles();
  void readParagraphStyles();
  void readTableStyles();
  void readCellStyles();
  void readObjectStyles();
  void readTOCStyles();
  // A new style group (the caller's, never null) of the list of packet
  // listClass of the document object, or of the objects of the fallback
  // class when the packet is missing.
  VKStylesGroup *readStyleList(int32_t listClass, int32_t fallbackClass, int32_t styleKind);
  // Fills the style from its object's packets; nested lists read their
  // styles into the group. ancestors holds the ids being read above it.
  void readStyle(VKStylesGroup *group, IDMarkerPacket *object, VKStyle *style,
                 std::vector<int32_t> *ancestors);
  void readStyleHeader(VKStylesGroup *group, VKData *data, VKStyle *style);
  static void readEnabledCategories(VKData *data, VKStyle *style);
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

  // Object ids: packet tag of the resources object (32-bit n, n ids), else
  // every object of classCode (0: none); null when neither gives one.
  // *fromPacket tells which. Lists are 4-byte ids in memory order.
  VKData *listedObjectIDs(int32_t tag, int32_t classCode, bool *fromPacket);
  // n ids at the data's position, as many as its bytes hold.
  static VKData *readIDList(VKData *data, int64_t count);
  // An object by id (the caller's), or null.
  IDMarkerPacket *loadObject(int32_t objectId);

  // Swatches, colour groups, inks, trap presets and profiles, in this order.
  // The file's swatches and inks replace those of a new document.
  void readSwatches();
  void readColorGroups();
  void readInks();
  void readTrapPresets();
  void readColorProfiles();
  // Fills a zeroed colour record from a swatch object.
  void readColorRecord(IDMarkerPacket *object, VKColorData *record);
  void readInkRecord(IDMarkerPacket *object, VKInk *ink);
  // The swatch order of the swatch list; null when the file gives none.
  VKData *swatchOrder() const { return swatchOrder_.get(); }
  VKBinaryDict *colorProfiles() const { return colorProfiles_.get(); }

  // Font families and composite fonts. A font name's "<XXXX>" groups are
  // hexadecimal UTF-16 units; a name without one is answered as read.
  VKString *readFontName(VKData *data);
  void readCompositeFonts();
  void readFontFamilies();
  void markCompositeFontFamilies();
  // The font family id of a composite font entry; 0 when not read.
  int32_t compositeEntryFamily(int32_t entryId) const {
    const auto found = compositeEntryFamilies_.find(entryId);
    return found != compositeEntryFamilies_.end() ? found->second : 0;
  }

  // Languages, linguistic settings and the document lists.
  void readLanguages();
  void readLinguistics();
  void readLinkResourceMap();
  void readMojikumiTables();
  void readKinsokuTables();
  void readNumberingLists();
  void readConditions();
  int32_t documentLanguage() const { return documentLanguage_; }
  // Groups of a count n and n pairs (link resource id, object id).
  VKData *linkResourceMap() const { return linkResourceMap_.get(); }

  void readLayers();
  void readLayer(int32_t layerId);

  // Start (-1 when not found) and length of the text an owner key marks,
  // through the node table of the chain starting at chainId (loaded once).
  void textRangePosition(int32_t ownerKey, int32_t chainId, int32_t *start, int32_t *length);
  static void resolveTextRange(int32_t ownerKey, std::vector<IDTextRangeNode> *nodes,
                               int32_t *start, int32_t *length);
  const std::vector<IDTextRangeTable> &textRanges() const { return textRanges_; }

  void readHyperlinks();
  // Distinct text objects the hyperlink sources loaded.
  int32_t textObjectLoads() const { return textObjectLoads_; }

  // Links: a link packet (record before 6.0, or a reference to a link
  // object) into link and file (file path, cloud image path, asset name,
  // asset detail in location and names[0 ... 2]).
  void readLink(IDPacket *packet, VKLinkFileInfo *link, VKFileRec *file);
  void readLinkObject(IDPacket *packet, VKLinkFileInfo *link, VKFileRec *file);
  void readLinkResource(IDMarkerPacket *resource, VKLinkFileInfo *link, VKFileRec *file);
  // count characters of "%" escapes decoded; stops at a zero byte or "%00",
  // keeps malformed escapes, cuts at 1023 bytes (a warning for a cut text).
  VKString *readPercentEncodedString(VKData *data, int64_t count);
  // Before 6.0: Mac and Windows paths as "file:/Volumes/" paths, in place.
  void normalizeLinkPath(VKString *path);
  // 1 when the file is known to exist or was found beside the document.
  int32_t locateLinkedFile(VKLinkFileInfo *link, VKFileRec *file);
  void setLinkFileType(VKLinkFileInfo *link);

 protected:
  ~InDesignDocument() override;

 private:
  IDMarkerPacket *rootObject(VKRef<IDMarkerPacket> *cache, int32_t classCode);
  // The normal read in its fixed order; 0 or -2 when cancelled.
  int32_t readContents();
  // Marks every object id of the file used, so that ids made while reading
  // never equal one.
  void markFileObjectIDs();
  void readFontFamilyPacket(VKData *data, VKFontFamily *family);
  void readCompositeFontEntry(VKData *data, VKCompositeFontEntry *entry);
  void loadTextRangeChain(int32_t chainId, std::vector<IDTextRangeNode> *nodes);
  void readAssetNames(const VKString *text, VKFileRec *file);
  // The options and entries of a table-of-contents style (packet 71173).
  void readTOCStyleOptions(VKData *data, VKTOCStyleRec *record, const VKObject *paragraphs,
                           const VKObject *characters);
  // The story packets beside its text, the hyperlink boundaries among its
  // markers and the table of contents or index that generated it.
  void readStoryRecords(VKStory *story, IDMarkerPacket *object);
  // The Word/RTF or Excel import options of a linked story (packet 35876).
  void readImportOptions(VKStory *story, IDMarkerPacket *object);
  // The LinkedStoryOption bits of the resources object's packet 138514
  // (bit 0 present); 0 without the packet.
  uint8_t linkedStoryOptionBits();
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
  void readNamedGrids(VKData *data);
  void readStrokeStyles(VKData *data);
  VKString *linkedPath(IDPacket *packet);
  void readHyperlinkDestinations(VKData *data);
  void readHyperlinkAppearances(VKData *data);
  void readBookmarks(VKData *data);
  void readCrossReferenceFormats(VKData *data);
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
  bool swatchesRead_ = false;
  bool inksRead_ = false;
  bool languagesRead_ = false;
  bool linguisticsRead_ = false;
  VKRef<VKData> swatchOrder_;
  VKRef<VKBinaryDict> colorProfiles_;
  std::unordered_map<int32_t, int32_t> compositeEntryFamilies_;
  int32_t documentLanguage_ = 0;
  VKRef<VKData> linkResourceMap_;
  std::vector<IDTextRangeTable> textRanges_;
  int32_t textObjectLoads_ = 0;
  VKRef<VKBinaryDict> strokeStyles_;
  IDDocumentSettingsExtras settingsExtras_;
  IDDocumentListExtras listExtras_;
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
