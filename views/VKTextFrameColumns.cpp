#include "views/VKTextFrameColumns.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/text/VKStory.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Font.h"
#include "platform/text/LayoutManager.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttributes.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/DVTextOnPathView.h"
#include "views/DVTextView.h"
#include "views/VKItemPainting.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/VKDisplayText.h"

using ardix::platform::AttributedString;
using ardix::platform::TextRange;

namespace {

// The box view's frame reaches this far beyond the item on each side; a
// column is this much wider than its text (twice the line fragment padding
// plus one).
constexpr double kBoxMargin = 5;
constexpr double kColumnExtra = 11;
constexpr double kHeightExtra = 9;
// The first-line layout runs this much deeper than the frame so that the
// last line of a full frame is found.
constexpr double kLayoutSlack = 256;
// Angles below this (degrees) count as none.
constexpr double kAngleTolerance = 1e-6;
// A drop cap larger than this keeps its font (a hostile line count).
constexpr double kMaxDropCapSize = 4000;
// Frames have at most this many columns.
constexpr int32_t kMaxColumns = 1000;

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

// A story set vertically (its orientation "Vertical"): its lines are laid
// out along the frame's height and drawn as columns from right to left.
constexpr int32_t kVerticalStory = 2;
bool verticalStory(const VKTextLinkRec *slot) {
  return slot != nullptr && slot->story != nullptr &&
         slot->story->storyPreference.StoryOrientation == kVerticalStory;
}

// Where a column laid out for vertical text (along the item's height, in a
// box turned a quarter turn) stands in the upright box view of an item
// itemWidth wide.
VKCGRect uprightColumn(const VKCGRect &laidOut, double itemWidth) {
  const double boxWidth = itemWidth + 2 * kBoxMargin;
  return VKCGRect{boxWidth - (laidOut.y + laidOut.height), laidOut.x, laidOut.height,
                  laidOut.width};
}

std::optional<int64_t> integerAttribute(const AttributedString &text, std::string_view key,
                                        size_t index) {
  const ardix::platform::TextAttributeValue *value = text.attribute(key, index);
  if (value == nullptr) return std::nullopt;
  const std::optional<double> number = ardix::platform::TextAttributeNumber(*value);
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e9) return std::nullopt;
  return static_cast<int64_t>(*number);
}

