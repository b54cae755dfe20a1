#pragma once

// A page item as the QuarkXPress item readers fill it: the model's page item
// with what the file says beside it (item kind and codes, data link, text
// chain, flag words, runaround, group members and the picture's settings),
// read by the page-item conversion and the layer placement.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/tables/VKTable.h"

namespace vkReader {

class QuarkPageItem;

// The drop shadow an "SHDQ" extension entry gives, as the item keeps it (one
// 128-byte element of QuarkItemState::dropShadow): the target item's link
// id, the colour, distance, angle, size and opacity (percent), three further
// values and the five mode bytes as read (the second is the knockout mode:
// 0 when the opacity is relative to the target's fill; the third the
// knocked-out switch).
struct QuarkShadowRecord {
  int32_t targetLinkId;
  int32_t colourId;
  double distance;
  double unused;
  double angle;
  double size;
  double opacity;
  double values[3];
  double modes[5];
};
constexpr int32_t kQuarkShadowEntrySize = 128;
static_assert(sizeof(QuarkShadowRecord) <= kQuarkShadowEntrySize);

// Bits of QuarkItemState::flags.
enum : uint64_t {
  kQuarkItemNoFill = 1ull << 0,
  kQuarkItemFlipHorizontal = 1ull << 1,
  kQuarkItemFlipVertical = 1ull << 2,
  kQuarkItemOval = 1ull << 3,
  kQuarkItemShadowCarrier = 1ull << 7,
  kQuarkItemShadowOpacityKept = 1ull << 8,
  kQuarkItemNonprinting = 1ull << 11,
  kQuarkItemTextOnPath = 1ull << 20,
  kQuarkItemUseAlternateBounds = 1ull << 24,
  kQuarkItemGroupMember = 1ull << 27,
  kQuarkItemMasterItem = 1ull << 30,
  kQuarkItemGroup = 1ull << 36,
};

// Bits of QuarkItemState::secondFlags.
enum : uint64_t {
  kQuarkItemSecondNoFill = 1ull << 0,
  kQuarkItemFillBlend = 1ull << 2,
  kQuarkItemFillBlendNew = 1ull << 3,
  kQuarkItemFrameBlend = 1ull << 4,
  kQuarkItemAnchorFromHeight = 1ull << 7,
  kQuarkItemTablePart = 1ull << 12,
  kQuarkItemTableRecord = 1ull << 13,
  kQuarkItemArabicEnhanced = 1ull << 43,
  kQuarkItemArabic = 1ull << 44,
};

// Bits of QuarkItemState::flags beyond those above.
enum : uint64_t {
  kQuarkItemOverprintFill = 1ull << 14,
  kQuarkItemOverprintStroke = 1ull << 15,
  kQuarkItemOverprintGap = 1ull << 16,
};

// One side's stroke of newer items (top, left, bottom, right as stored).
struct QuarkSideStroke {
  double width = 0;
  uint8_t flags = 0;
  int32_t style = 0;
  int32_t strokeType = 0;
  double shade = 0;
  double opacity = 0;
  int32_t colour = 0;
  int32_t blendMode = 0;
  double gapShade = 0;
  double gapOpacity = 0;
  int32_t gapColour = 0;
  int32_t gapBlendMode = 0;
  double last = 0;  // -1 when the gap has no tint, else the shade
};

// What a spreadsheet link entry gives an item: the import preferences.
struct QuarkSpreadsheetImport {
  int32_t values[10] = {};
  VKRef<VKString> sheet;
  VKRef<VKString> range;
};

// One member of a group: its key (index in block or link id) and the item
// once linked (borrowed: the block item list or the group owns it).
struct QuarkGroupMember {
  int32_t key = 0;
  QuarkPageItem *item = nullptr;
};

// The settings of a picture box's picture as the file gives them.
struct QuarkPictureState {
  VKRect bounds;  // picture units
  double fixedBounds[4] = {};
  double resolution[2] = {1, 1};  // horizontal, vertical factors
  double scale[2] = {1, 1};
  double angle = 0;
  double skew = 0;
  double offset[2] = {};  // horizontal, vertical
  int32_t colour = 0;
  double shade = 100;
  double secondShade = 100;
  uint8_t pictureByte = 0;
  uint8_t contentByte = 0;
  uint8_t bytes[4] = {};
  double values[2] = {};
  uint16_t flags = 0;  // bit 2 flip horizontal, bit 3 flip vertical, bit 5 non-printing
  uint32_t state = 0;  // bit 0 found, 2 and 3 from the item, 5, 7 no path, 10 PICT preview
  uint32_t fileType = 0;
  VKRef<VKString> path;
  double opacity = 100;
  int32_t blendMode = 0;
  int32_t clippingType = 0;
  int32_t overprint = 0;
  int32_t fileResolution = 0;
  int32_t bitDepth = 0;
  uint32_t colorSpaceTag = 0;
  int32_t fillColour = -1;
  double fillTint = -1;
  // Files from 1024: what the item record, the reference record or the
  // picture-list entry give beside the settings above. They are carried
  // for the conversion; the model has no field for most of them.
  int32_t pictureId = 0;
  uint32_t referenceValue = 0;      // the reference's picture value
  int32_t referenceValues[2] = {};  // its values 2 and 3
  int32_t listValues[5] = {};       // the picture-list entry's own values
  uint8_t flagValue = 0;            // the 7-bit value of the item record's flag word
  uint8_t furtherByte = 0;
  int32_t modeValue = 0;
  double percentages[2] = {100, 100};
  bool shapeFlag = false;    // the picture's outline shapes are read
  bool extraRecord = false;  // a record follows the box's content
  bool clippingGiven = false;
  int32_t clippingValues[16] = {};
  uint32_t clippingFlags = 0;  // bit 4: the clipping outline was read
  VKRef<VKShape> clippingShape;
  VKRef<VKData> clippingData;  // an embedded clipping path (from 2560)
};

struct QuarkItemState {
  int32_t itemIndex = 0;  // position in its block
  int32_t linkId = 0;
  // The item's layer number (the format's layerNumber): an index into the
  // project's layer list until the item is placed on its layer.
  int32_t layerIndex = 0;
  int32_t storyId = 0;
  int32_t contentCode = 0;
  int32_t boxKind = 0;
  int32_t dataBlock = 0;
  int32_t chainNext = 0;
  int32_t chainPrevious = 0;
  int32_t chainStory = 0;
  int32_t frameShape = 0;
  int32_t frameStyleCode = 0;
  uint64_t flags = 0;
  uint64_t secondFlags = 0;
  double rotation = 0;
  double skew = 0;
  VKRect alternateBounds;
  int32_t runaroundType = 0;
  VKRect runaroundOutsets;
  uint32_t runaroundFlags = 0;
  int32_t anchorMark = 0;
  double anchorOffset = 0;
  double textInset = 0;
  int32_t topIndex = 0;
  int32_t itemValue = 0;
  int32_t hyperlinkIds[2] = {};
  double fillOpacity = 100;
  double strokeOpacity = 100;
  int32_t fillBlendMode = 0;
  int32_t strokeBlendMode = 0;
  int32_t threeBitValues[3] = {};
  bool hasMembers = false;
  std::vector<QuarkGroupMember> members;
  VKRef<VKShape> frameShapeData;
  // The item's extension data (named after the XTension records it holds)
  // and its drop shadow data, one 128-byte entry.
  VKRef<VKData> xtensionData;
  VKRef<VKData> dropShadow;
  bool hasPicture = false;
  QuarkPictureState picture;
  // The story being built: its text (bytes, then UTF-16 units) and run
  // tables (character runs: format index and count; paragraph runs: format
  // index, count and a third word, all int32).
  VKRef<VKData> textData;
  VKRef<VKData> charRunTable;
  VKRef<VKData> paraRunTable;
  // The second record of a newer story's information chain, when not empty.
  VKRef<VKData> storyExtraData;
  int32_t secondStoryId = 0;  // the object id of a text path's story link

