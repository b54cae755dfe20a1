/*
 * Implements a tree of windows that pass pointer events down to children, cells that draw text
 * through a window used as a port, and a list of story components. Plain cells fit their height to
 * the port's font and draw one line. Rich cells break their 8-bit text into line records, using
 * character runs for fonts and paragraph runs for indents and spacing, then draw from those
 * records. Changes to text or runs are counted, and draw lays the lines out again when the count
 * is not zero. Measuring and drawing share the current styles and the port's font, so both select
 * them afresh for each piece.
 */
#include "engine/readers/publisher/model/MSP_VKTextStory.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKComponent.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"

namespace {

// Child searches and owner notices stop this deep, whatever the windows say.
constexpr int kMostDepth = 1024;
// The system colour a window's default fill is made from.
constexpr int32_t kDefaultFillSystemColour = 3;
// The limit of a line that is not wrapped.
constexpr double kUnwrappedLimit = 2147483632.0;  // 0x7FFFFFF0
// A box beside a line narrower than this takes no further line.
constexpr double kNarrowestBox = 24;

// Cuts the fraction off toward zero, so -3.7 gives -3. The negated test also catches NaN, so NaN
// and values beyond 32 bits give 0 instead of an undefined conversion.
int32_t wholePart(double value) {
  if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
  return static_cast<int32_t>(value);
}

// Whether the frame {x, y, width, height} holds the point: the left and top
// edges are inside, the right and bottom edges outside.
bool holds(const double *frame, double x, double y) {
  return x >= frame[0] && y >= frame[1] && x < frame[0] + frame[2] && y < frame[1] + frame[3];
}

}  // namespace

MSP_VKBaseWin::MSP_VKBaseWin()
    : children_(new VKArray()),
      fillColour_(new MSP_VKColor(MSP_SystemColor(kDefaultFillSystemColour), 255)),
      textColour_(new MSP_VKColor()),
      layout_(new MSP_VKLayout()) {}

MSP_VKBaseWin::~MSP_VKBaseWin() {
  // States that were pushed but never popped still own their colour copies.
  for (State &state : states_) {
    VKReleaseAndNull(&state.fill);
    VKReleaseAndNull(&state.text);
  }
  VKReleaseAndNull(&children_);
  VKReleaseAndNull(&fillColour_);
  VKReleaseAndNull(&textColour_);
  VKReleaseAndNull(&layout_);
}

// Both frames are set together, so after this call the previous frame equals the current one.
void MSP_VKBaseWin::setFrame(double x, double y, double width, double height) {
  frame_[0] = previousFrame_[0] = x;
  frame_[1] = previousFrame_[1] = y;
  frame_[2] = previousFrame_[2] = width;
  frame_[3] = previousFrame_[3] = height;
}

void MSP_VKBaseWin::setFrame(const MSP_WinRect &rect) {
  setFrame(rect.x, rect.y, rect.width, rect.height);
}

void MSP_VKBaseWin::frame(MSP_WinRect *rect) const {
  if (rect != nullptr) *rect = MSP_WinRect{frame_[0], frame_[1], frame_[2], frame_[3]};
}

void MSP_VKBaseWin::bounds(MSP_WinRect *rect) const { frame(rect); }

// Copies the name into the fixed buffer, cutting it to leave room for the closing zero. A null
// name gives an empty font name.
void MSP_VKBaseWin::setFont(const char *name, int32_t size, int32_t styleBits) {
  size_t length = 0;
  if (name != nullptr) {
    while (length + 1 < sizeof fontName_ && name[length] != 0) ++length;
    std::memcpy(fontName_, name, length);
  }
  fontName_[length] = 0;
  fontSize_ = size;
  styleBits_ = styleBits;
  fontChanged_ = 1;
}

