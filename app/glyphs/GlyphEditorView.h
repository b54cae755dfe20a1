#pragma once

// The toolkit side of the glyph editor sheet: the font list, the glyph grid
// of GlyphPairViewItems, the zoom slider and the buttons. The controller
// (GlyphEditorViewController) holds no toolkit types; it drives this and
// the view reports the user's actions to the controller. Main thread.

#include <cstdint>
#include <optional>
#include <utility>

class GlyphEditorView {
 public:
  virtual ~GlyphEditorView() = default;
  // Builds the rows of the font list again (all, or one row).
  virtual void reloadFontList() = 0;
  virtual void reloadFontRow(int32_t row) = 0;
  // Scrolls the row into view and selects it alone; the view reports the
  // selection change to the controller.
  virtual void selectFontRow(int32_t row) = 0;
  // Builds the grid's items again from the controller.
  virtual void reloadGlyphs() = 0;
  // Gives the item's field the keyboard focus, scrolling it into view
  // (centred vertically) when it is not entirely visible; false when the
  // grid has no such item or the view is in no window.
  virtual bool focusGlyph(int32_t index) = 0;
  // The left edge of an item in the grid (its column), none without one.
  virtual std::optional<double> itemMinX(int32_t index) = 0;
  // The grid's item size at zoom 1.0.
  virtual std::pair<double, double> originalItemSize() const = 0;
  virtual void setItemSize(double width, double height) = 0;
  // The slider's range and value.
  virtual std::pair<double, double> sliderRange() const = 0;
  virtual double sliderValue() const = 0;
  virtual void setSliderValue(double value) = 0;
  // Takes the sheet off screen; no controller calls follow.
  virtual void close() = 0;
};
