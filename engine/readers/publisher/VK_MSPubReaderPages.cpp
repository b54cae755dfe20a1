// Publisher pages and page items into the model: master pages into master
// spreads, pages into spreads, every box of a page into one page item with
// its bounds, fill, stroke, transform, text wrap, text frame, table or
// placed picture.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"

namespace vkReader {

using namespace vkPublisherBoxSetting;

namespace {

// Publisher frames, insets, wrap distances and cell sizes are multiplied by this on their way into
// the model, which works in points: 0.5 becomes 36. Line weights and corner radii are taken over
// without it.
constexpr double kPointsPerInch = 72.0;
// A table's frame is this much larger at the right and bottom.
constexpr double kTableFrameGrowth = 2.0;
// Bit in a cell's state for a grid position that has no source cell or one without a positive
// width and height. convertTable sets it in its first pass, and its later passes skip cells that
// carry it.
constexpr uint8_t kEmptyCellFlag = 8;

// Crops leave at least this share of a picture.
constexpr double kSmallestVisible = 0.001;

// The three codes convertBox copies into the item record: itemClass goes to itemKind, frameShape
// to shapeCode and contentType to ContentType. Later steps branch on them, so a changed number
// here also changes which items get line ends, text frame settings or corners.
struct ItemKind {
  int32_t itemClass;
  int32_t frameShape;
  int32_t contentType;
};

// Item class, frame shape and content type of a box kind; false for kinds
// that give no item.
bool itemKindFor(int32_t kind, ItemKind *out) {
  // Kinds 1 to 3 and anything above 14 reach the default, which leaves out untouched, so a caller
  // must test the result before reading it. convertBox maps a box with a story to 5 and one with a
  // picture to 7 first, so such a box gives an item whatever its own kind.
  switch (kind) {
    case 0:
      *out = {0, 5, 0};
      return true;
    case 4:
      *out = {5, 5, 0};
      return true;
    case 5:
      *out = {3, 5, 2};
      return true;
    case 6:
      *out = {3, 2, 2};
      return true;
    case 7:
      *out = {12, 5, 1};
      return true;
    case 8:
      *out = {13, 6, 1};
      return true;
    case 9:
      *out = {14, 9, 1};
      return true;
    case 10:
      *out = {15, 5, 1};
      return true;
    case 11:
      *out = {0, 1, 0};
      return true;
    case 12:
      *out = {7, 9, 0};
      return true;
    case 13:
      *out = {6, 6, 0};
      return true;
    case 14:
      *out = {8, 10, 0};
      return true;
    default:
      return false;
  }
}

// Finds the layer by its layerID, not by its position in the list. A spread without layers, or
// without one of that id, gives null, and convertBox then makes no item for the box.
VKSpreadLayer *activeLayerOf(VKSpread *spread, int32_t activeLayer) {
  VKArray *layers = spread->record.itemLayers.get();
  for (int64_t i = 0; layers != nullptr && i < layers->count(); ++i) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(i));
    if (layer != nullptr && layer->record.layerID == activeLayer) return layer;
  }
  return nullptr;
}

// The first item of the spread's page layer stands for the page. Null when the layer is missing or
// empty, in which case convertBox keeps its defaults of index 0 and page number 1.
VKPageItem *firstPageOf(VKSpread *spread) {
  VKSpreadLayer *pages = spread->record.pageLayer.get();
  if (pages == nullptr || !pages->record.items || pages->record.items->count() == 0) return nullptr;
  return static_cast<VKPageItem *>(pages->record.items->objectAtIndex(0));
}

// The id of the group's "no style" entry, used for runs that name no style of their own. The cast
// also yields null for a null or foreign group, and the result is then 0.
int32_t noStyleOf(const VKObject *group) {
  const auto *styles = dynamic_cast<const VKStylesGroup *>(group);
  return styles != nullptr ? styles->record.noStyleID : 0;
}

// One run over [0, end] with the style.
void addWholeRun(VKArray *runs, int32_t style, int32_t end) {
  // The run is released once the array has taken it, so the array's reference is what keeps it
  // alive.
  auto *run = new VKAttributesRun();
  run->record.appliedStyle = style;
  run->record.start = 0;
  run->record.end = end;
  runs->addObject(run);
  run->release();
}

// The units of a Publisher text, closed by a paragraph end when the text
// does not end with one.
std::u16string closedText(const char16_t *units, int64_t count) {
  // A null pointer is read as an empty text, so the result has at least one unit: empty input
  // gives the single unit 13, "AB" gives three units, and a text that already ends in 13 is left
  // as it is.
  std::u16string text(units != nullptr ? units : u"", units != nullptr ? count : 0);
  if (text.empty() || text.back() != 13) text.push_back(13);
  return text;
}

}  // namespace

// Takes x, y, width and height in inches and gives top, left, bottom and right in points, so both
// the order and the meaning of the last two values change: {1, 2, 3, 4} becomes top 144, left 72,
// bottom 432, right 288. The page origin is not included; convertBox adds it.
VKRect VK_MSPubReader::boxBounds(const double rect[4]) {
  return VKRect{rect[1] * kPointsPerInch, rect[0] * kPointsPerInch,
                (rect[1] + rect[3]) * kPointsPerInch, (rect[0] + rect[2]) * kPointsPerInch};
}

