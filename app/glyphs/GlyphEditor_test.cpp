// The glyph editor without a display: its items' typing rules, the
// editor's font list, moves, buttons and zoom, and the hand-off of a
// reading thread's request.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/document/DocumentViewController.h"
#include "app/glyphs/GlyphEditorHandOff.h"
#include "app/glyphs/GlyphEditorViewController.h"
#include "app/glyphs/HeadlessGlyphEditor.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/MainQueue.h"
#include "app/values/ShellColor.h"
#include "app/values/UserDefaults.h"
#include "bridge/facade/testing/DSGlyphTestRecords.h"
#include "engine/foundation/containers/VKData.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

class GlyphEditorTest : public ::testing::Test {
 protected:
  GlyphEditorTest()
      : config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()),
        queue_([this] { return now_; }) {}

  void SetUp() override {
    ardix::platform::MainQueue::reset();
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    useAnswers({});
    UserDefaults::standard().removeObject(GlyphEditorViewController::kZoomSetting);
  }
  void TearDown() override {
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    ardix::platform::MainQueue::reset();
  }

  void useAnswers(std::deque<std::string> answers) {
    headless_ = std::make_shared<ui::HeadlessUI>(requests_, std::move(answers));
    ui::setCurrent(headless_);
  }

  // An editor over the fonts' records (used entries as listed), shown in a
  // headless view with the first font selected.
  std::shared_ptr<GlyphEditorViewController> open(const std::vector<size_t> &glyphCounts) {
    records_.clear();
    std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts;
    for (size_t index = 0; index < glyphCounts.size(); ++index) {
      records_.push_back(glyph_test::record("Font " + std::to_string(index),
                                            std::vector<bool>(glyphCounts[index], true)));
      fonts.push_back(std::make_shared<FontAndGlyphPairs>(records_.back().get()));
    }
    answer_ = VKGlyphEditorAnswer::make();
    editor_ = GlyphEditorViewController::create(fonts, answer_, "window", &queue_);
    view_ = std::make_unique<HeadlessGlyphEditorView>(*editor_);
    editor_->viewDidLoad(view_.get());
    view_->selectFontRow(0);
    editor_->fontSelectionDidChange(0);
    queue_.runDue();
    return editor_;
  }

  size_t logCount(const std::string &text) const {
    std::ifstream file(folder_.path() / "ui.log");
    size_t count = 0;
    for (std::string line; std::getline(file, line);) count += line.find(text) != std::string::npos;
    return count;
  }

  TemporaryDirectory folder_;
  ScopedEnvironmentVariable config_;
  double now_ = 10;
  MainQueue queue_;
  std::ostringstream requests_;
  std::shared_ptr<ui::HeadlessUI> headless_;
  std::vector<std::unique_ptr<VKGlyphConversionRec>> records_;
  std::shared_ptr<VKGlyphEditorAnswer> answer_;
  std::shared_ptr<GlyphEditorViewController> editor_;
  std::unique_ptr<HeadlessGlyphEditorView> view_;
};

