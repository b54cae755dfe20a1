// Text objects to text frames: the runs of consecutive text objects go into
// one text block of one frame; glyphs set one by one along a curve become a
// frame whose text follows a path.

#include "engine/pdf/reconstruct/text/VKPDFTextFrames.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/decorations/VKPDFDropShadow.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFRunAppending.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLines.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

namespace {

constexpr int32_t kTextFrameShape = kVKPageItemShapeRectangle;  // 5
constexpr int32_t kTextContent = 2;
// Rotation changes above this many degrees between glyphs mark a curve.
constexpr double kRotationChange = 1;
// Points added after the last glyph of a path.
constexpr double kPathEndAllowance = 1.75;
// A gap this wide between two glyphs ends the path.
constexpr double kPathBreakGap = 144;

bool isTextObject(const VKPDFPageObject *object) {
  return object != nullptr && object->kind == kVKPDFObjectText;
}

bool hasGlyphs(const VKPDFPageObject *object) { return VKPDFRunCharCount(object) > 0; }

// The object after the given one in the page's list, or null at the list's
// end (or after the end record when the list is not known).
VKPDFPageObject *nextObject(VKPDFContext *context, VKPDFPageObject *object) {
  if (object == nullptr || object->kind == kVKPDFObjectPageEnd) return nullptr;
  const VKPDFPage *page = context->currentPage;
  if (page != nullptr && page->objects != nullptr) {
    VKPDFPageObject *first = VKPDFPageObjects(page->objects);
    const int64_t count = VKPDFPageObjectCount(page->objects);
    if (object >= first && object < first + count) {
      return object + 1 < first + count ? object + 1 : nullptr;
    }
  }
  return object + 1;
}

// The number of steps from one object to a later one of the same list
// through text objects only; -1 when the walk does not reach it.
int32_t textObjectsBetween(VKPDFContext *context, VKPDFPageObject *from,
                           const VKPDFPageObject *to) {
  int32_t steps = 0;
  for (VKPDFPageObject *object = from; isTextObject(object);
       object = nextObject(context, object), ++steps) {
    if (object == to) return steps;
  }
  return -1;
}

const VKPDFListLabel *lineLabel(const VKPDFTextLine *line) {
  const VKData *label = line->paragraph.listLabel;
  if (label == nullptr || label->count() < 1) return nullptr;
  return reinterpret_cast<const VKPDFListLabel *>(label->bytes());
}

bool addsNoCharacters(const VKPDFPageObject *object) {
  return (object->objectFlags & kVKPDFObjectFlagAbsorbed) != 0 ||
         (object->text.state.textFlags & kVKPDFRunOverprint) != 0;
}

// The frame of a text object: a text-frame page item without fill or
// stroke, since the run's paint belongs to its characters.
VKPageItem *makeTextFramePageItem(VKPDFContext *context, VKPDFPageObject *object) {
  vkReader::VKPDFDocument *document = VKPDFReaderOf(context);
  if (document == nullptr) return nullptr;
  VKPDFPageObject unpainted = *object;
  unpainted.paint = VKPDFPaint{};
  unpainted.paint.fillColorId = unpainted.paint.strokeColorId = -1;
  unpainted.lineWidth = 0;
  unpainted.lineStyle = kVKPDFLineSolid;
  unpainted.dashPattern = nullptr;
  unpainted.placement = VKPDFImagePlacement{};
  unpainted.image = nullptr;
  VKPageItem *frame = document->createFrameForObject(&unpainted, false);
  object->layerId = unpainted.layerId;
  if (frame == nullptr) return nullptr;
  object->modelObject = frame;
  return frame;
}

void forgetBlock(VKPDFContext *context) {
  context->reconstruction->currentTextBlock = nullptr;
  VKPDFSetCurrentTextFrame(context, nullptr);
}

// Takes a frame that will show nothing out of the model, with its block.
void dropFrameAndBlock(VKPDFContext *context, VKPageItem *frame, VKPDFTextBlock *block) {
  if (frame != nullptr) VKPDFDiscardPageItem(context, frame);
  if (block != nullptr) VKPDFTextBlockRelease(block);
  forgetBlock(context);
}

// How many absolutely placed text objects from the first one lie close
// enough together to be glyphs of one curve, and how often the rotation
// changes among them.
struct CurveScan {
  int32_t count = 0;
  int32_t rotationChanges = 0;
};

CurveScan scanCurve(VKPDFContext *context, VKPDFPageObject *first) {
  CurveScan scan;
  const double size = first->text.state.fontSize;
  const VKPDFPageObject *previous = nullptr;
  for (VKPDFPageObject *object = first;
       isTextObject(object) && object->text.placementMode == kVKPDFRunAbsolute;
       object = nextObject(context, object)) {
    if (previous != nullptr) {
      const double dx =
          VKSnapNearZero(object->text.lineStartPoint.x - previous->text.lineStartPoint.x);
      const double dy =
          VKSnapNearZero(object->text.lineStartPoint.y - previous->text.lineStartPoint.y);
      if (std::fabs(dx) > size || std::fabs(dy) > 1.2 * size) break;
      if (std::fabs(object->text.state.rotation - previous->text.state.rotation) > kRotationChange)
        ++scan.rotationChanges;
    }
    ++scan.count;
    previous = object;
  }
  return scan;
}

void addPathPoint(VKArray **paths, VKPoint position) {
  VKPathPoint point;
  point.anchor = point.leftDirection = point.rightDirection = position;
  VKPDFAddPathPoint(nullptr, nullptr, paths, &point, 0);
}

// Gives the frame the path through the glyph origins as its shape. The
// frame takes no page boxes and the shape no builder marks: in this model a
// page keeps the PDF page's boxes (VKPDFPageSpread.cpp) and the package
// writer reads a path-carrying item from its item flags and its shape's own
// points, so neither would be read. Nor does the text path take sizes: its
// record has no such fields, and the path's length follows from its points.
void shapeFrameAlongPath(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *first,
                         const VKPoint *points, int32_t pointCount) {
  VKArray *paths = nullptr;
  VKPDFBeginPath(nullptr, nullptr, &paths);
  for (int32_t index = 0; index < pointCount; ++index) addPathPoint(&paths, points[index]);
  if (paths == nullptr) return;
  VKPDFUpdatePathListBounds(paths);
  VKPDFPathListBoundsUnion(paths, &first->bounds);
  VKReleaseAndNull(&first->paths);
  first->paths = paths;

  VKPageItemRec &item = frame->record;
  item.itemFlags |= kVKPageItemTextOnPath;
  const VKPDFReconstructionState &state = *context->reconstruction;
  vkReader::VKPDFDocument *document = VKPDFReaderOf(context);
  VKShape *shape = document != nullptr
                       ? document->buildShapeFromPaths(paths, -1, 0, state.horizontalOffset,
                                                       state.verticalOffset, 0, 0)
                       : nullptr;
  if (shape == nullptr) return;
  item.geometricBounds = item.PathBoundingBox = shape->record.bounds;
  item.pathShape = VKRef<VKShape>::adopt(shape);
  first->paths = nullptr;
  VKReleaseAndNull(&paths);
}

// Settings of the text set along a path: the glyphs turn with the path
// (the rainbow effect, as the PDF draws them) and sit with their baselines
// on it, since the path runs through their origins; the path is aligned at
// its centre.
constexpr int32_t kPathAlignmentCenter = 2;
constexpr int32_t kTextAlignmentBaseline = 3;
constexpr int32_t kPathEffectRainbow = 0;

// Moves the frame's story onto its path: the item is a path carrying text,
// not a frame holding it, and its text path gets an object id of its own.
void runStoryAlongPath(VKPDFContext *context, VKPageItem *frame) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  VKPageItemRec &item = frame->record;
  if (document == nullptr || item.storyLink.read().story == nullptr) return;
  VKTextPathLinkRec &path = item.secondTextLink.get();
  VKTextLinkRec &own = item.storyLink.get();
  path.story = own.story;
  path.ParentStory = own.ParentStory;
  path.textStart = own.textStart;
  path.textLength = own.textLength;
  path.PreviousTextFrame = own.PreviousTextFrame;
  path.NextTextFrame = own.NextTextFrame;
  own.story = nullptr;
  own.ParentStory = 0;
  own.textStart = 0;
  own.textLength = 0;
  path.textPathCount = VKNextObjectID(document);
  path.textValues[0] = kPathAlignmentCenter;
  path.textValues[1] = kTextAlignmentBaseline;
  path.textValues[2] = kPathEffectRainbow;
  path.textValues[3] = 0;  // not flipped
  path.textValues[4] = 0;  // no path spacing
  item.ContentType = 0;    // unassigned: the text belongs to the path
}

}  // namespace

