// The window chain of the Publisher text containers: child search and
// pointer events, the drawing-state stack, a cell's one-line drawing and
// the rich cell's line layout, measured through a port that gives every
// byte a width.

#include "engine/readers/publisher/model/MSP_VKTextStory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"

namespace {

// Every byte is 10 wide; fonts have ascent 8, descent 2 and leading 1.
// Drawn texts are recorded with their pen position and baseline.
class MeasuringPort : public MSP_VKBaseWin {
 public:
  struct Drawn {
    std::string text;
    int32_t x, y;
  };
  int32_t drawText(const char *text, int64_t length, int32_t x, int32_t y) override {
    drawn.push_back({std::string(text, static_cast<size_t>(length)), x, y});
    return x + textWidth(text, length);
  }
  int32_t textWidth(const char *, int64_t length) override {
    return static_cast<int32_t>(10 * length);
  }
  void fontMetrics(int32_t *ascent, int32_t *descent, int16_t *leading) override {
    if (ascent != nullptr) *ascent = 8;
    if (descent != nullptr) *descent = 2;
    if (leading != nullptr) *leading = 1;
  }
  void fillRect(const MSP_WinRect &rect, const MSP_VKColor *) override { filled.push_back(rect); }
  std::vector<Drawn> drawn;
  std::vector<MSP_WinRect> filled;
};

// Records the pointer events it gets.
class RecordingWindow : public MSP_VKBaseWin {
 public:
  explicit RecordingWindow(std::vector<std::string> *log, const char *name)
      : log_(log), name_(name) {}
  void pointerMoved(int32_t x, int32_t y, int32_t) override { note("moved", x, y); }
  void pointerEntered(int32_t x, int32_t y, int32_t) override { note("entered", x, y); }
  void pointerLeft(int32_t x, int32_t y, int32_t) override { note("left", x, y); }
  void pointerUp(int32_t x, int32_t y, int32_t) override { note("up", x, y); }
  MSP_VKBaseWin *pointerDown(int32_t x, int32_t y, int32_t) override {
    note("down", x, y);
    return nullptr;
  }