  // Newer items (format 1024 and later): what the item records give beside
  // the model's fields.
  int32_t contentId = 0;
  int32_t trapCodes[6] = {};  // A, B, C, D, E, F
  double itemAuxValue = 0;
  uint32_t itemAuxWord = 0;
  double anchorParam = 0;
  int32_t gapBlendMode = 0;
  int32_t runaroundParam1 = 0;
  int32_t runaroundParam2 = 0;
  double runaroundParam3 = 0;
  double runaroundParam4 = 0;
  int32_t runaroundParam5 = 0;
  int32_t runaroundFlagWord = 0;
  double runaroundTopRaw = 0;
  int32_t runaroundLevel = 0;
  int32_t runaroundPathValue = 0;
  int32_t runaroundPathFlag = 0;
  bool textFrameSettings = false;
  bool ignoreWrap = false;
  double textValueA = 0;
  double textValueB = 0;
  int32_t storyLinkRecordId = 0;
  // A first text box of a version-3 file: the value, the data record and
  // the two 16-bit words that follow its box part.
  int32_t firstBoxValue = 0;
  VKRef<VKData> firstBoxRecord;
  int16_t firstBoxWords[2] = {};
  int32_t textValueC = 0;
  int32_t textValueD = 0;
  int32_t chainLink = 0;
  uint8_t pathBytes[4] = {};
  int32_t pathEffect = 0;
  int32_t pathTextAlignment = 0;
  int32_t pathAlignment = 0;
  QuarkSideStroke sides[4];
  bool hasSides = false;
  // Extension entries.
  double xptValues[7] = {};  // "XPT1", "XPT2", "XPT:", "XPT3", "XPT7", "XPT9", "XPT8"
  int32_t czceIndex = 0;
  int32_t qddgValue = 0;
  int32_t zzzxValues[2] = {};  // A, B
  bool hasSpreadsheetImport = false;
  QuarkSpreadsheetImport spreadsheetImport;
  // Tables: the table a table group became (item kind 100) and, for a
  // cell's box, its index in the table's cell list.
  VKRef<VKTable> table;
  int32_t cellIndex = -1;
  VKRect textInsets;  // top, left, bottom, right of a text box
  // A text box's link extras of files before 6.0: the text link value, the
  // text extension record and, without a content id, two further values.
  int32_t textLinkValue = 0;
  VKRef<VKData> textExtension;
  int32_t textLinkExtras[2] = {};
  int32_t pictureCode = 0;
  double pictureCorner = 0;
  bool pathShapeFlag = false;
};

class QuarkPageItem : public VKPageItem {
 public:
  explicit QuarkPageItem(VKDocumentDataRec *document) : VKPageItem(document) {}
  QuarkItemState quark;

 protected:
  ~QuarkPageItem() override = default;
};

// The reader's state of an item made by the QuarkXPress readers; null for
// any other item.
inline QuarkItemState *VKQuarkItemState(VKPageItem *item) {
  auto *quarkItem = dynamic_cast<QuarkPageItem *>(item);
  return quarkItem != nullptr ? &quarkItem->quark : nullptr;
}

// Brings an item's values back into range before it is converted: tints
// and opacities outside 0 to 100 become 100, a stroke weight outside 0 to
// 86400 becomes 0 and a negative stroke type 0. This is the document's
// clampItemValues step, a free function rather than a QuarkDocument member
// because the pass of files before version 1024 runs it too and it needs
// nothing of the document.
void VKQuarkClampItemValues(VKPageItem *item);

}  // namespace vkReader