// The first baseline and vertical justification of step 7.
void placeFirstLine(VKPageItem *item, const AttributedString &text, VKCGRect *rect,
                    double itemHeight) {
  if (text.length() == 0) return;
  auto style = ardix::platform::ParagraphStyleAttribute(text.attributes(0));
  if (!style) return;
  // A table that opens the frame stands at the frame's top: its first
  // baseline lies inside its first cell, below the cell's inset and edge,
  // and moving the text by it would lift the table by that much.
  if (!style->textBlocks.empty()) return;
  const auto font = ardix::platform::FontAttribute(text.attributes(0));
  const double ascender = font ? font->ascender() : 0;
  const double descender = font ? font->descender() : 0;
  const double leading = font ? font->leading() : 0;
  const double firstLineHeight = ascender - descender + leading;

  // A frame whose own preference was never read (a reconstructed PDF frame,
  // placed by its first line's ascent) follows the document's.
  const VKTextFramePreferenceRec &own = item->record.textFramePreferences.read();
  const VKDocumentDataRec *data = item->document;
  const VKTextFramePreferenceRec &preferences =
      (own.flags & kVKTextFramePreferenceGiven) == 0 && data != nullptr ? data->textFramePreference
                                                                        : own;
  const double layoutHeight = rect->height + kLayoutSlack;
  // Only vertical justification needs the last line. Otherwise the first
  // paragraph alone is laid out: paragraphs are laid out one after the
  // other, so its first line is the text's.
  const bool lastLineUsed = preferences.VerticalJustification > 0;
  const TextRange firstParagraph = text.paragraphRange({0, 0});
  // Without it, the first line is all that is laid out.
  const std::vector<ardix::platform::TextFrameLine> lines =
      ardix::platform::LayOutTextInRect(lastLineUsed || firstParagraph.length >= text.length()
                                            ? text
                                            : text.attributedSubstring(firstParagraph),
                                        std::max(0.0, rect->width), std::max(0.0, layoutHeight),
                                        lastLineUsed ? std::numeric_limits<size_t>::max() : 1);
  if (lines.empty()) {
    rect->y -= firstLineHeight;
    return;
  }
  const ardix::platform::TextFrameLine &first = lines.front();
  double firstAscent = first.ascent;
  if ((item->record.itemFlags & kDVItemGridAligned) != 0) {
    const VKBaselineFrameGridRec &grid = item->record.setup.read().baselineFrameGrid;
    firstAscent = grid.StartingOffsetForBaselineFrameGrid != 0
                      ? grid.StartingOffsetForBaselineFrameGrid
                      : grid.BaselineFrameGridIncrement;
  }
  // Baselines are measured from the layout rectangle's top here.
  const double shift = finiteOrZero(firstAscent - first.origin.y);
  if (preferences.FirstBaselineOffset != 0) {
    rect->y += shift;
    rect->height -= shift;
  } else {
    rect->y +=
        shift + first.descent + first.leading + std::max(0.0, finiteOrZero(style->lineSpacing));
  }
  if (preferences.VerticalJustification > 0) {
    const ardix::platform::TextFrameLine &last = lines.back();
    // The distance between the first and the last baseline.
    const double span = last.origin.y - first.origin.y;
    if (preferences.VerticalJustification == 1) {
      rect->y += itemHeight / 2 - span / 2 - (last.ascent + last.descent + last.leading) / 2;
    } else if (preferences.VerticalJustification == 2) {
      // The last baseline measured from the layout rectangle's bottom.
      rect->y = (layoutHeight - last.origin.y) - kBoxMargin - kLayoutSlack;
    }
  }
}

// Enlarges the first characters of each paragraph that asks for a drop cap
// of more than one line.
void enlargeDropCaps(AttributedString &text) {
  const size_t length = text.length();
  for (size_t start = 0; start < length;) {
    const TextRange paragraph = text.paragraphRange({start, 0});
    if (paragraph.length == 0) break;
    const int64_t characters = integerAttribute(text, kDVDropCapChars, start).value_or(0);
    const int64_t lines = integerAttribute(text, kDVDropCapLinesKey, start).value_or(0);
    if (characters > 0 && lines > 1 &&
        static_cast<int64_t>(start) + characters < static_cast<int64_t>(length)) {
      const auto font = ardix::platform::FontAttribute(text.attributes(start));
      if (font) {
        // The size the characters have without the drop cap: "DVFontSize",
        // which the first enlargement notes when it is missing.
        const ardix::platform::TextAttributeValue *noted = text.attribute(kDVFontSize, start);
        std::optional<double> size =
            noted != nullptr ? ardix::platform::TextAttributeNumber(*noted) : std::nullopt;
        const TextRange range{start, static_cast<size_t>(characters)};
        if (!size || !(*size > 0) || !std::isfinite(*size)) {
          size = font->pointSize();
          text.addAttribute(kDVFontSize, *size, range);
        }
        const double enlargedSize = *size * static_cast<double>(lines);
        std::unique_ptr<ardix::platform::Font> enlarged =
            enlargedSize <= kMaxDropCapSize ? font->withSize(enlargedSize) : nullptr;
        if (enlarged) {
          text.addAttribute(ardix::platform::NSFontAttributeName,
                            std::shared_ptr<const ardix::platform::Font>(std::move(enlarged)),
                            range);
        }
      }
    }
    start = paragraph.end();
  }
}

