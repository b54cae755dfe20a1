#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

constexpr uint16_t kDot = '.';
constexpr uint16_t kSpace = ' ';
constexpr uint16_t kEllipsis = 0x2026;
constexpr int32_t kGroupSize = 4;
// Following groups of the same kind that make a leader on their own.
constexpr int32_t kEnoughGroups = 5;

// Dot groups as four bits, the first character in the highest bit (1 for a
// dot, 0 for a space).
constexpr uint8_t kDotGroups[] = {0b1111, 0b1010, 0b0101, 0b1001, 0b0010, 0b0100, 0b1000, 0b0001};

bool isBlankLeaderChar(uint16_t code) {
  return code == kSpace || code == kVKPDFTabChar || code == kVKPDFTabMarker;
}

bool isLeaderChar(uint16_t code) { return code == kDot || isBlankLeaderChar(code); }

// The kind of the group at position; 0 when it does not fit before end.
uint64_t groupKindAt(const VKPDFTextChar *characters, int32_t position, int32_t end) {
  if (position < 0 || position + kGroupSize > end) return 0;
  uint16_t codes[kGroupSize];
  for (int32_t index = 0; index < kGroupSize; ++index)
    codes[index] = characters[position + index].code;
  return VKPDFLeaderKindAt(codes);
}

// The line's text characters and their count.
VKPDFTextChar *lineText(const VKPDFTextLine *line, int32_t *end) {
  VKPDFTextChar *characters = VKPDFLineChars(line);
  *end = VKPDFLineTextCount(line);
  if (characters == nullptr || *end <= 0 || line->leadingCharacters < 0) {
    *end = 0;
    return nullptr;
  }
  return characters + line->leadingCharacters;
}

// Gives the tab that replaces a leader a character run of its own: a copy
// of the attributes of the run that held it, without tracking, inserted
// right after that run.
void giveTabOwnRun(VKPDFContext *context, VKPDFTextBlock *block, int32_t tabPosition) {
  const int32_t runNumber = VKPDFSkipStyleRunChar(context, tabPosition);
  VKData *runs = block->charRuns;
  if (runNumber <= 0 || runs == nullptr || runNumber > runs->count()) return;
  const auto *run = reinterpret_cast<const VKPDFCharStyleRun *>(runs->bytes()) + (runNumber - 1);
  VKPDFCharAttributes copy;
  if (!VKPDFCharAttributesAt(context, run->attributeIndex, &copy)) return;
  copy.tracking = 0;
  copy.number = VKPDFAppendCharAttributes(context, copy);
  if (copy.number == 0) {
    context->pageErrorCode = kVKStatusMemoryFull;
    return;
  }
  auto *tabRun = static_cast<VKPDFCharStyleRun *>(runs->insertElements(1, runNumber, true));
  if (tabRun == nullptr) {
    context->pageErrorCode = kVKStatusMemoryFull;
    return;
  }
  *tabRun = VKPDFCharStyleRun{copy.number, copy.number - 1, 1, 0};
}

}  // namespace

uint64_t VKPDFLeaderKindAt(const uint16_t characters[4]) {
  if (characters == nullptr) return 0;
  uint8_t dots = 0;
  bool dotsAndSpaces = true;
  bool blank = true;
  for (int32_t index = 0; index < kGroupSize; ++index) {
    const uint16_t code = characters[index];
    dots = static_cast<uint8_t>((dots << 1) | (code == kDot ? 1 : 0));
    if (code != kDot && code != kSpace) dotsAndSpaces = false;
    if (!isBlankLeaderChar(code)) blank = false;
  }
  if (dotsAndSpaces) {
    for (uint8_t group : kDotGroups) {
      if (group == dots) return kVKPDFDotLeader;
    }
  }
  return blank ? kVKPDFBlankLeader : 0;
}