void MSP_VKBaseWin::setFontFromStyle(const MSP_VKStyle *style) {
  if (style == nullptr) return;
  // Packs three attributes into style bits: a value of 203 above 400 gives 1, flag 207 gives 2 and
  // flag 209 gives 4. With 203 at 700 and 207 set, the result is 3.
  const int32_t bits = (style->integerAttribute(203, 0) > 400 ? 1 : 0) +
                       (style->flagAttribute(207, false) ? 2 : 0) +
                       (style->flagAttribute(209, false) ? 4 : 0);
  // A style without attribute 202 keeps the size now in force, and one without a colour keeps the
  // text colour, so what was set before shows through.
  setFont(style->fontName(), style->integerAttribute(202, fontSize_), bits);
  if (style->colour() != nullptr) setTextColour(style->colour());
}

// The early return covers the colour already held; otherwise the new one is retained before the
// old is released. Null leaves the window without a text colour.
void MSP_VKBaseWin::setTextColour(MSP_VKColor *colour) {
  if (colour == textColour_) return;
  if (colour != nullptr) colour->retain();
  VKReleaseAndNull(&textColour_);
  textColour_ = colour;
}

void MSP_VKBaseWin::setFillColour(MSP_VKColor *colour) {
  if (colour == fillColour_) return;
  if (colour != nullptr) colour->retain();
  VKReleaseAndNull(&fillColour_);
  fillColour_ = colour;
}

void MSP_VKBaseWin::drawCString(const char *text, int32_t x, int32_t y) {
  drawText(text, text != nullptr ? static_cast<int64_t>(std::strlen(text)) : 0, x, y);
}

void MSP_VKBaseWin::fillWithFillColour(const MSP_WinRect &rect) { fillRect(rect, fillColour_); }

// Saves copies rather than the colours themselves, so a later change to a colour object does not
// reach the saved state. The State entry owns the copies until popState or the destructor releases
// them.
void MSP_VKBaseWin::pushState() {
  states_.push_back(State{fillColour_ != nullptr ? fillColour_->copyColour() : nullptr,
                          textColour_ != nullptr ? textColour_->copyColour() : nullptr, stateValue_,
                          stateNumber_});
}

// Restores the most recently pushed state, or changes nothing when there is none. A null answer
// does not by itself mean failure, since callers passing false get null either way.
MSP_VKBaseWin *MSP_VKBaseWin::popState(bool answerSelf) {
  if (states_.empty()) return nullptr;
  State state = states_.back();
  states_.pop_back();
  setFillColour(state.fill);
  setTextColour(state.text);
  // The setters took their own references, so the saved ones are dropped here.
  VKReleaseAndNull(&state.fill);
  VKReleaseAndNull(&state.text);
  stateValue_ = state.value;
  stateNumber_ = state.number;
  return answerSelf ? this : nullptr;
}

// Answers zero for each metric asked for. Null pointers are skipped, which fitHeight relies on
// when it has no use for the leading.
void MSP_VKBaseWin::fontMetrics(int32_t *ascent, int32_t *descent, int16_t *leading) {
  if (ascent != nullptr) *ascent = 0;
  if (descent != nullptr) *descent = 0;
  if (leading != nullptr) *leading = 0;
}

void MSP_VKBaseWin::scrollOffset(int32_t *x, int32_t *y) const {
  if (x != nullptr) *x = wholePart(scroll_[0]);
  if (y != nullptr) *y = wholePart(scroll_[1]);
}

void MSP_VKBaseWin::setScrollOffset(double x, double y) {
  scroll_[0] = x;
  scroll_[1] = y;
}

// Moves a point from this window's coordinates to the child's. Frame and scroll are cut to whole
// numbers separately: x 50 with a frame at 20.7 and a scroll of 5.9 gives 50 - 20 + 5 = 35.
void MSP_VKBaseWin::toChildPoint(const MSP_VKBaseWin *child, int32_t *x, int32_t *y) const {
  if (child == nullptr) return;
  if (x != nullptr) *x = *x - wholePart(child->frame_[0]) + wholePart(child->scroll_[0]);
  if (y != nullptr) *y = *y - wholePart(child->frame_[1]) + wholePart(child->scroll_[1]);
}