// Makes one master spread per Publisher master page, in order. That order matters because
// convertPages finds a page's master by its position in masterSpreads(), so the masters have to be
// there before the pages are converted.
void VK_MSPubReader::convertMasterPages() {
  if (delegate_ == nullptr) return;
  for (int32_t i = 0; i < masterPageCount_; ++i) {
    VKSpread *spread = VKAddMasterSpread(this, false);
    if (spread == nullptr) break;
    if (masterSpreads() != nullptr)
      dataRec->masterSpreadCount = static_cast<int32_t>(masterSpreads()->count());
    // convertBox takes its target from currentSpread rather than from a parameter, so this has to
    // be set before the page's content is converted.
    dataRec->currentSpread = spread;
    convertPageContent(delegate_->pageEntryAt(i, true, -1), i, true);
  }
}

// Makes one spread per page, links its pages to their master and then converts the boxes. A page
// without an entry still gets its spread, which stays without items, so the spread numbers keep
// matching the Publisher page numbers.
void VK_MSPubReader::convertPages() {
  if (delegate_ == nullptr) return;
  for (int32_t i = 0; i < pageCount_; ++i) {
    VKSpread *spread = VKAddSpread(this);
    if (spread == nullptr) break;
    if (spreads() != nullptr) dataRec->spreadCount = static_cast<int32_t>(spreads()->count());
    dataRec->currentSpread = spread;
    MSP_VKComponent *entry = delegate_->pageEntryAt(i, false, -1);
    // The master setting counts from 1 and 0 means no master: a value of 2 picks the spread at
    // index 1. A value past the last master spread is ignored and leaves AppliedMaster as it was.
    const int32_t master = entry != nullptr ? entry->intValue(kMasterSetting, 0) : 0;
    if (master > 0 && masterSpreads() != nullptr && master - 1 < masterSpreads()->count()) {
      auto *masterSpread = dynamic_cast<VKSpread *>(masterSpreads()->objectAtIndex(master - 1));
      // AppliedMaster holds the object id of the master spread, not its index. Every page item on
      // the spread's page layer gets the same one.
      const int32_t id = masterSpread != nullptr ? masterSpread->record.Self : 0;
      VKSpreadLayer *pages = spread->record.pageLayer.get();
      for (int64_t p = 0;
           pages != nullptr && pages->record.items && p < pages->record.items->count(); ++p) {
        static_cast<VKPageItem *>(pages->record.items->objectAtIndex(p))->record.AppliedMaster = id;
      }
    }
    convertPageContent(entry, i, false);
    stepProgress();
  }
}

// Converts the direct children of a page in their stored order, which is also the order in which
// their items are added to the layer. Children that are not boxes, and boxes of the group kind,
// are passed over. Returns -1 for a missing page and 0 otherwise, even if some boxes gave no item.
int32_t VK_MSPubReader::convertPageContent(MSP_VKComponent *page, int32_t pageIndex, bool master) {
  if (page == nullptr) return -1;
  for (int32_t i = 0; i < page->childCount(); ++i) {
    auto *box = dynamic_cast<MSP_VKBox *>(page->childAt(i));
    if (box == nullptr || box->shapeKind() == MSP_VKBox::kGroupKind) continue;
    convertBox(box, pageIndex, master);
  }
  return 0;
}

