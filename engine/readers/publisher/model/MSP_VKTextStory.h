#pragma once

// The text containers of the Publisher object model: a window
// (MSP_VKBaseWin) with its frame, child windows, font, two colours and a
// stack of drawing states; a cell (MSP_VKCell) adds its 8-bit and UTF-16
// texts and draws its 8-bit text in one line; a rich cell (MSP_VKRichCell)
// its character, paragraph and inline runs and a line layout of its 8-bit
// text; a text story (MSP_VKTextStory) the components that show it. The
// reader uses the chain to hold a story's text and runs. The drawing
// primitives, the text measure and the font metrics of the base window do
// nothing (they answer 0), so a layout through a base window measures every
// text as width 0 and every line as height 0; a port that measures and
// draws is a subclass that overrides them. The drawing, layout, pointer and
// state operations are the classes' interface as a window: the reader
// itself calls none of them, only the text and run accessors.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"

class VKArray;
class MSP_VKColor;
class MSP_VKComponent;
class MSP_VKLayout;
class PubText;

// A rectangle of the windows: x, y, width, height.
struct MSP_WinRect {
  double x = 0, y = 0, width = 0, height = 0;
};

class MSP_VKBaseWin : public VKObject {
 public:
  MSP_VKBaseWin();

  const double *frame() const { return frame_; }
  void setFrame(double x, double y, double width, double height);

  // Copies the name (at most 127 bytes), size and style bits (bit 0 bold,
  // bit 1 and bit 2 from attributes 207 and 209) and marks the font changed.
  void setFont(const char *name, int32_t size, int32_t styleBits);
  // The style's font name, size (attribute 202, the present size when
  // absent) and style bits; its colour, when it has one, for the text.
  void setFontFromStyle(const MSP_VKStyle *style);
  const char *fontName() const { return fontName_; }
  int32_t fontSize() const { return fontSize_; }
  int32_t styleBits() const { return styleBits_; }
  bool fontChanged() const { return fontChanged_ != 0; }
  // Retain the new colour, release the old one.
  void setTextColour(MSP_VKColor *colour);
  void setFillColour(MSP_VKColor *colour);
  MSP_VKColor *textColour() const { return textColour_; }
  MSP_VKColor *fillColour() const { return fillColour_; }

  void drawCString(const char *text, int32_t x, int32_t y);
  void fillWithFillColour(const MSP_WinRect &rect);
  // Saves copies of the two colours, the state value and the state number.
  void pushState();
  int32_t stateValue() const { return stateValue_; }
  void setStateValue(int32_t value) { stateValue_ = value; }
  double stateNumber() const { return stateNumber_; }
  void setStateNumber(double number) { stateNumber_ = number; }
  int64_t savedStateCount() const { return static_cast<int64_t>(states_.size()); }

  // The scroll offset cut toward 0; either output may be null.
  void scrollOffset(int32_t *x, int32_t *y) const;
  void setScrollOffset(double x, double y);
  // A point of this window into the child's coordinates; either may be null.
  void toChildPoint(const MSP_VKBaseWin *child, int32_t *x, int32_t *y) const;
  // The deepest window under the point, the last child first; null when no
  // child holds it.
  MSP_VKBaseWin *childAtPoint(int32_t x, int32_t y) const;
  // Appends a child (retained); the children are drawn first to last.
  void addChild(MSP_VKBaseWin *child);
  int64_t childCount() const;
  // Not retained.
  void setOwner(MSP_VKBaseWin *owner) { owner_ = owner; }
  bool isShown() const { return shown_ != 0; }
  // The window the rich-cell layout measures through (not retained).
  MSP_VKBaseWin *drawingPort() const { return port_; }
  void setDrawingPort(MSP_VKBaseWin *port) { port_ = port; }

