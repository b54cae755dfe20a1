#include "engine/pdf/reconstruct/text/VKPDFParagraphs.h"

#include <algorithm>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphLines.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

// A line whose left or right indent lies this close to 0 counts as flush.
constexpr double kSnapTolerance = 2.5;
// Lines spaced alike: distances to the next line within this.
constexpr double kDistanceTolerance = 4.0;
// Lines whose largest sizes differ by more than this are set in another size.
constexpr double kSizeTolerance = 1.0;
// The next line's first word misses the indent by more than this.
constexpr double kLeadWordMargin = 0.1;
constexpr uint16_t kSoftHyphen = 0x00AD;

// A dash that a broken line keeps as it is: U+2010 to U+2015.
bool isDash(uint16_t code) { return code >= 0x2010 && code <= 0x2015; }

bool isSpace(uint16_t code) { return VKIsUnicodeSpace(code); }

bool isRightToLeft(const VKPDFTextLine &line) { return (line.flags & kVKPDFLineRightToLeft) != 0; }

// Where the text of a line opened by a lone bullet may start: the line
// begins (after any spaces) with one character followed by spaces or a tab,
// and its text goes on after them. The gap may be drawn as the bullet's
// advance or as the spaces', so the text starts between the end of the
// bullet and the end of the gap; both are 0 when the line opens otherwise.
struct BulletGap {
  double bulletEnd = 0;
  double gapEnd = 0;
};

BulletGap bulletGap(const VKPDFTextLine &line) {
  const VKPDFTextChar *characters = VKPDFLineChars(&line);
  const int32_t end = VKPDFLineCharCount(&line) - line.freeTail - 1;
  if (characters == nullptr) return {};
  int32_t at = std::max(line.leadingCharacters, 0);
  double x = line.startX;
  while (at < end && isSpace(characters[at].code)) x += characters[at++].advance;
  if (at + 1 >= end || characters[at].code == kVKPDFTabChar) return {};
  x += characters[at++].advance;
  const double bulletEnd = x;
  const int32_t gap = at;
  while (at < end && (isSpace(characters[at].code) || characters[at].code == kVKPDFTabChar)) {
    x += characters[at++].advance;
  }
  if (at == gap || at >= end) return {};
  return {bulletEnd, x};
}

// The writing system of a letter, by its Unicode block, coarsely: 0 for
// what belongs to no one script (spaces, digits, punctuation, marks,
// symbols). Han and kana count as one, as Japanese mixes them in a line.
enum class Script : uint8_t {
  none,
  latin,
  greek,
  cyrillic,
  armenian,
  hebrew,
  arabic,
  syriac,
  thaana,
  indic,  // each Indic block its own: the value is offset by the block
  thai = 64,
  lao,
  tibetan,
  myanmar,
  georgian,
  hangul,
  ethiopic,
  khmer,
  mongolian,
  cjk,
  other,
};