VKPageItem *VKPDFNewTextFrame(VKPDFContext *context, VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr) return nullptr;
  if (VKPageItem *frame = makeTextFramePageItem(context, object)) {
    VKPageItemRec &item = frame->record;
    item.self = frame;
    item.classCode = kVKPageItemClassFrame;
    item.itemKind = kVKPageItemTextFrame;
    item.shapeCode = kTextFrameShape;
    item.ContentType = kTextContent;
  }
  auto *frame = static_cast<VKPageItem *>(object->modelObject);
  VKPDFSetCurrentTextFrame(context, frame);
  return frame;
}

VKPDFTextBlock *VKPDFNewTextBlock(VKPDFContext *context, VKPageItem *frame,
                                  VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr) return nullptr;
  if (object->text.offsetValue < 0) object->text.offsetValue = 0;
  VKPDFReconstructionState &state = *context->reconstruction;
  VKPDFTextBlock *block = nullptr;
  try {
    block = &state.textBlocks.emplace_back();
  } catch (const std::bad_alloc &) {
    state.currentTextBlock = nullptr;
    return nullptr;
  }
  block->frame = frame;
  block->firstObject = object;
  object->modelObject = frame;
  VKRectInitEmpty(&block->bounds);
  state.currentTextBlock = block;
  VKPDFTextRecord &text = object->text;
  if (text.placementMode == kVKPDFRunAbsolute) {
    block->penX = text.origin.x;
    block->penY = text.origin.y;
    text.lineStartPoint = text.origin;
    text.relativeMove = VKPoint{};
  }
  VKPDFStartTextLine(context, object, &block->line);
  return block;
}

