// Text block finishing: paragraphs, spacing, bounds, paragraph records, list
// levels, the story and the frame's rotation and flips for every block of a
// page; frames that show nothing or lie off the page are removed.

#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/decorations/VKPDFDropShadow.h"
#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphs.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLines.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

namespace {

// The room, as a share of the largest size, an upright frame of vertical
// columns leaves beside and below them.
constexpr double kColumnRoomShare = 0.25;

// A frame whose block has been finished is not finished again.
constexpr uint64_t kFrameFinished = 1ull << 38;
constexpr uint64_t kFrameFlipHorizontal = 1ull << 1;
constexpr uint64_t kFrameFlipVertical = 1ull << 2;

constexpr double kAutoLeadingFactor = 1.2;
constexpr int32_t kListLevelCount = 9;
constexpr double kListLevelTolerance = 2;
constexpr double kEmptyListLevel = kVKPDFUnsetBound;

constexpr int32_t kAlignRight = 2;

bool endsParagraph(const VKPDFTextLine &line) {
  return (line.flags & kVKPDFLineParagraphEnds) != 0;
}

VKPDFListLabel *activeLabel(const VKPDFTextLine &line) {
  VKData *label = line.paragraph.listLabel;
  if (label == nullptr || label->count() < 1) return nullptr;
  auto *record = reinterpret_cast<VKPDFListLabel *>(label->bytes());
  return record->active == 1 ? record : nullptr;
}

// How far below its baseline the line's largest font reaches, from the
// font's descender (or its other depth value when the descender is 0).
double descentDepth(const VKPDFTextLine &line) {
  if (line.unitsPerEm <= 0) return 0;
  const double size = line.paragraph.largestSize;
  if (line.descender != 0) return -(size / line.unitsPerEm * line.descender);
  return size / line.unitsPerEm * line.depth;
}

void growLeftRightTop(VKRect &bounds, const VKPDFTextLine &line) {
  if (line.startX < bounds.left - 1) bounds.left = line.startX;
  if (line.penX > bounds.right) bounds.right = line.penX;
  if (line.startY < bounds.top) bounds.top = line.startY;
}

// How a block's frame turns with its text: about the start of its first
// baseline, where the block's lines were laid out upright, which stays where
// the source draws it.
struct FrameTurn {
  bool turned = false;
  double angle = 0;
  bool flipHorizontal = false;
  bool flipVertical = false;
  VKPoint pivot{};  // in the block's space
};

FrameTurn frameTurnOf(const VKPDFTextBlock &block) {
  // The first line with characters carries the text's angle and flips.
  const VKPDFTextLine *lines = VKPDFClosedLines(&block);
  const VKPDFTextLine *text = &block.line;
  for (int32_t index = VKPDFClosedLineCount(&block) - 1; index >= 0; --index) {
    if (VKPDFLineCharCount(&lines[index]) > 0) text = &lines[index];
  }
  const VKPDFTextLine &line = *text;
  FrameTurn turn;
  turn.flipHorizontal = (line.flags & kVKPDFLineNegativeHorizontalScale) != 0;
  turn.flipVertical = (line.flags & kVKPDFLineNegativeVerticalScale) != 0;
  if (line.angle == 0 && line.skew == 0 && !turn.flipHorizontal && !turn.flipVertical) return turn;
  turn.turned = true;
  // The line's angle counts a flip as a half turn besides the flip: text
  // turned upside down reads as 180 degrees with both flips, mirrored text
  // as 180 degrees with one. The frame takes the turn that is left.
  double angle = line.angle;
  if (turn.flipHorizontal && turn.flipVertical) {
    turn.flipHorizontal = turn.flipVertical = false;
  } else if (turn.flipHorizontal || turn.flipVertical) {
    angle -= 180;
  }
  turn.angle = std::remainder(angle, 360.0);
  turn.pivot = VKPoint{line.startX, line.startY};
  return turn;
}

// The transform that turns and mirrors a frame about the pivot, moved by
// (dx, dy). The pivot stays in place whatever the flips: mirrored text runs
// back from where it starts, as the source draws it.
VKMatrix turnTransform(const FrameTurn &turn, double dx, double dy) {
  const double x = turn.pivot.x + dx;
  const double y = turn.pivot.y + dy;
  const VKRect pivot{y, x, y, x};
  VKMatrix matrix;
  VKMakeTransform(&pivot, &matrix, turn.angle, 0, 1, 1, false, false);
  // The mirror acts in the frame's own space, before the turn, so that a
  // turned frame stays a mirror image at any angle.
  if (turn.flipHorizontal) {
    matrix.a = -matrix.a;
    matrix.b = -matrix.b;
  }
  if (turn.flipVertical) {
    matrix.c = -matrix.c;
    matrix.d = -matrix.d;
  }
  if (turn.flipHorizontal || turn.flipVertical) {
    matrix.tx = x - (matrix.a * x + matrix.c * y);
    matrix.ty = y - (matrix.b * x + matrix.d * y);
  }
  return matrix;
}

// The bounds where the block's text stands on the page once turned.
VKRect turnedBounds(const FrameTurn &turn, const VKRect &bounds) {
  if (!turn.turned) return bounds;
  const VKMatrix matrix = turnTransform(turn, 0, 0);
  VKRect turned;
  VKRectInitEmpty(&turned);
  for (VKPoint corner :
       {VKPoint{bounds.left, bounds.top}, VKPoint{bounds.right, bounds.top},
        VKPoint{bounds.right, bounds.bottom}, VKPoint{bounds.left, bounds.bottom}}) {
    VKMatrixApplyToPoint(&matrix, &corner);
    turned = VKRect{std::min(turned.top, corner.y), std::min(turned.left, corner.x),
                    std::max(turned.bottom, corner.y), std::max(turned.right, corner.x)};
  }
  return turned;
}

// The frame's content rotated and flipped as the text is.
void turnFrame(const VKPDFContext *context, VKPageItem *frame, const FrameTurn &turn) {
  if (!turn.turned) return;
  VKPageItemRec &item = frame->record;
  item.itemFlags &= ~(kFrameFlipHorizontal | kFrameFlipVertical);
  if (turn.flipHorizontal) item.itemFlags |= kFrameFlipHorizontal;
  if (turn.flipVertical) item.itemFlags |= kFrameFlipVertical;
  const VKPDFReconstructionState &state = *context->reconstruction;
  // The upright frame's transform holds only the move to its page's place
  // on the spread; the turn about the pivot comes on top of it.
  const double pageLeftEdge = item.ItemTransform.tx;
  item.ItemTransform = turnTransform(turn, state.horizontalOffset, state.verticalOffset);
  item.ItemTransform.tx = VKSnapNearZero(item.ItemTransform.tx) + pageLeftEdge;
  item.ItemTransform.ty = VKSnapNearZero(item.ItemTransform.ty);
}

// A block of columns written vertically was laid out as lines of text
// turned a quarter turn: its frame is upright, around where its columns'
// glyphs stand on the page (the turned frame's place when that is unknown),
// and holds its text as a vertical story.
void standUpright(const VKPDFContext *context, const VKPDFTextBlock &block, VKPageItem *frame,
                  const VKMatrix &upright) {
  VKPageItemRec &item = frame->record;
  const VKRect &columns = block.columnBounds;
  VKRect placed{};
  if (columns.right > columns.left) {
    // Room on either side of the columns and below them, as an upright
    // frame has at its right edge.
    const double room = block.line.paragraph.largestSize * kColumnRoomShare;
    placed = VKRect{columns.top, columns.left - room, columns.bottom + room, columns.right + room};
    VKRectOffset(&placed, context->reconstruction->horizontalOffset,
                 context->reconstruction->verticalOffset);
  } else {
    const VKRect &bounds = item.geometricBounds;
    const VKMatrix &turned = item.ItemTransform;
    const VKPoint corners[] = {{bounds.left, bounds.top},
                               {bounds.right, bounds.top},
                               {bounds.right, bounds.bottom},
                               {bounds.left, bounds.bottom}};
    for (size_t index = 0; index < std::size(corners); ++index) {
      VKPoint corner = corners[index];
      VKMatrixApplyToPoint(&turned, &corner);
      corner.x -= upright.tx;
      corner.y -= upright.ty;
      const VKRect point{corner.y, corner.x, corner.y, corner.x};
      placed =
          index == 0
              ? point
              : VKRect{std::min(placed.top, point.top), std::min(placed.left, point.left),
                       std::max(placed.bottom, point.bottom), std::max(placed.right, point.right)};
    }
  }
  item.itemFlags &= ~(kFrameFlipHorizontal | kFrameFlipVertical);
  item.ItemTransform = upright;
  item.rectangle = item.geometricBounds = placed;
  if (!item.pathShape) item.PathBoundingBox = placed;
}

void forgetBlock(VKPDFContext *context) {
  context->reconstruction->currentTextBlock = nullptr;
  VKPDFSetCurrentTextFrame(context, nullptr);
}

}  // namespace

