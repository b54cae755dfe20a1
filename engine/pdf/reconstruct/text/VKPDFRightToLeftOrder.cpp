#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "platform/text/UnicodeClasses.h"

namespace {

// The direction a character gives the text around it.
enum class Direction : uint8_t {
  left,       // letters of left-to-right scripts
  right,      // Arabic and Hebrew letters
  number,     // digits, and separators and signs that belong to a number
  neutral,    // spaces, punctuation and symbols: they take their neighbours'
  separator,  // tabs: always at the paragraph's own level
};

// Levels as the bidirectional rules number them: even left to right, odd
// right to left.
constexpr int32_t kLeftToRightLevel = 0;
constexpr int32_t kRightToLeftLevel = 1;
constexpr int32_t kEmbeddedLeftToRightLevel = 2;
constexpr int64_t kCharRunsGrowStep = 16;

bool isArabicDigit(uint16_t code) {
  return (code >= 0x0660 && code <= 0x0669) || (code >= 0x06F0 && code <= 0x06F9);
}

bool isDigit(uint16_t code) { return VKIsASCIIDigit(code) || isArabicDigit(code); }

// Separators that stay inside a number when digits stand on both sides.
bool isNumberSeparator(uint16_t code) {
  return code == '.' || code == ',' || code == ':' || code == '/' || code == 0x060C ||
         code == 0x066B || code == 0x066C;
}

// Signs and units written next to a number as part of it.
bool isNumberSign(uint16_t code) {
  return code == '#' || code == '$' || code == '%' || code == '+' || code == '-' ||
         (code >= 0xA2 && code <= 0xA5) || code == 0xB0 || code == 0xB1 || code == 0x066A ||
         (code >= 0x2030 && code <= 0x2034) || (code >= 0x20A0 && code <= 0x20CF) || code == 0x2212;
}

bool isCombiningMark(uint16_t code) { return ardix::platform::IsCombiningMark(code); }

bool isNeutral(uint16_t code) {
  if (code < 0x30) return true;  // controls, space, ASCII punctuation
  if ((code >= 0x3A && code <= 0x40) || (code >= 0x5B && code <= 0x60) ||
      (code >= 0x7B && code <= 0xBF))
    return true;
  if (code == 0xD7 || code == 0xF7) return true;
  // General punctuation, currency, arrows, mathematical and technical
  // symbols, box drawing, shapes and dingbats.
  if (code >= 0x2000 && code <= 0x2BFF) return true;
  if (code == 0x3000 || code == 0xFEFF || code >= 0xFFF0) return true;
  return VKIsUnicodeSpace(code);
}

Direction directionOf(const VKPDFTextChar &character) {
  const uint16_t code = character.code;
  if (VKIsTabChar(code)) return Direction::separator;
  if (isDigit(code)) return Direction::number;
  if (VKPDFIsRightToLeftChar(character)) return Direction::right;
  if (isNeutral(code)) return Direction::neutral;
  return Direction::left;
}

// The units of one glyph written as several characters: every unit but the
// last is marked and advances nothing, the last is marked too.
bool continuesGlyph(const VKPDFTextChar *characters, int32_t index) {
  if (index <= 0) return false;
  const VKPDFTextChar &before = characters[index - 1];
  return (before.flags & kVKPDFCharNotMeasured) != 0 && before.advance == 0 &&
         (characters[index].flags & kVKPDFCharNotMeasured) != 0;
}

// A glyph's units, or a right-to-left mark after the glyph before it: drawn
// in reading order, a letter steps to where its mark stands and the mark on
// to the next letter, so the pair's steps say where the text goes.
bool continuesCluster(const VKPDFTextChar *characters, int32_t index) {
  // The script test first: it answers most glyphs from their flags and
  // code, where the mark test asks the character tables.
  if (index > 0 && VKPDFIsRightToLeftChar(characters[index]) &&
      isCombiningMark(characters[index].code))
    return true;
  return continuesGlyph(characters, index);
}

// Directions of the characters, with the characters that belong to numbers
// (separators between digits, signs beside them) resolved as numbers and
// combining marks following their base.
std::vector<Direction> resolveDirections(const VKPDFTextChar *characters, int32_t count) {
  std::vector<Direction> directions(static_cast<size_t>(count));
  for (int32_t index = 0; index < count; ++index) {
    const bool mark = index > 0 && isCombiningMark(characters[index].code);
    directions[index] = mark ? directions[index - 1] : directionOf(characters[index]);
  }
  // Separators and signs count whatever their script (the Arabic decimal
  // separator and percent sign are Arabic characters).
  for (int32_t index = 1; index + 1 < count; ++index) {
    if (isNumberSeparator(characters[index].code) && isDigit(characters[index - 1].code) &&
        isDigit(characters[index + 1].code))
      directions[index] = Direction::number;
  }
  for (int32_t start = 0; start < count;) {
    int32_t end = start;
    while (end < count && directions[end] != Direction::number &&
           isNumberSign(characters[end].code))
      ++end;
    if (end == start) {
      ++start;
      continue;
    }
    const bool besideNumber = (start > 0 && directions[start - 1] == Direction::number) ||
                              (end < count && directions[end] == Direction::number);
    if (besideNumber)
      std::fill(directions.begin() + start, directions.begin() + end, Direction::number);
    start = end;
  }
  return directions;
}

// A piece that moves as a whole: one character, or the right-to-left units
// of one glyph, which are in reading order already.
struct Piece {
  int32_t first;
  int32_t count;
  Direction direction;
  int32_t level;
};

std::vector<Piece> piecesOf(const VKPDFTextChar *characters,
                            const std::vector<Direction> &directions, int32_t count) {
  std::vector<Piece> pieces;
  for (int32_t index = 0; index < count; ++index) {
    const Direction direction = directions[index];
    if (!pieces.empty() && direction == Direction::right && pieces.back().direction == direction &&
        continuesGlyph(characters, index)) {
      ++pieces.back().count;
      continue;
    }
    pieces.push_back(Piece{index, 1, direction, 0});
  }
  return pieces;
}

// Whether a resolved piece reads right to left for the neutrals beside it.
Direction strongSide(const Piece &piece) {
  if (piece.direction == Direction::number)
    return piece.level == kLeftToRightLevel ? Direction::left : Direction::right;
  return piece.direction;
}

// For every piece, the direction of the nearest accepted piece before it
// (forward) or after it (backward); the paragraph's direction at the
// line's ends. One sweep, so that long lines stay linear.
template <typename Accept>
std::vector<Direction> nearestSides(const std::vector<Piece> &pieces, bool forward, Direction edge,
                                    Accept accept) {
  const auto count = static_cast<int32_t>(pieces.size());
  std::vector<Direction> sides(pieces.size(), edge);
  Direction seen = edge;
  for (int32_t step = 0; step < count; ++step) {
    const int32_t index = forward ? step : count - 1 - step;
    sides[index] = seen;
    if (accept(pieces[index])) seen = strongSide(pieces[index]);
  }
  return sides;
}

void resolveLevels(std::vector<Piece> &pieces, bool rightToLeftParagraph) {
  const int32_t base = rightToLeftParagraph ? kRightToLeftLevel : kLeftToRightLevel;
  const Direction edge = rightToLeftParagraph ? Direction::right : Direction::left;
  const int32_t leftLevel = rightToLeftParagraph ? kEmbeddedLeftToRightLevel : kLeftToRightLevel;
  auto isLetter = [](const Piece &piece) {
    return piece.direction == Direction::left || piece.direction == Direction::right;
  };
  auto isStrong = [](const Piece &piece) {
    return piece.direction == Direction::left || piece.direction == Direction::right ||
           piece.direction == Direction::number;
  };
  const std::vector<Direction> letterBefore = nearestSides(pieces, true, edge, isLetter);
  const std::vector<Direction> letterAfter = nearestSides(pieces, false, edge, isLetter);
  for (size_t index = 0; index < pieces.size(); ++index) {
    Piece &piece = pieces[index];
    if (piece.direction == Direction::right) piece.level = kRightToLeftLevel;
    if (piece.direction == Direction::left) piece.level = leftLevel;
    if (piece.direction == Direction::separator) piece.level = base;
    if (piece.direction != Direction::number) continue;
    // Numbers read left to right; in a left-to-right paragraph they join
    // the right-to-left text that encloses them.
    const bool enclosed =
        letterBefore[index] == Direction::right && letterAfter[index] == Direction::right;
    piece.level = rightToLeftParagraph || enclosed ? kEmbeddedLeftToRightLevel : kLeftToRightLevel;
  }
  const std::vector<Direction> strongBefore = nearestSides(pieces, true, edge, isStrong);
  const std::vector<Direction> strongAfter = nearestSides(pieces, false, edge, isStrong);
  for (size_t index = 0; index < pieces.size(); ++index) {
    Piece &piece = pieces[index];
    if (piece.direction != Direction::neutral) continue;
    if (strongBefore[index] != strongAfter[index]) {
      piece.level = base;
    } else {
      piece.level = strongBefore[index] == Direction::right ? kRightToLeftLevel : leftLevel;
    }
  }
}

// Reverses every stretch of pieces at the level or above, from the highest
// level down to the first right-to-left one. Undoing a display order is the
// same reversal: each stretch turns back where it was turned.
void reorderPieces(std::vector<Piece> &pieces) {
  int32_t highest = 0;
  for (const Piece &piece : pieces) highest = std::max(highest, piece.level);
  const auto count = static_cast<int32_t>(pieces.size());
  for (int32_t level = highest; level >= kRightToLeftLevel; --level) {
    for (int32_t start = 0; start < count;) {
      if (pieces[start].level < level) {
        ++start;
        continue;
      }
      int32_t end = start;
      while (end < count && pieces[end].level >= level) ++end;
      std::reverse(pieces.begin() + start, pieces.begin() + end);
      start = end;
    }
  }
}

bool closesLine(uint16_t code) { return code == kVKPDFReturnChar || VKIsUnicodeSpace(code); }

// For every line, whether its paragraph reads right to left: the mark of the
// paragraph's end line (or of the block's last line), found in one sweep.
std::vector<bool> rightToLeftParagraphs(const VKPDFTextLine *lines, int32_t lineCount) {
  std::vector<bool> rightToLeft(static_cast<size_t>(std::max(0, lineCount)), false);
  bool paragraphMark = false;
  for (int32_t at = lineCount - 1; at >= 0; --at) {
    if ((lines[at].flags & kVKPDFLineParagraphEnds) != 0 || at == lineCount - 1)
      paragraphMark = lines[at].paragraph.rightToLeftMark != 0;
    rightToLeft[static_cast<size_t>(at)] = paragraphMark;
  }
  return rightToLeft;
}

// The character run of every text record of the block, in text order: an
// index into the block's runs, -1 past their end.
std::vector<int32_t> recordRuns(const VKPDFTextBlock &block, int64_t recordCount) {
  std::vector<int32_t> runOf(static_cast<size_t>(recordCount), -1);
  const auto *runs = reinterpret_cast<const VKPDFCharStyleRun *>(block.charRuns->bytes());
  int64_t position = 0;
  for (int64_t index = 0; index < block.charRuns->count() && position < recordCount; ++index) {
    const int64_t length = static_cast<int64_t>(runs[index].length) - runs[index].skipped;
    for (int64_t step = 0; step < length && position < recordCount; ++step)
      runOf[static_cast<size_t>(position++)] = static_cast<int32_t>(index);
  }
  return runOf;
}

// Replaces the block's character runs by runs over the records in their new
// order; a record past the old runs' end takes the run before it.
void rebuildRuns(VKPDFTextBlock *block, const std::vector<int32_t> &runOf) {
  const auto *old = reinterpret_cast<const VKPDFCharStyleRun *>(block->charRuns->bytes());
  std::vector<VKPDFCharStyleRun> rebuilt;
  for (int32_t run : runOf) {
    if (run < 0 && rebuilt.empty()) continue;
    if (run >= 0 &&
        (rebuilt.empty() || rebuilt.back().attributeNumber != old[run].attributeNumber ||
         !VKPDFSameRunTracking(rebuilt.back(), old[run].hasOwnTracking, old[run].ownTracking))) {
      rebuilt.push_back(VKPDFCharStyleRun{old[run].attributeNumber, old[run].attributeIndex, 0, 0,
                                          old[run].hasOwnTracking, old[run].ownTracking});
    }
    ++rebuilt.back().length;
  }
  if (rebuilt.empty()) return;
  const auto count = static_cast<int64_t>(rebuilt.size());
  auto *list = new VKData(sizeof(VKPDFCharStyleRun), 0, count, kCharRunsGrowStep, true);
  void *slots = list->appendElements(count, false);
  if (slots == nullptr) {
    list->release();
    return;
  }
  std::copy(rebuilt.begin(), rebuilt.end(), static_cast<VKPDFCharStyleRun *>(slots));
  block->charRuns->release();
  block->charRuns = list;
}

// Where the line's records stand from its first one: positions[i] is the
// start of record i, the sums of the advances before it.
std::vector<double> recordPositions(const VKPDFTextChar *characters, int32_t count) {
  std::vector<double> positions(static_cast<size_t>(count));
  double x = 0;
  for (int32_t index = 0; index < count; ++index) {
    positions[static_cast<size_t>(index)] = x;
    x += characters[index].advance;
  }
  return positions;
}

// How far a record reaches right of its start: its advance, or its own
// width where the advance carries a step back to the next run.
double recordReach(const VKPDFTextChar &character, double horizontalScale) {
  if (character.advance > 0) return character.advance;
  // A mark stands over its letter and reaches no further.
  if (isCombiningMark(character.code) && VKPDFIsRightToLeftChar(character)) return 0;
  return std::max(0.0, character.naturalAdvance * horizontalScale);
}

// Puts the first count records of a line drawn leftwards from left to right
// as they stand on the page, each advancing to the next; order receives the
// drawing index of every new position. Records at one place keep their
// order (a mark drawn before its letter, the units of one glyph).
void sortLeftwardLine(VKPDFTextChar *characters, int32_t count, double horizontalScale,
                      std::vector<int32_t> *order) {
  const std::vector<double> positions = recordPositions(characters, count);
  // A right-to-left mark stands with the letter before it, ahead of it, as
  // text drawn in visual order holds it: the letter's position places both.
  std::vector<double> places = positions;
  std::vector<bool> marks(static_cast<size_t>(count), false);
  for (int32_t index = 1; index < count; ++index) {
    if (!isCombiningMark(characters[index].code) || !VKPDFIsRightToLeftChar(characters[index]))
      continue;
    marks[static_cast<size_t>(index)] = true;
    places[static_cast<size_t>(index)] = places[static_cast<size_t>(index - 1)];
  }
  order->resize(static_cast<size_t>(count));
  std::iota(order->begin(), order->end(), 0);
  std::stable_sort(order->begin(), order->end(), [&](int32_t a, int32_t b) {
    const auto first = static_cast<size_t>(a);
    const auto second = static_cast<size_t>(b);
    if (places[first] != places[second]) return places[first] < places[second];
    return marks[first] && !marks[second];
  });
  const std::vector<VKPDFTextChar> drawn(characters, characters + count);
  for (int32_t position = 0; position < count; ++position) {
    const auto from = static_cast<size_t>((*order)[static_cast<size_t>(position)]);
    characters[position] = drawn[from];
    if (position + 1 < count) {
      const auto next = static_cast<size_t>((*order)[static_cast<size_t>(position + 1)]);
      characters[position].advance = positions[next] - positions[from];
    } else {
      characters[position].advance = recordReach(drawn[from], horizontalScale);
    }
  }
}

// The count of the line's records before its closing returns.
int32_t returnsStart(const VKPDFTextChar *characters, int32_t count) {
  int32_t end = count;
  while (end > 0 && characters[end - 1].code == kVKPDFReturnChar) --end;
  return end;
}

// The count of the line's records before its closing returns and spaces.
int32_t textEnd(const VKPDFTextChar *characters, int32_t count) {
  int32_t end = count;
  while (end > 0 && closesLine(characters[end - 1].code)) --end;
  return end;
}

// Counts the right-to-left glyphs among the first end records that step
// rightwards and leftwards. Right-to-left glyphs that mostly step leftwards
// came in reading order. (A glyph's advance also holds the jump to the next
// run, so the sum of the advances says less than their signs.) A glyph
// written as several units advances on its last one; the last glyph, which
// steps out of the line, does not count.
void rightToLeftSteps(const VKPDFTextChar *characters, int32_t count, int32_t end,
                      int32_t *rightward, int32_t *leftward) {
  for (int32_t index = 0; index < end;) {
    bool rightToLeft = VKPDFIsRightToLeftChar(characters[index]);
    int32_t last = index;
    double step = characters[index].advance;
    while (last + 1 < count && continuesCluster(characters, last + 1)) {
      ++last;
      step += characters[last].advance;
      rightToLeft = rightToLeft || VKPDFIsRightToLeftChar(characters[last]);
    }
    // The line's last glyph steps to no glyph of it: its advance says
    // nothing of the way the line was drawn.
    if (last + 1 >= end) break;
    if (rightToLeft && step > 0) ++*rightward;
    if (rightToLeft && step < 0) ++*leftward;
    index = last + 1;
  }
}

}  // namespace