int32_t VKPDFConvertTextObjects(VKPDFContext *context, VKPDFPageObject *object) {
  if (context == nullptr || !hasGlyphs(object)) return 0;
  if (const int32_t consumed = VKPDFConvertTextOnPath(context, object); consumed > 0) {
    return consumed;
  }
  VKPDFReconstructionState &state = *context->reconstruction;
  if (state.currentTextBlock == nullptr || state.currentTextBlock->frame == nullptr) {
    VKPageItem *frame = VKPDFNewTextFrame(context, object);
    if (VKPDFNewTextBlock(context, frame, object) == nullptr) return 0;
  }
  VKPageItem *frame = state.currentTextBlock->frame;
  if (VKPDFIsTextFrame(nullptr, frame) == 0) return 0;
  VKPDFSetCurrentTextFrame(context, frame);

  int32_t consumed = 0;
  // Restarts only ever move forward, so placement cannot send the loop back
  // to the same run twice.
  VKPDFPageObject *resumeFrom = object;
  for (VKPDFPageObject *current = object; isTextObject(current);
       current = nextObject(context, current)) {
    VKPDFTextBlock *block = state.currentTextBlock;
    if (block == nullptr) break;
    block->currentObject = current;
    if (hasGlyphs(current)) {
      VKPDFMeasureSpaceWidth(context, frame, &current->text, &current->text.spaceMetrics);
      if (block->line.firstRun == nullptr) block->line.firstRun = current;
      VKPDFPlaceTextRun(context, frame, current, &block->line);
      block = state.currentTextBlock;
      if (block == nullptr) break;
      frame = block->frame;
      VKPDFTextLine &line = block->line;
      if ((line.flags & kVKPDFLineOtherRotation) != 0) {
        line.flags &= ~kVKPDFLineOtherRotation;
        break;
      }
      VKPDFPageObject *restart = line.savedFirstRun;
      if (restart != nullptr && restart != current) {
        line.savedFirstRun = nullptr;
        const int32_t back = textObjectsBetween(context, restart, current);
        if (back > 0 && textObjectsBetween(context, resumeFrom, restart) >= 0) {
          consumed -= back + 1;
          current = restart;
          resumeFrom = nextObject(context, restart);
          block->currentObject = current;
        }
      }
      const VKPDFListLabel *label = lineLabel(&line);
      if (label != nullptr && label->active != 0 && label->firstRun == current) {
        const int32_t spanned = textObjectsBetween(context, current, label->lastRun);
        if (spanned >= 0) {
          VKPDFExtendRunAtTextEnd(context);
          consumed += spanned;
          current = label->lastRun;
          block->currentObject = current;
        }
      }
      if (!addsNoCharacters(current)) VKPDFAppendTextRun(context, frame, current, &line);
    }
    ++consumed;
  }
  VKPDFSetCurrentTextFrame(context, nullptr);
  if (state.currentTextBlock != nullptr) VKPDFEndTextBlock(context, frame);
  return consumed > 0 ? consumed - 1 : 0;
}