Script scriptOf(uint16_t code) {
  if (code < 0x41) return Script::none;
  if (code < 0x250) {
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
                        (code >= 0xC0 && code != 0xD7 && code != 0xF7);
    return letter ? Script::latin : Script::none;
  }
  if (code >= 0x1E00 && code < 0x1F00) return Script::latin;
  if (code < 0x370) return Script::none;  // spacing modifiers, combining marks
  if (code < 0x400) return Script::greek;
  if (code >= 0x1F00 && code < 0x2000) return Script::greek;
  if (code < 0x530) return Script::cyrillic;
  if (code < 0x590) return Script::armenian;
  if (code < 0x600) return code >= 0x5D0 ? Script::hebrew : Script::none;
  if (code >= 0xFB1D && code < 0xFB50) return Script::hebrew;
  if (code < 0x700) {
    const bool letter = (code >= 0x620 && code < 0x64B) || (code >= 0x66E && code < 0x6D4) ||
                        code == 0x6D5 ||
                        (code >= 0x6EE && code < 0x700 && (code < 0x6F0 || code > 0x6F9));
    return letter ? Script::arabic : Script::none;
  }
  if ((code >= 0x750 && code < 0x780) || (code >= 0x8A0 && code < 0x900) ||
      (code >= 0xFB50 && code < 0xFE00) || (code >= 0xFE70 && code < 0xFF00))
    return Script::arabic;
  if (code < 0x750) return Script::syriac;
  if (code < 0x7C0) return Script::thaana;
  if (code >= 0x900 && code < 0xE00) {
    return static_cast<Script>(static_cast<int>(Script::indic) + (code - 0x900) / 0x80);
  }
  if (code >= 0xE00 && code < 0xE80) return Script::thai;
  if (code >= 0xE80 && code < 0xF00) return Script::lao;
  if (code >= 0xF00 && code < 0x1000) return Script::tibetan;
  if (code >= 0x1000 && code < 0x10A0) return Script::myanmar;
  if (code >= 0x10A0 && code < 0x1100) return Script::georgian;
  if ((code >= 0x1100 && code < 0x1200) || (code >= 0xAC00 && code < 0xD7B0)) return Script::hangul;
  if (code >= 0x1200 && code < 0x13A0) return Script::ethiopic;
  if (code >= 0x1780 && code < 0x1800) return Script::khmer;
  if (code >= 0x1800 && code < 0x18B0) return Script::mongolian;
  if ((code >= 0x3040 && code < 0x3100) || (code >= 0x3400 && code < 0xA000) ||
      (code >= 0xF900 && code < 0xFB00))
    return Script::cjk;
  if (code >= 0x2000 && code < 0x3040) return Script::none;  // punctuation, symbols
  if (code >= 0xD800 && code < 0xE000) return Script::none;  // surrogates
  if (code >= 0xE000 && code < 0xF900) return Script::none;  // private use
  if (code >= 0xFF00) return Script::none;                   // full-width forms, specials
  return Script::other;
}

// A line's writing system: the script of at least two thirds of its
// letters, and of three letters at least; none when no script has as many.
Script lineScript(const VKPDFTextLine &line) {
  const VKPDFTextChar *characters = VKPDFLineChars(&line);
  const int32_t end = VKPDFLineCharCount(&line) - line.freeTail - 1;
  if (characters == nullptr) return Script::none;
  int32_t counts[static_cast<int>(Script::other) + 1] = {};
  int32_t letters = 0;
  for (int32_t at = std::max(line.leadingCharacters, 0); at < end; ++at) {
    const Script script = scriptOf(characters[at].code);
    if (script == Script::none) continue;
    ++counts[static_cast<int>(script)];
    ++letters;
  }
  constexpr int32_t kFewestLetters = 3;
  for (int32_t index = 1; index <= static_cast<int>(Script::other); ++index) {
    if (counts[index] >= kFewestLetters && 3 * counts[index] >= 2 * letters)
      return static_cast<Script>(index);
  }
  return Script::none;
}

// Lines in a row of the same size that make a measure of their own.
constexpr int32_t kFewestMeasureLines = 3;

// The right edge each line's right indent measures from: the block's, or,
// for a row of at least three left-to-right lines of one size whose right
// ends all stay left of it (a column of text below a wider heading in the
// same block), the right end of the longest of them. Measured from the
// block's edge, every line of such a column would seem to end short of its
// measure, and each would end a paragraph.
std::vector<double> measureRights(const VKPDFTextLine *lines, int32_t count, double blockRight) {
  std::vector<double> rights(static_cast<size_t>(std::max(count, 0)), blockRight);
  int32_t start = 0;
  while (start < count) {
    const VKPDFTextLine &first = lines[start];
    int32_t end = start;
    double right = first.penX;
    if (VKPDFLineCharCount(&first) != 0 && !isRightToLeft(first)) {
      while (end + 1 < count && VKPDFLineCharCount(&lines[end + 1]) != 0 &&
             !isRightToLeft(lines[end + 1]) &&
             VKDifferenceWithin(lines[end + 1].paragraph.largestSize, first.paragraph.largestSize,
                                kSizeTolerance)) {
        ++end;
        right = std::max(right, lines[end].penX);
      }
    }
    if (end + 1 - start >= kFewestMeasureLines && right < blockRight - kSnapTolerance) {
      for (int32_t index = start; index <= end; ++index) rights[static_cast<size_t>(index)] = right;
    }
    start = end + 1;
  }
  return rights;
}

