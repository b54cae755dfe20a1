/*
 * Turns a glyph's Unicode value into the UTF-16 units that stand for it in text, and tells which
 * ligature such units spell. A value of several units is copied unchanged; a single unit is tried
 * first as a Hebrew or Arabic form, then against the constant tables here. No state is kept
 * between calls.
 */
#include "engine/pdf/reconstruct/text/VKPDFGlyphExpansion.h"

#include <algorithm>
#include <initializer_list>

#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "platform/text/UnicodeClasses.h"

namespace {

// The text ends with a 0 unit, which is where the copy into the caller's units stops.
struct Replacement {
  char16_t from;
  const char16_t *to;
};

constexpr Replacement kLigatures[] = {
    {0x0132, u"IJ"},  {0x0133, u"ij"},  {0xFB00, u"ff"}, {0xFB01, u"fi"}, {0xFB02, u"fl"},
    {0xFB03, u"ffi"}, {0xFB04, u"ffl"}, {0xFB05, u"ft"}, {0xFB06, u"st"},
};

// Vertical and fullwidth presentation forms of two-byte fonts.
constexpr Replacement kPresentationForms[] = {
    {0xFE31, u"|"},      {0xFE32, u"|"},      {0xFE58, u"\u2014"},
    {0xFE63, u"\u2010"}, {0xFF0D, u"\u2212"}, {0xFF5E, u"\u301C"},
};
// Only for two-byte fonts outside the CJK collections.
constexpr Replacement kFullwidthPunctuation[] = {{0xFF0F, u"/"}, {0xFF1A, u":"}};

const char16_t *replacementOf(char16_t unit, const Replacement *table, int32_t count) {
  for (int32_t index = 0; index < count; ++index) {
    if (table[index].from == unit) return table[index].to;
  }
  return nullptr;
}

template <int32_t N>
const char16_t *replacementOf(char16_t unit, const Replacement (&table)[N]) {
  return replacementOf(unit, table, N);
}

const char16_t *plainForm(const VKPDFFont *font, char16_t unit) {
  // Ligatures are looked up before the font is tested, so U+FB01 becomes "fi" even with a null
  // font.
  if (const char16_t *letters = replacementOf(unit, kLigatures)) return letters;
  if (font == nullptr || font->codeBytes != 2) return nullptr;
  if (const char16_t *form = replacementOf(unit, kPresentationForms)) return form;
  if (font->characterCollection == kVKPDFCollectionNone)
    return replacementOf(unit, kFullwidthPunctuation);
  return nullptr;
}

bool pairIs(const char16_t *units, const char16_t *pair) {
  return units[0] == pair[0] && units[1] == pair[1];
}

}  // namespace

int32_t VKPDFExpandGlyphUnits(const VKPDFFont *font, const VKPDFUnicodeValue *value,
                              char16_t units[kVKPDFMaxGlyphUnits]) {
  const uint16_t *given = value->units;
  // The caller's units stay unwritten here, so only the returned count tells that there is nothing
  // to read.
  if (given[0] == 0) return 0;
  // A value of several units reaches to its last unit that is not 0.
  int32_t count = 1;
  if (given[1] != 0) {
    // The scan back from the end stops at index 1 at the latest, as that unit is not 0.
    count = kVKPDFMaxGlyphUnits;
    while (given[count - 1] == 0) --count;
  }
  std::copy(given, given + count, units);
  if (count != 1) return count;
  // A Hebrew or Arabic presentation form (a final letter, a ligature of lam
  // and alef) is the letters it stands for, which the layout shapes again.
  const std::u16string plain = ardix::platform::PlainLettersOfPresentationForm(units[0]);
  // A longer result would overrun units; it is passed over and the tables are tried with units[0]
  // still unchanged.
  if (!plain.empty() && static_cast<int32_t>(plain.size()) <= kVKPDFMaxGlyphUnits) {
    std::copy(plain.begin(), plain.end(), units);
    return static_cast<int32_t>(plain.size());
  }
  const char16_t *letters = plainForm(font, units[0]);
  if (letters == nullptr) return count;
  count = 0;
  // No closing 0 is written, so callers must go by the count.
  while (letters[count] != 0 && count < kVKPDFMaxGlyphUnits) {
    units[count] = letters[count];
    ++count;
  }
  return count;
}

uint16_t VKPDFLigatureKind(const char16_t *units, int32_t count) {
  constexpr uint16_t kTwoLetters = 2;
  constexpr uint16_t kThreeLetters = 4;
  // Three letters are tested before two, since "ffi" also starts with the pair "ff" and would
  // otherwise give 2. Units after the matched letters are ignored.
  if (count >= 3) {
    for (const char16_t *three : {u"FFI", u"ffi", u"FFL", u"ffl"}) {
      if (units[0] == three[0] && units[1] == three[1] && units[2] == three[2])
        return kThreeLetters;
    }
  }
  if (count < 2) return 0;
  for (const char16_t *pair : {u"TH", u"Th", u"th", u"FI", u"Fi", u"fi", u"FF", u"Ff", u"ff", u"FL",
                               u"Fl", u"fl", u"FT", u"ft", u"ST", u"St", u"st", u"IJ", u"ij"}) {
    if (pairIs(units, pair)) return kTwoLetters;
  }
  return 0;
}
