#include "engine/pdf/reconstruct/text/VKPDFSpacingAccents.h"

#include <cmath>
#include <iterator>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "platform/TextNormalization.h"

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

constexpr uint16_t kFirstMark = 0x0300;
constexpr uint16_t kLastMark = 0x036F;
// Marks below this one sit above their letter.
constexpr uint16_t kFirstMarkNotAbove = 0x0315;
constexpr uint16_t kDotlessI = 0x0131;
constexpr uint16_t kDotlessJ = 0x0237;

// Trackings this close (ems) are the same.
constexpr double kSameTracking = 0.005;

// The run covering the position of the block's text; null for none.
const VKPDFCharStyleRun *styleRunAt(const VKPDFTextBlock *block, int64_t position) {
  if (block->charRuns == nullptr) return nullptr;
  const auto *runs = reinterpret_cast<const VKPDFCharStyleRun *>(block->charRuns->bytes());
  int64_t start = 0;
  for (int64_t index = 0; index < block->charRuns->count(); ++index) {
    const int64_t length = static_cast<int64_t>(runs[index].length) - runs[index].skipped;
    if (length > 0 && position < start + length) return &runs[index];
    if (length > 0) start += length;
  }
  return nullptr;
}

// The width a character took on the page as its run draws it: its own
// glyph's advance and its run's tracking, scaled; NaN without a run.
double drawnWidth(VKPDFContext *context, const VKPDFTextBlock *block, int64_t position,
                  const VKPDFTextChar &character) {
  const VKPDFCharStyleRun *run = styleRunAt(block, position);
  const VKPDFCharAttributes *attributes =
      run != nullptr ? VKPDFCharAttributesValues(context, run->attributeIndex) : nullptr;
  if (attributes == nullptr) return std::nan("");
  const double scale = attributes->horizontalScale > 0 ? attributes->horizontalScale : 1;
  return (character.naturalAdvance + attributes->tracking * attributes->fontSize) * scale;
}

bool isCombiningMark(uint16_t code) { return code >= kFirstMark && code <= kLastMark; }

// The precomposed character of the letter and the mark; 0 for none.
uint16_t precomposed(uint16_t letter, uint16_t mark) {
  if (mark < kFirstMarkNotAbove && letter == kDotlessI) letter = 'i';
  if (mark < kFirstMarkNotAbove && letter == kDotlessJ) letter = 'j';
  const char32_t composed = ardix::platform::ComposePair(letter, mark);
  return composed > 0 && composed <= 0xFFFF ? static_cast<uint16_t>(composed) : 0;
}

}  // namespace

uint16_t VKPDFCombiningAccent(uint16_t code) {
  // Every character of a line is asked about: those outside the accents'
  // span, letters and digits among them, are answered without the table.
  static_assert(kAccents[0].spacing == 0x0060 && kAccents[1].spacing == 0x00A8);
  static_assert(kAccents[std::size(kAccents) - 1].spacing == 0x02DD);
  if (code == kAccents[0].spacing) return kAccents[0].combining;
  if (code < kAccents[1].spacing || code > kAccents[std::size(kAccents) - 1].spacing) return 0;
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
      accent.flags |= kVKPDFCharAccentMetrics;
      characters[index + 1].code = combining;
      ++index;
    } else if (index > first && overlapsNext(characters[index - 1]) &&
               carriesAccent(characters[index - 1])) {
      accent.code = combining;
      accent.flags |= kVKPDFCharAccentMetrics;
    }
  }
}

void VKPDFComposeAccents(VKPDFContext *context, VKPDFTextLine *line) {
  VKPDFTextChar *characters = VKPDFLineChars(line);
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (characters == nullptr || block == nullptr || line->leadingCharacters < 0) return;
  characters += line->leadingCharacters;
  const int32_t base = VKPDFClosedTextCount(block);
  int32_t count = VKPDFLineTextCount(line);
  for (int32_t index = 0; index + 1 < count; ++index) {
    VKPDFTextChar &letter = characters[index];
    const VKPDFTextChar &mark = characters[index + 1];
    if (!isCombiningMark(mark.code) || !carriesAccent(letter) || isCombiningMark(letter.code))
      continue;
    // The record drawn as the letter keeps its run (its font) for both;
    // the width the two took on the page comes from their runs.
    const bool letterKeeps = (mark.flags & kVKPDFCharAccentMetrics) != 0 ||
                             (letter.flags & kVKPDFCharAccentMetrics) == 0;
    const int32_t keeper = letterKeeps ? index : index + 1;
    const int32_t other = letterKeeps ? index + 1 : index;
    const double width = drawnWidth(context, block, base + index, letter) +
                         drawnWidth(context, block, base + index + 1, mark);
    if (!VKPDFMoveCharToNeighbourRun(context, base + other, base + keeper)) continue;
    const uint16_t composed = precomposed(letter.code, mark.code);
    if (composed == 0 || VKPDFSkipStyleRunChar(context, base + index + 1) == 0) {
      ++index;
      continue;
    }
    VKPDFTextChar joined = characters[keeper];
    joined.code = composed;
    joined.flags &= static_cast<uint16_t>(~kVKPDFCharAccentMetrics);
    joined.advance = letter.advance + mark.advance;
    joined.drift = letter.drift + mark.drift;
    letter = joined;
    for (int32_t moved = index + 1; moved + 1 < count; ++moved) {
      characters[moved] = characters[moved + 1];
    }
    characters[count - 1].code = ' ';
    characters[count - 1].advance = 0;
    line->freeTail += 1;
    --count;
    // The run's tracking was set for its own glyph; the composed character
    // spans the width the pair took, which a tracking of its own carries.
    const VKPDFCharStyleRun *run = styleRunAt(block, base + index);
    const VKPDFCharAttributes *attributes =
        run != nullptr ? VKPDFCharAttributesValues(context, run->attributeIndex) : nullptr;
    if (attributes == nullptr || !(attributes->fontSize > 0) ||
        !(attributes->horizontalScale > 0) || !(width == width))
      continue;
    const double tracking =
        (width / attributes->horizontalScale - joined.naturalAdvance) / attributes->fontSize;
    if (!VKDifferenceWithin(tracking, attributes->tracking, kSameTracking) &&
        VKPDFTrackingInRange(context, tracking)) {
      VKPDFGiveCharOwnTracking(context, base + index, tracking);
    }
  }
}