// Closes the block's open line, ended by its return like every line before
// it, and lets the bounds grow by it.
void VKPDFCloseBlockLastLine(VKPDFContext *context, VKPDFTextBlock *block) {
  if ((block->line.flags & kVKPDFLineClosed) != 0) return;
  VKPDFEndLineWithReturn(context, &block->line);
  VKPDFCloseTextLine(context, &block->line);
  const int32_t closed = VKPDFClosedLineCount(block);
  if (closed > 0) VKPDFExtendBlockBounds(context, &VKPDFClosedLines(block)[closed - 1]);
}

// The frame takes nothing more from the block's first object here: the
// object's layer and annotation reach the frame when it is made
// (createFrameForObject), and the page objects keep no other numbers for
// their frames.
void VKPDFFinishTextBlocks(VKPDFContext *context, VKPDFPage *) {
  if (context == nullptr) return;
  VKPDFReconstructionState &state = *context->reconstruction;
  if (state.textBlocks.empty()) return;
  if (state.currentTextBlock != nullptr) VKPDFEndTextBlock(context, state.currentTextFrame);
  forgetBlock(context);
  for (auto block = state.textBlocks.rbegin(); block != state.textBlocks.rend(); ++block) {
    VKPageItem *frame = block->frame;
    if (frame == nullptr || (block->flags & kVKPDFBlockTableCell) != 0 || frame->record.Self == 0) {
      continue;
    }
    state.currentTextBlock = &*block;
    VKPDFSetCurrentTextFrame(context, frame);
    VKPDFCloseBlockLastLine(context, &*block);
    VKPDFFinishTextBlock(context, frame);
    forgetBlock(context);
  }
}