// Builds one page item in a fixed order: codes from the box kind, bounds, colours and transform,
// then text or table, wrap, outline and picture, and last the attribute dictionary. Null means
// nothing was added to the spread, since every check that can fail stands before the item is
// created. The returned item belongs to the layer's item array.
VKPageItem *VK_MSPubReader::convertBox(MSP_VKBox *box, int32_t, bool) {
  auto *spread = dataRec != nullptr ? dynamic_cast<VKSpread *>(dataRec->currentSpread) : nullptr;
  if (spread == nullptr || box == nullptr) return nullptr;
  // What the box holds outranks its own kind, and a story outranks a picture. A box of kind 12
  // with a story is treated as kind 5 and becomes class 3, shape 5, content 2. The outline test
  // further down sees this replaced value too.
  int32_t kind = box->shapeKind();
  if (box->story() != nullptr) {
    kind = 5;
  } else if (box->picture() != nullptr) {
    kind = 7;
  }
  ItemKind itemKind;
  if (!itemKindFor(kind, &itemKind)) return nullptr;
  // Groups become a rectangle's shape; the other item types keep the shape
  // of their kind (lines stay lines).
  if (box->boxType() == MSP_VKBox::kGroup) itemKind.frameShape = 5;
  MSP_VKTable *table = box->table();
  // The table growth is added in points, after the conversion from inches, and only at the right
  // and bottom, so the top left corner stays where Publisher put it.
  VKRect bounds = boxBounds(box->frame());
  if (table != nullptr) {
    bounds.bottom += kTableFrameGrowth;
    bounds.right += kTableFrameGrowth;
  }
  VKSpreadLayer *layer = activeLayerOf(spread, dataRec->ActiveLayer);
  if (layer == nullptr) return nullptr;
  if (!layer->record.items) layer->record.items = VKRef<VKArray>::adopt(new VKArray());

  // After the release the array's reference alone keeps the item alive; frame and item stay usable
  // below because nothing removes it from the layer.
  auto *frame = new VKPageItem(dataRec);
  layer->record.items->addObject(frame);
  frame->release();
  VKPageItemRec &item = frame->record;
  // The initialiser runs before the assignments that follow, so that these replace its defaults
  // and not the other way round.
  VKInitPageItemRecord(dataRec, &item);
  item.Self = VKNextObjectID(dataRec);
  item.parentSpread = spread;
  item.parentList = layer;
  item.ItemLayer = layer->record.layerID;
  item.spreadID = spread->record.Self;
  item.spreadLayerID = layer->record.ownID;
  item.indexInSpread = 0;
  item.pageNumber = 1;
  if (VKPageItem *page = firstPageOf(spread)) {
    item.page = page;
    item.indexInSpread = page->record.indexInSpread;
    item.pageNumber = page->record.pageNumber;
  }
  item.itemKind = itemKind.itemClass;
  item.shapeCode = itemKind.frameShape;
  item.ContentType = itemKind.contentType;
  item.classCode = kVKPageItemClassFrame;

  // Bounds must be final here: the transform, the outline and the picture placement are all worked
  // out from geometricBounds later on.
  bounds.top += originY_;
  bounds.bottom += originY_;
  bounds.left += originX_;
  bounds.right += originX_;
  item.geometricBounds = bounds;
  item.visibleBounds = bounds;
  // Moves the item left by half the page width, so that x is measured from the middle of the page.
  // applyFillStrokeAndTransform applies the same shift again after it has built a rotated or
  // skewed matrix.
  item.ItemTransform.tx = -pageWidth_ / 2;

  // Starts from no fill and no stroke. applyFillStrokeAndTransform replaces these only where the
  // box has a colour with a swatch, so a box without colours keeps the none swatch, tint -1 and
  // weight 0.
  item.FillColor = dataRec->noneSwatchID;
  item.FillTint = -1;
  item.StrokeColor = dataRec->noneSwatchID;
  item.StrokeTint = -1;
  item.StrokeWeight = 0;
  item.GapColor = dataRec->noneSwatchID;
  item.GapTint = -1;
  item.StrokeType = kVKSolidStrokeType;

  // Class 0 comes from kinds 0 and 11 alone, so other items keep the line ends the initialiser
  // gave them.
  if (itemKind.itemClass == 0) {
    item.strokeExtras->LeftLineEnd = box->intValue(kLineStartSetting, 0);
    item.strokeExtras->RightLineEnd = box->intValue(kLineEndSetting, 0);
  }
  if (box->intValue(kNonprintingSetting, 0) != 0) item.itemFlags |= kVKPageItemNonprinting;
  applyFillStrokeAndTransform(box, &item);

  // A story has already forced class 3, so the extra tests matter chiefly for tables, which can
  // sit in a box of another class and still need the text frame settings.
  if (itemKind.itemClass == 3 || box->story() != nullptr || table != nullptr) {
    VKTextFramePreferenceRec &text = item.textFramePreferences.get();
    // Publisher's setting counts the columns beyond the first: 0 gives one column and 2 gives
    // three. The gutter is converted from inches when it is set, while the fallback of 432 is used
    // as it stands.
    text.TextColumnCount = box->intValue(kColumnCountSetting, 0) + 1;
    text.TextColumnGutter = box->has(kColumnSpacingSetting)
                                ? box->doubleValue(kColumnSpacingSetting, 0) * kPointsPerInch
                                : 432;
    // The insets come as left, top, right, bottom, and the rectangle is filled as top, left,
    // bottom, right, hence the swapped indices. The wrap distances below follow the same order.
    const double *insets = box->textInsets();
    text.InsetSpacing = VKRect{insets[1] * kPointsPerInch, insets[0] * kPointsPerInch,
                               insets[3] * kPointsPerInch, insets[2] * kPointsPerInch};
    // The table goes first: a box with both a table and a story gets only the story made for the
    // table's anchor.
    if (table != nullptr) {
      convertTableFrame(box, frame, table);
    } else if (box->story() != nullptr) {
      convertTextFrame(box, frame, box->story());
    }
  }

  // Boxes that opt out of wrapping skip the block and leave the item's wrap record untouched.
  if (!box->boolValue(kNoWrapSetting, false)) {
    VKTextWrapRec &wrap = item.textWrap.get();
    const int32_t type = box->intValue(kWrapTypeSetting, 0);
    const int32_t side = box->intValue(kWrapSideSetting, 0);
    // Each wrap type from 1 to 4 gives mode 3, and the side setting then refines it: sides 1, 2
    // and 3 become 1, 2 and 5, while side 4 changes the mode itself to 1. Any other side gives 0.
    // Other types leave mode and side at their defaults.
    if (type >= 1 && type <= 4) {
      wrap.TextWrapMode = 3;
      switch (side) {
        case 1:
          wrap.TextWrapSide = 1;
          break;
        case 2:
          wrap.TextWrapSide = 2;
          break;
        case 3:
          wrap.TextWrapSide = 5;
          break;
        case 4:
          wrap.TextWrapMode = 1;
          wrap.TextWrapSide = 0;
          break;
        default:
          wrap.TextWrapSide = 0;
          break;
      }
    }
    // Distances are taken over for wrap type 1 alone, and not when side 4 has switched the mode to
    // 1. In the other cases the offsets stay at their defaults.
    if (type == 1 && side != 4) {
      const double *distances = box->wrapDistances();
      wrap.TextWrapOffset = VKRect{distances[1] * kPointsPerInch, distances[0] * kPointsPerInch,
                                   distances[3] * kPointsPerInch, distances[2] * kPointsPerInch};
    }
    if (box->boolValue(kInverseWrapSetting, false)) wrap.flags |= kVKTextWrapInverse;
  }

  // Has to follow applyFillStrokeAndTransform, which chooses the corners from the shapeCode of the
  // kind table. convertOutline then replaces that code with the oval or polygon one if it builds a
  // path.
  if (kind == MSP_VKBox::kEllipse || kind == MSP_VKBox::kOutline) convertOutline(box, &item);
  if (auto *image = dynamic_cast<MSP_VKImage *>(box->picture())) convertImage(box, &item, image);
  // The dictionary is written from the record as it stands, so this comes last: a step moved below
  // it would change the record without changing the attributes.
  item.attributes = VKRef<VKBinaryDict>::adopt(VKWritePageItemAttributes(&item));
  return frame;
}

