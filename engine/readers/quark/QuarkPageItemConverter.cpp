/*
 * Converts a page item that the readers have filled into a finished item of the model, placed on
 * its spread. The main conversion gives the item its identity and page, builds a missing line or
 * oval outline, moves outline and bounds by the page's offset, and then derives transform, text
 * wrap, picture, blends, attributes and text chain from them. The order matters, since later steps
 * read what earlier ones settled in the item's record and in its reader state. A drop shadow is
 * the exception in direction: it is read from one item and written to another, found by link id.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPageItemConverter.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkSwatchReader.h"

namespace vkReader {

namespace {

// Marks a side that was never given a real value. The conversion compares left and right with this
// value, and top and bottom with its negative, and gives up on an item where one of them matches.
constexpr double kBoundsSentinel = 2147483647.0;
// Length of an oval's handles as a share of the radius; four curves with handles of about this
// length come close to a true ellipse. With a radius of 50 a handle is 27.5 long.
constexpr double kOvalHandle = 0.55;
constexpr int32_t kCurvedArrowHead = 6;
constexpr int32_t kSpreadLayerValue = 0;

// The comparison is exact and takes in both handles, so two points on the same spot with different
// handles count as different. The points' other fields play no part.
bool sameCoordinates(const VKPathPoint &a, const VKPathPoint &b) {
  return a.anchor.x == b.anchor.x && a.anchor.y == b.anchor.y &&
         a.leftDirection.x == b.leftDirection.x && a.leftDirection.y == b.leftDirection.y &&
         a.rightDirection.x == b.rightDirection.x && a.rightDirection.y == b.rightDirection.y;
}

// Both the record's count and the size of the data block come from the list, so the two agree. The
// lengths are absolute, which means a caller has to multiply them by the stroke weight itself.
VKRef<VKDashes> makeDashes(std::initializer_list<double> lengths) {
  auto dashes = VKRef<VKDashes>::adopt(new VKDashes());
  const auto count = static_cast<int64_t>(lengths.size());
  dashes.get()->record.count = static_cast<int32_t>(count);
  dashes.get()->record.lengths =
      VKRef<VKData>::adopt(new VKData(sizeof(double), count, count, 1, true));
  if (auto *values = reinterpret_cast<double *>(dashes.get()->record.lengths.get()->bytes()))
    std::copy(lengths.begin(), lengths.end(), values);
  dashes.get()->record.extra = 3;
  return dashes;
}

// A fill's or frame's own transparency under the BlendingSetting of its
// transparency element; full opacity and the normal blend mode are the
// defaults and take no entry.
void writeBlending(VKBinaryDict *attributes, int32_t element, double opacity, int32_t blendMode) {
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(element);
  if (attributes == nullptr || list == nullptr) return;
  // A default is skipped rather than written, so an entry that the dictionary already holds for it
  // stays as it is.
  if (opacity != 100) VKSetAttributeByName(attributes, list, "Opacity", &opacity);
  if (blendMode != 0) VKSetAttributeByName(attributes, list, "BlendMode", &blendMode);
}

// Null when the spread has no page layer or the layer holds no items. A non-null result therefore
// also tells the caller that the page layer can be dereferenced.
VKPageItem *firstPage(VKSpread *spread) {
  if (spread == nullptr || !spread->record.pageLayer) return nullptr;
  const VKArray *pages = spread->record.pageLayer.get()->record.items.get();
  if (pages == nullptr || pages->count() == 0) return nullptr;
  return static_cast<VKPageItem *>(pages->objectAtIndex(0));
}

}  // namespace

// Moves anchors and handles alike, so curves keep their form, and then settles whether each moved
// path is open. It leaves the bounds of shape and paths alone; the caller has to move those by the
// same amount. With a zero offset it returns at once, and the open flags are not worked out again
// either.
void QuarkPageItemConverter::offsetShape(VKShape *shape, double dx, double dy) {
  if (shape == nullptr || !shape->record.paths || (dx == 0 && dy == 0)) return;
  VKShapeRec &rec = shape->record;
  for (int64_t index = 0; index < rec.paths.get()->count(); ++index) {
    auto *path = static_cast<VKPath *>(rec.paths.get()->objectAtIndex(index));
    if (path == nullptr || !path->record.points) continue;
    const int64_t count = path->record.points.get()->count();
    auto *points = reinterpret_cast<VKPathPoint *>(path->record.points.get()->bytes());
    // A path with fewer than two points is neither moved nor classed as open or closed.
    if (points == nullptr || count <= 1) continue;
    for (int64_t p = 0; p < count; ++p) {
      for (VKPoint *point :
           {&points[p].anchor, &points[p].leftDirection, &points[p].rightDirection}) {
        point->x += dx;
        point->y += dy;
      }
    }
    // A path counts as closed when its last point repeats the first: a triangle stored as four
    // points is closed, one stored as three is open. The path's flag is set or cleared to match,
    // while the shape's flag is only added, because one open path is enough for it. Shapes
    // carrying flag 4 keep the state they were built with.
    if ((rec.flags & 4) == 0) {
      const bool open = !sameCoordinates(points[0], points[count - 1]);
      path->record.flags = open ? path->record.flags | kVKPathOpen
                                : path->record.flags & static_cast<uint16_t>(~kVKPathOpen);
      if (open) rec.flags |= kVKShapeHasOpenPath;
    }
  }
}

// Inscribes an ellipse in PathBoundingBox, which must be set before the call and not yet moved,
// since the new outline is shifted together with the box afterwards. An item that already has an
// outline is left untouched.
void QuarkPageItemConverter::makeOvalShape(VKPageItem *item) const {
  if (item == nullptr || item->record.pathShape) return;
  VKPageItemRec &rec = item->record;
  QuarkItemState *state = VKQuarkItemState(item);
  rec.shapeCode = kVKPageItemShapeOval;
  if (state != nullptr) state->flags |= kQuarkItemOval;
  rec.itemFlags |= kVKPageItemPolygonOrOval;
  const VKRect b = rec.PathBoundingBox;
  const double rx = (b.right - b.left) / 2;
  const double cx = b.left + rx;
  const double ry = (b.bottom - b.top) / 2;
  const double cy = b.top + ry;
  const double k = kOvalHandle;
  // The points run from bottom middle over right and top to left. For a box from 0, 0 to 100 wide
  // and 40 high, the radii are 50 and 20, so the first anchor is at x 50, y 40 with handles at x
  // 22.5 and 77.5, and the second at x 100, y 20 with handles at y 31 and 9.
  const VKPathPoint points[4] = {
      {2, 1, {cx, b.bottom}, {cx - k * rx, b.bottom}, {cx + k * rx, b.bottom}},
      {1, 1, {b.right, cy}, {b.right, cy + k * ry}, {b.right, cy - k * ry}},
      {1, 1, {cx, b.top}, {cx + k * rx, b.top}, {cx - k * rx, b.top}},
      {1, 1, {b.left, cy}, {b.left, cy - k * ry}, {b.left, cy + k * ry}},
  };
  auto path = VKRef<VKPath>::adopt(new VKPath());
  path.get()->record.points =
      VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 4, 4, kVKPathPointGrowStep, true));
  std::memcpy(path.get()->record.points.get()->bytes(), points, sizeof points);
  path.get()->record.bounds = b;
  path.get()->record.flags = kVKPathHasDirectionHandles;
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  shape.get()->record.bounds = b;
  shape.get()->record.paths = VKRef<VKArray>::adopt(new VKArray());
  shape.get()->record.paths.get()->addObject(path.get());
  shape.get()->record.pathCount = 1;
  // The 4 keeps offsetShape from comparing first and last point. Here these are the bottom and the
  // left middle, which differ, so the oval would be marked open.
  shape.get()->record.flags = kVKShapeHasDirectionHandles | 4;
  rec.pathShape = shape;
}

// Builds a two-point path from the geometric bounds, because PathBoundingBox is not derived yet
// when this runs. An item that already has an outline returns early, so its arrow code, caps and
// dashes are not converted here.
void QuarkPageItemConverter::makeLineShape(VKPageItem *item) const {
  if (item == nullptr || item->record.pathShape) return;
  VKPageItemRec &rec = item->record;
  QuarkItemState *state = VKQuarkItemState(item);
  rec.shapeCode = kVKPageItemShapeLine;
  const VKRect g = rec.geometricBounds;
  // The end points take the bounds as stored, where top may exceed bottom for a rising line. With
  // top 50, left 10, bottom 20 and right 90 the line runs from x 10, y 50 to x 90, y 20, while the
  // path's bounds are sorted to top 20 and bottom 50.
  VKPathPoint points[2] = {{2, 0, {g.left, g.top}, {g.left, g.top}, {g.left, g.top}},
                           {0, 0, {g.right, g.bottom}, {g.right, g.bottom}, {g.right, g.bottom}}};
  auto path = VKRef<VKPath>::adopt(new VKPath());
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  for (VKPathPoint &point : points) {
    if (VKPathPointIsCurved(&point)) {
      point.flag = 1;
      path.get()->record.flags |= kVKPathHasDirectionHandles;
      shape.get()->record.flags |= kVKShapeHasDirectionHandles;
    }
  }
  path.get()->record.points =
      VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 2, 2, kVKPathPointGrowStep, true));
  std::memcpy(path.get()->record.points.get()->bytes(), points, sizeof points);
  path.get()->record.bounds = VKRect{std::min(g.top, g.bottom), std::min(g.left, g.right),
                                     std::max(g.top, g.bottom), std::max(g.left, g.right)};
  path.get()->record.flags |= kVKPathOpen;
  VKShapeRec &shapeRec = shape.get()->record;
  shapeRec.flags |= kVKShapeHasOpenPath;
  shapeRec.bounds = path.get()->record.bounds;
  shapeRec.paths = VKRef<VKArray>::adopt(new VKArray());
  shapeRec.paths.get()->addObject(path.get());
  shapeRec.pathCount = 1;
  const VKRect &b = shapeRec.bounds;
  // A line whose bounds are all zero gets no outline. The new path and shape are dropped with
  // their references, and the steps for arrowheads and dashes are skipped as well.
  if (b.top == 0 && b.left == 0 && b.bottom == 0 && b.right == 0) return;
  rec.pathShape = shape;

  // Arrowheads from the code held in the end cap.
  const int32_t arrows = rec.EndCap;
  if (arrows == 1 || arrows == 3) rec.strokeExtras->RightLineEnd = kCurvedArrowHead;
  if (arrows == 2 || arrows == 4) rec.strokeExtras->LeftLineEnd = kCurvedArrowHead;
  if (arrows == 5)
    rec.strokeExtras->LeftLineEnd = rec.strokeExtras->RightLineEnd = kCurvedArrowHead;
  // The end cap has carried the arrow code up to this point, so it is cleared only after the
  // arrowheads are set. Otherwise a code such as 5 would stay in the record as the line's cap.
  rec.EndCap = 0;
  rec.EndJoin = 0;

  // The dash lengths are fixed from the weight at this moment, so the weight has to be final. At
  // weight 2, style 2 gives 6 and 2, and style 3 gives 2, 4, 12 and 4. A dashed line of another
  // style gets no list of its own here.
  const double w = rec.StrokeWeight;
  const int32_t style = state != nullptr ? state->frameStyleCode : 0;
  if (rec.StrokeType == kStrokeDashed && style == 2) {
    rec.dashes = makeDashes({3 * w, w});
  } else if (rec.StrokeType == kStrokeDashed && style == 3) {
    rec.dashes = makeDashes({w, 2 * w, 6 * w, 2 * w});
  } else if (rec.StrokeType == kStrokeCannedDashed3x2) {
    rec.dashes = makeDashes({3 * w, 2 * w});
  }
  // No line reaches here with the custom stroke type (23106): the item
  // readers map every line style of a project to a built-in stroke type
  // (VKQuarkStrokeTypeForLineStyle), so there is no dash list of a custom
  // stroke style to copy.
}

// Searches from the end, so when two items share a link id the one added last is found. Items
// without reader state are passed over, and a missing item list gives null just as an unknown id
// does.
VKPageItem *QuarkPageItemConverter::findBlockItemByLinkId(int32_t linkId) const {
  const VKArray *items = blockItems_.get();
  for (int64_t index = items != nullptr ? items->count() - 1 : -1; index >= 0; --index) {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    const QuarkItemState *state = VKQuarkItemState(item);
    if (state != nullptr && state->linkId == linkId) return item;
  }
  return nullptr;
}

// Returns 0 for a converted item and -1 when there is no spread, item or first page, or when the
// bounds are unusable. In the last case the item has already been given its id, page and class,
// and perhaps a line outline, but has not been moved.
int32_t QuarkPageItemConverter::convertPageItem(VKSpread *spread, VKPageItem *item) {
  if (spread == nullptr || item == nullptr) return -1;
  VKPageItem *page = firstPage(spread);
  if (page == nullptr) return -1;
  VKPageItemRec &rec = item->record;
  const VKPageItemRec &pageRec = page->record;
  // An item from elsewhere is converted with default state: no flags, no rotation, no runaround.
  // What is written to this state is lost on return, and the methods that fetch the state
  // themselves do nothing for such an item.
  QuarkItemState fallback;
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr) state = &fallback;

  // An id given earlier is kept. It has to be in place before the hyperlink sources and the text
  // chain entry below, as both store it.
  if (rec.Self == 0) rec.Self = VKNextObjectID(context_.model());
  rec.spreadID = spread->record.Self;
  rec.spreadLayerID = spread->record.pageLayer.get()->record.ownID;
  rec.indexInSpread = pageRec.indexInSpread;
  rec.pageNumber = pageRec.pageNumber;
  rec.page = page;
  const bool group = rec.itemKind == kVKPageItemGroup;
  rec.classCode = group ? kVKPageItemClassGroup : kVKPageItemClassFrame;
  // The content type follows the box kind, but projects before format 1024
  // store no box kind (it stays 0 but for picture boxes): a text box is then
  // known by its item kind, and a shaped box (kinds 12 to 15) is a graphic
  // frame even while empty.
  rec.ContentType = state->boxKind == 0 && rec.itemKind != kVKPageItemTextFrame &&
                            !(rec.itemKind >= 12 && rec.itemKind <= 15)
                        ? 0
                    : rec.itemKind == kVKPageItemTextFrame ? 2
                                                           : 1;
  if (rec.shapeCode >= 1 && rec.shapeCode <= 4) {
    // Four codes are folded into one here, before the bounding box is derived, so that the box can
    // come from the new line's sorted bounds. The code is set here too because makeLineShape
    // returns early for an item that has an outline.
    rec.shapeCode = kVKPageItemShapeLine;
    makeLineShape(item);
  }
  // Text set along a line or curve: the text path and its settings.
  if ((state->flags & kQuarkItemTextOnPath) != 0 && rec.secondTextLink.read().textPathCount == 0 &&
      state->secondStoryId != 0) {
    // The field takes the id of the path's story, so a value other than 0 means the link was set
    // before and is kept.
    rec.secondTextLink->textPathCount = state->secondStoryId;
    rec.secondTextLink->textValues[0] = state->pathAlignment;
    rec.secondTextLink->textValues[1] = state->pathTextAlignment;
    rec.secondTextLink->textValues[2] = state->pathEffect;
  }

  // The first page's Quark bounds and placement give the offset.
  double dx = pageRec.setup.read().pageTransform.tx - pageRec.extras->frameBounds.left;
  // A page whose frame starts at top 36 and whose transform has ty -396 gives a dy of -432, which
  // takes an item at top 100 to -332.
  double dy = pageRec.setup.read().pageTransform.ty - pageRec.extras->frameBounds.top;

  rec.PathBoundingBox = rec.pathShape ? rec.pathShape.get()->record.bounds : rec.geometricBounds;
  // This is a reference and not a copy, so it follows the box. The library adjustment below reads
  // it while it still holds the position from the file.
  const VKRect &path = rec.PathBoundingBox;
  if (VKRectIsEmpty(&path) || path.left == kBoundsSentinel || path.right == kBoundsSentinel ||
      path.top == -kBoundsSentinel || path.bottom == -kBoundsSentinel)
    return -1;
  // Comes after the bounding box is set, which the oval is drawn in, and before the move, which
  // then covers the new points too.
  if (!rec.pathShape && (state->flags & kQuarkItemOval) != 0 &&
      rec.shapeCode == kVKPageItemShapeOval)
    makeOvalShape(item);
  if (rec.shapeCode == 11) {
    dx -= 1;
    dy -= 1;
  }
  QuarkFileMgr *manager = context_.fileManager();
  if (manager != nullptr && manager->isLibrary()) {
    double width = context_.model()->documentPreference.PageWidth;
    if (width <= 0) width = 612;
    // Brings library items lying side by side back by whole page widths. With a width of 612, an
    // item at left 1300 has two widths in front of it and is moved back by 1224 to 76, before the
    // page offset is added.
    if (path.left > width) dx -= std::floor(path.left / width) * width;
    const double margin = context_.model()->pasteboardPreference.PasteboardMargins[1];
    if (path.top > 1.5 * margin) dy -= margin / 2;
  }
  offsetShape(rec.pathShape.get(), dx, dy);
  rec.PathBoundingBox.left += dx;
  rec.PathBoundingBox.right += dx;
  rec.PathBoundingBox.top += dy;
  rec.PathBoundingBox.bottom += dy;
  if (rec.pathShape) {
    // The shape's own bounds follow its moved points.
    rec.pathShape.get()->record.bounds = rec.PathBoundingBox;
    // The points have been moved already, but each path keeps bounds of its own that must follow
    // them.
    auto *paths = rec.pathShape.get()->record.paths.get();
    for (int64_t index = 0; paths != nullptr && index < paths->count(); ++index) {
      if (auto *one = static_cast<VKPath *>(paths->objectAtIndex(index))) {
        one->record.bounds.left += dx;
        one->record.bounds.right += dx;
        one->record.bounds.top += dy;
        one->record.bounds.bottom += dy;
      }
    }
  }
  rec.strokeExtras->StrokeAlignment = rec.shapeCode >= 2 ? 1 : 0;
  // The alternate bounds count only for an item without an outline; where there is one, the moved
  // outline's box decides.
  rec.geometricBounds = (state->flags & kQuarkItemUseAlternateBounds) != 0 && !rec.pathShape
                            ? state->alternateBounds
                            : rec.PathBoundingBox;
  rec.visibleBounds = rec.geometricBounds;
  if (rec.pathShape || (state->flags & kQuarkItemOval) != 0 || rec.shapeCode == 10)
    rec.itemFlags |= kVKPageItemPolygonOrOval;

  // Has to precede the transform, which reads these values. The state itself is changed, so the
  // rotation and flips are gone for later readers too, while the skew stays.
  if (manager != nullptr &&
      (manager->documentSettings.readerFlags & kQuarkExtensionFontNames) != 0 &&
      (rec.itemKind == kVKPageItemTextFrame || group)) {
    state->rotation = 0;
    state->flags &= ~(kQuarkItemFlipHorizontal | kQuarkItemFlipVertical);
  }
  VKMakeTransform(&rec.PathBoundingBox, &rec.ItemTransform, state->rotation, state->skew, 1, 1,
                  (state->flags & kQuarkItemFlipHorizontal) != 0,
                  (state->flags & kQuarkItemFlipVertical) != 0);
  // With the type cleared here, a group passes through the runaround cases below without a wrap of
  // its own.
  if (group) {
    state->flags |= kQuarkItemGroup;
    state->runaroundType = 0;
  }

  // Types 1 and 2 wrap around the box with the given outsets, types 3 to 6, 8 and 9 use side 5 and
  // take no outsets. Other types, such as 0 and 7, leave the wrap record as it was.
  VKTextWrapRec &wrap = rec.textWrap.get();
  const int32_t runaround = state->runaroundType;
  if (runaround == 1 || runaround == 2) {
    wrap.TextWrapMode = 6;
    wrap.TextWrapSide = 0;
    wrap.TextWrapOffset = state->runaroundOutsets;
    if ((state->runaroundFlags & 1) != 0) wrap.flags |= kVKTextWrapInverse;
  } else if ((runaround >= 3 && runaround <= 6) || runaround == 8 || runaround == 9) {
    wrap.TextWrapMode = 6;
    wrap.TextWrapSide = 5;
    if ((state->runaroundFlags & 1) != 0) wrap.flags |= kVKTextWrapInverse;
  }
  if (rec.graphicContent && state->hasPicture && state->dataBlock > 0) {
    // From type 2 on the wrap belongs to the picture unless flag 4 is set. For type 2 with outsets
    // of 6, the picture receives side 0, the outsets and mode 3, and the box's own mode then drops
    // to 0 so that text is not wrapped twice. The copy must come before that reset. Type 1 stays
    // with the box.
    if (runaround >= 2) {
      if ((state->runaroundFlags & 4) != 0) {
        wrap.TextWrapMode = 3;
        wrap.TextWrapOffset = VKRect{};
      } else {
        VKPicBoxRec &picture = rec.graphicContent.get()->record;
        picture.textWrap.flags = wrap.flags;
        picture.textWrap.TextWrapSide = wrap.TextWrapSide;
        picture.textWrap.TextWrapOffset = wrap.TextWrapOffset;
        picture.textWrap.TextWrapMode = 3;
        wrap.TextWrapMode = 0;
      }
    }
    convertPicture(item);
  }

  if (state->anchorMark != 0) {
    if (!rec.rare->anchoredObjectSetting)
      rec.rare->anchoredObjectSetting =
          VKRef<VKAnchoredObjectSetting>::adopt(new VKAnchoredObjectSetting());
    VKAnchoredObjectSettingRec &anchored = rec.rare->anchoredObjectSetting.get()->record;
    // Initialised even when the setting existed before, so earlier values do not survive. The
    // offset therefore has to be written after this call.
    VKInitAnchoredObjectSettingRecord(context_.model(), &anchored);
    // A box 30 high gives 10 - 30 = -20 when the offset comes from the height; otherwise a stored
    // offset of 4 becomes -4.
    anchored.AnchorYoffset = (state->secondFlags & kQuarkItemAnchorFromHeight) != 0
                                 ? 10 - (rec.geometricBounds.bottom - rec.geometricBounds.top)
                                 : -state->anchorOffset;
  }

  // The colours are settled before applyBlends, which looks up the fill colour to find a gradient,
  // and before the attributes are written from the record.
  if ((state->flags & kQuarkItemNoFill) != 0) rec.FillColor = context_.model()->noneSwatchID;
  if (rec.StrokeWeight == 0) {
    rec.StrokeColor = context_.model()->noneSwatchID;
    rec.GapColor = context_.model()->noneSwatchID;
    rec.StrokeTint = -1;
    rec.GapTint = -1;
  }
  // Must run before the opacities are written below, since it may raise an opacity of 0 in the
  // state to 100.
  applyBlends(item);
  if ((state->flags & kQuarkItemNonprinting) != 0) rec.itemFlags |= kVKPageItemNonprinting;
  if (!group) {
    // This replaces the whole dictionary, so the two blending settings can be added only
    // afterwards. The record has no field from which they would be written; they come from the
    // reader state.
    rec.attributes = VKRef<VKBinaryDict>::adopt(VKWritePageItemAttributes(&rec));
    writeBlending(rec.attributes.get(), vkIDMLKind::kBlendingSetting87, state->fillOpacity,
                  state->fillBlendMode);
    writeBlending(rec.attributes.get(), vkIDMLKind::kBlendingSetting86, state->strokeOpacity,
                  state->strokeBlendMode);
  }
  if ((state->flags & kQuarkItemShadowCarrier) != 0) applyDropShadow(state->dropShadow.get());
  // The document's hyperlinks made for this item's hyperlink have it as
  // their source; an item without one (a hyperlink id of 0) claims none.
  if (const int32_t hyperlink = state->hyperlinkIds[0]; hyperlink != 0) {
    VKArray *sources = context_.model()->hyperlinkSources;
    // The search goes on after a match, because several sources may refer to the same hyperlink.
    for (int64_t index = 0; sources != nullptr && index < sources->count(); ++index) {
      auto *source = dynamic_cast<VKHyperlinkSource *>(sources->objectAtIndex(index));
      if (source != nullptr &&
          (source->record.targetNumber == hyperlink || source->record.textSourceValue == hyperlink))
        source->record.sourcePageItem = rec.Self;
    }
  }

  if (rec.itemKind == kVKPageItemTextFrame) {
    VKTextLinkRec &link =
        (state->flags & kQuarkItemTextOnPath) != 0 ? rec.secondTextLink.get() : rec.storyLink.get();
    link.values[1] = state->linkId;
    if (state->chainNext != 0 || state->chainPrevious != 0) {
      // The dictionary is made with the first chained box, so it stays null as long as no box has
      // a neighbour.
      if (!textChains_) textChains_ = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
      auto chain = VKRef<VKTextChain>::adopt(new VKTextChain());
      VKTextChainRec &entry = chain.get()->record;
      entry.Self = rec.Self;
      entry.pageItem = VKRef<VKPageItem>::retain(item);
      entry.frameValues[0] = state->linkId;
      entry.frameValues[1] = -1;
      entry.NextTextFrame = state->chainNext;
      entry.PreviousTextFrame = state->chainPrevious;
      // A box that continues a chain keeps (in its story link value) where
      // its share of the story starts; the chain's walk brings the value
      // into the story's range.
      if (state->chainPrevious != 0 && state->storyLinkRecordId > 0)
        entry.textStart = state->storyLinkRecordId;
      // Entries are keyed by link id, the same kind of number that next and previous hold, so a
      // chain can be followed from entry to entry. Box 5 between boxes 3 and 9 is stored under 5
      // with previous 3 and next 9; a 0 marks an end.
      textChains_.get()->setObjectForKey(chain.get(), state->linkId, 0, 0);
    }
  }
  (void)kSpreadLayerValue;
  return 0;
}

void QuarkPageItemConverter::applyDropShadow(const VKData *data) {
  if (data == nullptr || data->length() < static_cast<int64_t>(sizeof(QuarkShadowRecord))) return;
  QuarkShadowRecord shadow{};
  // Copied out because the bytes need not be aligned for doubles. The record takes the leading 112
  // bytes of the 128-byte entry; shorter data is turned away above.
  std::memcpy(&shadow, data->bytes(), sizeof shadow);
  // The target is an item of the block read before the carrier.
  VKPageItem *target = findBlockItemByLinkId(shadow.targetLinkId);
  if (target == nullptr) return;
  QuarkItemState *targetState = VKQuarkItemState(target);
  // Knockout mode 0: the opacity is relative to the target's fill.
  const bool relative = shadow.modes[1] == 0;
  if (targetState != nullptr) {
    targetState->flags = relative ? targetState->flags | kQuarkItemShadowOpacityKept
                                  : targetState->flags & ~kQuarkItemShadowOpacityKept;
  }
  VKDropShadowSetting setting;
  setting.distance = shadow.distance;
  setting.angle = shadow.angle;
  setting.mode = 1;       // Drop
  setting.blendMode = 1;  // Multiply
  setting.opacity = shadow.opacity;
  if (relative) {
    const double fill = targetState != nullptr ? targetState->fillOpacity : 100;
    // A shadow of 40 percent on a fill of 80 becomes 40 / 0.8 = 50. A shadow of 90 on a fill of 50
    // would give 180 and is held at 100. A fill of 0 cannot be divided by and gives 100.
    setting.opacity = fill > 0 ? std::min(shadow.opacity / (fill / 100), 100.0) : 100.0;
  }
  // The angle is turned by 90 degrees before sine and cosine are taken. For a distance of 5, an
  // angle of 90 gives the offsets 0 and 5, and an angle of 180 gives 5 and 0.
  const double radians = (shadow.angle - 90) * 0.017453292519943295;
  setting.xOffset = shadow.distance * std::sin(radians);
  setting.yOffset = shadow.distance * std::cos(radians);
  setting.size = shadow.size;
  setting.effectColor = shadow.colourId;
  // The switch is the lowest bit of a number stored as a double. Infinities and NaN are replaced
  // by 0 first, because converting them to an integer is undefined.
  const double knockedOut = std::isfinite(shadow.modes[2]) ? std::trunc(shadow.modes[2]) : 0;
  if ((static_cast<int64_t>(knockedOut) & 1) != 0) setting.flags |= kVKDropShadowKnockedOut;
  VKWriteDropShadowAttributes(&target->record, &setting);
}

// A fill blend takes precedence, and a frame blend is applied only without one and on a frame that
// has a weight. Either flag ends the method, so the gradient lookup at the end serves only items
// with no blend flag.
void QuarkPageItemConverter::applyBlends(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || context_.fileManager() == nullptr) return;
  VKPageItemRec &rec = item->record;
  const uint64_t flags = state->secondFlags;
  const bool fillBlend = (flags & (kQuarkItemFillBlend | kQuarkItemFillBlendNew)) != 0;
  const bool frameBlend = (flags & kQuarkItemFrameBlend) != 0;
  if (fillBlend || frameBlend) {
    // A file saved by more than one version may keep a blended item's
    // opacity at 0: it shows opaque.
    const QuarkFileMgr &m = *context_.fileManager();
    // The two extreme values stand for a range that was not filled in, which does not count as
    // mixed. A range from 8 to 10 is mixed, one from 8 to 8 is not.
    const bool mixedVersions = m.minVersionWord != INT32_MAX && m.maxVersionWord != -INT32_MAX &&
                               m.minVersionWord < m.maxVersionWord;
    if (fillBlend && mixedVersions) {
      if (state->fillOpacity == 0) state->fillOpacity = 100;
      if (state->strokeOpacity == 0) state->strokeOpacity = 100;
    }
    if (fillBlend) {
      swatches_.applyItemBlend(&rec, flags, state->xtensionData.get(), 0);
    } else if (rec.StrokeWeight != 0) {
      swatches_.applyItemBlend(&rec, flags, state->xtensionData.get(), 1);
    }
    return;
  }
  // A gradient swatch as fill gets the geometry a blend would have given.
  const VKColorData *fill = VKFindColorByID(context_.model(), rec.FillColor);
  if (fill != nullptr && (fill->record.flags & (kVKColorRecordGradient | 0x8000u)) != 0)
    swatches_.setGradientGeometry(&rec, fill->record.Type == 2 ? 3 : 2, fill->record.gradientValue);
}

// Needs the item's bounding box in its final place, because the picture is positioned from its top
// left corner. Each run draws a new object id for the picture. The result is 0 in every case, so
// it does not tell whether there was a picture to convert.
int32_t QuarkPageItemConverter::convertPicture(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || !item->record.graphicContent || state->dataBlock <= 0) return 0;
  VKPageItemRec &rec = item->record;
  VKPicBoxRec &box = rec.graphicContent.get()->record;
  QuarkPictureState &picture = state->picture;
  rec.itemFlags |= kVKPageItemPictureContainer;
  box.Self = VKNextObjectID(context_.model());
  box.horizontalScale = picture.scale[0];
  box.verticalScale = picture.scale[1];
  box.rotation = picture.angle;
  box.skew = picture.skew;
  box.horizontalOffset = picture.offset[0];
  box.verticalOffset = picture.offset[1];
  // From here on the scales are read from the box and not from the reader state, so that whatever
  // this call changes reaches both the matrix and the flip shifts.
  VKNormalizeImageScale(&box);
  const bool flipH = (picture.flags & 4) != 0;
  const bool flipV = (picture.flags & 8) != 0;
  box.flipBits = (flipH ? 1u : 0u) | (flipV ? 2u : 0u);
  VKMakeTransform(&rec.PathBoundingBox, &box.ItemTransform, box.rotation, box.skew,
                  box.horizontalScale, box.verticalScale, flipH, flipV);
  double x = rec.PathBoundingBox.left + box.horizontalOffset;
  double y = rec.PathBoundingBox.top + box.verticalOffset;
  // Mirroring turns the content to the other side of its origin, so the origin is moved by the
  // scaled size. With the box at left 10, an offset of 5 and a picture 200 wide at scale 0.5, x
  // becomes 15 + 100 = 115.
  if (flipH) x += (picture.bounds.right - picture.bounds.left) * box.horizontalScale;
  if (flipV) y += (picture.bounds.bottom - picture.bounds.top) * box.verticalScale;
  box.ItemTransform.tx += x;
  box.ItemTransform.ty += y;
  box.contentBounds = picture.bounds;

  struct SpaceEntry {
    const char *name;
    int32_t bits;
    int32_t mode;
    int32_t channels;
  };
  // These CMYK values also serve for a tag that the switch does not know, including a tag of 0.
  SpaceEntry space{"#Links_CMYK", 8, 4, 4};
  switch (picture.colorSpaceTag) {
    case 0x514C4142:  // 'QLAB'
      space = {"#Links_LAB", 8, 311, 3};
      break;
    case 0x51524742:  // 'QRGB'
      space = {"#Links_RGB", 8, 3, 3};
      break;
    case 0x51475259:  // 'QGRY'
      space = picture.bitDepth == 1 ? SpaceEntry{"#Links_BlackandWhite", 1, 1, 1}
                                    : SpaceEntry{"#Links_Grayscale", 8, 2, 1};
      break;
    default:
      break;
  }
  box.Space = VKRef<VKString>::adopt(new VKString(space.name));
  box.imageInfo.bitsPerChannel = space.bits;
  box.imageInfo.colorMode = space.mode;
  box.imageInfo.channelCount = space.channels;
  double horizontal =
      picture.fileResolution != 0 ? picture.fileResolution : box.imageInfo.horizontalResolution;
  // The file's resolution comes first, then the one already in the image info, and 72 last. Bounds
  // count 72 units to the inch, so a width of 144 at 300 gives 144 * 300 / 72 = 600 pixels.
  if (horizontal == 0) horizontal = 72;
  // The file gives one resolution for both directions.
  const double vertical = horizontal;
  box.imageInfo.horizontalResolution = horizontal;
  box.imageInfo.verticalResolution = vertical;
  // A size no int32 holds (damaged bounds or resolution) is left unknown.
  box.imageInfo.pixelWidth =
      VKNarrow<int32_t>((picture.bounds.right - picture.bounds.left) * horizontal / 72).value_or(0);
  box.imageInfo.pixelHeight =
      VKNarrow<int32_t>((picture.bounds.bottom - picture.bounds.top) * vertical / 72).value_or(0);

  if (picture.path && picture.path.get()->length() > 0) {
    box.file.location = picture.path;
    VKCreateLinkFileInfo(context_.model(), &box);
    // The picture's own value is not filled from the link-file info: the
    // info already holds the file's times, and the value is the stored file
    // date (seconds since 1904) that the info falls back on.
    // Only a picture whose file was found (state bit 0) has an image whose
    // description could be read; the others keep what the project gives.
    if ((picture.state & 1) != 0) VKReadLinkedImageInfo(context_.model(), &box, false);
  }
  // Black-and-white and greyscale pictures show in the colour and shade the
  // box gives them.
  const int32_t mode = box.imageInfo.colorMode;
  // The mode is taken from the image info after the linked file may have been read, not from the
  // tag table directly. A colour of -1 or the none swatch leaves the picture without a colour of
  // its own.
  if ((mode == 1 || mode == 2) && picture.colour != -1 &&
      picture.colour != context_.model()->noneSwatchID) {
    if (!box.attributes) box.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // The call receives the address of the reference and can put another dictionary in its place,
    // so the writes go through the pointer it returns.
    VKBinaryDict *attributes = VKOwnAttributes(&box.attributes);
    const VKIDMLSchemaEntry *image = VKIDMLSchemaElement(vkIDMLKind::kImage);
    const int32_t colour = picture.colour;
    const double tint = picture.shade == -1 ? 100 : picture.shade;
    VKSetAttributeByName(attributes, image, "FillColor", &colour);
    VKSetAttributeByName(attributes, image, "FillTint", &tint);
    if (picture.overprint == 1) {
      const uint8_t on = 1;
      VKSetAttributeByName(attributes, image, "OverprintFill", &on);
    }
  }
  box.opacity = picture.opacity;
  box.blendMode = picture.blendMode;
  if ((picture.flags & (1u << 5)) != 0) box.flags |= kVKPicBoxNonprinting;
  // The picture's own transparency and its non-printing switch go into its
  // attributes too, which is where the writers and views take a picture's
  // settings from (the blend mode is read only from format 3328 on).
  const bool nonprinting = (picture.flags & (1u << 5)) != 0;
  // An opacity of -1 means none was given and counts as opaque for the attributes, while the box's
  // own field above keeps the -1.
  const double opacity = picture.opacity == -1 ? 100 : picture.opacity;
  // A picture with only default settings gets no dictionary on their account.
  if (opacity != 100 || picture.blendMode != 0 || nonprinting) {
    if (!box.attributes) box.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    VKBinaryDict *attributes = VKOwnAttributes(&box.attributes);
    writeBlending(attributes, vkIDMLKind::kBlendingSetting, opacity, picture.blendMode);
    if (nonprinting) {
      const uint8_t on = 1;
      VKSetAttributeByName(attributes, VKIDMLSchemaElement(vkIDMLKind::kImage), "Nonprinting", &on);
    }
  }
  // Indexed by the file's clipping type: 3 becomes 3, 4 becomes 2, 5 becomes 1 and 9 becomes 4,
  // and the other types become 0. The range test below keeps a type outside 0 to 9 from reading
  // past the table and gives it 0 as well.
  static const int32_t kClipping[10] = {0, 0, 0, 3, 2, 1, 0, 0, 0, 4};
  box.clip->value =
      picture.clippingType >= 0 && picture.clippingType <= 9 ? kClipping[picture.clippingType] : 0;
  return 0;
}

}  // namespace vkReader