// The first pass: indents, the distance to the next line and the
// continuation mark of every line.
void measureLines(VKPDFContext *context, VKPDFTextBlock *block) {
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  const bool tableCell = context->reconstruction->tableCellMode != 0;
  const VKRect &bounds = block->bounds;
  const std::vector<double> rights =
      tableCell ? std::vector<double>(static_cast<size_t>(std::max(count, 0)), bounds.right)
                : measureRights(lines, count, bounds.right);
  double dropCapWidth = 0;
  int32_t dropCapEnd = 0;
  const VKPDFTextLine *dropCapLine = nullptr;
  for (int32_t position = 0; position < count; ++position) {
    VKPDFTextLine &line = lines[position];
    if (VKPDFLineCharCount(&line) == 0) continue;
    if (line.paragraph.dropCap.active != 0) {
      dropCapWidth = line.paragraph.dropCap.width;
      dropCapEnd = line.paragraph.dropCap.lineIndex + line.paragraph.dropCap.lineCount;
      dropCapLine = &line;
    } else if (dropCapLine != nullptr && line.index >= dropCapEnd) {
      dropCapWidth = 0;
      dropCapLine = nullptr;
    }
    if (!isRightToLeft(line)) {
      line.leftIndent = VKPDFTenth(line.startX - bounds.left);
      if (dropCapLine != nullptr && dropCapLine != &line) {
        line.leftIndent = VKPDFTenth(line.leftIndent - dropCapWidth);
      }
      if (!tableCell) VKPDFSnapIndent(&line.leftIndent, &line.flags, kVKPDFLineLeftIndentSnapped);
      const double right = rights[static_cast<size_t>(position)];
      line.measureMargin = VKPDFTenth(bounds.right - right);
      line.rightIndent = VKPDFTenth(right - line.penX);
      if (VKIsHyphenChar(line.lastCharacter)) {
        line.continuationMark = 1;
        // The hyphen hangs past the text: its advance is not a gap.
        const VKPDFTextChar *hyphen = VKPDFLineHyphenRecord(&line);
        if (hyphen != nullptr) line.rightIndent = std::max(0.0, line.rightIndent - hyphen->advance);
      }
      if (!tableCell) VKPDFSnapIndent(&line.rightIndent, &line.flags, kVKPDFLineRightIndentSnapped);
    }
    const bool last = position == count - 1;
    line.nextLineDistance = last ? 0 : VKPDFTenth(lines[position + 1].startY - line.startY);
    if (!last && !VKIsHyphenChar(line.lastCharacter)) line.continuationMark = 1;
  }
}

// A word broken at a hyphen whose line goes on with spaces ("im- " before
// the return, as OCR layers write it): the spaces leave the line, so that
// the hyphen ends it and the word is joined like any hyphenated word. The
// first space takes the place of the closing return.
void dropSpacesAfterLineEndHyphen(VKPDFContext *context, VKPDFTextBlock *block) {
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t count = VKPDFClosedLineCount(block);
  int32_t offset = 0;
  for (int32_t position = 0; position < count; ++position) {
    VKPDFTextLine &line = lines[position];
    VKPDFTextChar *characters = VKPDFLineChars(&line);
    const int32_t closing = VKPDFLineCharCount(&line) - line.freeTail - 1;
    if (characters != nullptr && closing > line.leadingCharacters && isSpace(line.lastCharacter) &&
        characters[closing].code == kVKPDFReturnChar) {
      int32_t hyphen = closing - 1;
      while (hyphen >= line.leadingCharacters && isSpace(characters[hyphen].code)) --hyphen;
      if (hyphen > line.leadingCharacters && VKIsHyphenChar(characters[hyphen].code) &&
          !isSpace(characters[hyphen - 1].code)) {
        const int32_t closingPosition = offset + closing - line.leadingCharacters;
        for (int32_t space = hyphen + 1; space < closing; ++space)
          line.penX -= characters[space].advance;
        for (int32_t hidden = 0; hidden < closing - hyphen - 1; ++hidden) {
          VKPDFSkipStyleRunChar(context, closingPosition - hidden);
          ++line.freeTail;
        }
        VKPDFTextChar &closingReturn = characters[hyphen + 1];
        closingReturn.code = kVKPDFReturnChar;
        closingReturn.naturalAdvance = closingReturn.advance = closingReturn.measuredWidth = 0;
        closingReturn.adjustment = closingReturn.drift = 0;
        line.lastCharacter = characters[hyphen].code;
      }
    }
    offset += VKPDFLineTextCount(&line);
  }
}