// Overwrites the defaults set by convertBox with what the box holds. It reads itemKind, shapeCode
// and geometricBounds, so those have to be filled in before the call.
void VK_MSPubReader::applyFillStrokeAndTransform(MSP_VKBox *box, VKPageItemRec *item) {
  if (auto *fill = dynamic_cast<MSP_VKColor *>(box->objectValue(kFillSetting, nullptr))) {
    // A swatch id of 0 means the colour has none, and the item then keeps the none swatch and its
    // tint of -1. Tints turn from a share into a percentage capped at 100: 0.35 becomes 35 and 1.2
    // becomes 100.
    if (const int32_t swatch = swatchIdOf(fill)) {
      item->FillColor = swatch;
      item->FillTint = std::min(fill->tint() * 100, 100.0);
    }
  }
  // The stroke needs both a line colour and a positive weight. A box with a colour but no width
  // setting reads as 0 here and stays without a stroke.
  const double weight = box->doubleValue(kLineWidthSetting, 0);
  if (auto *line = dynamic_cast<MSP_VKColor *>(box->objectValue(kLineColourSetting, nullptr));
      line != nullptr && weight > 0) {
    if (const int32_t swatch = swatchIdOf(line)) {
      item->StrokeColor = swatch;
      item->StrokeWeight = weight;
      item->StrokeTint = std::min(line->tint() * 100, 100.0);
    }
  }
  // The box keeps a Publisher line style; the item takes the stroke type
  // that style stands for.
  if (box->has(kStrokeTypeSetting))
    item->StrokeType = strokeTypeForLineStyle(box->intValue(kStrokeTypeSetting, 0));
  const int32_t shape = item->shapeCode;
  // Kinds 8 and 13 of the kind table carry shape 6 and classes 13 and 6. Testing the class as well
  // keeps the corners for a group box, whose shape convertBox has set to 5. Without a corner
  // setting the radius is 12.
  if (item->itemKind == 13 || item->itemKind == 6 || (shape >= 6 && shape <= 8)) {
    item->strokeExtras->CornerOption = kVKCornerOptionFirst;
    item->strokeExtras->CornerRadius =
        box->has(kCornerSetting) ? box->doubleValue(kCornerSetting, 0) : 12;
  }
  const double rotation = box->doubleValue(kRotationSetting, 0);
  const double skew = box->doubleValue(kSkewSetting, 0);
  const bool flipH = (box->intValue(kFlipHSetting, 0) & 1) != 0;
  const bool flipV = (box->intValue(kFlipVSetting, 0) & 1) != 0;
  if (rotation != 0 || skew != 0) {
    VKMakeTransform(&item->geometricBounds, &item->ItemTransform, rotation, skew, 1, 1, flipH,
                    flipV);
    // The shift by half the page width is applied to the tx that VKMakeTransform leaves, which
    // puts turned and skewed items in the same page-centred coordinates as the plain ones.
    item->ItemTransform.tx -= pageWidth_ / 2;
  }
}

// Makes the frame's story from a copy of the units and gives it empty run arrays. The callers fill
// those arrays themselves, taking the range to cover from the story's textLength, and finish the
// story with VKFinishStory once runs and any table are in place.
VKStory *VK_MSPubReader::makeStory(VKPageItem *frame, const char16_t *units, int64_t count) {
  // The buffer starts with no elements of two bytes each and room for count; appendElements then
  // makes the space the units are copied into. With a count of 0 nothing is copied.
  auto *text = new VKData(2, 0, count, 64, true);
  if (count > 0 && text->appendElements(count, false) != nullptr)
    std::copy(units, units + count, reinterpret_cast<char16_t *>(text->bytes()));
  VKStory *story = VKAddFrameStory(dataRec, frame, text);
  VKStoryRec &record = story->record;
  record.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  record.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  return story;
}

namespace {

// Walks Publisher runs in order over [first, last): each run of length n > 0
// takes the next n units, cut at last.
template <typename Visit>
void walkRuns(VKArray *runs, int32_t first, int32_t last, Visit visit) {
  // Only the lengths of the runs count, their own start positions are not read. From first 10 to
  // last 15, lengths 3, 0 and 9 give [10, 13) and [13, 15): the empty run is skipped and the long
  // one cut. The 64-bit position keeps a huge length from overflowing before the cut.
  int64_t position = first;
  for (int64_t i = 0; runs != nullptr && i < runs->count() && position < last; ++i) {
    auto *run = dynamic_cast<MSP_VKStyle *>(runs->objectAtIndex(i));
    if (run == nullptr || run->range().length <= 0) continue;
    const int64_t end = std::min<int64_t>(position + run->range().length, last);
    visit(run, static_cast<int32_t>(position), static_cast<int32_t>(end));
    position = end;
  }
}

// Returns the run after releasing it, which is sound because the array holds a reference; the
// callers use the pointer at once to attach the attributes.
VKAttributesRun *appendRun(VKArray *runs, int32_t style, int32_t start, int32_t end) {
  auto *run = new VKAttributesRun();
  run->record.appliedStyle = style;
  run->record.start = start;
  run->record.end = end;
  runs->addObject(run);
  run->release();
  return run;
}

}  // namespace