// What the field shows, its border and what is stored after each text the
// field holds while the user types.
TEST_F(GlyphEditorTest, TypingRules) {
  struct Step {
    const char *field;  // the field's text after a key
    const char *shown;  // the text the item leaves in the field
    bool green;
    const char *stored;
  };
  struct Case {
    const char *name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"second character replaces the first", {{"a", "a", true, "a"}, {"ab", "b", true, "b"}}},
      {"code",
       {{"0", "0", true, "0"},
        {"0x", "0x", false, "0"},
        {"0x0", "0x0", false, "0"},
        {"0x00", "0x00", false, "0"},
        {"0x004", "0x004", false, "0"},
        {"0x0041", "A", true, "A"}}},
      {"surrogate code", {{"0xD800", "0xD800", false, ""}}},
      {"control code", {{"0x001F", "0x001F", false, ""}}},
      {"non-character", {{"0xFFFF", "0xFFFF", false, ""}, {"0xFFFE", "0xFFFE", false, ""}}},
      {"not a digit", {{"0x00G", "G", true, "G"}}},
      {"capital X is no code", {{"0X41", "1", true, "1"}}},
      {"outside the plane", {{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"}}},
      {"accent on its letter", {{"e\xCC\x81", "e\xCC\x81", true, "e\xCC\x81"}}},
      {"empty", {{"A", "A", true, "A"}, {"", "", false, ""}}},
      {"malformed surrogate bytes", {{"\xED\xA0\x80", "\xED\xA0\x80", true, "\xEF\xBF\xBD"}}},
  };
  for (const Case &c : cases) {
    open({1});
    std::shared_ptr<GlyphPairViewItem> item = editor_->itemForIndex(0);
    ASSERT_TRUE(item);
    for (const Step &step : c.steps) {
      item->controlTextDidChange(step.field);
      EXPECT_EQ(item->text(), step.shown) << c.name << " " << step.field;
      EXPECT_EQ(item->borderWidth(), step.green ? 2.0 : 5.0) << c.name << " " << step.field;
      EXPECT_TRUE(item->borderColour() ==
                  (step.green ? ShellColor::successGreen() : ShellColor::errorRed()));
      EXPECT_EQ(item->glyphPair()->substitutedText(), step.stored) << c.name << " " << step.field;
    }
  }
}

TEST_F(GlyphEditorTest, DeletingStoresTheEmptyTextAndRetypingChangesNothing) {
  open({2});
  std::shared_ptr<GlyphPairViewItem> item = editor_->itemForIndex(0);
  item->controlTextDidChange("A");
  EXPECT_TRUE(answer_->didEdit());
  EXPECT_EQ(editor_->cell("substitutedCount", 0)->text, "1");
  item->doCommand(GlyphFieldCommand::deleteBackward);
  EXPECT_EQ(item->text(), "");
  EXPECT_TRUE(item->glyphPair()->substituted().empty());
  EXPECT_EQ(editor_->cell("missingCount", 0)->text, "2");

  // The same character again stores nothing and leaves the answer alone.
  open({2});
  item = editor_->itemForIndex(1);
  records_[0]->embedded.glyphs[1].assignment.units[0] = u'B';
  item->showGlyphPair();
  EXPECT_EQ(item->text(), "B");
  const uint16_t flags = records_[0]->embedded.glyphs[1].flags;
  item->controlTextDidChange("B");
  EXPECT_EQ(records_[0]->embedded.glyphs[1].flags, flags);
  EXPECT_FALSE(answer_->didEdit());
}

TEST_F(GlyphEditorTest, FieldFontFollowsTheFontNameAndTheFieldHeight) {
  EXPECT_DOUBLE_EQ(ResizingCharacterField::fontSizeForHeight(29), 20);
  EXPECT_DOUBLE_EQ(ResizingCharacterField::fontSizeForHeight(58), 40);
  auto record = glyph_test::record("Minion Pro SemiboldCondensedItalic", {true});
  FontAndGlyphPairs font(record.get());
  GlyphPairViewItem item;
  item.configureItem(font.glyphPair(0), 0, nullptr, font.fontStyle(), font.fontWeight());
  EXPECT_TRUE(item.fieldFont().italic);
  EXPECT_TRUE(item.fieldFont().condensed);
  EXPECT_FALSE(item.fieldFont().expanded);
  EXPECT_EQ(item.fieldFont().weight, 600);
}

TEST_F(GlyphEditorTest, FontListMarksMissingGlyphsRed) {
  open({2, 1});
  EXPECT_EQ(editor_->numberOfRows(), 2);
  editor_->itemForIndex(0)->controlTextDidChange("x");
  editor_->itemForIndex(1)->controlTextDidChange("y");
  // The first font has all its substitutes; the second none.
  EXPECT_FALSE(editor_->cell("fontName", 0)->red);
  EXPECT_EQ(editor_->cell("MISSINGCOUNT", 0)->text, "0");
  EXPECT_FALSE(editor_->cell("missingCount", 0)->red);
  EXPECT_EQ(editor_->cell("fontName", 1)->text, "Font 1");
  EXPECT_TRUE(editor_->cell("fontName", 1)->red);
  EXPECT_EQ(editor_->cell("missingCount", 1)->text, "1");
  EXPECT_TRUE(editor_->cell("missingCount", 1)->red);
  EXPECT_EQ(editor_->cell("substitutedCount", 1)->text, "0");
  EXPECT_FALSE(editor_->cell("substitutedCount", 1)->red);
  EXPECT_FALSE(editor_->cell("other", 0));
  EXPECT_FALSE(editor_->cell("fontName", 2));
}

TEST_F(GlyphEditorTest, KeyboardMovesWrapRoundTheFonts) {
  open({3, 10});
  // Tab on the last glyph of the last font: the first font, its first glyph.
  view_->selectFontRow(1);
  editor_->fontSelectionDidChange(1);
  queue_.runDue();
  editor_->itemForIndex(9)->doCommand(GlyphFieldCommand::insertTab);
  queue_.runDue();
  EXPECT_EQ(editor_->selectedRow(), 0);
  EXPECT_EQ(editor_->focusedGlyph(), 0);
  // Shift-Tab on the first glyph of the first font: the last font, then its
  // last glyph.
  editor_->itemForIndex(0)->doCommand(GlyphFieldCommand::insertBacktab);
  queue_.runDue();
  EXPECT_EQ(editor_->selectedRow(), 1);
  EXPECT_EQ(editor_->focusedGlyph(), 9);
  // Up and down keep the column (eight columns without a screen).
  editor_->itemForIndex(9)->doCommand(GlyphFieldCommand::moveUp);
  EXPECT_EQ(editor_->focusedGlyph(), 1);
  editor_->itemForIndex(1)->doCommand(GlyphFieldCommand::moveDown);
  EXPECT_EQ(editor_->focusedGlyph(), 9);
  editor_->itemForIndex(5)->doCommand(GlyphFieldCommand::moveDown);
  queue_.runDue();
  EXPECT_EQ(editor_->selectedRow(), 0);
  EXPECT_EQ(editor_->focusedGlyph(), 0);
  // Return and right arrow move on; left on the first glyph goes back a font.
  editor_->itemForIndex(0)->doCommand(GlyphFieldCommand::moveRight);
  EXPECT_EQ(editor_->focusedGlyph(), 1);
  editor_->itemForIndex(1)->doCommand(GlyphFieldCommand::insertNewline);
  EXPECT_EQ(editor_->focusedGlyph(), 2);
  EXPECT_TRUE(editor_->itemForIndex(2)->doCommand(GlyphFieldCommand::other));
  EXPECT_EQ(editor_->focusedGlyph(), 2);
}

TEST_F(GlyphEditorTest, SaveAsksAboutMissingGlyphs) {
  useAnswers({R"({"button": "Return"})", R"({"button": "Continue"})"});
  open({2});
  editor_->itemForIndex(0)->controlTextDidChange("A");
  editor_->save();
  EXPECT_NE(requests_.str().find("Some Characters have not been Substituted"), std::string::npos);
  // "Return": the sheet stays and the reader keeps waiting.
  EXPECT_TRUE(answer_->waiting());
  EXPECT_FALSE(view_->isClosed());
  editor_->save();
  EXPECT_FALSE(answer_->waiting());
  EXPECT_FALSE(answer_->didCancel());
  EXPECT_TRUE(answer_->didEdit());
  EXPECT_TRUE(view_->isClosed());
  // Answered: nothing more is written.
  editor_->cancel();
  EXPECT_FALSE(answer_->didCancel());
}

TEST_F(GlyphEditorTest, CancelAsksOnlyAfterChanges) {
  open({2});
  editor_->cancel();
  EXPECT_EQ(requests_.str(), "");
  EXPECT_TRUE(answer_->didCancel());
  EXPECT_FALSE(answer_->didEdit());
  EXPECT_TRUE(view_->isClosed());

  // "Continue" is also pressed by its key, "c"; a key no button has
  // presses nothing and the alert answers with its first button.
  useAnswers({R"({"key": "x"})", R"({"key": "c"})"});
  open({2});
  editor_->itemForIndex(1)->controlTextDidChange("z");
  editor_->cancel();
  EXPECT_NE(requests_.str().find("Resolved Characters have not been Saved"), std::string::npos);
  EXPECT_NE(requests_.str().find(R"("keyEquivalents":["","c"])"), std::string::npos);
  EXPECT_TRUE(answer_->waiting());
  editor_->cancel();
  EXPECT_TRUE(answer_->didCancel());
  EXPECT_TRUE(answer_->didEdit());

  // A sheet that goes with its window cancels.
  open({1});
  editor_->viewClosed();
  EXPECT_TRUE(answer_->didCancel());
  EXPECT_FALSE(editor_->itemForIndex(0));
}

TEST_F(GlyphEditorTest, ZoomFollowsTheSettingClampedToTheSlider) {
  open({1});
  // Registered once as 1.4475 on the first load.
  EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("glyphEditorZoom"), 1.4475);
  EXPECT_DOUBLE_EQ(view_->sliderValue(), 1.4475);
  EXPECT_DOUBLE_EQ(view_->itemWidth(), 64 * 1.4475);
  UserDefaults::standard().set("glyphEditorZoom", 10.0);
  queue_.runDue();
  EXPECT_DOUBLE_EQ(view_->sliderValue(), 3.0);
  EXPECT_DOUBLE_EQ(view_->itemWidth(), 64 * 3.0);
  EXPECT_DOUBLE_EQ(view_->itemHeight(), 84 * 3.0);
  EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("glyphEditorZoom"), 10.0);
  editor_->setZoom(0.1);
  EXPECT_DOUBLE_EQ(view_->sliderValue(), 0.5);
}