  virtual int32_t answerZero(int64_t, int64_t) { return 0; }
  virtual void show() { shown_ = 1; }
  virtual void hide() { shown_ = 0; }
  virtual void update() {}
  virtual void refresh() {}
  virtual void frame(MSP_WinRect *rect) const;
  virtual void bounds(MSP_WinRect *rect) const;
  virtual void setFrame(const MSP_WinRect &rect);
  // Pointer events, in this window's integer coordinates: they go to the
  // child under the point (or the child that tracks the pointer).
  virtual MSP_VKBaseWin *pointerDown(int32_t x, int32_t y, int32_t value);
  virtual void pointerMoved(int32_t x, int32_t y, int32_t value);
  virtual void pointerUp(int32_t x, int32_t y, int32_t value);
  virtual void pointerOther(int32_t x, int32_t y, int32_t value);
  virtual void pointerEntered(int32_t, int32_t, int32_t) {}
  virtual void pointerLeft(int32_t, int32_t, int32_t) {}
  // Passes the notice on to the owner, when there is one.
  virtual void notifyOwner(uint8_t code, int64_t a, int64_t b, int64_t c);
  // The base window draws nothing and measures nothing.
  virtual int32_t drawText(const char *, int64_t, int32_t x, int32_t) { return x; }
  virtual int32_t textWidth(const char *, int64_t) { return 0; }
  virtual void fontMetrics(int32_t *ascent, int32_t *descent, int16_t *leading);
  // Restores the last saved state and drops it: this window, or null when
  // answerSelf is off or no state was saved.
  virtual MSP_VKBaseWin *popState(bool answerSelf);
  virtual void fillRect(const MSP_WinRect &, const MSP_VKColor *) {}
  virtual void drawPrimitive1() {}
  virtual void drawPrimitive2() {}
  virtual void drawPrimitive3() {}
  virtual void drawPrimitive4() {}

 protected:
  ~MSP_VKBaseWin() override;

 private:
  struct State {
    MSP_VKColor *fill;
    MSP_VKColor *text;
    int32_t value;
    double number;
  };
  MSP_VKBaseWin *port_ = nullptr;
  double frame_[4] = {};
  double previousFrame_[4] = {};
  double scroll_[2] = {};
  char fontName_[MSP_VKStyle::kFontNameSize] = {};
  VKArray *children_ = nullptr;
  MSP_VKBaseWin *owner_ = nullptr;
  MSP_VKBaseWin *hovered_ = nullptr;
  MSP_VKBaseWin *tracking_ = nullptr;
  MSP_VKColor *fillColour_ = nullptr;
  MSP_VKColor *textColour_ = nullptr;
  MSP_VKLayout *layout_ = nullptr;
  std::vector<State> states_;
  int32_t styleBits_ = 0;
  int32_t fontSize_ = 12;
  int32_t stateValue_ = 0;
  double stateNumber_ = 1;
  int16_t shown_ = 1;
  int16_t fontChanged_ = 0;
};

class MSP_VKCell : public MSP_VKBaseWin {
 public:
  MSP_VKCell();
  void resetText16();
  void setText16(const char16_t *units);
  void appendText16Units(const char16_t *units, int64_t n);
  // Lent; never null.
  PubText *text16() const { return text_; }
  // The UTF-16 text's length once the cell has one, else the 8-bit text's.
  int64_t textLength() const;
  int32_t changeCount() const { return changes_; }
  // The 8-bit text that the cell draws and the rich cell lays out.
  const std::string &text8() const { return text8_; }
  void setText8(const char *text);
  int32_t alignment() const { return alignment_; }
  void setAlignment(int32_t alignment) { alignment_ = alignment; }
  int32_t lineHeight() const { return lineHeight_; }
  void setLineHeight(int32_t height) { lineHeight_ = height; }
  int32_t descent() const { return descent_; }
  int32_t margin() const { return margin_; }
  void setMargin(int32_t margin) { margin_ = margin; }

  // Draws the 8-bit text in one line at (x, y) through the port.
  virtual void draw(MSP_VKBaseWin *port, double x, double y);
  // The frame takes the line height, or the font's ascent when it is 0.
  virtual void fitHeight(MSP_VKBaseWin *port);

 protected:
  ~MSP_VKCell() override;
  void changed() { ++changes_; }
  void laidOut() { changes_ = 0; }

 private:
  PubText *text_ = nullptr;
  bool hasText16_ = false;
  std::string text8_;
  int32_t alignment_ = 0;
  int32_t lineHeight_ = 0;
  int32_t descent_ = 3;
  int32_t margin_ = 1;
  int32_t changes_ = 0;
};

// One laid-out line of a rich cell.
struct MSP_LineRecord {
  double x = 0, y = 0, width = 0, height = 0;
  int64_t start = 0, length = 0;
  // Bit 0 first line of a paragraph, bit 1 ends its paragraph with a
  // carriage return.
  int32_t flags = 0;
  int16_t descent = 0;
  int16_t leading = 0;
};

