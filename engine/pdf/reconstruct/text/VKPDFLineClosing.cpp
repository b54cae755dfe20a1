#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"

#include <algorithm>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"
#include "engine/pdf/reconstruct/text/VKPDFSpacingAccents.h"

namespace {

constexpr int32_t kProducerPages = 31;
// Most blocks close one or two lines (a page may hold thousands of one-line
// blocks): the list starts with room for two and then grows a dozen at a time.
constexpr int64_t kClosedLineFirstCapacity = 2;
constexpr int64_t kClosedLineGrowStep = 12;
// A leader tab closer than this to the line start is no tab.
constexpr double kSmallestLeaderTab = 3;
// A tab stop's alignment code for a right tab.
constexpr int32_t kRightTab = 2;
// Widths this close are the same width.
constexpr double kSameWidth = 0.01;
constexpr uint32_t kLineArabic = 1u << 17;
constexpr uint32_t kLineHebrew = 1u << 16;

// Collapses a leader drawn as characters into a tab with a leader stop.
void collapseLeader(VKPDFContext *context, VKPDFTextLine *line) {
  if ((line->flags & (kVKPDFLineLeaderFound | kVKPDFLineNoLeaders)) != 0) return;
  const uint64_t kind = VKPDFFindLeaderPattern(line);
  if (kind == 0) return;
  double leaderStart = 0;
  const double position = VKPDFCollapseLeader(context, line, &leaderStart);
  if (position <= kSmallestLeaderTab) return;
  line->flags |= kVKPDFLineLeaderFound;
  VKPDFTrimTabStops(context, line, leaderStart);
  VKPDFTabStop stop{{0, 0}, kind, position};
  // The text after the leader (a page number) ends where the line ends: a
  // right tab there keeps it flush with the edge however wide the text
  // before it is drawn. Text after the leader that holds a tab of its own
  // keeps the stop at its start, and so does a right-to-left line.
  const double width = line->penX - line->startX;
  double after = 0;
  bool rightToLeft = false;
  const VKPDFTextChar *characters = VKPDFLineChars(line) + line->leadingCharacters;
  const int32_t count = VKPDFLineTextCount(line);
  for (int32_t index = 0; index < count; ++index) {
    if ((characters[index].flags & (kVKPDFCharArabic | kVKPDFCharHebrew)) != 0) rightToLeft = true;
  }
  for (int32_t index = count - 1; index >= 0; --index) {
    if (VKIsTabChar(characters[index].code)) break;
    after += characters[index].advance;
  }
  if (!rightToLeft && VKDifferenceWithin(position + after, width, kSameWidth)) {
    stop.reserved[0] = kRightTab;
    stop.position = width;
  }
  VKPDFAddTabStop(context, line, &stop);
}

// Lines of this producer end in runs of spaces that it does not show: the
// pen loses all of them but the first.
void dropTrailingSpaces(VKPDFTextLine *line) {
  const int32_t count = VKPDFLineTextCount(line);
  VKPDFTextChar *characters = VKPDFLineChars(line);
  if (characters == nullptr || count < 3) return;
  characters += line->leadingCharacters;
  for (int32_t index = count - 2, steps = 0; index > 0 && steps < count; --index, ++steps) {
    if (!VKIsUnicodeSpace(characters[index].code) || !VKIsUnicodeSpace(characters[index - 1].code))
      break;
    line->penX -= characters[index].advance;
  }
}

bool appendClosedLine(VKPDFContext *context, VKPDFTextBlock *block, const VKPDFTextLine &line) {
  if (block->closedLines == nullptr) {
    auto *list =
        new VKData(sizeof(VKPDFTextLine), 0, kClosedLineFirstCapacity, kClosedLineGrowStep, true);
    if (list->bytes() == nullptr) {
      list->release();
      context->pageErrorCode = kVKStatusMemoryFull;
      return false;
    }
    block->closedLines = list;
  }
  // A full list grows by the step or by half its count, whichever is more,
  // so that a block of many lines is not moved again every few lines.
  VKData *lines = block->closedLines;
  if (lines->count() == lines->capacity())
    lines->reserve(lines->count() + std::max(kClosedLineGrowStep, lines->count() / 2));
  auto *slot = static_cast<VKPDFTextLine *>(lines->appendElements(1, true));
  if (slot == nullptr) {
    context->pageErrorCode = kVKStatusMemoryFull;
    return false;
  }
  *slot = line;
  return true;
}

// Gives a pending drop cap to the line that holds its letter once the last
// line of its span has closed.
void attachDropCap(VKPDFTextBlock *block, const VKPDFTextLine &closed) {
  VKPDFDropCap &dropCap = block->dropCap;
  if (dropCap.lineCount < 2 || closed.index != dropCap.lineIndex + dropCap.lineCount - 1) return;
  if (dropCap.lineIndex < 0 || dropCap.lineIndex >= VKPDFClosedLineCount(block)) return;
  VKPDFClosedLines(block)[dropCap.lineIndex].paragraph.dropCap = dropCap;
  dropCap = VKPDFDropCap{};
}

double leadWordWidth(const VKPDFTextLine &line) {
  const int32_t count = VKPDFLineTextCount(&line);
  const VKPDFTextChar *characters = VKPDFLineChars(&line) + line.leadingCharacters;
  const bool rightToLeft = (line.flags & kVKPDFLineRightToLeft) != 0;
  const int32_t step = rightToLeft ? -1 : 1;
  double width = 0;
  for (int32_t index = rightToLeft ? count - 2 : 0; index >= 0 && index < count; index += step) {
    const uint16_t code = characters[index].code;
    if (VKIsTabChar(code)) return 0;
    if (VKIsBreakChar(code)) {
      if (!VKIsUnicodeSpace(code)) width += characters[index].advance;
      break;
    }
    width += characters[index].advance;
  }
  return width;
}

}  // namespace

