// Alignment and indents of the paragraphs the paragraph builder found.

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphLines.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphs.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

constexpr double kSnapTolerance = 2.5;
// Adjacent one-line paragraphs with the same left indent are a left-aligned
// list, not centred lines.
constexpr double kSameIndentTolerance = 0.25;
// A first line whose size differs more from the second's is a heading.
constexpr double kSizeTolerance = 1.0;

enum Alignment : int32_t { kLeft = 0, kCentred = 1, kRight = 2, kForced = 3, kJustified = 4 };

constexpr uint32_t kStarts = kVKPDFLineParagraphStarts;
constexpr uint32_t kEnds = kVKPDFLineParagraphEnds;

bool has(const VKPDFTextLine &line, uint32_t flag) { return (line.flags & flag) != 0; }

// True when the line's closing record was hidden: a word broken at its end
// runs on into the next line.
bool runsOn(const VKPDFTextLine &line) {
  const VKPDFTextChar *characters = VKPDFLineChars(&line);
  const int32_t count = VKPDFLineCharCount(&line);
  const int32_t closing = count - line.freeTail - 1;
  if (characters == nullptr || closing < line.leadingCharacters || closing >= count) return false;
  const uint16_t code = characters[closing].code;
  return code != kVKPDFReturnChar && !VKIsUnicodeSpace(code);
}
bool hasLeader(const VKPDFTextLine &line) { return has(line, kVKPDFLineLeaderFound); }

// Codes 0, 3 and 4 carry indents; centred and right-aligned text has none.
void storeAlignment(VKPDFTextLine *line, int32_t code, double firstLine, double left,
                    double right) {
  line->paragraph.alignment = code;
  if (code != kLeft && code != kForced && code != kJustified) return;
  line->paragraph.firstLineIndent = firstLine;
  line->paragraph.leftIndent = std::max(left, 0.0);
  line->paragraph.rightIndent = std::max(right, 0.0);
}

class AlignmentDetector {
 public:
  AlignmentDetector(VKPDFTextBlock *block)
      : lines_(VKPDFClosedLines(block)),
        count_(VKPDFClosedLineCount(block)),
        centredTolerance_(kSnapTolerance + block->cellRuleSlack) {}

  void run();

 private:
  void alignOneLine(int32_t index, double left, double right);
  void alignSeveralLines(int32_t index, double left);
  void makeEndLine(int32_t index, int32_t first);
  void carryParagraph(int32_t first, int32_t end, int32_t code, double firstLine, double left);
  bool isOneLineParagraph(int32_t index) const {
    return index >= 0 && index < count_ && has(lines_[index], kStarts) && has(lines_[index], kEnds);
  }

  VKPDFTextLine *lines_;
  int32_t count_;
  double centredTolerance_;
};

void AlignmentDetector::run() {
  for (int32_t index = 0; index < count_; ++index) {
    VKPDFTextLine &line = lines_[index];
    if (VKPDFLineCharCount(&line) == 0 || !has(line, kStarts)) continue;
    double left = line.leftIndent;
    if (const VKPDFListLabel *label = VKPDFActiveListLabel(line)) {
      left = VKPDFTenth(label->textX - (label->labelX - label->offset));
    }
    if (has(line, kEnds)) {
      alignOneLine(index, left, line.rightIndent);
    } else {
      alignSeveralLines(index, left);
    }
  }
}

void AlignmentDetector::alignOneLine(int32_t index, double left, double right) {
  VKPDFTextLine &line = lines_[index];
  const bool tabs = VKPDFLineHasTabStops(line);
  if (has(line, kVKPDFLineLeftIndentSnapped)) {
    int32_t code = kLeft;
    if (has(line, kVKPDFLineRightIndentSnapped)) {
      if (tabs) {
        code = kJustified;
      } else if (hasLeader(line)) {
        code = kForced;
      } else if (index > 0 && lines_[index - 1].paragraph.alignment == kRight) {
        code = kRight;
      }
    }
    storeAlignment(&line, code, 0, 0, 0);
  } else if (VKDifferenceWithin(left, right, centredTolerance_)) {
    const int32_t neighbour = index == 0 && count_ >= 2 ? index + 1 : index - 1;
    const bool listed =
        isOneLineParagraph(neighbour) &&
        VKDifferenceWithin(lines_[neighbour].leftIndent, line.leftIndent, kSameIndentTolerance);
    if (!tabs && !listed) {
      storeAlignment(&line, kCentred, 0, 0, 0);
    } else {
      storeAlignment(&line, kLeft, 0, left, right);
    }
    if (VKIsUnicodeSpace(line.lastCharacter)) {
      line.lastCharacter = kVKPDFReturnChar;
      VKPDFTextChar *characters = VKPDFLineChars(&line);
      const int32_t closing = VKPDFLineCharCount(&line) - line.freeTail - 1;
      // Only the space that closes the line becomes its return, never a glyph.
      if (index + 1 < count_ && characters != nullptr && closing >= line.leadingCharacters &&
          closing < VKPDFLineCharCount(&line) && VKIsUnicodeSpace(characters[closing].code))
        characters[closing].code = kVKPDFReturnChar;
    }
  } else if (has(line, kVKPDFLineRightIndentSnapped)) {
    // A line of a column narrower than its block keeps to the column: its
    // right indent is the column's margin within the block.
    const int32_t code = tabs ? kJustified : hasLeader(line) ? kForced : kLeft;
    storeAlignment(&line, code, left, 0, line.measureMargin);
  } else if (VKDifferenceWithin(right, line.spaceWidth, kSnapTolerance)) {
    storeAlignment(&line, kRight, 0, 0, 0);
  } else {
    storeAlignment(&line, kLeft, 0, left, 0);
  }
}

