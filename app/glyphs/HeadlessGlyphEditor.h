#pragma once

// The glyph editor without a display: the sheet is written to the UI log
// (its fonts with their missing and substituted counts and the position of
// each font's first glyph without a substitute, -1 for none) and driven by the
// scripted answers (ARDIX_UI_ANSWERS), one JSON object a line:
//   {"font": 1, "type": ["A", "", "0x0042"], "button": "Save"}
// selects a font row (default: the first), types each text into the glyph
// of that position (an empty text deletes, null skips), then presses "Save", "Cancel"
// or "Help". The questions these buttons ask take the following lines.
// While the sheet is open the next line is taken; with none left it is
// saved as it stands (as "Save" then "Continue" would).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/glyphs/GlyphEditorView.h"

class GlyphEditorViewController;

// A grid of fixed columns without a screen.
class HeadlessGlyphEditorView : public GlyphEditorView {
 public:
  static constexpr int32_t kColumns = 8;

  explicit HeadlessGlyphEditorView(GlyphEditorViewController &controller)
      : controller_(controller) {}

  void reloadFontList() override {}
  void reloadFontRow(int32_t) override {}
  void selectFontRow(int32_t row) override { selectedRow_ = row; }
  void reloadGlyphs() override {}
  bool focusGlyph(int32_t index) override;
  std::optional<double> itemMinX(int32_t index) override;
  std::pair<double, double> originalItemSize() const override { return {64, 84}; }
  void setItemSize(double width, double height) override {
    itemWidth_ = width;
    itemHeight_ = height;
  }
  std::pair<double, double> sliderRange() const override { return {0.5, 3.0}; }
  double sliderValue() const override { return slider_; }
  void setSliderValue(double value) override { slider_ = value; }
  void close() override { closed_ = true; }

  bool isClosed() const { return closed_; }
  std::optional<int32_t> focusedGlyph() const { return focused_; }
  double itemWidth() const { return itemWidth_; }
  double itemHeight() const { return itemHeight_; }

 private:
  GlyphEditorViewController &controller_;
  std::optional<int32_t> selectedRow_;
  std::optional<int32_t> focused_;
  double itemWidth_ = 64, itemHeight_ = 84, slider_ = 1.0;
  bool closed_ = false;
};

// Runs the sheet of the controller from the scripted answers until it has
// answered; the controller is loaded with a headless view first.
void runHeadlessGlyphEditor(const std::shared_ptr<GlyphEditorViewController> &controller);