void VKPDFCloseTextLine(VKPDFContext *context, VKPDFTextLine *line) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || line == nullptr || (line->flags & kVKPDFLineClosed) != 0) return;
  line->flags |= kVKPDFLineClosed;
  // Closing is the last moment the line's characters are still one list
  // with their drawing positions: accents drawn as spacing characters over
  // a letter are joined to it here, so that the leader search, the
  // paragraph steps and the story read the letter, not a letter and a loose
  // accent; and a line drawn leftwards takes its span from where its glyphs
  // stand, which the paragraph steps' indents are measured from.
  VKPDFAttachSpacingAccents(line);
  VKPDFComposeAccents(context, line);
  collapseLeader(context, line);
  if (context->producerCode == kProducerPages) dropTrailingSpaces(line);
  VKPDFSpanLeftwardLine(line);
  if (!appendClosedLine(context, block, *line)) return;
  // The closed copy owns the line's lists now.
  const VKPDFTextLine closed = *line;
  *line = VKPDFTextLine{};
  attachDropCap(block, closed);
}

void VKPDFMeasureLineLeadWords(VKPDFContext *, VKPDFTextBlock *block) {
  if (block == nullptr) return;
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t lineCount = VKPDFClosedLineCount(block);
  const bool scriptSeen = (block->flags & (kVKPDFBlockArabic | kVKPDFBlockHebrew)) != 0;
  for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
    VKPDFTextLine &line = lines[lineIndex];
    const int32_t count = VKPDFLineTextCount(&line);
    if (VKPDFLineChars(&line) == nullptr || count <= 0 || line.leadingCharacters < 0) continue;
    if (scriptSeen) {
      const VKPDFTextChar *characters = VKPDFLineChars(&line) + line.leadingCharacters;
      for (int32_t index = 0; index < count; ++index) {
        if ((characters[index].flags & kVKPDFCharArabic) != 0) line.flags |= kLineArabic;
        if ((characters[index].flags & kVKPDFCharHebrew) != 0) line.flags |= kLineHebrew;
      }
    }
    const double width = leadWordWidth(line);
    line.leadWordWidth = width != 0 ? width : block->bounds.right - block->bounds.left;
  }
}