// The letter of a drop cap that the block still holds goes to the line that
// shows it.
void attachPendingDropCap(VKPDFTextBlock *block) {
  if (block->dropCap.active == 0) return;
  const int32_t index = block->dropCap.lineIndex;
  if (index >= 0 && index < VKPDFClosedLineCount(block)) {
    VKPDFClosedLines(block)[index].paragraph.dropCap = block->dropCap;
  }
  block->dropCap = VKPDFDropCap{};
}

class ParagraphDecider {
 public:
  ParagraphDecider(VKPDFContext *context, VKPDFTextBlock *block)
      : context_(context),
        lines_(VKPDFClosedLines(block)),
        count_(VKPDFClosedLineCount(block)),
        tableCell_(context->reconstruction->tableCellMode != 0) {}

  void run();

 private:
  void joinDropCapLine(VKPDFTextLine *line, int32_t position);
  void breakHyphenatedLine(VKPDFTextLine *line, int32_t closing, int32_t position, int32_t index);
  bool endsParagraph(const VKPDFTextLine &line, int32_t index) const;
  // The script of line index. The decider asks for each line twice, as the
  // next line and then as the line, and changes nothing it counts between
  // (a line's own closing records lie past what is counted): the last
  // answer is kept.
  Script scriptOfLine(int32_t index) const;
  // True when the next line starts where the text of the paragraph's first
  // line starts after its bullet: a list item going on under its text.
  bool hangsUnderBullet(int32_t index) const;
  void joinLine(VKPDFTextLine *line, int32_t closing, int32_t position);
  void endParagraph(VKPDFTextLine *line, int32_t closing, int32_t index);
  // Hides the line's last text record: it leaves the text and its character
  // run; true when a run covered the position.
  bool hideLastRecord(VKPDFTextLine *line, int32_t position);

  VKPDFContext *context_;
  VKPDFTextLine *lines_;
  int32_t count_;
  bool tableCell_;
  mutable int32_t scriptLine_ = -1;
  mutable Script script_ = Script::none;
};

Script ParagraphDecider::scriptOfLine(int32_t index) const {
  if (index != scriptLine_) {
    script_ = lineScript(lines_[index]);
    scriptLine_ = index;
  }
  return script_;
}

bool ParagraphDecider::hideLastRecord(VKPDFTextLine *line, int32_t position) {
  const bool found = VKPDFSkipStyleRunChar(context_, position) != 0;
  if (VKPDFLineTextCount(line) > 0) ++line->freeTail;
  return found;
}

// True when the decider passes the line over: it has no characters or no
// closing record.
bool passedOver(const VKPDFTextLine &line) {
  const int32_t characterCount = VKPDFLineCharCount(&line);
  const int32_t closing = characterCount - line.freeTail - 1;
  return characterCount == 0 || closing >= characterCount || line.leadingCharacters < 0;
}