// The engine's list of records, as the reader hands it over.
VKRef<VKData> fontList(const std::vector<VKGlyphConversionRec *> &records) {
  auto list = VKRef<VKData>::adopt(
      new VKData(sizeof(VKGlyphConversionRec *), 0, static_cast<int64_t>(records.size()), 0, true));
  for (VKGlyphConversionRec *record : records) {
    void *slot = list->insertElements(1, list->count(), false);
    std::memcpy(slot, &record, sizeof record);
  }
  return list;
}

TEST_F(GlyphEditorTest, HandOffFromTheReadingThread) {
  UserDefaults::standard().set("shareAnalyticsData", true);
  auto record = glyph_test::record("Sample Bold", {true, false, true});
  VKRef<VKData> fonts = fontList({record.get()});
  DocumentWindowServices services;
  services.queue = &queue_;
  services.makeWindow = [](ui::DocumentWindowDelegate &delegate) {
    return ui::makeLoggedDocumentWindow(delegate);
  };
  auto window = DocumentViewController::create(services);
  window->loadWindow();

  // The reading thread returns at once; the sheet waits for the main loop.
  useAnswers({R"({"type": ["A"], "button": "Save"})", R"({"button": "Continue"})"});
  auto answer = VKGlyphEditorAnswer::make();
  std::thread reader(
      [&] { GlyphEditorHandOff::showGlyphEditor(window, fonts.get(), answer, &queue_); });
  reader.join();
  EXPECT_TRUE(answer->waiting());
  EXPECT_EQ(
      logCount("\"key\":\"show_characters_editor\",\"font_count\":\"1\",\"glyph_count\":\"2\""),
      1u);
  queue_.runDue();
  EXPECT_FALSE(answer->waiting());
  EXPECT_TRUE(answer->didEdit());
  EXPECT_FALSE(answer->didCancel());
  EXPECT_EQ(record->embedded.glyphs[0].assignment.units[0], u'A');
  EXPECT_EQ(logCount("\"fonts\":[\"Sample Bold\"],\"missingCounts\":[\"2\"]"), 1u);

  // On the main thread the sheet comes at once; without consent no event.
  UserDefaults::standard().set("shareAnalyticsData", false);
  useAnswers({R"({"button": "Cancel"})"});
  answer = VKGlyphEditorAnswer::make();
  GlyphEditorHandOff::showGlyphEditor(window, fonts.get(), answer, &queue_);
  EXPECT_TRUE(answer->didCancel());
  EXPECT_EQ(logCount("show_characters_editor"), 1u);

  // A window that has gone answers as cancelled, before any sheet.
  window->closeWindow();
  answer = VKGlyphEditorAnswer::make();
  GlyphEditorHandOff::showGlyphEditor(window, fonts.get(), answer, &queue_);
  EXPECT_TRUE(answer->didCancel());
  answer = VKGlyphEditorAnswer::make();
  GlyphEditorHandOff::showGlyphEditor(std::weak_ptr<DocumentViewController>(), fonts.get(), answer);
  EXPECT_TRUE(answer->didCancel());
}