bool VKPDFIsRightToLeftChar(const VKPDFTextChar &character) {
  if ((character.flags & (kVKPDFCharArabic | kVKPDFCharHebrew)) != 0) return true;
  // Asked for every glyph of a line: no right-to-left letter lies below the
  // Hebrew block, where nearly all glyphs are.
  if (character.code < 0x0590) return false;
  uint16_t marks = 0;
  VKPDFMarkRightToLeftChar(character.code, &marks);
  return marks != 0;
}

double VKPDFRunAdvanceSum(const VKPDFPageObject *run) {
  const VKPDFTextChar *glyphs = VKPDFRunChars(run);
  double sum = 0;
  for (int32_t index = 0; glyphs != nullptr && index < VKPDFRunCharCount(run); ++index)
    sum += glyphs[index].advance;
  return sum;
}

bool VKPDFRunDrawnLeftOf(const VKPDFTextChar *earlier, int32_t count, double earlierX,
                         const VKPDFPageObject *later, double laterX, double spaceWidth,
                         double *gap) {
  constexpr double kOverlap = 1;
  constexpr double kMostWordGaps = 3;
  auto rightToLeft = [](const VKPDFTextChar *glyphs, int32_t glyphCount) {
    return glyphs != nullptr && glyphCount > 0 &&
           std::any_of(glyphs, glyphs + glyphCount,
                       [](const VKPDFTextChar &glyph) { return VKPDFIsRightToLeftChar(glyph); });
  };
  // A number or punctuation inside right-to-left text is drawn where it is
  // read too (a run of spaces alone is not).
  auto number = [](const VKPDFTextChar *glyphs, int32_t glyphCount) {
    return glyphs != nullptr && glyphCount > 0 &&
           std::any_of(glyphs, glyphs + glyphCount,
                       [](const VKPDFTextChar &glyph) {
                         return isDigit(glyph.code) || (directionOf(glyph) == Direction::neutral &&
                                                        !VKIsUnicodeSpace(glyph.code));
                       }) &&
           std::none_of(glyphs, glyphs + glyphCount, [](const VKPDFTextChar &glyph) {
             return directionOf(glyph) == Direction::left;
           });
  };
  if (!VKPDFIsTextRun(later) || !rightToLeft(earlier, count) ||
      !(rightToLeft(VKPDFRunChars(later), VKPDFRunCharCount(later)) ||
        number(VKPDFRunChars(later), VKPDFRunCharCount(later))))
    return false;
  // Where the later run's glyphs end on the right: its advances' sum, or,
  // for glyphs drawn leftwards in reading order, its first glyph's reach.
  const VKPDFTextChar *glyphs = VKPDFRunChars(later);
  const int32_t glyphCount = VKPDFRunCharCount(later);
  const std::vector<double> positions = recordPositions(glyphs, glyphCount);
  double right = VKPDFRunAdvanceSum(later);
  if (right < 0) {
    for (int32_t index = 0; index < glyphCount; ++index)
      right = std::max(right, positions[static_cast<size_t>(index)] +
                                  recordReach(glyphs[index], later->text.horizontalScale));
  }
  // The earlier run's left end: its start, or, for glyphs drawn leftwards,
  // its leftmost glyph; a mark below a letter may stand further left, and
  // the later run may reach under it.
  const std::vector<double> earlierPositions = recordPositions(earlier, count);
  double leftmost = 0;
  double leftmostLetter = 0;
  for (int32_t index = 0; index < count; ++index) {
    const double position = earlierPositions[static_cast<size_t>(index)];
    leftmost = std::min(leftmost, position);
    if (!isCombiningMark(earlier[index].code)) leftmostLetter = std::min(leftmostLetter, position);
  }
  const double left = earlierX + leftmost;
  const double room = left - (laterX + right);
  const double letterRoom = earlierX + leftmostLetter - (laterX + right);
  if (gap != nullptr) *gap = room;
  return letterRoom > -kOverlap && room <= kMostWordGaps * spaceWidth &&
         laterX < earlierX + leftmostLetter;
}