void ParagraphDecider::run() {
  // The last line with text ends the block's last paragraph, also when
  // empty lines follow it; else that paragraph would never end and its
  // text would have no paragraph record.
  int32_t last = count_ - 1;
  while (last > 0 && passedOver(lines_[last])) --last;
  int32_t offset = 0;
  for (int32_t index = 0; index < count_; ++index) {
    VKPDFTextLine &line = lines_[index];
    const int32_t characterCount = VKPDFLineCharCount(&line);
    const int32_t closing = characterCount - line.freeTail - 1;
    if (passedOver(line)) continue;
    const int32_t before = closing - line.leadingCharacters;  // text records before the closing one
    const int32_t position = offset + before;
    const VKPDFDropCap &dropCap = line.paragraph.dropCap;
    if (index == last) {
      line.flags |= kVKPDFLineParagraphEnds;
      if ((line.flags & kVKPDFLineLeaderFound) == 0 && VKPDFFindLeaderPattern(&line) != 0) {
        line.flags |= kVKPDFLineLeaderFound;
      }
    } else if (before <= 0) {
      line.flags |= kVKPDFLineParagraphEnds;
      lines_[index + 1].flags |= kVKPDFLineParagraphStarts;
    } else if (dropCap.active != 0 && before <= dropCap.characterCount + 1 &&
               VKPDFSkipStyleRunChar(context_, position) != 0) {
      joinDropCapLine(&line, position);
    } else if (VKIsHyphenChar(line.lastCharacter)) {
      breakHyphenatedLine(&line, closing, position, index);
    } else if ((line.flags & kVKPDFLineLeaderFound) == 0 && VKPDFFindLeaderPattern(&line) != 0) {
      line.flags |= kVKPDFLineLeaderFound;
      endParagraph(&line, closing, index);
    } else if (endsParagraph(line, index)) {
      endParagraph(&line, closing, index);
    } else {
      joinLine(&line, closing, position);
    }
    line.textOffset = offset;
    offset += VKPDFLineTextCount(&line);
  }
}

// The closing return of a drop cap's own line is hidden (its run already
// skips it), and a space before it too: the letter's line runs on into the
// next one.
void ParagraphDecider::joinDropCapLine(VKPDFTextLine *line, int32_t position) {
  ++line->freeTail;
  if (isSpace(line->lastCharacter)) hideLastRecord(line, position - 1);
}

void ParagraphDecider::breakHyphenatedLine(VKPDFTextLine *line, int32_t closing, int32_t position,
                                           int32_t index) {
  VKPDFTextChar *characters = VKPDFLineChars(line);
  const uint16_t last = line->lastCharacter;
  line->continuationMark = 1;
  const int32_t hyphenIndex = closing - 1;
  const int32_t spaceIndex = closing - 2;
  if (hyphenIndex >= line->leadingCharacters) {
    VKPDFTextChar &hyphen = characters[hyphenIndex];
    const VKPDFTextLine &next = lines_[index + 1];
    if (spaceIndex >= line->leadingCharacters && isSpace(characters[spaceIndex].code)) {
      // "word -": a dash standing between words, not a word broken at the
      // line's end. It stays, and the line runs on after a space.
      characters[closing].code = ' ';
      line->lastCharacter = ' ';
    } else if (next.leadWordWidth <= line->rightIndent) {
      // The next word would have fitted: the break is the writer's own and
      // stays, and so does the hyphen shown at it (a soft hyphen before a
      // kept return would vanish and leave the word split).
      if (isDash(last)) hyphen.code = last;
    } else {
      if (isDash(last)) {
        hyphen.code = last;
      } else if (hyphen.source != '-') {
        hyphen.code = kSoftHyphen;
      }
      hideLastRecord(line, position);
    }
  } else {
    hideLastRecord(line, position);
  }
  line->rightIndent = 0;
  line->flags |= kVKPDFLineRightIndentSnapped;
}

bool ParagraphDecider::hangsUnderBullet(int32_t index) const {
  int32_t start = index;
  while (start > 0 && (lines_[start].flags & kVKPDFLineParagraphStarts) == 0) --start;
  const BulletGap gap = bulletGap(lines_[start]);
  if (gap.gapEnd == 0) return false;
  for (int32_t at = start + 1; at <= index + 1; ++at) {
    const double x = lines_[at].startX;
    if (x < gap.bulletEnd - kSnapTolerance || x > gap.gapEnd + kSnapTolerance) return false;
  }
  return true;
}