void VKPDFFinishTextBlock(VKPDFContext *context, VKPageItem *frame) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || frame == nullptr || (frame->record.itemFlags & kFrameFinished) != 0)
    return;
  if (VKPDFIsTextFrame(nullptr, frame) != 0) {
    frame->record.itemFlags |= kFrameFinished;
    VKPDFCloseBlockLastLine(context, block);
    // The text ascent is computed with the story (VKPDFComputeBlockAscent),
    // the only step that reads it. The empty block, paragraph and alignment
    // steps between these (hooks for further analyses: VKPDFTextBlockHook,
    // VKPDFParagraphHook, VKPDFAlignmentHook) are left out: they would do
    // nothing.
    VKPDFBuildParagraphs(context);
    VKPDFComputeLineSpacing(context);
    VKPDFComputeBlockBounds(context);
    VKPDFShiftTabStops(context);
    VKPDFDetectAlignment(context);
    VKPDFRegisterParagraphs(context);
    VKPDFAssignListLevels(context);
    const bool built = VKPDFBuildFrameStory(context, frame) != 0;
    // A turned block is off its page when its turned text is.
    const FrameTurn turn = frameTurnOf(*block);
    const VKRect shown = turnedBounds(turn, block->bounds);
    if (built && !VKPDFBlockOffPage(context, &shown)) {
      const VKMatrix upright = frame->record.ItemTransform;
      turnFrame(context, frame, turn);
      if ((block->flags & kVKPDFBlockVertical) != 0) standUpright(context, *block, frame, upright);
      VKPDFMakeDropShadow(context, frame, block->firstObject);
    } else {
      VKPDFDiscardPageItem(context, frame);
      if (block->firstObject != nullptr) block->firstObject->bounds = block->bounds;
      VKPDFTextBlockRelease(block);
    }
  }
  if (block->firstObject != nullptr) block->firstObject->bounds = block->bounds;
  forgetBlock(context);
}