// Descends one level at a time and answers the deepest window hit, or null when no direct child
// holds the point. This window itself is not an answer.
MSP_VKBaseWin *MSP_VKBaseWin::childAtPoint(int32_t x, int32_t y) const {
  MSP_VKBaseWin *found = nullptr;
  const MSP_VKBaseWin *window = this;
  double px = x, py = y;
  for (int depth = 0; depth < kMostDepth && window != nullptr; ++depth) {
    MSP_VKBaseWin *hit = nullptr;
    // Goes from the last child to the first, so where children overlap the one added later wins.
    for (int64_t i = window->children_->count() - 1; i >= 0 && hit == nullptr; --i) {
      auto *child = static_cast<MSP_VKBaseWin *>(window->children_->objectAtIndex(i));
      if (child == nullptr) continue;
      int32_t sx = 0, sy = 0;
      child->scrollOffset(&sx, &sy);
      if (holds(child->frame_, px - sx, py - sy)) {
        hit = child;
        // The scroll offset of the window that was hit stays subtracted for the levels below it.
        px -= sx;
        py -= sy;
      }
    }
    if (hit == nullptr) break;
    found = hit;
    window = hit;
  }
  return found;
}

void MSP_VKBaseWin::addChild(MSP_VKBaseWin *child) {
  // Refuses a window as its own child; longer cycles are not detected here and are cut off by the
  // depth limit in childAtPoint.
  if (child != nullptr && child != this) children_->addObject(child);
}

int64_t MSP_VKBaseWin::childCount() const { return children_->count(); }

// Sends the press to the deepest window at the point and answers what that window answers, or the
// window itself if it answers null, as one without a child at the point does.
MSP_VKBaseWin *MSP_VKBaseWin::pointerDown(int32_t x, int32_t y, int32_t value) {
  MSP_VKBaseWin *child = childAtPoint(x, y);
  if (child == nullptr) return nullptr;
  // Captures the pointer until pointerUp. The pointer is borrowed, with no reference taken.
  tracking_ = child;
  toChildPoint(child, &x, &y);
  MSP_VKBaseWin *answer = child->pointerDown(x, y, value);
  return answer != nullptr ? answer : child;
}

void MSP_VKBaseWin::pointerMoved(int32_t x, int32_t y, int32_t value) {
  // While a press is captured, moves go to that window even outside its frame, and no entered or
  // left calls are made.
  if (tracking_ != nullptr) {
    toChildPoint(tracking_, &x, &y);
    tracking_->pointerMoved(x, y, value);
    return;
  }
  MSP_VKBaseWin *child = childAtPoint(x, y);
  if (child == nullptr) {
    if (hovered_ != nullptr) {
      // Uses copies, because toChildPoint changes its arguments in place and the original point
      // may be needed for another child.
      int32_t hx = x, hy = y;
      toChildPoint(hovered_, &hx, &hy);
      hovered_->pointerLeft(hx, hy, value);
      hovered_ = nullptr;
    }
    return;
  }
  int32_t cx = x, cy = y;
  toChildPoint(child, &cx, &cy);
  // On a change of window the old one hears that the pointer left before the new one hears that it
  // entered, and the move itself comes last.
  if (child != hovered_) {
    if (hovered_ != nullptr) {
      int32_t hx = x, hy = y;
      toChildPoint(hovered_, &hx, &hy);
      hovered_->pointerLeft(hx, hy, value);
    }
    child->pointerEntered(cx, cy, value);
    hovered_ = child;
  }
  child->pointerMoved(cx, cy, value);
}

void MSP_VKBaseWin::pointerUp(int32_t x, int32_t y, int32_t value) {
  if (tracking_ == nullptr) return;
  MSP_VKBaseWin *child = tracking_;
  // Cleared before the call, so anything the child triggers from pointerUp already finds the
  // capture ended.
  tracking_ = nullptr;
  toChildPoint(child, &x, &y);
  child->pointerUp(x, y, value);
}