void VKPDFSpanLeftwardLine(VKPDFTextLine *line) {
  if (line == nullptr || line->leadingCharacters < 0) return;
  const VKPDFTextChar *characters = VKPDFLineChars(line);
  const int32_t count = std::max(0, VKPDFLineTextCount(line));
  if (characters == nullptr || count == 0) return;
  characters += line->leadingCharacters;
  const int32_t end = textEnd(characters, count);
  if ((line->flags & kVKPDFLineRunsLeftward) == 0) {
    // A line whose right-to-left glyphs were drawn one after the other in
    // reading order, each left of the one before, keeps that order but
    // spans where its glyphs stand too. A line without right-to-left glyphs
    // has none that steps leftwards.
    if (std::none_of(characters, characters + count, VKPDFIsRightToLeftChar)) return;
    int32_t rightward = 0;
    int32_t leftward = 0;
    rightToLeftSteps(characters, count, end, &rightward, &leftward);
    if (leftward == 0 || leftward <= rightward) return;
  }
  const std::vector<double> positions = recordPositions(characters, end);
  double left = 0;
  double right = 0;
  for (int32_t index = 0; index < end; ++index) {
    const double x = positions[static_cast<size_t>(index)];
    left = std::min(left, x);
    right = std::max(right, x + recordReach(characters[index], line->horizontalScale));
  }
  const double start = line->startX;
  line->startX = start + left;
  line->penX = start + right;
}