 private:
  void note(const char *what, int32_t x, int32_t y) {
    log_->push_back(name_ + " " + what + " " + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> *log_;
  std::string name_;
};

template <typename T>
struct Held {
  T *object;
  explicit Held(T *made) : object(made) {}
  ~Held() { object->release(); }
  T *operator->() const { return object; }
};

std::vector<std::string> lineTexts(MSP_VKRichCell *cell) {
  std::vector<std::string> texts;
  for (const MSP_LineRecord &line : cell->lines())
    texts.push_back(
        cell->text8().substr(static_cast<size_t>(line.start), static_cast<size_t>(line.length)));
  return texts;
}

TEST(MSP_VKBaseWin, ChildSearchPointerEventsAndStates) {
  std::vector<std::string> log;
  Held<MSP_VKBaseWin> root(new MSP_VKBaseWin());
  Held<RecordingWindow> a(new RecordingWindow(&log, "a"));
  Held<RecordingWindow> b(new RecordingWindow(&log, "b"));
  Held<RecordingWindow> inner(new RecordingWindow(&log, "inner"));
  a->setFrame(0, 0, 100, 100);
  b->setFrame(50, 0, 100, 100);
  inner->setFrame(60, 10, 20, 20);
  root->addChild(a.object);
  root->addChild(b.object);
  b->addChild(inner.object);
  // The last child wins where two overlap; the search goes on inside it.
  EXPECT_EQ(root->childAtPoint(70, 20), inner.object);
  EXPECT_EQ(root->childAtPoint(120, 50), b.object);
  EXPECT_EQ(root->childAtPoint(10, 10), a.object);
  EXPECT_EQ(root->childAtPoint(200, 10), nullptr);

  root->pointerMoved(10, 10, 0);
  root->pointerMoved(12, 10, 0);
  root->pointerMoved(300, 10, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a entered 10,10", "a moved 10,10", "a moved 12,10",
                                           "a left 300,10"}));
  log.clear();
  // The window that took the press gets the moves and the release.
  EXPECT_EQ(root->pointerDown(20, 5, 0), a.object);
  root->pointerMoved(120, 5, 0);
  root->pointerUp(120, 5, 0);
  root->pointerUp(120, 5, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a down 20,5", "a moved 120,5", "a up 120,5"}));
  EXPECT_EQ(root->pointerDown(500, 500, 0), nullptr);

  // Popping restores the saved colours and values; an empty stack answers none.
  Held<MSP_VKColor> blue(new MSP_VKColor(0x0000FF, 255));
  root->setStateValue(4);
  root->pushState();
  root->setFillColour(blue.object);
  root->setStateValue(9);
  EXPECT_EQ(root->popState(true), root.object);
  EXPECT_EQ(root->stateValue(), 4);
  EXPECT_DOUBLE_EQ(root->fillColour()->red(), 1);
  EXPECT_EQ(root->popState(true), nullptr);
}

TEST(MSP_VKBaseWin, FontsFromStyles) {
  Held<MSP_VKBaseWin> window(new MSP_VKBaseWin());
  EXPECT_EQ(window->fontSize(), 12);
  Held<MSP_VKStyle> style(new MSP_VKStyle());
  style->setFontName("Verdana");
  style->setIntegerAttribute(203, 700);
  style->setFlagAttribute(209, true);
  window->setFontFromStyle(style.object);
  EXPECT_STREQ(window->fontName(), "Verdana");
  EXPECT_EQ(window->fontSize(), 12);  // no attribute 202: the size stays
  EXPECT_EQ(window->styleBits(), 1 + 4);
  EXPECT_TRUE(window->fontChanged());
  const std::string longName(300, 'x');
  window->setFont(longName.c_str(), 9, 0);
  EXPECT_EQ(std::string(window->fontName()).size(), 127u);
}

TEST(MSP_VKCell, DrawsItsTextOnOneLineByAlignment) {
  MeasuringPort port;
  Held<MSP_VKCell> cell(new MSP_VKCell());
  cell->setFrame(0, 0, 102, 0);
  cell->setText8("abc");
  cell->draw(&port, 0, 0);
  // Margin 1 on each side: the inset frame is 100 wide and 6 high (the
  // height is the font's ascent); the baseline is its bottom and the
  // margin less the descent.
  ASSERT_EQ(port.drawn.size(), 1u);
  const int32_t left = port.drawn[0].x;
  EXPECT_EQ(port.drawn[0].y, 1 + 6 + 1 - 2);
  cell->setAlignment(2);
  cell->draw(&port, 0, 0);
  EXPECT_EQ(port.drawn[1].x - left, 70);
  cell->setAlignment(1);
  cell->draw(&port, 0, 0);
  EXPECT_EQ(port.drawn[2].x - left, 35);
  EXPECT_EQ(port.filled.size(), 3u);
  EXPECT_EQ(port.savedStateCount(), 0);
  // Without a UTF-16 text the length is the 8-bit text's; with one, its own.
  EXPECT_EQ(cell->textLength(), 3);
  cell->setText16(u"abcde");
  EXPECT_EQ(cell->textLength(), 5);
}

TEST(MSP_VKRichCell, WordsAndSeparators) {
  MSP_Range word;
  EXPECT_EQ(MSP_VKRichCell::nextWord("ab-cd", 0, 5, &word), 2);
  EXPECT_EQ(word.length, 3);
  EXPECT_EQ(MSP_VKRichCell::nextWord("ab-cd", 3, 5, &word), 2);
  EXPECT_EQ(word.length, 2);
  // A carriage return and the line feed after it are one separator.
  EXPECT_EQ(MSP_VKRichCell::nextWord("ab \r\nc", 0, 6, &word), 2);
  EXPECT_EQ(word.length, 5);
  EXPECT_EQ(MSP_VKRichCell::nextWord("ab\tc", 0, 4, &word), 2);
  EXPECT_EQ(word.length, 3);
}

TEST(MSP_VKRichCell, LinesBreakAtTheWidthAndAtReturns) {
  struct Case {
    const char *text;
    double width;
    bool noWrapping;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // Words move to the next line when they do not fit.
      {"aa bb cc", 60, false, {"aa bb ", "cc"}},
      // A word longer than the line is broken inside it.
      {"abcdefgh", 30, false, {"abc", "def", "gh"}},
      // Not one character fits: the line still takes one.
      {"ab", 5, false, {"a", "b"}},
      // Unwrapped text breaks only at returns.
      {"aa bb cc dd", 20, true, {"aa bb cc dd"}},
      {"aa\r\nbb", 200, false, {"aa\r\n", "bb"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    MeasuringPort port;
    Held<MSP_VKRichCell> cell(new MSP_VKRichCell());
    cell->setFrame(0, 0, c.width, 100);
    cell->setText8(c.text);
    cell->setNoWrapping(c.noWrapping);
    cell->layout(&port, nullptr);
    EXPECT_EQ(lineTexts(cell.object), c.lines);
    EXPECT_EQ(cell->changeCount(), 0);
  }
}

TEST(MSP_VKRichCell, ParagraphEndsTakeTheirSpaceAfter) {
  MeasuringPort port;
  Held<MSP_VKRichCell> cell(new MSP_VKRichCell());
  cell->setFrame(0, 0, 200, 100);
  cell->setText8("aa\r\nbb");
  auto *paragraph = new MSP_VKStyle();
  paragraph->setNumberAttribute(3, 0.5);    // 36 points after
  paragraph->setNumberAttribute(5, 0.25);   // 18 points left
  paragraph->setTextAttribute(1, "right");  // what the drawing tests
  paragraph->setRange(MSP_Range{0, 6});
  auto *runs = new VKArray();
  runs->addObject(paragraph);
  paragraph->release();
  cell->setParagraphRuns(runs);
  runs->release();
  EXPECT_EQ(cell->draw(&port, 0, 0, nullptr), 2);
  const std::vector<MSP_LineRecord> &lines = cell->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].flags, 1 | 2);
  EXPECT_EQ(lines[0].height, 8 + 36);
  EXPECT_EQ(lines[0].descent, 2 + 36);
  EXPECT_EQ(lines[0].x, 18);
  EXPECT_EQ(lines[0].width, 20);
  // The second line starts its paragraph, below the first.
  EXPECT_EQ(lines[1].flags & 1, 1);
  EXPECT_EQ(lines[1].y, 44);
  // Right aligned: 200 - 20 - 1 to the right of the line's start.
  ASSERT_EQ(port.drawn.size(), 2u);
  EXPECT_EQ(port.drawn[0].text, "aa");
  EXPECT_EQ(port.drawn[0].x, 18 + 200 - 20 - 1);
  EXPECT_EQ(port.drawn[1].text, "bb");
  EXPECT_EQ(cell->contentHeight(), 44 + 8);
}

TEST(MSP_VKRichCell, RunsAndTheDefaultStyles) {
  Held<MSP_VKRichCell> cell(new MSP_VKRichCell());
  cell->setText8("abcdef");
  MSP_Range range;
  MSP_VKStyle *fallback = cell->characterRunAt(2, &range);
  EXPECT_EQ(fallback, cell->defaultCharacterStyle());
  EXPECT_STREQ(fallback->fontName(), "Times New Roman");
  EXPECT_EQ(fallback->integerAttribute(202, 0), 12);
  EXPECT_EQ(range.length, 6);
  auto *run = new MSP_VKStyle();
  run->setRange(MSP_Range{0, 3});
  auto *runs = new VKArray();
  runs->addObject(run);
  run->release();
  // The run at 0 becomes current; a position outside its range selects
  // again, and the default style then covers the whole text.
  cell->setCharacterRuns(runs);
  runs->release();
  EXPECT_EQ(cell->currentCharacterStyle(), run);
  EXPECT_EQ(cell->characterRunAt(1, &range), run);
  EXPECT_EQ(range.length, 3);
  cell->selectStylesAt(2);
  EXPECT_EQ(cell->currentCharacterStyle(), run);
  cell->selectStylesAt(4);
  EXPECT_EQ(cell->currentCharacterStyle(), cell->defaultCharacterStyle());
  cell->selectStylesAt(1);
  EXPECT_EQ(cell->currentCharacterStyle(), cell->defaultCharacterStyle());
  cell->setCharacterRuns(nullptr);
  EXPECT_EQ(cell->characterRuns()->count(), 0);
  EXPECT_EQ(cell->currentCharacterStyle(), cell->defaultCharacterStyle());
}

}  // namespace