// The untransformed bounds of the item's frame path: its width and height.
// A turned, sheared or mirrored frame is sized from these rather than from
// its axis-aligned box: they are the frame's own size, exact at every
// angle, where undoing the turn from the box is undefined at 45 degrees and
// loses precision near it, and a shear or mirror has no angle to undo.
bool framePathSize(const VKPageItem *item, double *width, double *height) {
  const auto &path = item->appearance().framePath;
  if (!path || path->isEmpty()) return false;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const auto &element : path->elements()) {
    const int count = element.kind == ardix::platform::CanvasPath::Kind::curveTo ? 3
                      : element.kind == ardix::platform::CanvasPath::Kind::close ? 0
                                                                                 : 1;
    for (int index = 0; index < count; ++index) {
      minX = std::min(minX, element.points[index].x);
      maxX = std::max(maxX, element.points[index].x);
      minY = std::min(minY, element.points[index].y);
      maxY = std::max(maxY, element.points[index].y);
    }
  }
  if (!(maxX > minX) || !(maxY > minY)) return false;
  // The matrix's scale along the frame's own axes.
  const VKMatrix &m = item->appearance().rotationMatrix;
  const double scaleX = std::hypot(m.a, m.b);
  const double determinant = std::fabs(m.a * m.d - m.b * m.c);
  if (!(scaleX > 0) || !(determinant > 0)) return false;
  *width = (maxX - minX) * scaleX;
  *height = (maxY - minY) * determinant / scaleX;
  return std::isfinite(*width) && std::isfinite(*height);
}

}  // namespace

namespace dv_text {

void UnrotatedSize(double width, double height, double rotation, double shear, double *outWidth,
                   double *outHeight) {
  double w = width;
  double h = height;
  if (rotation != 0 || shear != 0) {
    // Angles fold into 0 ... 90: a half turn leaves the box as it is, and
    // beyond a quarter turn the box is that of the supplement.
    double folded = std::fmod(std::fabs(finiteOrZero(rotation)), 180.0);
    if (folded > 90) folded = 180 - folded;
    const double theta = VKDegreesToRadians(folded);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double d = c * c - s * s;
    if (std::fabs(d) < 1e-6) {
      // At 45 degrees every square of side t has the box t·√2: take the
      // square that fits the box's smaller side.
      w = h = std::min(width, height) / std::sqrt(2.0);
    } else {
      w = (width * c - height * s) / d;
      h = (height * c - width * s) / d;
    }
    if (shear != 0) {
      const double k = std::fabs((h / 2) * std::tan(VKDegreesToRadians(-shear)));
      if (std::isfinite(k)) w -= 2 * k;
    }
  }
  *outWidth = std::isfinite(w) ? w : width;
  *outHeight = std::isfinite(h) ? h : height;
}

void ItemAngles(const VKPageItem *item, double *rotation, double *shear) {
  *rotation = 0;
  *shear = 0;
  if (item == nullptr) return;
  const VKMatrix &m = item->appearance().rotationMatrix;
  const double determinant = m.a * m.d - m.b * m.c;
  if (!std::isfinite(determinant) || determinant == 0) return;
  const double turn = std::atan2(m.b, m.a) * 180 / M_PI;
  const double slant = std::atan((m.a * m.c + m.b * m.d) / std::fabs(determinant)) * 180 / M_PI;
  if (std::isfinite(turn) && std::fabs(turn) > kAngleTolerance) *rotation = turn;
  if (std::isfinite(slant) && std::fabs(slant) > kAngleTolerance) *shear = slant;
}

bool DrawnThroughMatrix(const VKPageItem *item) {
  double rotation = 0, shear = 0;
  ItemAngles(item, &rotation, &shear);
  if (rotation != 0 || shear != 0) return true;
  if (item == nullptr) return false;
  const VKMatrix &m = item->appearance().rotationMatrix;
  return m.a * m.d - m.b * m.c < 0;
}

}  // namespace dv_text