void VK_MSPubReader::convertParagraphRuns(VKStory *story, VKArray *runs, int32_t first,
                                          int32_t last) {
  VKArray *target = story->record.paragraphRuns.get();
  const int32_t noStyle = noStyleOf(dataRec->paragraphStyleGroup);
  // The target may already hold runs, since all cells of a table share one story. Comparing with
  // the count at the start shows whether this call added any, which an empty-array test could not.
  const int32_t before = static_cast<int32_t>(target->count());
  walkRuns(runs, first, last, [&](MSP_VKStyle *run, int32_t start, int32_t end) {
    auto *sheet = delegate_ != nullptr
                      ? dynamic_cast<MSP_VKStyle *>(delegate_->styleAt(run->sheetIndex()))
                      : nullptr;
    // A sheet whose paragraphStyleId is 0 has no style in the model and counts as unstyled.
    const int32_t styleId =
        sheet != nullptr && sheet->paragraphStyleId != 0 ? sheet->paragraphStyleId : noStyle;
    run->markParagraphStyle();
    // The run writes what differs from the style it applies.
    VKParaAttribs base;
    VKResetParaAttribs(dataRec, &base);
    VKCharAttribs baseCharacter;
    VKResetCharAttribs(dataRec, &baseCharacter);
    if (sheet != nullptr) {
      // The base is the defaults plus the sheet's settings, and the run's settings go on top of a
      // copy of it. The order decides which value wins: defaults, then sheet, then run.
      applyParagraphSettings(sheet, &base);
      applyCharacterSettings(sheet, &baseCharacter);
    }
    VKParaAttribs paragraph;
    VKCopyParaAttribs(&base, &paragraph);
    applyParagraphSettings(run, &paragraph);
    VKBinaryDict *dictionary = nullptr;
    // With a real style the base is passed, so only the differences are written: a run that
    // repeats its sheet's values adds nothing for them. Without a style there is nothing to
    // inherit from, and the null base makes the writer put down the run's values in full.
    VKWriteParagraphRangeAttributes(styleId == noStyle ? nullptr : &base, &paragraph, &dictionary);
    appendRun(target, styleId, start, end)->record.attributes =
        VKRef<VKBinaryDict>::adopt(dictionary);
    // Pairs with the resets above; the three records are local to this visit and need releasing
    // once per run, after the dictionary has been written.
    VKReleaseParaAttribs(&paragraph);
    VKReleaseParaAttribs(&base);
    VKReleaseCharAttribs(&baseCharacter);
  });
  if (static_cast<int32_t>(target->count()) == before) addWholeRun(target, noStyle, last);
}

void VK_MSPubReader::convertCharacterRuns(VKStory *story, VKArray *runs, int32_t first,
                                          int32_t last) {
  VKArray *target = story->record.characterRuns.get();
  const int32_t noStyle = noStyleOf(dataRec->characterStyleGroup);
  const int32_t before = static_cast<int32_t>(target->count());
  walkRuns(runs, first, last, [&](MSP_VKStyle *run, int32_t start, int32_t end) {
    auto *sheet = delegate_ != nullptr
                      ? dynamic_cast<MSP_VKStyle *>(delegate_->styleAt(run->sheetIndex()))
                      : nullptr;
    // The paragraph style carries the sheet's character settings; a run
    // writes every setting it resolves to, so that nothing of another style
    // shows through.
    VKCharAttribs character;
    VKResetCharAttribs(dataRec, &character);
    // The sheet goes first so that the run's own settings override it. The merged result is
    // written against a null base and applied with the no-style id, so character runs do not
    // depend on any character style.
    if (sheet != nullptr) applyCharacterSettings(sheet, &character);
    applyCharacterSettings(run, &character);
    VKBinaryDict *dictionary = nullptr;
    VKWriteCharacterRangeAttributes(nullptr, &character, &dictionary);
    appendRun(target, noStyle, start, end)->record.attributes =
        VKRef<VKBinaryDict>::adopt(dictionary);
    VKReleaseCharAttribs(&character);
  });
  if (static_cast<int32_t>(target->count()) == before) addWholeRun(target, noStyle, last);
}

void VK_MSPubReader::convertTextFrame(MSP_VKBox *box, VKPageItem *frame, VKObject *object) {
  // A story object of another type gives a null source, and the code below then makes a story of a
  // single paragraph end.
  auto *source = dynamic_cast<MSP_VKTextStory *>(object);
  // Recorded before the early return, so that boxes which only repeat a story are known to
  // threadStoryFrames too.
  storyFrames_[box] = frame;
  // A story shown in several boxes is made once; the later boxes are
  // threaded to it once every page is converted.
  if (auto found = convertedStories_.find(object); found != convertedStories_.end()) {
    // The link gets just the story and its id for now; the text range and the neighbouring frames
    // are filled in by threadStoryFrames.
    VKTextLinkRec &link = frame->record.storyLink.get();
    link.story = &found->second->record;
    link.ParentStory = found->second->record.Self;
    return;
  }
  const PubText *units = source != nullptr ? source->text16() : nullptr;
  const std::u16string text = closedText(units != nullptr ? units->units() : nullptr,
                                         units != nullptr ? units->length() : 0);
  VKStory *story = makeStory(frame, text.data(), static_cast<int64_t>(text.size()));
  const int32_t last = story->record.textLength;
  // units can only be non-null when source is, so this one test guards both pointers. With null
  // runs the conversion falls back to one unstyled run over the whole text.
  convertParagraphRuns(story, units != nullptr ? source->paragraphRuns() : nullptr, 0, last);
  convertCharacterRuns(story, units != nullptr ? source->characterRuns() : nullptr, 0, last);
  VKFinishStory(dataRec, story);
  convertedStories_[object] = story;
  // Kept beside the map so that stories are threaded in the order they were made. Each object
  // enters once, because repeats return above.
  storyOrder_.push_back(object);
}