void MSP_VKBaseWin::pointerOther(int32_t x, int32_t y, int32_t value) {
  MSP_VKBaseWin *child = childAtPoint(x, y);
  if (child == nullptr) return;
  toChildPoint(child, &x, &y);
  child->pointerOther(x, y, value);
}

void MSP_VKBaseWin::notifyOwner(uint8_t code, int64_t a, int64_t b, int64_t c) {
  // Owners that own each other pass the notice round only so often.
  static thread_local int depth = 0;
  if (owner_ == nullptr || depth >= kMostDepth) return;
  // The counter is per thread and shared by all windows, so it measures the nesting of the whole
  // chain and must be lowered again after the call.
  ++depth;
  owner_->notifyOwner(code, a, b, c);
  --depth;
}

MSP_VKCell::MSP_VKCell() : text_(new PubText()) { setFont("Arial", 10, 0); }

MSP_VKCell::~MSP_VKCell() { VKReleaseAndNull(&text_); }

// Replaces the text object with an empty one and marks the cell as holding 16-bit text. Unlike
// setText16 it does not report a change.
void MSP_VKCell::resetText16() {
  VKReleaseAndNull(&text_);
  text_ = new PubText();
  hasText16_ = true;
}

void MSP_VKCell::setText16(const char16_t *units) {
  text_->clear();
  if (units != nullptr) text_->appendUnits(units);
  hasText16_ = true;
  changed();
}

void MSP_VKCell::appendText16Units(const char16_t *units, int64_t n) {
  if (units != nullptr && n > 0) text_->appendCountedUnits(units, n);
  hasText16_ = true;
  changed();
}

int64_t MSP_VKCell::textLength() const {
  // Once 16-bit text has been set or reset, its length is the one answered, even if it is empty.
  return hasText16_ ? text_->length() : static_cast<int64_t>(text8_.size());
}

void MSP_VKCell::setText8(const char *text) {
  text8_ = text != nullptr ? text : "";
  changed();
}

// Measures with this cell's font on the port and sets the frame height to the fixed line height,
// or to the font's ascent when that is 0. It also stores the descent that draw needs for its
// baseline.
void MSP_VKCell::fitHeight(MSP_VKBaseWin *port) {
  if (port == nullptr) port = this;
  port->setFont(fontName(), fontSize(), styleBits());
  int32_t ascent = 0;
  port->fontMetrics(&ascent, &descent_, nullptr);
  const double *own = frame();
  setFrame(own[0], own[1], own[2], lineHeight_ != 0 ? lineHeight_ : ascent);
}

// Fills the cell's rectangle and draws its 8-bit text on one line. The port's colours are changed
// on the way, so pushState and popState must stay paired around the work.
void MSP_VKCell::draw(MSP_VKBaseWin *port, double x, double y) {
  if (port == nullptr) port = this;
  port->pushState();
  // Must come before the rectangle is built, since it sets both the frame height and the descent
  // used below.
  fitHeight(port);
  const double *own = frame();
  MSP_WinRect rect{x, y, own[2], own[3]};
  port->setFillColour(fillColour());
  port->fillWithFillColour(rect);
  port->setTextColour(textColour());
  const double m = margin_;
  rect = MSP_WinRect{rect.x + m, rect.y + m, rect.width - 2 * m, rect.height - 2 * m};
  if (!text8_.empty()) {
    // The margin counts twice on the left but cancels out in the baseline. At x 10 and y 0, with
    // margin 2, height 20 and descent 3, the pen starts at 14 and the baseline is 18 + 2 - 3 = 17.
    int32_t pen = wholePart(rect.x + m);
    const int32_t baseline = wholePart(rect.y + rect.height) + margin_ - descent_;
    if (alignment_ != 0) {
      const int32_t gap = wholePart(
          rect.width - port->textWidth(text8_.c_str(), static_cast<int64_t>(text8_.size())));
      // Alignment 1 centres and any other nonzero value aligns right. With an inner width of 96
      // and text 40 wide the gap is 56, so the pen moves by 28 or 56.
      pen += alignment_ == 1 ? gap / 2 : gap;
    }
    port->drawCString(text8_.c_str(), pen, baseline);
  }
  port->popState(false);
}