std::vector<VKCGRect> VKTextFrameColumnRects(vkReader::VKDocument *document, DVBoxView *boxView,
                                             VKTextLinkRec *slot, AttributedString &text) {
  std::vector<VKCGRect> columns;
  if (document == nullptr || boxView == nullptr || boxView->mPageItem == nullptr ||
      !boxView->mDVLayoutMgr)
    return columns;
  VKPageItem *item = boxView->mPageItem;
  const VKItemAppearance &look = item->appearance();
  const double itemWidth = finiteOrZero(look.itemBox.width);
  const double itemHeight = finiteOrZero(look.itemBox.height);

  double width = itemWidth;
  double height = itemHeight;
  double rotation = 0, shear = 0;
  dv_text::ItemAngles(item, &rotation, &shear);
  const bool throughMatrix = dv_text::DrawnThroughMatrix(item);
  if (throughMatrix) {
    if (!framePathSize(item, &width, &height))
      dv_text::UnrotatedSize(itemWidth, itemHeight, rotation, shear, &width, &height);
  } else if (verticalStory(slot)) {
    // Lines run down the frame: they are as long as it is high.
    std::swap(width, height);
  }

  VKCGRect rect{0, kBoxMargin, width + kColumnExtra, height + kHeightExtra};
  const bool stroked = look.stroke.color != nullptr || look.stroke.gradient.color != nullptr;
  const double stroke = stroked ? finiteOrZero(look.stroke.weight) : 0;
  if (stroke > 0) {
    rect.x += stroke;
    rect.y += stroke;
    rect.width -= 2 * stroke;
    rect.height -= 2 * stroke;
  }
  const VKTextFramePreferenceRec &preferences = item->record.textFramePreferences.read();
  const VKRect &inset = preferences.InsetSpacing;
  rect.x += finiteOrZero(inset.left);
  rect.y += finiteOrZero(inset.top);
  rect.width -= finiteOrZero(inset.left) + finiteOrZero(inset.right);
  rect.height -= finiteOrZero(inset.top) + finiteOrZero(inset.bottom);

  // The first baseline rules place horizontal lines; the columns of
  // vertical text start at the frame's right edge.
  if (!verticalStory(slot) || throughMatrix) placeFirstLine(item, text, &rect, itemHeight);

  const int32_t count = std::clamp(preferences.TextColumnCount, 0, kMaxColumns);
  const int32_t n = count == 0 ? 1 : count;
  const double gutter = finiteOrZero(preferences.TextColumnGutter);
  boxView->mNumColumns = n;
  boxView->mColumnGutter = gutter;
  boxView->mColumnWidth = ((rect.width - kColumnExtra) - gutter * (n - 1)) / n + kColumnExtra;
  const double step = boxView->mColumnWidth + gutter - kColumnExtra;
  VKCGRect column = rect;
  if (n > 1) column.width = boxView->mColumnWidth;
  for (int32_t index = 0; index < n; ++index) {
    columns.push_back(column);
    column.x += step;
  }

  if (slot != nullptr && slot->story != nullptr) enlargeDropCaps(text);
  return columns;
}

