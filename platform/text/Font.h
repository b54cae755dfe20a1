#pragma once

// An opened font: a face of a font file loaded through FreeType, answering
// the names only the file's name table holds. Each font owns its own
// FreeType library, so fonts may be used on different threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/FontDescriptor.h"

namespace ardix::platform {

// Name-table entries a font can answer.
enum class FontNameID : int {
  copyright = 0,
  uniqueName = 3,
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
  static std::unique_ptr<Font> FromData(std::vector<uint8_t> bytes);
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

  int64_t glyphCount() const;
  // The glyph's advance width in design units; nothing for a glyph the font
  // lacks.
  std::optional<int32_t> glyphAdvance(uint32_t glyph) const;
  // The width of the glyph's bounding box in design units.
  std::optional<int32_t> glyphBoundsWidth(uint32_t glyph) const;
  // The glyph of a PostScript glyph name; nothing when the font has no
  // glyph names or not this one.
  std::optional<uint32_t> glyphForName(const char *glyphName) const;
  // The glyph of a single-byte code through the program's own character
  // maps: its built-in encoding, a symbol map (the code or 0xF000 + code) or
  // the Macintosh Roman map, in this order.
  std::optional<uint32_t> glyphForCode(uint32_t code) const;
  // The glyph of a Unicode character through the program's Unicode map.
  std::optional<uint32_t> glyphForCharacter(uint32_t character) const;

 private:
  struct Handles;
  Font(FontDescriptor descriptor, double pointSize, std::unique_ptr<Handles> handles);

  FontDescriptor descriptor_;
  double pointSize_ = 0;
  std::unique_ptr<Handles> handles_;
};

}  // namespace ardix::platform