namespace {

// Null empties the present array instead of dropping it, so the character and paragraph lists stay
// usable without null checks. Anyone else holding that array sees it emptied too.
void replaceList(VKArray *&slot, VKArray *runs) {
  if (runs == slot) return;
  if (runs == nullptr) {
    if (slot != nullptr) slot->removeAllObjects();
    return;
  }
  runs->retain();
  VKReleaseAndNull(&slot);
  slot = runs;
}

bool covers(MSP_Range range, int64_t position) {
  // Subtracting instead of adding start and length avoids overflow. A range of start 5 and length
  // 3 covers 5 to 7, and an empty range covers nothing.
  return position >= range.start && position - range.start < range.length;
}

}  // namespace

MSP_VKRichCell::MSP_VKRichCell()
    : characterRuns_(new VKArray()),
      paragraphRuns_(new VKArray()),
      defaultCharacter_(new MSP_VKStyle()),
      defaultParagraph_(new MSP_VKStyle()) {
  defaultCharacter_->setFontName("Times New Roman");
  defaultCharacter_->setIntegerAttribute(202, 12);
  // The current styles are borrowed pointers to a default or to a run in the lists, so the
  // destructor does not release them.
  currentCharacter_ = defaultCharacter_;
  currentParagraph_ = defaultParagraph_;
  setMargin(0);
}

MSP_VKRichCell::~MSP_VKRichCell() {
  VKReleaseAndNull(&characterRuns_);
  VKReleaseAndNull(&paragraphRuns_);
  VKReleaseAndNull(&inlineRuns_);
  VKReleaseAndNull(&defaultCharacter_);
  VKReleaseAndNull(&defaultParagraph_);
}

void MSP_VKRichCell::addCharacterRun(MSP_VKStyle *style) {
  // Order matters when runs overlap, because the search takes the first one that covers a
  // position.
  characterRuns_->addObject(style);
  changed();
}

void MSP_VKRichCell::setCharacterRuns(VKArray *runs) {
  replaceList(characterRuns_, runs);
  if (runs != nullptr) {
    // The old current style may have gone with the replaced array, so it is looked up again at
    // position 0.
    currentCharacter_ = characterRunAt(0, &currentRange_);
    lines_.clear();
  } else {
    currentCharacter_ = defaultCharacter_;
  }
  changed();
}

void MSP_VKRichCell::setParagraphRuns(VKArray *runs) {
  replaceList(paragraphRuns_, runs);
  if (runs != nullptr) lines_.clear();
  // Drops any pointer into the replaced list; selectStylesAt finds the right run again before it
  // is used.
  currentParagraph_ = defaultParagraph_;
  changed();
}

void MSP_VKRichCell::setInlineRuns(VKArray *runs) {
  replaceList(inlineRuns_, runs);
  if (runs != nullptr) lines_.clear();
  changed();
}

// Searches the runs in list order, passing over entries that are not styles. If none covers the
// position, the answer is the default style with a range spanning the whole 8-bit text.
MSP_VKStyle *MSP_VKRichCell::characterRunAt(int64_t position, MSP_Range *range) const {
  for (int64_t i = 0; i < characterRuns_->count(); ++i) {
    auto *run = dynamic_cast<MSP_VKStyle *>(characterRuns_->objectAtIndex(i));
    if (run != nullptr && covers(run->range(), position)) {
      if (range != nullptr) *range = run->range();
      return run;
    }
  }
  if (range != nullptr) *range = MSP_Range{0, static_cast<int64_t>(text8().size())};
  return defaultCharacter_;
}