// Links the frames of every story that Publisher lists in two or more boxes. It relies on
// storyFrames_ being complete, so it must run after all pages and master pages have been
// converted; a box converted later would be missing from its chain.
void VK_MSPubReader::threadStoryFrames() {
  for (const VKObject *object : storyOrder_) {
    auto *source = dynamic_cast<const MSP_VKTextStory *>(object);
    if (source == nullptr || source->componentCount() < 2) continue;
    VKStoryRec &story = convertedStories_[object]->record;
    std::vector<VKPageItem *> frames;
    // The chain follows Publisher's component order, not the order in which the boxes were
    // converted. Boxes that gave no frame are left out and a frame listed twice is taken once;
    // with fewer than two left the story keeps its single frame.
    for (int32_t i = 0; i < source->componentCount(); ++i) {
      auto found = storyFrames_.find(source->componentAt(i));
      if (found == storyFrames_.end()) continue;
      if (std::find(frames.begin(), frames.end(), found->second) == frames.end())
        frames.push_back(found->second);
    }
    if (frames.size() < 2) continue;
    // The head of the chain may be another frame than the one the story was made with, so the
    // story's first frame is set anew.
    story.firstFrame = frames.front();
    story.firstChainID = frames.front()->record.Self;
    for (size_t i = 0; i < frames.size(); ++i) {
      VKTextLinkRec &link = frames[i]->record.storyLink.get();
      link.story = &story;
      link.ParentStory = story.Self;
      // How the text divides over the frames is a matter of layout: the
      // first frame takes all of it and the thread carries the rest on.
      link.textStart = i == 0 ? 0 : story.textLength;
      // For three frames and a text of 100 units the first link gets start 0 and length 100, the
      // other two start 100 and length 0. Previous and next hold frame ids, with 0 at either end
      // of the chain.
      link.textLength = i == 0 ? story.textLength : 0;
      link.PreviousTextFrame = i > 0 ? frames[i - 1]->record.Self : 0;
      link.NextTextFrame = i + 1 < frames.size() ? frames[i + 1]->record.Self : 0;
    }
  }
}

void VK_MSPubReader::convertTableFrame(MSP_VKBox *box, VKPageItem *frame, MSP_VKTable *table) {
  // The frame's story is just the table marker and its paragraph end. The marker at unit 0 is the
  // place convertTable's anchorPosition refers to.
  const char16_t units[2] = {kVKTableMarker, 13};
  VKStory *story = makeStory(frame, units, 2);
  addWholeRun(story->record.paragraphRuns.get(), noStyleOf(dataRec->paragraphStyleGroup),
              story->record.textLength);
  addWholeRun(story->record.characterRuns.get(), noStyleOf(dataRec->characterStyleGroup),
              story->record.textLength);
  // The table has to be attached before VKFinishStory, so that the story is finished with its
  // table in place.
  convertTable(box, frame, story, table);
  frame->record.storyLink->textLength = story->record.textLength;
  VKFinishStory(dataRec, story);
}

