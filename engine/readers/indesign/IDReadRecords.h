#pragma once

// The records the InDesign reader keeps beside the model: what a page item,
// a placed graphic, a story, a table and the document settings and lists
// hold that the model has no field for, and the bit and slot names of the
// model fields it fills in its own way.

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"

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
  uint8_t indexOptionFlags =
      0;  // bits 1 to 4: book documents, hidden entries, section headings, empty sections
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