bool ParagraphDecider::endsParagraph(const VKPDFTextLine &line, int32_t index) const {
  const VKPDFTextLine &next = lines_[index + 1];
  const bool starts = (line.flags & kVKPDFLineParagraphStarts) != 0;
  const bool rightSnapped = (line.flags & kVKPDFLineRightIndentSnapped) != 0;
  if (line.rightIndent != 0 && VKPDFLineHasTabStops(line) && VKPDFLineHasTabStops(next))
    return true;
  if (next.leftIndent != 0 && line.paragraph.dropCap.active == 0 && !hangsUnderBullet(index))
    return true;
  if (VKPDFActiveListLabel(next) != nullptr) return true;
  if (next.leadWordWidth == 0) return true;
  // A line mostly in another writing system is another paragraph (a list
  // of languages, a translation below its original, right-to-left text
  // below left-to-right): running text does not turn from one script to
  // another at a line's end. A word of another script inside a line leaves
  // the line's script as it is.
  const Script script = scriptOfLine(index);
  const Script nextScript = scriptOfLine(index + 1);
  if (script != Script::none && nextScript != Script::none && script != nextScript) return true;
  if (line.rightIndent >= next.leadWordWidth) return true;
  if (!starts && rightSnapped && (next.flags & kVKPDFLineRightIndentSnapped) != 0) {
    if (line.leftIndent + line.spaceWidth - next.leadWordWidth > kLeadWordMargin) return true;
  } else if (!isSpace(line.lastCharacter) && !rightSnapped) {
    if (VKPDFKeepLineBreak(&line, VKPDFLineChars(&line), index > 0) != 0) return true;
  }
  if (!starts && !VKDifferenceWithin(line.leftIndent, next.leftIndent, kSnapTolerance)) return true;
  const bool spacedApart =
      index > 0 && !VKDifferenceWithin(line.nextLineDistance, lines_[index - 1].nextLineDistance,
                                       kDistanceTolerance);
  if (!starts && line.rightIndent != 0 && spacedApart && index + 1 != count_ - 1) return true;
  // The next line at a distance unlike the lines before, in another size or
  // farther below (a heading or a folio after a paragraph whose last line
  // happens to fill the measure), starts a paragraph of its own, whatever
  // the right indent.
  if (!starts && spacedApart &&
      (!VKDifferenceWithin(line.paragraph.largestSize, next.paragraph.largestSize,
                           kSizeTolerance) ||
       line.nextLineDistance > lines_[index - 1].nextLineDistance)) {
    return true;
  }
  // A paragraph's leading also places its first line below the line before
  // it: a first line whose next line lies farther below than it lies below
  // its own previous line would sit that much too low in a paragraph with
  // it, so the next line starts one of its own.
  if (starts && index > 0 &&
      line.nextLineDistance > lines_[index - 1].nextLineDistance + kDistanceTolerance) {
    return true;
  }
  if (VKPDFLineHasTabStops(line) || (line.flags & kVKPDFLineLeaderFound) != 0) return true;
  const VKPDFTextChar *nextCharacters = VKPDFLineChars(&next);
  if (VKPDFLineTextCount(&next) > 0 && isSpace(nextCharacters[next.leadingCharacters].code))
    return true;
  return false;
}

void ParagraphDecider::endParagraph(VKPDFTextLine *line, int32_t closing, int32_t index) {
  line->lastCharacter = kVKPDFReturnChar;
  VKPDFLineChars(line)[closing].code = kVKPDFReturnChar;
  line->flags |= kVKPDFLineParagraphEnds;
  lines_[index + 1].flags |= kVKPDFLineParagraphStarts;
}

void ParagraphDecider::joinLine(VKPDFTextLine *line, int32_t closing, int32_t position) {
  if (!isSpace(line->lastCharacter)) {
    line->lastCharacter = ' ';
    VKPDFLineChars(line)[closing].code = ' ';
  } else {
    const int32_t before = closing - line->leadingCharacters;
    if (before == 1 || before >= 3) hideLastRecord(line, position);
  }
  line->rightIndent -= line->spaceWidth;
  const bool snapped = line->rightIndent < 0 ||
                       (!tableCell_ && VKDifferenceWithin(line->rightIndent, 0, kSnapTolerance));
  if (snapped) {
    line->flags |= kVKPDFLineRightIndentSnapped;
    line->rightIndent = 0;
  } else {
    line->flags &= ~kVKPDFLineRightIndentSnapped;
  }
}

}  // namespace

void VKPDFBuildParagraphs(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || VKPDFClosedLineCount(block) == 0) return;
  dropSpacesAfterLineEndHyphen(context, block);
  VKPDFMeasureLineLeadWords(context, block);
  measureLines(context, block);
  attachPendingDropCap(block);
  VKPDFClosedLines(block)[0].flags |= kVKPDFLineParagraphStarts;
  ParagraphDecider(context, block).run();
}
