#pragma once

// Text blocks of closed lines built in code, for the tests of paragraphs and
// stories. Used by the tests only.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace ardix::testing {

// One line: its text, where it starts and how wide each character is.
struct TestLine {
  std::u16string text;
  double startX = 0;
  double startY = 0;
  double advance = 5;  // of every character
  double size = 10;
  bool closed = true;  // ends with a return
};

// Appends the lines as the closed lines of a new current block of the
// context; the block's bounds enclose them. Each line's lead-word width is
// its first word's width, as line closing measures it.
inline VKPDFTextBlock *addTestBlock(VKPDFContext *context, const std::vector<TestLine> &lines) {
  VKPDFReconstructionState &state = *context->reconstruction;
  VKPDFTextBlock &block = state.textBlocks.emplace_back();
  state.currentTextBlock = &block;
  block.closedLines = new VKData(sizeof(VKPDFTextLine), 0, 16, 16, true);
  block.bounds = VKRect{kVKPDFUnsetBound, kVKPDFUnsetBound, -kVKPDFUnsetBound, -kVKPDFUnsetBound};
  int32_t index = 0;
  for (const TestLine &source : lines) {
    auto *line = static_cast<VKPDFTextLine *>(block.closedLines->appendElements(1, true));
    line->index = index++;
    line->flags = kVKPDFLineClosed;
    line->startX = source.startX;
    line->startY = line->penY = source.startY;
    line->spaceWidth = source.advance;
    line->paragraph.largestSize = line->paragraph.largestCompanion = source.size;
    std::u16string text = source.text;
    if (source.closed) text += char16_t{kVKPDFReturnChar};
    line->characters = new VKData(sizeof(VKPDFTextChar), 0, 64, 64, true);
    double pen = source.startX;
    bool leadWordDone = false;
    for (char16_t code : text) {
      auto *character = static_cast<VKPDFTextChar *>(line->characters->appendElements(1, true));
      character->code = character->source = code;
      const double advance = code == kVKPDFReturnChar ? 0 : source.advance;
      character->naturalAdvance = character->advance = character->measuredWidth = advance;
      pen += advance;
      if (code != kVKPDFReturnChar) line->lastCharacter = code;
      if (!leadWordDone) {
        if (VKIsBreakChar(code)) {
          leadWordDone = true;
          if (!VKIsUnicodeSpace(code) && !VKIsTabChar(code)) line->leadWordWidth += advance;
        } else {
          line->leadWordWidth += advance;
        }
      }
    }
    line->penX = pen;
    block.bounds.left = std::min(block.bounds.left, line->startX);
    block.bounds.right = std::max(block.bounds.right, line->penX);
    block.bounds.top = std::min(block.bounds.top, line->startY - source.size);
    block.bounds.bottom = std::max(block.bounds.bottom, line->startY + source.size * 0.2);
  }
  // A line without a first word measures the block's width.
  for (int32_t at = 0; at < VKPDFClosedLineCount(&block); ++at) {
    VKPDFTextLine &line = VKPDFClosedLines(&block)[at];
    if (line.leadWordWidth == 0) line.leadWordWidth = block.bounds.right - block.bounds.left;
  }
  return &block;
}

inline VKPDFTextLine &testLine(VKPDFTextBlock *block, int32_t index) {
  return VKPDFClosedLines(block)[index];
}

// The text of the block's lines as the story takes it.
inline std::u16string testBlockText(const VKPDFTextBlock *block) {
  std::u16string text;
  for (int32_t index = 0; index < VKPDFClosedLineCount(block); ++index) {
    const VKPDFTextLine &line = VKPDFClosedLines(block)[index];
    const VKPDFTextChar *characters = VKPDFLineChars(&line);
    for (int32_t at = line.leadingCharacters; at < VKPDFLineCharCount(&line) - line.freeTail;
         ++at) {
      if (characters[at].code != 0) text += static_cast<char16_t>(characters[at].code);
    }
  }
  return text;
}

}  // namespace ardix::testing