DVTextView *VKBuildTextFrameViews(vkReader::VKDocument *document, DVBoxView *boxView,
                                  VKTextLinkRec *slot, AttributedString &text) {
  if (document == nullptr || boxView == nullptr || boxView->mPageItem == nullptr ||
      !boxView->mDVLayoutMgr)
    return nullptr;
  auto *layout = dynamic_cast<DVLayoutManager *>(boxView->mDVLayoutMgr.get());
  if (layout == nullptr) return nullptr;
  const std::vector<VKCGRect> rects = VKTextFrameColumnRects(document, boxView, slot, text);
  if (rects.empty()) return nullptr;
  VKPageItem *item = boxView->mPageItem;
  const bool pathText = slot == &item->record.secondTextLink.read();
  const uint32_t storyFlags =
      slot != nullptr && slot->story != nullptr ? slot->story->storyFlags : 0;
  const bool vertical = !pathText && !dv_text::DrawnThroughMatrix(item) && verticalStory(slot);
  layout->setVerticalText(vertical);
  const double itemWidth = finiteOrZero(item->appearance().itemBox.width);
  DVTextView *first = nullptr;
  // The text views join a view tree the window draws on the main thread.
  ardix::platform::MainQueue::runSync([&] {
    for (size_t index = 0; index < rects.size(); ++index) {
      const VKCGRect &rect = rects[index];
      auto container = std::make_unique<DVTextContainer>(rect.width, rect.height);
      const VKCGRect shown = vertical ? uprightColumn(rect, itemWidth) : rect;
      DVTextView *view = pathText ? new DVTextOnPathView(shown) : new DVTextView(shown);
      container->setTextContainer(boxView, view);
      container->hasTabLeader = (storyFlags & kDVStoryHasLeaderTab) != 0;
      container->paraRuleAboveOn = (storyFlags & kDVStoryRuleAbove) != 0;
      container->paraRuleBelowOn = (storyFlags & kDVStoryRuleBelow) != 0;
      container->containerIndex = static_cast<int32_t>(index);
      view->setClipsToBounds(true);
      view->setTextView(document, item);
      view->mIsTextOnPath = pathText;
      view->mStoryRecPtr = slot;
      view->setTextContainer(container.get());
      if (first == nullptr) {
        first = view;
        item->drawCache().textView = view;
      }
      boxView->addSubview(view);
      view->release();
      layout->addTextContainer(std::move(container));
    }
  });
  return first;
}

void DVBoxView::setTextContainerFrames() {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr || !mDVLayoutMgr) return;
  auto *layout = dynamic_cast<DVLayoutManager *>(mDVLayoutMgr.get());
  if (layout == nullptr) return;
  const std::vector<VKCGRect> rects = VKTextFrameColumnRects(
      mVKDocumentPtr, this, &mPageItem->record.storyLink.get(), layout->textStorage());
  // The containers are the window's text layout, drawn on the main thread.
  ardix::platform::MainQueue::runSync([&] {
    size_t next = 0;
    const auto &views = subviews();
    for (size_t index = 0; index < views.size() && index < rects.size(); ++index) {
      auto *view = dynamic_cast<DVTextView *>(views[index]);
      if (view == nullptr || view->mIsTextOnPath || view->getViewType() != kDVViewTypeText)
        continue;
      DVTextContainer *container = view->textContainer();
      if (container == nullptr || next >= rects.size()) continue;
      const VKCGRect &rect = rects[next++];
      view->setFrame(layout->verticalText()
                         ? uprightColumn(rect, finiteOrZero(mPageItem->appearance().itemBox.width))
                         : rect);
      container->setSize(rect.width, rect.height);
      layout->textContainerChangedGeometry(container);
    }
  });
}

DVTextView::~DVTextView() {
  setNeedsDisplay(false);
  if (mVKDocumentPtr != nullptr) {
    mVKDocumentPtr = nullptr;
    mPageItem = nullptr;
  }
}

DVLayoutManager *DVTextView::layoutManager() const {
  const auto *box = dynamic_cast<const DVBoxView *>(superview());
  return box != nullptr ? dynamic_cast<DVLayoutManager *>(box->mDVLayoutMgr.get()) : nullptr;
}

void DVTextView::setTextView(vkReader::VKDocument *document, VKPageItem *pageItem) {
  mVKDocumentPtr = document;
  mPageItem = pageItem;
  mDVTextChange = nullptr;
  mSelectedRange = {};
  curPointSize = 12.0;
  mIsTextOnPath = false;
  mStoryRecPtr = nullptr;
}