// Works in passes that depend on each other: the first fills cells and gathers row heights and
// column widths, the second widens the cells from those widths, the third collects the texts, and
// the last marks the cells under spans. Cells lie row by row at index r * columns + c, while the
// source is asked by column first.
void VK_MSPubReader::convertTable(MSP_VKBox *box, VKPageItem *frame, VKStory *story,
                                  MSP_VKTable *source) {
  if (story == nullptr || source == nullptr) return;
  const int32_t rows = source->rows();
  const int32_t columns = source->columns();
  if (rows <= 0 || columns <= 0) return;
  auto *table = new VKTable();
  VKTableRec &record = table->record;
  record.Self = VKNextObjectID(dataRec);
  // The model keeps a table's anchor in the table record itself (its key,
  // the anchor's position and that position + 1), not in an anchor list of
  // the story: the story's one table stands at the anchor unit 0.
  record.tableKey = kVKTableKeyTag;
  record.anchorPosition = 0;
  record.anchorValue = 1;
  record.values[0] = VKNextObjectID(dataRec);
  record.BodyRowCount = rows;
  record.ColumnCount = columns;
  // The grid is built from the row and column counts, so both are set before it. Anything but 0 is
  // a failure, and the table is given up before its rows, columns or cells are touched.
  if (VKMakeTableGrid(table) != 0) {
    table->release();
    return;
  }
  VKInitCellAttribs(dataRec, &record.defaults);
  (void)box;
  (void)frame;
  auto *rowRecords = reinterpret_cast<VKTableRowRec *>(record.rows->bytes());
  auto *columnRecords = reinterpret_cast<VKTableColumnRec *>(record.columns->bytes());
  for (int32_t r = 0; r < rows; ++r) {
    rowRecords[r].AutoGrow = -1;
    rowRecords[r].KeepWithNextRow = -1;
    rowRecords[r].StartRow = -1;
  }
  int32_t index = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c, ++index) {
      VKTableCellRec *cell = table->cellAt(index);
      if (cell == nullptr) continue;
      cell->Self = VKNextObjectID(dataRec);
      cell->row = r;
      cell->column = c;
      const MSP_VKTableCell *from = source->cellAt(c, r);
      const double width = from != nullptr ? from->width() * kPointsPerInch : 0;
      const double height = from != nullptr ? from->height() * kPointsPerInch : 0;
      // Every cell starts with the table's default attributes, the empty ones included; only cells
      // with a real size go on to get insets and spans of their own.
      cell->attributes = record.defaults;
      if (from == nullptr || !(width > 0) || !(height > 0)) {
        cell->state |= kEmptyCellFlag;
        continue;
      }
      cell->bounds = VKRect{0, 0, height, width};
      // Publisher's spans count the extra rows and columns: 0 is an unmerged cell and 2 covers
      // three.
      cell->RowSpan = from->rowSpan() + 1;
      cell->ColumnSpan = from->columnSpan() + 1;
      // A row is as high as its highest cell and a column as wide as its widest, so these values
      // are final only when the pass has seen all cells.
      rowRecords[r].SingleRowHeight = std::max(rowRecords[r].SingleRowHeight, height);
      columnRecords[c].SingleColumnWidth = std::max(columnRecords[c].SingleColumnWidth, width);
      cell->attributes.LeftInset = from->inset(0) * kPointsPerInch;
      cell->attributes.TopInset = from->inset(1) * kPointsPerInch;
      cell->attributes.RightInset = from->inset(2) * kPointsPerInch;
      cell->attributes.BottomInset = from->inset(3) * kPointsPerInch;
      // Written after the insets, so that the cell's dictionary contains them.
      cell->cellAttributes = VKWriteCellAttributes(dataRec, cell);
    }
  }
  // A cell's rectangle is as wide as the box inside its insets, as the
  // other readers keep it, over the columns it spans: Publisher gives each
  // cell its column's whole width, a merged cell that of its first column
  // only. Its height stays its row's, which the views take as the height
  // around its text.
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      VKTableCellRec *cell = table->cellAt(r * columns + c);
      if (cell == nullptr || (cell->state & kEmptyCellFlag) != 0) continue;
      // For a cell of ColumnSpan 3 in column 0 with columns of 50, 60 and 70 points, the width
      // starts at 50 and grows to 180. A span that runs past the last column is cut there.
      double width = cell->bounds.right;
      for (int32_t dc = 1; dc < cell->ColumnSpan && c + dc < columns; ++dc)
        width += columnRecords[c + dc].SingleColumnWidth;
      // The full width is stored first because VKCellOuterWidth measures the cell as it stands.
      // What it adds is then taken off: with a width of 100 and an outer width of 108 the
      // rectangle ends up 92 wide. Insets larger than the cell give 0, never a negative width.
      cell->bounds.right = width;
      cell->bounds.right = std::max(0.0, width - (VKCellOuterWidth(cell) - width));
    }
  }

  // Cell texts, each closed by a paragraph end, in a story of the table's
  // own (the table's cell story, as the IDML reader keeps them too) rather
  // than after the anchor in the frame's story: the frame's story stays the
  // anchor and its return, and the cells' runs need no offset past it.
  auto cellStory = VKRef<VKStory>::adopt(new VKStory());
  VKStoryRec &cells = cellStory->record;
  cells.Self = VKNextObjectID(dataRec);
  cells.text = VKRef<VKData>::adopt(new VKData(2, 0, 64, 64, true));
  cells.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  cells.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  // The index has to advance even for cells that are skipped, which is why it sits in the loop
  // header and not at the end of the body.
  index = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c, ++index) {
      VKTableCellRec *cell = table->cellAt(index);
      const MSP_VKTableCell *from = source->cellAt(c, r);
      if (cell == nullptr || from == nullptr || (cell->state & kEmptyCellFlag) != 0) continue;
      const PubText *text = from->text();
      // Offsets are counts of units in the shared cell story. Texts "AB" and "" store A, B, 13,
      // 13: the first cell has start 0 and length 2, the second start 3 and length 0.
      const int32_t start = static_cast<int32_t>(cells.text->count());
      if (text->length() > 0)
        VKAppendStoryText(cellStory.get(), text->units(), static_cast<int32_t>(text->length()));
      const int32_t end = static_cast<int32_t>(cells.text->count());
      const char16_t paragraphEnd = 13;
      VKAppendStoryText(cellStory.get(), &paragraphEnd, 1);
      cell->textStart = start;
      cell->textLength = end - start;
      // The range ends at end + 1 so that the runs can reach the cell's closing paragraph end,
      // which textLength leaves out.
      convertParagraphRuns(cellStory.get(), from->paragraphRuns(), start, end + 1);
      convertCharacterRuns(cellStory.get(), from->characterRuns(), start, end + 1);
    }
  }
  cells.textLength = static_cast<int32_t>(cells.text->count());
  cells.textLengthWithEnd = cells.textLength;
  record.cellStory = cellStory.get();
  // Holds a reference of its own, so the cell story lives on with the table after the local
  // reference is gone.
  record.readerObject = VKRef<VKObject>::retain(cellStory.get());

  // Cells covered by another's span keep no text of their own.
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      const VKTableCellRec *cell = table->cellAt(r * columns + c);
      if (cell == nullptr || (cell->state & kEmptyCellFlag) != 0) continue;
      // A cell at row 0, column 0 that spans two rows and two columns marks (0,1), (1,0) and (1,1)
      // but not itself. The limits keep a span that is too large inside the grid.
      for (int32_t dr = 0; dr < cell->RowSpan && r + dr < rows; ++dr)
        for (int32_t dc = 0; dc < cell->ColumnSpan && c + dc < columns; ++dc)
          if (dr != 0 || dc != 0)
            if (VKTableCellRec *covered = table->cellAt((r + dr) * columns + c + dc))
              covered->state |= kVKCellCoveredBySpan;
    }
  }
  if (!story->record.tables) story->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story->record.tables->addObject(table);
  table->release();
}