MSP_VKStyle *MSP_VKRichCell::paragraphRunAt(int64_t position) const {
  for (int64_t i = 0; i < paragraphRuns_->count(); ++i) {
    auto *run = dynamic_cast<MSP_VKStyle *>(paragraphRuns_->objectAtIndex(i));
    if (run != nullptr && covers(run->range(), position)) return run;
  }
  return defaultParagraph_;
}

void MSP_VKRichCell::selectStylesAt(int64_t position) {
  // The character run is searched for only when the position leaves the cached range; the
  // paragraph run is looked up on each call.
  if (currentCharacter_ == nullptr || !covers(currentRange_, position))
    currentCharacter_ = characterRunAt(position, &currentRange_);
  currentParagraph_ = paragraphRunAt(position);
}

// Finds one word and the separators that follow it. The answer counts only the word, while the
// range also takes in spaces, hyphens and at most one control character, with a CR LF pair as one.
// For "ab  cd" from 0 the answer is 2 and the range {0, 4}. Before the end of the text the range
// is at least one byte long.
int64_t MSP_VKRichCell::nextWord(const std::string &text, int64_t p, int64_t end, MSP_Range *word) {
  end = std::min<int64_t>(end, static_cast<int64_t>(text.size()));
  const auto byte = [&](int64_t at) { return static_cast<uint8_t>(text[static_cast<size_t>(at)]); };
  int64_t q = p;
  while (q < end && byte(q) >= 33 && byte(q) != '-') ++q;
  const int64_t length = q - p;
  while (q < end) {
    const uint8_t c = byte(q);
    if (c == ' ' || c == '-') {
      ++q;
      continue;
    }
    if (c < 32) {
      ++q;
      if (c == '\r' && q < end && byte(q) == '\n') ++q;
    }
    break;
  }
  if (word != nullptr) *word = MSP_Range{p, q - p};
  return length;
}

// Adds up the width of the text piece by piece, one piece for each character run. Given a line, it
// also raises the line's height, descent and leading to the largest values met; null measures
// only, which lets layoutLine test a word before accepting it.
double MSP_VKRichCell::measureRange(int64_t from, int64_t to, MSP_LineRecord *line) {
  MSP_VKBaseWin *port = drawingPort() != nullptr ? drawingPort() : this;
  const std::string &text = text8();
  to = std::min<int64_t>(to, static_cast<int64_t>(text.size()));
  double width = 0;
  for (int64_t p = from; p < to;) {
    selectStylesAt(p);
    int64_t end = std::min(currentRange_.start + currentRange_.length, to);
    // Keeps the loop moving if the current range does not reach past p.
    if (end <= p) end = to;
    port->setFontFromStyle(currentCharacter_);
    width += port->textWidth(text.data() + p, end - p);
    if (line != nullptr) {
      int32_t ascent = 0, descent = 0;
      int16_t leading = 0;
      port->fontMetrics(&ascent, &descent, &leading);
      if (ascent > line->height) line->height = ascent;
      if (descent > line->descent) line->descent = static_cast<int16_t>(descent);
      if (useLeading_ != 0 && leading > line->leading) line->leading = leading;
    }
    p = end;
  }
  return width;
}