int32_t VKPDFConvertTextOnPath(VKPDFContext *context, VKPDFPageObject *object) {
  if (context == nullptr || !isTextObject(object) || !hasGlyphs(object) ||
      object->text.placementMode != kVKPDFRunAbsolute) {
    return 0;
  }
  const CurveScan scan = scanCurve(context, object);
  if (scan.rotationChanges == 0) return 0;

  VKPDFReconstructionState &state = *context->reconstruction;
  if (state.currentTextBlock != nullptr) VKPDFEndTextBlock(context, state.currentTextFrame);
  VKPageItem *frame = VKPDFNewTextFrame(context, object);
  VKPDFTextBlock *block = VKPDFNewTextBlock(context, frame, object);
  if (block == nullptr || VKPDFIsTextFrame(nullptr, frame) == 0) {
    dropFrameAndBlock(context, frame, block);
    return 0;
  }
  VKPDFSetCurrentTextFrame(context, frame);

  // One point at each glyph's start and one after the last glyph.
  std::vector<VKPoint> points;
  int32_t count = scan.count;
  VKPDFPageObject *current = object;
  VKPoint end = object->text.lineStartPoint;
  for (int32_t index = 0; index < count && current != nullptr; ++index) {
    const VKPDFTextRecord &text = current->text;
    points.push_back(text.lineStartPoint);
    VKPDFPageObject *following = nextObject(context, current);
    if (hasGlyphs(current)) {
      block->penX = object->text.lineStartPoint.x;
      block->penY = object->text.lineStartPoint.y;
      const double penBefore = block->line.penX;
      VKPDFAppendTextRun(context, frame, current, &block->line);
      double advance = block->line.penX - penBefore;
      if (index == count - 1) advance += kPathEndAllowance;
      const VKRect origin{text.lineStartPoint.y, text.lineStartPoint.x, text.lineStartPoint.y,
                          text.lineStartPoint.x};
      end = VKPoint{text.lineStartPoint.x + advance, text.lineStartPoint.y};
      VKRotatePointAboutRectCenter(&origin, &end, text.state.rotation, text.state.skew);
      if (index < count - 1 && isTextObject(following) &&
          following->text.placementMode == kVKPDFRunAbsolute) {
        const double gap = following->text.origin.x - end.x;
        if (std::fabs(gap) > kPathBreakGap) {
          count = index + 1;
        } else if (std::fabs(gap) > 1) {
          VKPDFAbsorbGapInTracking(context, current, &block->line, gap);
        }
      }
    }
    current = following;
  }
  if (count <= 2) {
    VKPDFCloseTextLine(context, &block->line);
    dropFrameAndBlock(context, frame, block);
    return 0;
  }
  points.resize(static_cast<size_t>(count));
  points.push_back(end);
  shapeFrameAlongPath(context, frame, object, points.data(), static_cast<int32_t>(points.size()));

  const VKRect &frameBounds = frame->record.geometricBounds;
  block->bounds =
      VKRect{frameBounds.top - state.verticalOffset, frameBounds.left - state.horizontalOffset,
             frameBounds.bottom - state.verticalOffset, frameBounds.right - state.horizontalOffset};
  VKPDFSetCurrentTextFrame(context, frame);
  if (VKPDFClosedLineCount(block) == 0) {
    block->line.flags |= kVKPDFLineNoLeaders;
    VKPDFEndLineWithReturn(context, &block->line);
    VKPDFCloseTextLine(context, &block->line);
  }
  if (VKPDFBuildFrameStory(context, frame) != 0) {
    runStoryAlongPath(context, frame);
    VKPDFMakeDropShadow(context, frame, block->firstObject);
    block->frame = nullptr;
    forgetBlock(context);
  } else {
    dropFrameAndBlock(context, frame, block);
  }
  return count - 1;
}