void VKPDFExtendBlockBounds(VKPDFContext *context, const VKPDFTextLine *line) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || line == nullptr || VKPDFLineCharCount(line) == 0) return;
  VKRect &bounds = block->bounds;
  growLeftRightTop(bounds, *line);
  double depth =
      line->leading != 0 ? line->leading : kAutoLeadingFactor * line->paragraph.largestSize;
  depth = std::max(depth, descentDepth(*line));
  bounds.bottom = std::max(bounds.bottom, line->startY + depth + line->paragraph.spaceAfter);
}

void VKPDFComputeLineSpacing(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  for (int32_t index = 0; index < count; ++index) {
    VKPDFTextLine &line = lines[index];
    if (!endsParagraph(line)) continue;
    double &spaceAfter = line.paragraph.spaceAfter;
    spaceAfter = 0;
    if (index + 1 < count && !endsParagraph(lines[index + 1])) {
      spaceAfter = std::max(0.0, VKRoundTo1Decimal(VKSnapNearZero(
                                     line.nextLineDistance - lines[index + 1].nextLineDistance)));
    }
    double leading = 0;
    if (index > 0) {
      leading = lines[index - 1].nextLineDistance;
      if (VKPDFIsAutomaticLeading(leading, line.paragraph.largestSize)) leading = 0;
    }
    line.leading = leading;
    line.paragraph.textLeading = leading;
  }
}

void VKPDFComputeBlockBounds(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  const VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  if (block == nullptr) return;
  VKRect &bounds = block->bounds;
  VKRectInitEmpty(&bounds);
  double largestDrift = 0;
  for (int32_t index = 0; index < count; ++index) {
    const VKPDFTextLine &line = lines[index];
    if (VKPDFLineCharCount(&line) == 0) continue;
    growLeftRightTop(bounds, line);
    const double size = line.paragraph.largestSize;
    const double leading = line.leading;
    const bool last = index == count - 1;
    double depth = leading;
    if (last || leading == 0) {
      depth = kAutoLeadingFactor * size;
      if (last && leading != 0 && line.index > 0) {
        depth = VKDifferenceWithin(leading, kAutoLeadingFactor * size, 0.5)
                    ? leading
                    : (kAutoLeadingFactor - 1) * size + leading;
      }
    }
    depth = std::max({depth, leading, line.nextLineDistance, descentDepth(line)});
    bounds.bottom = std::max(bounds.bottom, line.startY + depth + line.paragraph.spaceAfter);
    largestDrift = std::max(largestDrift, line.drift);
  }
  bounds.right += largestDrift;
}

void VKPDFRegisterParagraphs(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  if (block == nullptr) return;
  const bool classify = (block->flags & (kVKPDFBlockArabic | kVKPDFBlockHebrew)) != 0;
  int32_t characters = 0;
  int32_t arabic = 0;
  int32_t hebrew = 0;
  for (int32_t index = 0; index < count; ++index) {
    VKPDFTextLine &line = lines[index];
    characters += std::max(0, VKPDFLineTextCount(&line));
    if (classify) {
      const VKPDFTextChar *chars = VKPDFLineChars(&line);
      for (int32_t at = 0; at < VKPDFLineCharCount(&line) && chars[at].code != kVKPDFReturnChar;
           ++at) {
        if ((chars[at].flags & kVKPDFCharArabic) != 0) ++arabic;
        if ((chars[at].flags & kVKPDFCharHebrew) != 0) ++hebrew;
      }
    }
    if (!endsParagraph(line)) continue;
    VKPDFLineParagraph &paragraph = line.paragraph;
    // Every label the list-label step makes is of the one active kind and
    // numbers on from the label before it, so there is no restart mark to
    // clear between labels of one list.
    if (VKPDFListLabel *label = activeLabel(line)) {
      const double indent = VKSnapNearZero(label->textX - (label->labelX - label->offset));
      paragraph.firstLineIndent = indent;
      paragraph.leftIndent = std::max(indent, 0.0);
    }
    if (paragraph.listLabel != nullptr && paragraph.listLabel->count() > 0)
      block->flags |= kVKPDFBlockHasListLabel;
    if (paragraph.alignment >= 2 && paragraph.alignment <= 4)
      block->flags |= kVKPDFBlockAlignedRight;
    if (characters > 0 && arabic > 0.25 * characters) {
      paragraph.rightToLeftMark = kVKPDFParagraphArabic;
      paragraph.languageNumber = kVKLanguageNumberArabic;
      paragraph.alignment = kAlignRight;
    } else if (characters > 0 && hebrew > 0.25 * characters) {
      paragraph.rightToLeftMark = kVKPDFParagraphHebrew;
      paragraph.languageNumber = kVKLanguageNumberHebrew;
      paragraph.alignment = kAlignRight;
    }
    VKPDFRegisterParaAttributes(context, &paragraph, characters);
    characters = arabic = hebrew = 0;
  }
  const bool keepRight = (block->flags & kVKPDFBlockAlignedRight) != 0 &&
                         (block->flags & kVKPDFBlockHasListLabel) == 0;
  if (keepRight) {
    block->flags |= kVKPDFBlockKeepRightEdge;
  } else {
    block->flags &= static_cast<uint16_t>(~kVKPDFBlockKeepRightEdge);
  }
}

