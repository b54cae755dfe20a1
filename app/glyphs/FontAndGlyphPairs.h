#pragma once

// One PDF font's glyphs that the document uses and that lack a usable
// character, over the engine's glyph record of that font (borrowed, valid
// while the glyph editor of that read is open). Pairs are made on first
// request and kept; the font's name gives the style and weight of the
// editor's fields. Made on the reading thread, then used on the main thread
// while the reading thread waits.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/glyphs/GlyphPair.h"

class VKData;

// The style words of a font name's last word.
enum class FontStyle : int32_t {
  regular = 0,
  italic = 1,
  expanded = 2,
  condensed = 3,
  italicExpanded = 4,
  italicCondensed = 5,
};

// The weight words of a font name, lightest first.
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// The weight on the toolkit scale of -1.0 (lightest) to 1.0 (heaviest), 0
// regular.
double fontWeightValue(FontWeight weight);
// The weight on the 100 to 900 scale of CSS and fontconfig's names.
int fontWeightNumber(FontWeight weight);
const char *fontWeightName(FontWeight weight);

class FontAndGlyphPairs {
 public:
  explicit FontAndGlyphPairs(VKGlyphConversionRec *record);

  // The number of the record's entries with the "used" flag.
  int32_t usedGlyphPairCount() const { return glyphCount_; }
  // The pair of the n-th used glyph (0 <= n < usedGlyphPairCount), made on
  // the first request and the same object afterwards; null out of range.
  std::shared_ptr<GlyphPair> glyphPair(int32_t index);

  // The font's name, trimmed of white space at both ends.
  std::string fontName() const;
  FontStyle fontStyle() const { return styleOfName(fontName()); }
  FontWeight fontWeight() const { return weightOfName(fontName()); }
  GlyphBounds glyphBoundingBox() const { return GlyphRecordBoundingBox(record_); }
  VKGlyphConversionRec *vkGlyphConversionRecPtr() const { return record_; }

  // The counts the font list shows: glyphs with and without a substitute.
  int32_t missingCount();
  int32_t substitutedCount();

  // The style and weight words of a name's last space-separated word; a
  // one-word name is regular.
  static FontStyle styleOfName(const std::string &name);
  static FontWeight weightOfName(const std::string &name);

 private:
  VKGlyphConversionRec *record_;
  int32_t glyphCount_ = 0;
  // The positions of the used entries, so that a pair is located without
  // walking the record again (fonts can hold tens of thousands of glyphs).
  std::vector<size_t> usedPositions_;
  std::mutex mutex_;
  std::map<int32_t, std::shared_ptr<GlyphPair>> glyphPairs_;
};

// One FontAndGlyphPairs per record of the engine's list (VKData of record
// pointers), in its order.
std::vector<std::shared_ptr<FontAndGlyphPairs>> makeFontAndGlyphPairs(const VKData *fonts);
