#pragma once

// An opened font: a face of a font file loaded through FreeType at a point
// size, answering its names, traits, metrics, glyphs and outlines. Fonts share
// one FreeType library, whose faces are made and done under a lock, and the
// fonts of one face at every size share the face, opened once and used under
// a lock of its own, so fonts may be used on different threads; one font is
// used by one thread at a time. Metrics are in points, y upwards from the
// baseline, unhinted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/CanvasPath.h"
#include "platform/text/FontDescriptor.h"

typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace ardix::platform {

// A font's design metrics in font units, y upwards from the baseline.
struct FontUnitMetrics {
  int32_t unitsPerEm = 0;                          // 0 for a font without outlines to scale
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // the font's bounding box
  int32_t ascent = 0;
  int32_t descent = 0;  // negative below the baseline
  int32_t leading = 0;
  int32_t capHeight = 0;
  int32_t xHeight = 0;
  double italicAngle = 0;  // degrees, counter-clockwise from vertical
  double stemWidth = 0;
};

// An 8-bit grey pixel buffer that glyphs are drawn into: 255 is white
// paper, 0 full ink; drawing only darkens. Glyphs are clipped to the clip
// rectangle (columns left ... right - 1, rows top ... bottom - 1, row 0 the
// top of the buffer) and to the buffer.
struct GreyPixels {
  uint8_t *pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerRow = 0;
  int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
};

// Name-table entries a font can answer.
enum class FontNameID : int {
  copyright = 0,
  uniqueName = 3,
  fullName = 4,
  version = 5,
  trademark = 7,
  manufacturer = 8,
};

class Font {
 public:
  // Opens the descriptor's face at the point size (0 for none); null when
  // the file cannot be opened.
  static std::unique_ptr<Font> FromDescriptor(const FontDescriptor &descriptor,
                                              double pointSize = 0);
  // Opens the first face of a font program held in memory (an embedded
  // TrueType, OpenType, CFF or Type 1 program); null when the font services
  // do not accept it. The font keeps its own copy of the bytes.
  static std::unique_ptr<Font> FromData(std::vector<uint8_t> bytes, double pointSize = 0);
  // The same, but a program that does not open gives the fallback font.
  static std::unique_ptr<Font> FromDataOrFallback(std::vector<uint8_t> bytes, double pointSize);
  // The installed face with exactly this PostScript name; null when none.
  static std::unique_ptr<Font> WithPostScriptName(const std::string &postScriptName,
                                                  double pointSize);
  // The installed face of the family with the traits. When the family has
  // no face with them, its face without traits (regular), else its first
  // face; null when the family is not installed.
  static std::unique_ptr<Font> WithFamily(const std::string &familyName, bool bold, bool italic,
                                          double pointSize);
  // The face the font services choose for sans-serif text; null only when
  // no font is installed.
  static std::unique_ptr<Font> FallbackFont(double pointSize, bool bold = false,
                                            bool italic = false);
  // The same face at another size.
  std::unique_ptr<Font> withSize(double pointSize) const;
  // The same face with more (character, glyph) pairs, answered where the
  // program's own Unicode map has no glyph for the character: a program
  // without an sfnt character map to extend (a bare CFF or Type 1 program)
  // so draws glyphs that no character names by private-use characters.
  // Copies at other sizes keep them.
  std::unique_ptr<Font> withAddedCharacters(
      const std::vector<std::pair<uint32_t, uint32_t>> &characterGlyphs) const;
  // The same face with another ascent, descent (negative below the
  // baseline) and line gap, in font units, in place of the program's: a
  // bare CFF or Type 1 program has no such metrics, and its font box, from
  // which FreeType takes them, may be the box of the whole font a subset
  // was cut from. Copies at other sizes keep them.
  std::unique_ptr<Font> withVerticalMetrics(int32_t ascent, int32_t descent, int32_t lineGap) const;
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  const FontDescriptor &descriptor() const { return descriptor_; }
  FontFormat format() const { return descriptor_.format; }
  double pointSize() const { return pointSize_; }
  // The English (else the first readable) string of the name id, as UTF-8;
  // nothing when the font has none.
  std::optional<std::string> name(FontNameID id) const;
  // Font units per em; 0 for a font without outlines to scale.
  int32_t unitsPerEm() const;
  // The typographic ascent above the baseline at the point size; 0 without
  // units per em.
  double ascender() const;
  // The advance width of the character's glyph at the point size; 0 when the
  // font has no glyph for it.
  double advanceOfCharacter(char32_t character) const;

  std::string postScriptName() const { return descriptor_.postScriptName; }
  std::string familyName() const { return descriptor_.familyName; }
  std::string displayName() const { return descriptor_.displayName; }
  bool isBold() const { return descriptor_.bold; }
  bool isItalic() const { return descriptor_.italic; }
  // Whether both fonts are the same face of the same program (sizes aside).
  bool isSameFace(const Font &other) const;

  // The typographic descent, negative below the baseline; the line gap;
  // and the distance from one baseline to the next without extra spacing.
  double descender() const;
  double leading() const;
  double defaultLineHeight() const { return ascender() - descender() + leading(); }
  double capHeight() const;
  double xHeight() const;
  // The font's bounding box in points, y upwards: x and y are the lower
  // left corner.
  CanvasRect boundingBox() const;
  // Underline and strike-through: the line's centre above the baseline
  // (negative below) and its thickness, from the font's own tables where it
  // has them.
  double underlinePosition() const;
  double underlineThickness() const;
  double strikethroughPosition() const;
  double strikethroughThickness() const;

  // The glyph's advance in points; 0 for a glyph the font lacks.
  double advanceOfGlyph(uint32_t glyph) const;
  // The glyph's outline at the point size with the origin on the baseline,
  // y downwards as the canvas draws; empty for a glyph without one.
  CanvasPath glyphPath(uint32_t glyph) const;

  // The shaping font at the point size: positions in 1/1024 points. Owned
  // by the font.
  hb_font_t *harfBuzzFont() const;
  // A cairo face of the font's FreeType face (one reference owned by the
  // font; take another to keep it). Null when cairo cannot make one.
  cairo_font_face_t *cairoFontFace() const;

  int64_t glyphCount() const;
  // Whether the program is CID-keyed (a CFF or Type 1 program whose glyphs
  // are numbered by CIDs and carry no names).
  bool isCIDKeyed() const;
  // The glyph's advance width in design units; nothing for a glyph the font
  // lacks.
  std::optional<int32_t> glyphAdvance(uint32_t glyph) const;
  // The width of the glyph's bounding box in design units.
  std::optional<int32_t> glyphBoundsWidth(uint32_t glyph) const;
  // The width and height of the glyph's bounding box in design units.
  std::optional<std::pair<int32_t, int32_t>> glyphBoundsSize(uint32_t glyph) const;
  // The glyph of a PostScript glyph name; nothing when the font has no
  // glyph names or not this one.
  std::optional<uint32_t> glyphForName(const char *glyphName) const;
  // The glyph of a single-byte code through the program's own character
  // maps: its built-in encoding, a symbol map (the code or 0xF000 + code) or
  // the Macintosh Roman map, in this order.
  std::optional<uint32_t> glyphForCode(uint32_t code) const;
  // The glyph of a Unicode character through the program's Unicode map,
  // else through the characters added to the font.
  std::optional<uint32_t> glyphForCharacter(uint32_t character) const;

  // Design metrics in font units.
  FontUnitMetrics unitMetrics() const;
  // The glyph's PostScript name from the program's own names; empty when it
  // has none.
  std::string glyphName(uint32_t glyph) const;
  // Per glyph id, the lowest UTF-16 unit (a character of the Basic
  // Multilingual Plane) that the program's Unicode map gives the glyph; 0
  // when none does. One entry per glyph.
  std::vector<uint16_t> lowestCharacterPerGlyph() const;
  // The program's Unicode map as (character, glyph) pairs in ascending
  // character order; empty without one.
  std::vector<std::pair<uint32_t, uint32_t>> characterGlyphs() const;
  // Draws the glyph at pixelsPerEm pixels per em with its origin at (penX,
  // penY), penY counted upwards from the buffer's bottom edge, into the
  // buffer: monochrome (every covered pixel 0) or anti-aliased, optionally
  // slanted by 7 degrees. False when the glyph cannot be drawn; a glyph
  // without outline draws nothing and is true.
  bool drawGlyph(uint32_t glyph, double pixelsPerEm, double penX, double penY, bool antialias,
                 bool slant, GreyPixels &target) const;

 private:
  struct Handles;
  Font(FontDescriptor descriptor, double pointSize, std::shared_ptr<Handles> handles);
  static std::unique_ptr<Font> Open(const FontDescriptor &descriptor,
                                    std::shared_ptr<const std::vector<uint8_t>> bytes,
                                    double pointSize);
  double toPoints(double units) const;

  FontDescriptor descriptor_;
  double pointSize_ = 0;
  // Shared with the cairo face made from it, which may outlive the font.
  std::shared_ptr<Handles> handles_;
  mutable hb_font_t *harfBuzzFont_ = nullptr;
  mutable cairo_font_face_t *cairoFace_ = nullptr;
};

}  // namespace ardix::platform
