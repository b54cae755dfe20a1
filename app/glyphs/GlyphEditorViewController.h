#pragma once

// The glyph editor sheet: the fonts whose glyphs have no usable character
// on the left (name, missing and substituted counts, the name and missing
// count red while glyphs are missing), the selected font's glyphs as a grid
// of items on the right, a zoom slider following the setting
// "glyphEditorZoom", Help, Save and Cancel. The reading thread waits for
// the answer meanwhile (VKGlyphEditorAnswer); once the answer is given the
// controller touches neither the answer nor the engine's records again.
// Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/glyphs/FontAndGlyphPairs.h"
#include "app/glyphs/GlyphEditorView.h"
#include "app/glyphs/GlyphPairUpdatable.h"
#include "app/glyphs/GlyphPairViewItem.h"
#include "app/ui/UI.h"
#include "engine/model/VKGlyphEditorAnswer.h"

class MainQueue;

class GlyphEditorViewController : public GlyphPairUpdatable,
                                  public std::enable_shared_from_this<GlyphEditorViewController> {
 public:
  // The columns of the font list.
  static constexpr const char *kFontName = "fontName";
  static constexpr const char *kMissingCount = "missingCount";
  static constexpr const char *kSubstitutedCount = "substitutedCount";
  static constexpr const char *kZoomSetting = "glyphEditorZoom";
  static constexpr double kDefaultZoom = 1.4475;

  // answer may be null (nothing is written); queue null: the shared main
  // queue.
  static std::shared_ptr<GlyphEditorViewController> create(
      std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts,
      std::shared_ptr<VKGlyphEditorAnswer> answer, ui::WindowId window = {},
      MainQueue *queue = nullptr);
  ~GlyphEditorViewController() override;

  // Attaches the view and loads: the zoom default registered (once per
  // process), the setting observed and applied.
  void viewDidLoad(GlyphEditorView *view);
  // The view went away without an answer (its window closed): cancelled.
  void viewClosed();

  const std::vector<std::shared_ptr<FontAndGlyphPairs>> &fontAndGlyphPairsArray() const {
    return fonts_;
  }
  const std::shared_ptr<VKGlyphEditorAnswer> &answer() const { return answer_; }
  // Whether the sheet still edits: the answer is open.
  bool isActive() const;

  // The font list.
  struct Cell {
    std::string text;
    bool red = false;
  };
  int32_t numberOfRows() const { return static_cast<int32_t>(fonts_.size()); }
  // The cell of a column (by identifier, ignoring case) and row; none for
  // another column or a row beyond the list.
  std::optional<Cell> cell(const std::string &column, int32_t row);
  void fontSelectionDidChange(std::optional<int32_t> row);
  std::optional<int32_t> selectedRow() const { return selectedRow_; }

  // The glyph grid.
  int32_t numberOfItems();
  // A configured item for the selected font's glyph (null out of range).
  std::shared_ptr<GlyphPairViewItem> itemForIndex(int32_t index);

  void reloadGlyphs();
  void focusFirstGlyph();
  void setZoom(double factor);
  // The setting changed (the slider writes it, or another window did).
  void zoomSettingChanged();

  // The buttons.
  void save();
  void cancel();
  void help();
  // Asks "Some Characters have not been Substituted" at the first glyph
  // without a substitute: true to go on ("Continue"), false ("Return").
  bool confirmUnsubstitutedGlyphs();

  // GlyphPairUpdatable.
  void reloadSelectedFontRow() override;
  bool updateGlyphPair(const std::shared_ptr<GlyphPair> &pair) override;
  void selectGlyph(int32_t index) override;
  void selectNextGlyph(int32_t index) override;
  void selectNextFont() override;
  void selectPreviousFont(bool lastGlyph) override;
  std::optional<double> itemMinX(int32_t index) override;
  int32_t selectedFontGlyphCount() override;

  // The glyph whose field was last given the focus.
  std::optional<int32_t> focusedGlyph() const { return focusedGlyph_; }
  bool isClosed() const { return closed_; }
  // Runs when the user cancels (before the answer is given), so that the
  // window takes the ended read for a cancelled preview.
  std::function<void()> onCancel;
  // Runs once when the sheet has closed (answered or gone with its window).
  std::function<void()> onClosed;
  // The items' colour of glyph pictures.
  void setTextColour(const GlyphColour &colour);

 private:
  GlyphEditorViewController(std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts,
                            std::shared_ptr<VKGlyphEditorAnswer> answer, ui::WindowId window,
                            MainQueue *queue);
  MainQueue &queue() const;
  std::shared_ptr<FontAndGlyphPairs> selectedFont() const;
  void onMain(std::function<void(GlyphEditorViewController &)> work);
  void closeSheet();

  std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts_;
  std::shared_ptr<VKGlyphEditorAnswer> answer_;
  ui::WindowId window_;
  MainQueue *queue_;
  GlyphEditorView *view_ = nullptr;
  std::optional<int32_t> selectedRow_;
  std::optional<int32_t> focusedGlyph_;
  std::vector<std::shared_ptr<GlyphPairViewItem>> items_;
  GlyphColour textColour_;
  int64_t zoomObservation_ = 0;
  bool closed_ = false;
};