void DVTextView::setTextViewSettings(bool editable, bool selectable) {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr) return;
  mSelectable = editable || selectable;
  mEditable = editable;
  mAllowsUndo = true;
  mDrawsBackground = false;
  mRichText = true;
  mImportsGraphics = true;
  mAllowsImageEditing = true;
  mDisplaysLinkToolTips = true;
  const VKDocumentDataRec *data = mVKDocumentPtr->dataRec;
  mAutomaticQuoteSubstitution =
      data != nullptr && (data->textPreference.flags & VKTextPreference::kTypographersQuotes) != 0;
}

namespace {
thread_local DVTextView *sDrawingView = nullptr;
}  // namespace

void DVTextView::drawRect(ardix::platform::Canvas &canvas, const VKCGRect &) {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr || mVKDocumentPtr->drawingBlocked) return;
  if (mIsTextOnPath || (mPageItem->record.itemFlags & kVKPageItemVisible) == 0) return;
  if (dv_text::DrawnThroughMatrix(mPageItem)) return;
  // An on-screen draw tells the spread's preview when it was last drawn; a
  // capture (the preview itself, a copied page) changes nothing on screen.
  if (!mVKDocumentPtr->exportDrawing && !drawingOffscreen() &&
      mPageItem->record.parentSpread != nullptr) {
    mPageItem->record.parentSpread->previewLastUpdated =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  // The column rule lies in the gutter, outside this view: the box view
  // draws it (DVBoxView::drawRect).
  DVLayoutManager *layout = layoutManager();
  if (layout == nullptr || mTextContainer == nullptr) return;
  const TextRange glyphs = layout->glyphRangeForTextContainer(mTextContainer);
  if (glyphs.length == 0) return;
  DVTextView *outer = sDrawingView;
  sDrawingView = this;
  if (layout->verticalText()) {
    // The column's lines were laid out along its height: turned a quarter
    // turn clockwise they run down it, the first at its right edge.
    canvas.saveState();
    canvas.translate(frame().width, 0);
    canvas.rotate(std::numbers::pi / 2);
    layout->drawGlyphsForGlyphRange(glyphs, {0, 0}, canvas);
    canvas.restoreState();
  } else {
    layout->drawGlyphsForGlyphRange(glyphs, {0, 0}, canvas);
  }
  sDrawingView = outer;
}

DVTextView *DVTextView::drawingView() { return sDrawingView; }

// In the box view's coordinates.
void DVTextView::drawColumnRule(ardix::platform::Canvas &canvas) {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr) return;
  if ((mPageItem->record.itemFlags & kVKPageItemVisible) == 0) return;
  const VKColumnRuleRec &rule = mPageItem->record.textFramePreferences.read().columnRule;
  if (rule.ColumnRuleOverride == 0) return;
  const auto *box = dynamic_cast<const DVBoxView *>(mPageItem->drawCache().boxView.get());
  if (box == nullptr || !(box->mNumColumns > 1)) return;
  const VKCGRect &f = frame();
  // Only a column that has another to its right.
  if (!((box->mColumnWidth + box->mColumnGutter) * (box->mNumColumns - 1) > f.x + f.width)) return;
  // The middle of the gutter right of this column. The rule is placed from
  // the column's own left edge: from the box view's edge alone every column
  // would draw its rule in the first gutter, and the first column's stroke
  // and inset would not move it.
  const double x = f.x + box->mColumnWidth - kColumnExtra + box->mColumnGutter / 2 + 5 +
                   finiteOrZero(rule.ColumnRuleOffset);
  const ardix::platform::CanvasPoint start{x, f.y + finiteOrZero(rule.ColumnRuleTopInset) - 5};
  const ardix::platform::CanvasPoint end{
      x, f.y + f.height - finiteOrZero(rule.ColumnRuleBottomInset) - 14};
  const VKItemDrawCache &cache = mPageItem->drawCache();
  const VKObject *color = cache.columnRuleGradientColor ? cache.columnRuleGradientColor.get()
                                                        : cache.columnRuleColor.get();
  VKDrawColumnRule(canvas, mPageItem->appearance(), rule, start, end, color);
}