uint64_t VKPDFFindLeaderPattern(const VKPDFTextLine *line) {
  int32_t end = 0;
  const VKPDFTextChar *characters = lineText(line, &end);
  if (characters == nullptr) return 0;
  int32_t start = 0;
  while (start < end - kGroupSize && characters[start].code == kSpace) ++start;
  // A group of either kind holds leader characters only: a window with any
  // other character, read from its end, moves on past the last such one, so
  // that most of a line's characters are never read and the kind is asked
  // only where one can be.
  for (int32_t position = start; position < end - kGroupSize;) {
    int32_t other = kGroupSize - 1;
    while (other >= 0 && isLeaderChar(characters[position + other].code)) --other;
    if (other >= 0) {
      position += other + 1;
      continue;
    }
    const uint64_t kind = groupKindAt(characters, position, end);
    if (kind == 0) {
      ++position;
      continue;
    }
    if (position == 0) return 0;
    int32_t followingGroups = 0;
    int32_t scan = position + kGroupSize;
    while (groupKindAt(characters, scan, end) == kind) {
      ++followingGroups;
      scan += kGroupSize;
    }
    int32_t tabs = 0, spaces = 0, dots = 0, dotRun = 0;
    bool textFollows = false;
    for (; scan < end; ++scan) {
      const uint16_t code = characters[scan].code;
      if (code == kVKPDFTabChar || code == kVKPDFTabMarker) {
        ++tabs;
        dotRun = 0;
      } else if (code == kSpace) {
        ++spaces;
        dotRun = 0;
      } else if (code == kDot) {
        ++dots;
        ++dotRun;
      } else if (code == kEllipsis) {
        dotRun = 3;
      } else {
        textFollows = true;
        break;
      }
    }
    if (!textFollows) return 0;
    const bool accepted = followingGroups >= kEnoughGroups || dots > 1 || tabs > 0 || dotRun == 3 ||
                          kind == kVKPDFBlankLeader || spaces >= 2;
    return accepted ? kind : 0;
  }
  return 0;
}

double VKPDFCollapseLeader(VKPDFContext *context, VKPDFTextLine *line, double *leaderStart) {
  if (leaderStart != nullptr) *leaderStart = 0;
  int32_t end = 0;
  VKPDFTextChar *characters = lineText(line, &end);
  if (characters == nullptr) return 0;
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  const int32_t base = VKPDFClosedTextCount(block);
  double offset = 0;
  int32_t position = 0;
  while (position < end - kGroupSize) {
    const uint64_t kind = groupKindAt(characters, position, end);
    if (kind == 0 || kind != groupKindAt(characters, position + kGroupSize, end)) {
      offset += characters[position].advance;
      if (leaderStart != nullptr) *leaderStart = offset;
      ++position;
      continue;
    }
    // A tab or space right before the dots (the gap from the title to a
    // leader that starts at a fixed place) belongs to the leader: one tab
    // stands for both, or the line would hold a second tab without a stop.
    int32_t leader = position;
    while (leader > 0 && isBlankLeaderChar(characters[leader - 1].code)) {
      --leader;
      offset -= characters[leader].advance;
      if (leaderStart != nullptr) *leaderStart = offset;
    }
    while (position < end && isLeaderChar(characters[position].code)) {
      offset += characters[position].advance;
      ++position;
    }
    if (position >= end) break;
    // The leader's characters after its first go; the first becomes the tab.
    int32_t found = 0;
    for (int32_t removed = position - 1; removed > leader; --removed) {
      if (VKPDFSkipStyleRunChar(context, base + removed) > 0) ++found;
    }
    if (found > 0 && block != nullptr) giveTabOwnRun(context, block, base + leader);
    // The line gives up the leader's characters after the tab whether or not
    // character runs covered them: the text after the leader moves up over
    // them, and the records left at the end are no text.
    line->freeTail += position - leader - 1;
    characters[leader].code = kVKPDFTabChar;
    double width = line->penX - line->startX;
    int32_t target = leader + 1;
    for (int32_t moved = position; moved < end; ++moved, ++target) {
      width -= characters[moved].advance;
      characters[target] = characters[moved];
    }
    for (; target < end; ++target) characters[target].code = kSpace;
    return width < 0 ? 0 : width;
  }
  return offset < 0 ? 0 : offset;
}