// Turns the box's picture into the item's graphic content: scales, offset, size, file type, data
// and a made-up name. Without data it returns before touching the item, which then stays an
// ordinary frame. It needs the item's final geometricBounds.
void VK_MSPubReader::convertImage(MSP_VKBox *box, VKPageItemRec *item, MSP_VKImage *image) {
  VKData *bytes = image->data();
  if (bytes == nullptr || bytes->length() <= 0) return;
  item->ContentType = 1;
  item->itemFlags |= kVKPageItemPictureContainer;
  item->graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKPicBoxRec &picture = item->graphicContent->record;
  VKInitPicBoxRecord(dataRec, &picture);
  picture.Self = VKNextObjectID(dataRec);

  const VKRect &bounds = item->geometricBounds;
  const double width = bounds.right - bounds.left;
  const double height = bounds.bottom - bounds.top;
  picture.imageInfo.horizontalResolution = 72;
  picture.imageInfo.verticalResolution = 72;
  // Crops are kept within the picture: together they never hide it all.
  auto crop = [box](int32_t key) { return std::clamp(box->doubleValue(key, 0), 0.0, 1.0); };
  double left = crop(kCropLeftSetting), right = crop(kCropRightSetting);
  double top = crop(kCropTopSetting), bottom = crop(kCropBottomSetting);
  // Keeps the divisions below away from zero. Crops of 0.6 on both sides add up to 1.2, so each
  // becomes 0.4995, which leaves 0.001 of the picture and a scale of 1000.
  if (left + right > 1 - kSmallestVisible) left = right = (1 - kSmallestVisible) / 2;
  if (top + bottom > 1 - kSmallestVisible) top = bottom = (1 - kSmallestVisible) / 2;
  picture.horizontalScale = 1 / (1 - left - right);
  picture.verticalScale = 1 / (1 - top - bottom);
  VKNormalizeImageScale(&picture);
  // The frame shows the part of the picture the crops leave: the whole
  // picture is larger than the frame by the scales and starts before the
  // frame's top left by the left and top crops, the frame clipping it.
  const double fullWidth = width / (1 - left - right);
  // With crops of 0.25 left and right, a frame 200 points wide gives a scale of 2, a whole picture
  // 400 wide and a tx 100 to the left of the frame. The sizes are worked out from the crops and
  // not from the stored scales, which have already been through VKNormalizeImageScale.
  const double fullHeight = height / (1 - top - bottom);
  picture.contentBounds = VKRect{0, 0, fullHeight, fullWidth};
  // The picture's size is the frame's in points at 72 pixels per inch (the
  // whole picture's, crops included), with 8-bit RGB samples: the embedded
  // data is not probed for its own.
  picture.imageInfo.pixelWidth = static_cast<int32_t>(std::clamp(std::round(fullWidth), 0.0, 1e9));
  picture.imageInfo.pixelHeight =
      static_cast<int32_t>(std::clamp(std::round(fullHeight), 0.0, 1e9));
  picture.imageInfo.bitsPerChannel = 8;
  picture.imageInfo.channelCount = 3;
  picture.ItemTransform.tx = bounds.left - left * fullWidth;
  picture.ItemTransform.ty = bounds.top - top * fullHeight;

  const VKString *extension = image->extension();
  // A missing extension becomes an empty string, which skips the lookup and, like an extension the
  // lookup does not know, ends in the TIFF type.
  const char *format = extension != nullptr ? extension->cString() : "";
  uint32_t fileType = format[0] != 0 ? VKFileTypeFromExtension(format) : 0;
  if (fileType == 0) fileType = 0x54494646u;  // 'TIFF'
  picture.imageType = fileType;
  picture.imageData = VKRef<VKData>::adopt(new VKData(bytes->bytes(), bytes->length()));

  char word[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedImage, word);
  // Starts zeroed, so the test below sees an empty text if nothing is written. The fallback brings
  // its own dot because the name is joined without one: the word "Image" and a counter going from
  // 0 to 1 would give "Image_1.tif".
  char typeExtension[kVKFileTypeTextSize] = {};
  if (VKExtensionForFileType(fileType, typeExtension) == 0 || typeExtension[0] == 0)
    std::snprintf(typeExtension, sizeof typeExtension, ".tif");
  const std::string name =
      std::string(word) + "_" + std::to_string(++pictureCounter_) + typeExtension;
  // The counter is raised for every picture of the reader, which keeps the names apart. Name and
  // file location carry the same text.
  picture.Name = VKRef<VKString>::adopt(new VKString(name.c_str()));
  picture.file.location = VKRef<VKString>::adopt(new VKString(name.c_str()));
  // The name is one made here for the picture the package writer extracts:
  // no file on disk has it yet, wherever one of that name may stand.
  VKCreateLinkFileInfo(dataRec, &picture, false);
}

}  // namespace vkReader
