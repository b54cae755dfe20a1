/*
 * Gives access to the used glyphs of a font record and derives a style and weight from the font's
 * name. The constructor fetches the positions of the used entries once; glyphPair then turns an
 * index into a cached pair, and the counts go through those same pairs. For the style and weight,
 * fontName trims the record's name, and styleOfName and weightOfName look for known words in its
 * last part. makeFontAndGlyphPairs builds one such object for each non-null record of the engine's
 * list.
 */
#include "app/glyphs/FontAndGlyphPairs.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "bridge/facade/DSGlyphEditorFonts.h"

namespace {

// Finds the word anywhere inside the part, ignoring ASCII case, so "Bold" is found in
// "CondensedExtraBold". The casts to unsigned char matter because std::tolower is undefined for
// negative char values, which bytes of UTF-8 names can be.
bool containsWord(const std::string &part, const char *word) {
  std::string lowerPart = part;
  std::string lowerWord = word;
  for (char &c : lowerPart) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char &c : lowerWord) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowerPart.find(lowerWord) != std::string::npos;
}

// The last part of the name split at single spaces; empty when the name has
// fewer than two parts.
std::string lastPart(const std::string &name) {
  // Searching from the end makes doubled spaces harmless: "Font  Bold" still yields "Bold".
  const size_t space = name.rfind(' ');
  if (space == std::string::npos) return {};
  return name.substr(space + 1);
}

// The white space trimmed from a font's name, in UTF-8: the tab and the
// space separators of Unicode (space, no-break space, the en to hair
// spaces, ideographic space ...), but no line break.
constexpr std::string_view kTrimmedSpaces[] = {"\t",           " ",
                                               "\xC2\xA0",     "\xE1\x9A\x80",
                                               "\xE2\x80\x80", "\xE2\x80\x81",
                                               "\xE2\x80\x82", "\xE2\x80\x83",
                                               "\xE2\x80\x84", "\xE2\x80\x85",
                                               "\xE2\x80\x86", "\xE2\x80\x87",
                                               "\xE2\x80\x88", "\xE2\x80\x89",
                                               "\xE2\x80\x8A", "\xE2\x80\xAF",
                                               "\xE2\x81\x9F", "\xE3\x80\x80"};

// The length of the white space that starts (or, with atEnd, ends) the
// text; 0 when there is none.
size_t trimmedSpace(std::string_view text, bool atEnd) {
  for (std::string_view space : kTrimmedSpaces) {
    // The result is a length in bytes, not characters: a no-break space counts 2 and an
    // ideographic space 3, so the caller removes whole UTF-8 sequences.
    if (atEnd ? text.ends_with(space) : text.starts_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

double fontWeightValue(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
      return -0.8;
    case FontWeight::thin:
      return -0.6;
    case FontWeight::light:
      return -0.4;
    case FontWeight::regular:
      return 0.0;
    case FontWeight::medium:
      return 0.23;
    case FontWeight::semibold:
      return 0.3;
    case FontWeight::bold:
      return 0.4;
    case FontWeight::heavy:
      return 0.56;
    case FontWeight::black:
      return 0.62;
  }
  // Reached only by a value that is none of the enumerators; it then counts as regular.
  return 0.0;
}

int fontWeightNumber(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
      return 100;
    case FontWeight::thin:
      return 200;
    case FontWeight::light:
      return 300;
    case FontWeight::regular:
      return 400;
    case FontWeight::medium:
      return 500;
    case FontWeight::semibold:
      return 600;
    case FontWeight::bold:
      return 700;
    case FontWeight::heavy:
      return 800;
    case FontWeight::black:
      return 900;
  }
  return 400;
}

// These are display names, not the words weightOfName looks for: "ultra light" has a space, so a
// font name ending in it would be read as light.
const char *fontWeightName(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
      return "ultra light";
    case FontWeight::thin:
      return "thin";
    case FontWeight::light:
      return "light";
    case FontWeight::regular:
      return "regular";
    case FontWeight::medium:
      return "medium";
    case FontWeight::semibold:
      return "semibold";
    case FontWeight::bold:
      return "bold";
    case FontWeight::heavy:
      return "heavy";
    case FontWeight::black:
      return "black";
  }
  return "regular";
}

