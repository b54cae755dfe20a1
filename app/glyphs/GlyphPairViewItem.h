#pragma once

// One cell of the glyph editor's grid: the picture of an unmapped glyph and
// a one-character field for its substitute. The field keeps exactly one
// character (a second one replaces the first; "0x" and four hexadecimal
// digits become the character of that code), its border tells whether it
// holds one character (green, 2 px) or not (red, 5 px), a change is stored
// into the glyph's pair and reported to the editor, and the field's editing
// keys move through the grid. The toolkit's cell shows what this holds (its
// picture stands for the glyph view, its entry for the substitute text
// field) and reports typing and keys here. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/glyphs/FontAndGlyphPairs.h"
#include "app/glyphs/GlyphPairUpdatable.h"
#include "app/values/ShellColor.h"

// The field's editing commands.
enum class GlyphFieldCommand {
  insertNewline,
  insertTab,
  moveRight,
  insertBacktab,
  moveLeft,
  moveUp,
  moveDown,
  deleteForward,
  deleteBackward,
  other,
};

// The font the substitute field asks fontconfig for. The weight is the
// glyph font's weight step put on fontconfig's 100 ... 900 scale, the one
// fontconfig matches fonts by, rather than a fractional weight turned into
// another font manager's integer steps.
struct GlyphFieldFont {
  std::string family = "Helvetica Neue";
  bool italic = false;
  bool expanded = false;
  bool condensed = false;
  int weight = 400;  // 100 ... 900
};

class GlyphPairViewItem {
 public:
  GlyphPairViewItem();

  void configureItem(std::shared_ptr<GlyphPair> pair, int32_t index, GlyphPairUpdatable *updater,
                     FontStyle fontStyle, FontWeight fontWeight);

  // The field's text changed to `text` (UTF-8) by typing.
  void controlTextDidChange(const std::string &text);
  // An editing command in the field; always handled (true): the field never
  // performs one itself.
  bool doCommand(GlyphFieldCommand command);

  // Stores the field's text as the substitute when it holds one character
  // (otherwise the field is emptied first) and tells the editor.
  void commitSubstitute();
  void updateBorder();
  // The pair's picture (in the text colour) and substitute into the cell.
  void showGlyphPair();

  const std::string &text() const { return text_; }
  double borderWidth() const { return borderWidth_; }
  ShellColor borderColour() const { return borderColour_; }
  std::shared_ptr<const ardix::platform::BitmapImage> image() const { return image_; }
  const GlyphFieldFont &fieldFont() const { return fieldFont_; }
  std::shared_ptr<GlyphPair> glyphPair() const { return pair_; }
  std::optional<int32_t> index() const { return index_; }

  // The colour glyphs are drawn in (the theme's foreground colour).
  void setTextColour(const GlyphColour &colour) { textColour_ = colour; }
  // Called after the item changed what it shows (text, border, picture).
  std::function<void()> changed;

 private:
  void updateSubstituteFont();
  void setText(std::string text);

  std::shared_ptr<GlyphPair> pair_;
  std::optional<int32_t> index_;
  GlyphPairUpdatable *updater_ = nullptr;  // the editor (glyphUpdater)
  std::optional<FontStyle> fontStyle_;
  std::optional<FontWeight> fontWeight_;
  std::string text_;
  double borderWidth_ = 5.0;
  ShellColor borderColour_;
  GlyphFieldFont fieldFont_;
  GlyphColour textColour_;
  std::shared_ptr<const ardix::platform::BitmapImage> image_;
};

// A field whose font size follows its height: height / 29 x 20 points.
// A rule rather than a field class of its own: the toolkit's cell lays its
// field out at a height it knows each time it shows the item, and sets the
// font from that height there, so no frame-change notice is needed.
namespace ResizingCharacterField {
double fontSizeForHeight(double height);
}