void AlignmentDetector::alignSeveralLines(int32_t index, double left) {
  VKPDFTextLine &first = lines_[index];
  int32_t code = kLeft;
  double reference = left;
  double firstLine = 0;
  if (VKPDFLineHasTabStops(first)) {
    code = kJustified;
  } else if (hasLeader(first)) {
    code = kForced;
  } else {
    reference = index + 1 < count_ ? lines_[index + 1].leftIndent : left;
    code = has(first, kVKPDFLineRightIndentSnapped) ? kJustified : kLeft;
    firstLine = left - reference;
  }
  for (int32_t at = index + 1; at < count_; ++at) {
    VKPDFTextLine &line = lines_[at];
    int32_t end = at;
    bool split = false;
    if (code == kJustified || code == kForced) {
      const bool second = at == index + 1;
      if (has(line, kEnds) && second &&
          std::fabs(first.paragraph.largestCompanion - line.paragraph.largestSize) >
              kSizeTolerance) {
        split = true;
      } else if (!has(line, kEnds) && !has(line, kVKPDFLineRightIndentSnapped) &&
                 !VKIsHyphenChar(line.lastCharacter) && !second && at + 1 < count_ &&
                 lines_[at + 1].leadWordWidth <= line.rightIndent) {
        // The next line's first word would have fitted: this line ends the
        // justified paragraph.
        makeEndLine(at, index);
        lines_[at + 1].flags |= kStarts;
      }
    }
    if (!split && !VKDifferenceWithin(line.leftIndent, reference, kSnapTolerance)) {
      split = true;
    }
    // A word broken at the end of the line before goes on in this one: the
    // line before kept no return to end a paragraph with.
    if (split && runsOn(lines_[at - 1])) split = false;
    if (split) {
      line.flags |= kStarts;
      end = at - 1;
      makeEndLine(end, index);
    }
    if (has(lines_[end], kEnds)) {
      carryParagraph(index, end, code, firstLine, reference);
      return;
    }
  }
}

void AlignmentDetector::makeEndLine(int32_t index, int32_t first) {
  VKPDFTextLine &line = lines_[index];
  line.flags |= kEnds;
  line.lastCharacter = kVKPDFReturnChar;
  VKPDFTextChar *characters = VKPDFLineChars(&line);
  const int32_t closing = VKPDFLineCharCount(&line) - line.freeTail - 1;
  bool returned = false;
  if (characters != nullptr && closing >= line.leadingCharacters &&
      closing < VKPDFLineCharCount(&line)) {
    // A line that was joined ends in a space (its return was hidden or
    // turned into one): that record becomes the paragraph's return.
    uint16_t &code = characters[closing].code;
    if (code == kVKPDFReturnChar || VKIsUnicodeSpace(code)) code = kVKPDFReturnChar;
    returned = code == kVKPDFReturnChar;
  }
  line.paragraph.spaceAfter = 0;
  if (index + 1 < count_ && !has(lines_[index + 1], kEnds)) {
    line.paragraph.spaceAfter =
        std::max(0.0, VKPDFTenth(line.nextLineDistance - lines_[index + 1].nextLineDistance));
  }
  if (first == 0 || index == 0) {
    line.leading = 0;
    return;
  }
  const double leading = lines_[index - 1].nextLineDistance;
  line.leading = VKPDFIsAutomaticLeading(leading, line.paragraph.largestSize) ? 0 : leading;
  if (!returned) return;
  // The split paragraph's leading places its first line below the paragraph
  // before, which was given the space between them less the leading of the
  // paragraph this one ran on in: it keeps only what this leading leaves
  // (none for a paragraph of one line).
  line.paragraph.textLeading = line.leading;
  int32_t start = index;
  while (start > first && !has(lines_[start], kStarts)) --start;
  VKPDFTextLine &before = lines_[start - 1];
  if (has(before, kEnds)) {
    before.paragraph.spaceAfter = std::max(0.0, VKPDFTenth(before.nextLineDistance - leading));
  }
}

// The line that ends the paragraph carries its alignment, indents, tab
// stops, list label and drop cap.
void AlignmentDetector::carryParagraph(int32_t first, int32_t end, int32_t code, double firstLine,
                                       double left) {
  VKPDFTextLine &start = lines_[first];
  VKPDFTextLine &line = lines_[end];
  // A paragraph of a column narrower than its block keeps to the column.
  storeAlignment(&line, code, firstLine, left, start.measureMargin);
  if (end == first) return;
  if (!VKPDFLineHasTabStops(line)) {
    VKReleaseAndNull(&line.paragraph.tabStops);
    line.paragraph.tabStops = start.paragraph.tabStops;
  } else {
    VKReleaseAndNull(&start.paragraph.tabStops);
  }
  start.paragraph.tabStops = nullptr;
  if (start.paragraph.listLabel != nullptr) {
    VKReleaseAndNull(&line.paragraph.listLabel);
    line.paragraph.listLabel = start.paragraph.listLabel;
    start.paragraph.listLabel = nullptr;
  }
  line.paragraph.dropCap = start.paragraph.dropCap;
}

}  // namespace

void VKPDFDetectAlignment(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || VKPDFClosedLineCount(block) == 0) return;
  AlignmentDetector(block).run();
}