bool VKPDFLogicalLineOrder(const VKPDFTextChar *characters, int32_t count,
                           bool rightToLeftParagraph, int32_t *order) {
  if (characters == nullptr || order == nullptr || count <= 0) return false;
  const int32_t end = textEnd(characters, count);
  int32_t rightward = 0;
  int32_t leftward = 0;
  rightToLeftSteps(characters, count, end, &rightward, &leftward);
  if (rightward + leftward == 0 || leftward > rightward) return false;
  std::vector<Piece> pieces = piecesOf(characters, resolveDirections(characters, end), end);
  resolveLevels(pieces, rightToLeftParagraph);
  reorderPieces(pieces);
  int32_t position = 0;
  for (const Piece &piece : pieces) {
    for (int32_t unit = 0; unit < piece.count; ++unit) order[position++] = piece.first + unit;
  }
  for (int32_t index = end; index < count; ++index) order[position++] = index;
  return true;
}

void VKPDFOrderRightToLeftLines(VKPDFTextBlock *block) {
  if (block == nullptr || (block->flags & (kVKPDFBlockArabic | kVKPDFBlockHebrew)) == 0 ||
      (block->flags & kVKPDFBlockRightToLeftOrdered) != 0)
    return;
  block->flags |= kVKPDFBlockRightToLeftOrdered;
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t lineCount = VKPDFClosedLineCount(block);
  int64_t recordCount = 0;
  for (int32_t index = 0; index < lineCount; ++index)
    recordCount += std::max(0, VKPDFLineTextCount(&lines[index]));
  const bool styled = block->charRuns != nullptr && block->charRuns->count() > 0;
  std::vector<int32_t> runOf = styled ? recordRuns(*block, recordCount) : std::vector<int32_t>();
  const std::vector<bool> rightToLeft = rightToLeftParagraphs(lines, lineCount);
  bool reordered = false;
  int64_t lineStart = 0;
  std::vector<int32_t> order;
  std::vector<VKPDFTextChar> original;
  std::vector<int32_t> originalRuns;
  for (int32_t index = 0; index < lineCount; ++index) {
    VKPDFTextLine &line = lines[index];
    const int32_t count = std::max(0, VKPDFLineTextCount(&line));
    VKPDFTextChar *characters = VKPDFLineChars(&line);
    const int64_t start = lineStart;
    lineStart += count;
    if (characters == nullptr || count == 0 || line.leadingCharacters < 0) continue;
    characters += line.leadingCharacters;
    if ((line.flags & kVKPDFLineRunsLeftward) != 0) {
      // Lay the records out as they stand on the page first: the line then
      // reads like one drawn in visual order.
      // Spaces are sorted too: a space drawn last may stand between words.
      sortLeftwardLine(characters, returnsStart(characters, count), line.horizontalScale, &order);
      if (styled) {
        originalRuns.assign(runOf.begin() + start, runOf.begin() + start + count);
        for (size_t position = 0; position < order.size(); ++position)
          runOf[static_cast<size_t>(start) + position] = originalRuns[order[position]];
      }
      reordered = true;
    }
    order.resize(static_cast<size_t>(count));
    if (!VKPDFLogicalLineOrder(characters, count, rightToLeft[static_cast<size_t>(index)],
                               order.data()))
      continue;
    reordered = true;
    original.assign(characters, characters + count);
    for (int32_t position = 0; position < count; ++position)
      characters[position] = original[order[position]];
    if (!styled) continue;
    originalRuns.assign(runOf.begin() + start, runOf.begin() + start + count);
    for (int32_t position = 0; position < count; ++position)
      runOf[static_cast<size_t>(start + position)] = originalRuns[order[position]];
  }
  if (reordered && styled) rebuildRuns(block, runOf);
}