FontAndGlyphPairs::FontAndGlyphPairs(VKGlyphConversionRec *record) : record_(record) {
  // The positions are a snapshot: an entry marked as used later is not picked up by this object.
  usedPositions_ = DSGlyphEditorFonts::usedPositions(record_);
  glyphCount_ = static_cast<int32_t>(usedPositions_.size());
}

std::shared_ptr<GlyphPair> FontAndGlyphPairs::glyphPair(int32_t index) {
  if (index < 0 || index >= glyphCount_) return nullptr;
  // The lock covers the lookup and the creation together, so two callers asking for the same index
  // get one pair. The range check above needs no lock, since the count is fixed after
  // construction.
  std::lock_guard lock(mutex_);
  // Indexing the map inserts a null pointer for a new index, and the reference lets the new pair
  // be stored in that slot.
  std::shared_ptr<GlyphPair> &pair = glyphPairs_[index];
  if (!pair) {
    // The index counts used glyphs, while the position counts all entries: with entries 0, 2, 3,
    // 5, 6, 7 and 9 used, index 5 stands for position 7.
    pair = std::make_shared<GlyphPair>(index, record_, usedPositions_[static_cast<size_t>(index)]);
  }
  return pair;
}

std::string FontAndGlyphPairs::fontName() const {
  std::string name = DSGlyphEditorFonts::fontName(record_);
  // The view is narrowed at both ends without copying; a name of nothing but white space ends up
  // empty, which stops both loops.
  std::string_view text = name;
  while (const size_t length = trimmedSpace(text, false)) text.remove_prefix(length);
  while (const size_t length = trimmedSpace(text, true)) text.remove_suffix(length);
  return std::string(text);
}

int32_t FontAndGlyphPairs::missingCount() { return glyphCount_ - substitutedCount(); }

int32_t FontAndGlyphPairs::substitutedCount() {
  int32_t count = 0;
  // Creates every pair not yet requested. No lock may be held around this loop, because glyphPair
  // takes the mutex itself and std::mutex is not recursive.
  for (int32_t index = 0; index < glyphCount_; ++index) {
    std::shared_ptr<GlyphPair> pair = glyphPair(index);
    if (pair && !pair->substituted().empty()) ++count;
  }
  return count;
}

FontStyle FontAndGlyphPairs::styleOfName(const std::string &name) {
  const std::string part = lastPart(name);
  if (part.empty()) return FontStyle::regular;
  const bool italic = containsWord(part, "Italic") || containsWord(part, "Oblique") ||
                      containsWord(part, "Slanted");
  const bool expanded = containsWord(part, "Expanded");
  const bool condensed = containsWord(part, "Condensed");
  // Condensed wins when both width words occur, so "ExpandedCondensed" is condensed.
  if (condensed) return italic ? FontStyle::italicCondensed : FontStyle::condensed;
  if (expanded) return italic ? FontStyle::italicExpanded : FontStyle::expanded;
  return italic ? FontStyle::italic : FontStyle::regular;
}

FontWeight FontAndGlyphPairs::weightOfName(const std::string &name) {
  const std::string part = lastPart(name);
  if (part.empty()) return FontWeight::regular;
  // The first match wins, so the order matters: UltraLight must precede Light and SemiBold must
  // precede Bold, as the longer words contain the shorter ones.
  static const std::pair<const char *, FontWeight> kWords[] = {
      {"UltraLight", FontWeight::ultraLight}, {"Thin", FontWeight::thin},
      {"Light", FontWeight::light},           {"Medium", FontWeight::medium},
      {"SemiBold", FontWeight::semibold},     {"Bold", FontWeight::bold},
      {"Heavy", FontWeight::heavy},           {"Black", FontWeight::black},
  };
  for (const auto &[word, weight] : kWords) {
    if (containsWord(part, word)) return weight;
  }
  return FontWeight::regular;
}

std::vector<std::shared_ptr<FontAndGlyphPairs>> makeFontAndGlyphPairs(const VKData *fonts) {
  std::vector<std::shared_ptr<FontAndGlyphPairs>> list;
  for (int64_t index = 0; index < DSGlyphEditorFonts::fontCount(fonts); ++index) {
    // Null records are skipped, so a place in the result can be lower than the record's index in
    // the engine's list.
    if (VKGlyphConversionRec *record = DSGlyphEditorFonts::fontAt(fonts, index)) {
      list.push_back(std::make_shared<FontAndGlyphPairs>(record));
    }
  }
  return list;
}