class MSP_VKRichCell : public MSP_VKCell {
 public:
  MSP_VKRichCell();
  // Lent; the character and paragraph lists are never null, the inline
  // list may be.
  VKArray *characterRuns() const { return characterRuns_; }
  VKArray *paragraphRuns() const { return paragraphRuns_; }
  VKArray *inlineRuns() const { return inlineRuns_; }
  void addCharacterRun(MSP_VKStyle *style);
  // A list replaces the held one (retained) and empties the lines; null
  // empties the held one. The character list's first run (or the default
  // style) becomes the current character style.
  void setCharacterRuns(VKArray *runs);
  void setParagraphRuns(VKArray *runs);
  void setInlineRuns(VKArray *runs);

  // The first run whose range holds the position; the default style (over
  // the whole 8-bit text) when none does.
  MSP_VKStyle *characterRunAt(int64_t position, MSP_Range *range) const;
  MSP_VKStyle *paragraphRunAt(int64_t position) const;
  void selectStylesAt(int64_t position);
  MSP_VKStyle *currentCharacterStyle() const { return currentCharacter_; }
  MSP_VKStyle *currentParagraphStyle() const { return currentParagraph_; }
  MSP_VKStyle *defaultCharacterStyle() const { return defaultCharacter_; }

  void setNoWrapping(bool on) { noWrapping_ = on ? 1 : 0; }
  void setUseLeading(bool on) { useLeading_ = on ? 1 : 0; }
  const std::vector<MSP_LineRecord> &lines() const { return lines_; }
  int64_t contentWidth() const { return contentWidth_; }
  int64_t contentHeight() const { return contentHeight_; }

  // The word at p (bytes from "!" on, without "-") and its separators
  // (spaces and "-"; a control byte ends them, a carriage return with the
  // line feed after it): the word's length, and (p, word and separators).
  static int64_t nextWord(const std::string &text, int64_t p, int64_t end, MSP_Range *word);
  // The width of [from, to) piece by character run through the drawing
  // port; with a line, its height, descent and (with use leading) leading
  // grow to the fonts' metrics.
  double measureRange(int64_t from, int64_t to, MSP_LineRecord *line);
  // Lays out one line from p in the box: the next position.
  int64_t layoutLine(int64_t p, const MSP_WinRect &box, MSP_LineRecord *line);
  // Lays the 8-bit text out in lines, when it changed since the last layout.
  void layout(MSP_VKBaseWin *port, const MSP_WinRect *box);
  // Draws the lines at (x, y): the number of lines.
  int64_t draw(MSP_VKBaseWin *port, double x, double y, const MSP_WinRect *box);
  void draw(MSP_VKBaseWin *port, double x, double y) override { draw(port, x, y, nullptr); }
  void fitHeight(MSP_VKBaseWin *) override {}
  // The room beside a line: its x, y and height, width 0.
  virtual int32_t lineBox(const MSP_LineRecord &line, MSP_WinRect *box);

 protected:
  ~MSP_VKRichCell() override;

 private:
  VKArray *characterRuns_ = nullptr;
  VKArray *paragraphRuns_ = nullptr;
  VKArray *inlineRuns_ = nullptr;
  MSP_VKStyle *defaultCharacter_ = nullptr;
  MSP_VKStyle *defaultParagraph_ = nullptr;
  MSP_VKStyle *currentCharacter_ = nullptr;
  MSP_VKStyle *currentParagraph_ = nullptr;
  MSP_Range currentRange_;
  std::vector<MSP_LineRecord> lines_;
  uint8_t useLeading_ = 0;
  uint8_t noWrapping_ = 0;
  int64_t contentWidth_ = 0;
  int64_t contentHeight_ = 0;
};

class MSP_VKTextStory : public MSP_VKRichCell {
 public:
  MSP_VKTextStory();
  // Appends, not retained: each component holds its story, and the story
  // lives as long as they do.
  void addComponent(MSP_VKComponent *component);
  int32_t componentCount() const;
  MSP_VKComponent *componentAt(int64_t index) const;

 protected:
  ~MSP_VKTextStory() override;

 private:
  std::vector<MSP_VKComponent *> components_;
};