// A UI whose sheet stays open until answered (as on a display).
class WaitingSheetUI : public ui::HeadlessUI {
 public:
  using HeadlessUI::HeadlessUI;
  std::unique_ptr<GlyphEditorView> makeGlyphEditorView(
      std::shared_ptr<GlyphEditorViewController> controller, const ui::WindowId &) override {
    shown = controller;
    return std::make_unique<HeadlessGlyphEditorView>(*controller);
  }
  std::shared_ptr<GlyphEditorViewController> shown;
};

// Closing the window while the sheet waits ends the read as cancelled: the
// reading thread, polling, is not left waiting.
TEST_F(GlyphEditorTest, ClosingTheWindowReleasesTheWaitingReader) {
  auto sheets = std::make_shared<WaitingSheetUI>(requests_, std::deque<std::string>{});
  ui::setCurrent(sheets);
  auto record = glyph_test::record("Sample", {true, true});
  VKRef<VKData> fonts = fontList({record.get()});
  DocumentWindowServices services;
  services.queue = &queue_;
  services.makeWindow = [](ui::DocumentWindowDelegate &delegate) {
    return ui::makeLoggedDocumentWindow(delegate);
  };
  auto window = DocumentViewController::create(services);
  window->loadWindow();
  std::shared_ptr<DSDocumentViewControllerDelegate> relay = window->previewDelegate();
  auto answer = VKGlyphEditorAnswer::make();
  std::atomic<bool> released{false};
  std::thread reader([&] {
    relay->showGlyphEditor(fonts.get(), answer);
    answer->waitPolling([&relay] { return relay->shouldCancel(); }, std::chrono::milliseconds(2));
    released = true;
  });
  // The request reaches the main loop (the shared queue).
  for (int turn = 0; turn < 5000 && !sheets->shown && !released; ++turn) {
    ardix::platform::MainQueue::pump(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(sheets->shown);
  EXPECT_TRUE(sheets->shown->isActive());
  EXPECT_FALSE(released);
  window->closeWindow();
  reader.join();
  EXPECT_TRUE(answer->didCancel());
  EXPECT_FALSE(sheets->shown->isActive());
  sheets->shown->viewClosed();

  // The menu action without a document does nothing.
  GlyphEditorHandOff::reopenForGlyphEditor(*window, &queue_);
  now_ += 1;
  queue_.runDue();
  EXPECT_EQ(requests_.str().find("Error Showing the Glyphs Editor"), std::string::npos);
}

TEST_F(GlyphEditorTest, UnansweredSheetSavesAsItStands) {
  auto record = glyph_test::record("Sample", {true});
  auto editor = GlyphEditorViewController::create(
      {std::make_shared<FontAndGlyphPairs>(record.get())}, VKGlyphEditorAnswer::make());
  // A line for another question stays for it.
  useAnswers({R"({"button": "Convert"})"});
  runHeadlessGlyphEditor(editor);
  EXPECT_FALSE(editor->answer()->waiting());
  EXPECT_FALSE(editor->answer()->didCancel());
  EXPECT_FALSE(editor->answer()->didEdit());
  EXPECT_EQ(headless_->answersLeft(), 1u);
}

TEST_F(GlyphEditorTest, ReopeningReportsAFailure) {
  EXPECT_TRUE(
      GlyphEditorHandOff::reopenDocumentFile("/x.pdf", [](const std::string &) { return true; }));
  EXPECT_EQ(requests_.str(), "");
  EXPECT_FALSE(
      GlyphEditorHandOff::reopenDocumentFile("/x.pdf", [](const std::string &) { return false; }));
  EXPECT_NE(requests_.str().find("Error Showing the Glyphs Editor"), std::string::npos);
  EXPECT_NE(requests_.str().find("Could not Re-Open the File!"), std::string::npos);
}

}  // namespace
