#include "engine/pdf/reconstruct/text/VKPDFSpacingAccents.h"

#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"

namespace {

struct AccentPair {
  uint16_t spacing;
  uint16_t combining;
};

// The spacing accents that fonts draw over letters, with their combining
// marks. The ASCII circumflex and tilde are left out: as text they are
// characters of their own more often than accents.
constexpr AccentPair kAccents[] = {
    {0x0060, 0x0300}, {0x00A8, 0x0308}, {0x00AF, 0x0304}, {0x00B4, 0x0301}, {0x00B8, 0x0327},
    {0x02C6, 0x0302}, {0x02C7, 0x030C}, {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x02DA, 0x030A},
    {0x02DB, 0x0328}, {0x02DC, 0x0303}, {0x02DD, 0x030B},
};

// A letter an accent can sit on: not a space, tab, punctuation or break.
bool carriesAccent(const VKPDFTextChar &character) {
  return !VKIsBreakChar(character.code) && VKPDFCombiningAccent(character.code) == 0 &&
         character.naturalAdvance > 0;
}

bool overlapsNext(const VKPDFTextChar &character) {
  return character.advance < character.naturalAdvance / 2;
}

}  // namespace

uint16_t VKPDFCombiningAccent(uint16_t code) {
  for (const AccentPair &pair : kAccents) {
    if (pair.spacing == code) return pair.combining;
  }
  return 0;
}

void VKPDFAttachSpacingAccents(VKPDFTextLine *line) {
  VKPDFTextChar *characters = VKPDFLineChars(line);
  if (characters == nullptr) return;
  const int32_t first = line->leadingCharacters;
  const int32_t end = VKPDFLineCharCount(line) - line->freeTail;
  for (int32_t index = first; index < end; ++index) {
    VKPDFTextChar &accent = characters[index];
    const uint16_t combining = VKPDFCombiningAccent(accent.code);
    if (combining == 0 || accent.naturalAdvance <= 0) continue;
    if (index + 1 < end && overlapsNext(accent) && carriesAccent(characters[index + 1])) {
      accent.code = characters[index + 1].code;
      characters[index + 1].code = combining;
      ++index;
    } else if (index > first && overlapsNext(characters[index - 1]) &&
               carriesAccent(characters[index - 1])) {
      accent.code = combining;
    }
  }
}
