#pragma once

// Lines and text blocks built in code for the tests of line assembly. Used
// by the tests only.

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace ardix::testing {

// A character record of a given advance, measured like a glyph.
inline VKPDFTextChar textChar(uint16_t code, double advance) {
  VKPDFTextChar character{};
  character.code = code;
  character.naturalAdvance = advance;
  character.advance = advance;
  character.measuredWidth = advance;
  return character;
}

// Character records of the text (one per byte), each of the same advance;
// a "\r" is a return of width 0.
inline VKData *textChars(const std::string &text, double advance) {
  auto *list = new VKData(sizeof(VKPDFTextChar), 0, 16, 16, true);
  for (char code : text) {
    auto *slot = static_cast<VKPDFTextChar *>(list->appendElements(1, true));
    *slot = textChar(static_cast<uint8_t>(code), code == '\r' ? 0 : advance);
  }
  return list;
}

// The codes of the text characters of a line.
inline std::u16string lineText(const VKPDFTextLine &line) {
  std::u16string text;
  const VKPDFTextChar *characters = VKPDFLineChars(&line);
  for (int32_t index = 0; index < VKPDFLineTextCount(&line); ++index) {
    text.push_back(static_cast<char16_t>(characters[line.leadingCharacters + index].code));
  }
  return text;
}

inline std::vector<VKPDFTabStop> tabStops(const VKPDFTextLine &line) {
  std::vector<VKPDFTabStop> stops;
  if (line.paragraph.tabStops == nullptr) return stops;
  const auto *first = reinterpret_cast<const VKPDFTabStop *>(line.paragraph.tabStops->bytes());
  stops.assign(first, first + line.paragraph.tabStops->count());
  return stops;
}

// A reading context with one current text block; releases both.
class TextBlockContext {
 public:
  TextBlockContext() : context_(std::make_unique<VKPDFContext>()) {
    VKPDFAttachReconstructionState(context_.get());
    context_->reconstruction->textBlocks.emplace_back();
    block_ = &context_->reconstruction->textBlocks.back();
    block_->bounds = VKRect{kVKPDFUnsetBound, kVKPDFUnsetBound, kVKPDFUnsetBound, kVKPDFUnsetBound};
    context_->reconstruction->currentTextBlock = block_;
  }
  ~TextBlockContext() { VKPDFContextRelease(context_.get()); }
  TextBlockContext(const TextBlockContext &) = delete;
  TextBlockContext &operator=(const TextBlockContext &) = delete;

  VKPDFContext *context() { return context_.get(); }
  VKPDFTextBlock &block() { return *block_; }
  VKPDFTextLine &line() { return block_->line; }
  // Makes the current line hold the text, starting at x with the pen at its
  // end.
  VKPDFTextLine &setLine(const std::string &text, double advance, double startX = 0) {
    VKPDFTextLine &current = line();
    VKPDFReleaseTextLine(&current);
    current.index = VKPDFClosedLineCount(block_);
    current.characters = textChars(text, advance);
    current.startX = startX;
    current.penX = startX;
    for (char code : text) current.penX += code == '\r' ? 0 : advance;
    return current;
  }

 private:
  std::unique_ptr<VKPDFContext> context_;
  VKPDFTextBlock *block_ = nullptr;
};

}  // namespace ardix::testing