void VKPDFAssignListLevels(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  if (count == 0 || context->reconstruction->paraAttributes == nullptr ||
      block->paraRuns == nullptr) {
    return;
  }
  double left = block->bounds.left;
  for (int32_t index = 0; index < count; ++index) {
    if (endsParagraph(lines[index]))
      if (const VKPDFListLabel *label = activeLabel(lines[index]))
        left = std::min(left, label->labelX);
  }
  block->bounds.left = left;

  std::array<double, kListLevelCount> levels;
  levels.fill(kEmptyListLevel);
  for (int32_t index = 0; index < count; ++index) {
    if (!endsParagraph(lines[index])) continue;
    VKPDFListLabel *label = activeLabel(lines[index]);
    if (label == nullptr) continue;
    label->offset = VKRoundTo1Decimal(VKSnapNearZero(label->textX - left));
    const auto near = std::find_if(levels.begin(), levels.end(), [&](double level) {
      return level != kEmptyListLevel &&
             VKDifferenceWithin(level, label->offset, kListLevelTolerance);
    });
    if (near != levels.end()) continue;
    const auto slot = std::find_if(levels.begin(), levels.end(), [&](double level) {
      return level == kEmptyListLevel || level > label->offset;
    });
    if (slot == levels.end()) continue;
    std::move_backward(slot, levels.end() - 1, levels.end());
    *slot = label->offset;
  }
  if (levels[0] == kEmptyListLevel) return;
  // Each level as a step from the level before it.
  std::array<double, kListLevelCount> steps;
  double previous = 0;
  for (int32_t level = 0; level < kListLevelCount; ++level) {
    if (levels[level] == kEmptyListLevel) {
      steps[level] = level > 0 ? steps[level - 1] : 0;
    } else {
      steps[level] = levels[level] - previous;
      previous = levels[level];
    }
  }

  auto *runs = reinterpret_cast<VKPDFParaStyleRun *>(block->paraRuns->bytes());
  const int64_t runCount = block->paraRuns->count();
  VKData *recordList = context->reconstruction->paraAttributes;
  auto *records = reinterpret_cast<VKPDFParaAttributes *>(recordList->bytes());
  const int64_t recordCount = recordList->count();
  // Paragraphs without text got no run when they were registered.
  int64_t runIndex = -1;
  int32_t characters = 0;
  for (int32_t index = 0; index < count; ++index) {
    characters += std::max(0, VKPDFLineTextCount(&lines[index]));
    if (!endsParagraph(lines[index])) continue;
    const bool hasRun = characters > 0;
    if (hasRun) ++runIndex;
    characters = 0;
    const VKPDFListLabel *label = activeLabel(lines[index]);
    if (label == nullptr || !hasRun || runIndex >= runCount) continue;
    const VKPDFParaStyleRun &run = runs[runIndex];
    double sum = 0;
    for (int32_t level = 0; level < kListLevelCount; ++level) {
      sum += steps[level];
      if (!VKDifferenceWithin(sum, label->offset, kListLevelTolerance)) continue;
      lines[index].paragraph.listLevel = level + 1;
      if (records != nullptr && run.attributeIndex >= 0 && run.attributeIndex < recordCount)
        records[run.attributeIndex].paragraph.listLevel = level + 1;
      break;
    }
  }
}

bool VKPDFBlockOffPage(VKPDFContext *context, const VKRect *bounds) {
  if (context == nullptr || bounds == nullptr) return false;
  return bounds->top >= context->pageHeight || bounds->left >= context->pageWidth ||
         bounds->bottom <= 0 || bounds->right <= 0;
}