// Fills one line from position p within the box and answers where the next line starts. On entry
// flag 2 says that the previous line ended a paragraph; on return flag 1 marks a paragraph's first
// line and flag 2 its last.
int64_t MSP_VKRichCell::layoutLine(int64_t p, const MSP_WinRect &box, MSP_LineRecord *line) {
  const int32_t kept = line->flags;
  *line = MSP_LineRecord{};
  if (p == 0 || (kept & 2) != 0) line->flags |= 1;
  const bool firstLine = (line->flags & 1) != 0;
  line->x = box.x;
  line->y = box.y;
  line->width = box.width;
  line->height = box.height;
  selectStylesAt(p);
  const MSP_VKStyle *paragraph = currentParagraph_;
  const double after = paragraph->numberAttribute(3, 0) * 72;
  double before = paragraph->numberAttribute(2, 0) * 72;
  double first = paragraph->numberAttribute(4, 0) * 72;
  // Space before applies to a paragraph's first line, but not at the very start of the text, and
  // the first-line indent is left out on continuation lines.
  if (!firstLine || p == 0) before = 0;
  if (!firstLine) first = 0;
  const double left = paragraph->numberAttribute(5, 0) * 72;
  const double right = paragraph->numberAttribute(6, 0) * 72;
  // With first 0.25, left 0.5 and right 0.5 in a box 400 wide, the first line moves in by 54 and
  // keeps 310; continuation lines move in by 36 and keep 328.
  line->x += wholePart(first + left);
  line->width -= wholePart(first + left) + wholePart(right);
  line->y += wholePart(before);
  const double limit = noWrapping_ != 0 ? kUnwrappedLimit : line->width;
  double used = 0;
  // Starts from zero so that measureRange can raise it to the tallest ascent on the line.
  line->height = 0;
  const int64_t start = p;
  line->start = start;
  const std::string &text = text8();
  const auto length = static_cast<int64_t>(text.size());
  bool paragraphEnd = false;
  while (p < length) {
    MSP_Range word;
    const int64_t w = nextWord(text, p, length, &word);
    const double wordWidth = measureRange(p, p + w, nullptr);
    // Only the word itself has to fit; the spaces or hyphen after it are added to the used width
    // later and cannot push it to the next line.
    if (used + wordWidth > limit) {
      if (p == start) {
        // A word longer than the line: as many of its characters as fit,
        // and at least one, so that the layout always moves on.
        int64_t taken = 0;
        // The trial measurements pass no line, so characters that end up not fitting leave its
        // height and descent alone.
        while (p + taken < length && taken < std::max<int64_t>(w, 1) &&
               measureRange(start, p + taken + 1, nullptr) <= limit)
          ++taken;
        if (taken == 0) taken = 1;
        used = measureRange(start, p + taken, line);
        p += taken;
      }
      break;
    }
    int64_t e = p + word.length;
    bool lineBreak = false;
    // Control characters are left out of the measured width. Either CR or LF ends the line, but
    // only CR ends the paragraph; a tab does neither.
    while (e > p && static_cast<uint8_t>(text[static_cast<size_t>(e - 1)]) < 32) {
      const char c = text[static_cast<size_t>(e - 1)];
      if (c == '\n' || c == '\r') lineBreak = true;
      if (c == '\r') paragraphEnd = true;
      --e;
    }
    used += measureRange(p, e, line);
    p += word.length;
    if (lineBreak) break;
  }
  line->length = p - start;
  line->width = used;
  if (paragraphEnd) {
    line->flags |= 2;
    // The space after goes into both height and descent, so the baseline that draw computes from
    // their difference stays put: 12 - 3 and, with 6 added, 18 - 9 are both 9.
    line->height += after;
    line->descent = static_cast<int16_t>(line->descent + wholePart(after));
  }
  return p;
}

// Answers a box of zero width beside the line, which makes layout continue below it.
int32_t MSP_VKRichCell::lineBox(const MSP_LineRecord &line, MSP_WinRect *box) {
  if (box != nullptr) *box = MSP_WinRect{line.x, line.y, 0, line.height};
  return 0;
}

void MSP_VKRichCell::layout(MSP_VKBaseWin *port, const MSP_WinRect *box) {
  if (changeCount() == 0) return;
  const double m = margin();
  const double *own = frame();
  const double width = box != nullptr ? box->width : own[2];
  const double height = box != nullptr ? box->height : own[3];
  // The box supplies only a size. Lines are placed from the margin, and draw adds the actual
  // position.
  const MSP_WinRect startBox{m, m, width - 2 * m, height};
  setDrawingPort(port);
  lines_.clear();
  contentWidth_ = 0;
  contentHeight_ = 0;
  const auto length = static_cast<int64_t>(text8().size());
  MSP_WinRect current = startBox;
  for (int64_t p = 0; p < length;) {
    MSP_LineRecord line;
    // Passes on whether the previous line ended its paragraph, from which layoutLine decides on
    // indents and spacing.
    if (!lines_.empty()) line.flags = lines_.back().flags & 2;
    const int32_t kept = line.flags;
    int64_t next = layoutLine(p, current, &line);
    const int32_t widthBefore = wholePart(line.width);
    MSP_WinRect beside;
    lineBox(line, &beside);
    if (line.width != widthBefore) {
      const MSP_WinRect own{line.x, line.y, line.width, line.height};
      line.flags = kept;
      next = layoutLine(p, own, &line);
    }
    // A remaining box 23 wide sends the next line to the left margin below this one, while one 24
    // wide is used for it.
    if (beside.width < kNarrowestBox) {
      current = startBox;
      current.y = line.y + line.height + line.leading;
    } else {
      current = beside;
    }
    contentHeight_ = std::max<int64_t>(contentHeight_, wholePart(line.y + line.height));
    contentWidth_ = std::max<int64_t>(contentWidth_, wholePart(line.x + line.width));
    lines_.push_back(line);
    // A line takes at least one character: the layout always moves on.
    p = std::max(next, p + 1);
  }
  laidOut();
}

// Lays out first if changes are pending, then draws each recorded line and answers the number of
// lines.
int64_t MSP_VKRichCell::draw(MSP_VKBaseWin *port, double x, double y, const MSP_WinRect *box) {
  if (port == nullptr) port = this;
  setDrawingPort(port);
  if (changeCount() != 0) layout(port, box);
  const double width = box != nullptr ? box->width : frame()[2];
  // Layout leaves the current style wherever it last measured, so drawing starts again from the
  // first run.
  currentCharacter_ = characterRunAt(0, &currentRange_);
  const std::string &text = text8();
  for (const MSP_LineRecord &line : lines_) {
    const int64_t s = std::clamp<int64_t>(line.start, 0, static_cast<int64_t>(text.size()));
    int64_t e = std::clamp<int64_t>(line.start + line.length, s, static_cast<int64_t>(text.size()));
    while (e > s && static_cast<uint8_t>(text[static_cast<size_t>(e - 1)]) < 33) --e;
    // The paragraph at the line's first character decides the alignment of the whole line.
    selectStylesAt(s);
    double pen = x + wholePart(line.x);
    if (currentParagraph_->textAttributeEquals(1, "center")) {
      pen += (width - wholePart(line.width)) / 2;
    } else if (currentParagraph_->textAttributeEquals(1, "right")) {
      pen += width - wholePart(line.width) - 1;
    }
    const int32_t baseline =
        wholePart(y + wholePart(line.y) + wholePart(line.height) - line.descent);
    for (int64_t p = s; p < e;) {
      selectStylesAt(p);
      int64_t end = std::min(currentRange_.start + currentRange_.length, e);
      if (end <= p) end = e;
      port->setFontFromStyle(currentCharacter_);
      // The returned pen position is where the next piece starts, so pieces in different fonts
      // join up on one baseline.
      pen = port->drawText(text.data() + p, end - p, wholePart(pen), baseline);
      p = end;
    }
  }
  return static_cast<int64_t>(lines_.size());
}

MSP_VKTextStory::MSP_VKTextStory() = default;

MSP_VKTextStory::~MSP_VKTextStory() = default;

void MSP_VKTextStory::addComponent(MSP_VKComponent *component) {
  // Keeps components in the order they were added and ignores null. No reference is taken here.
  if (component != nullptr) components_.push_back(component);
}

int32_t MSP_VKTextStory::componentCount() const { return static_cast<int32_t>(components_.size()); }

MSP_VKComponent *MSP_VKTextStory::componentAt(int64_t index) const {
  // An index outside the list answers null, so callers can probe past the end.
  return index >= 0 && index < static_cast<int64_t>(components_.size()) ? components_[index]
                                                                        : nullptr;
}
