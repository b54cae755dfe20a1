#pragma once

// Text runs, a page object list and a first text block built in code, for the
// tests of the text reconstruction. Used by the tests only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextFrames.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace ardix::testing {

// What a test run looks like: its text, where it starts and its settings.
// Every glyph advances by size x advanceShare; the font's space is a quarter
// of the size.
struct TextRunSpec {
  std::u16string text;
  double x = 0;
  double y = 0;
  double size = 12;
  int32_t mode = kVKPDFRunAbsolute;
  double rotation = 0;
  double advanceShare = 0.5;
  VKPoint move{};  // the relative move of modes 2 to 4
};

// A context with a page whose object list holds the runs, and the first text
// block opened at the first run as the text-frame builder opens it.
class TextFixture {
 public:
  static constexpr double kFontSpacePerSize = 0.25;

  TextFixture() : context_(std::make_unique<VKPDFContext>()) {
    VKPDFAttachReconstructionState(context_.get());
    page_.objects = new VKData(sizeof(VKPDFPageObject), 0, kCapacity, kCapacity, true);
    addObject(kVKPDFObjectPageStart);
    context_->currentPage = &page_;
  }
  ~TextFixture() {
    VKPDFReleaseTextBlocks(context_.get());
    context_->currentPage = nullptr;
    VKPDFReleasePageObjectList(&page_.objects);
    VKPDFContextRelease(context_.get());
  }
  TextFixture(const TextFixture &) = delete;
  TextFixture &operator=(const TextFixture &) = delete;

  VKPDFContext *context() { return context_.get(); }
  VKPDFPage *page() { return &page_; }

  // A record of the kind at the list's end; the list never moves (its
  // capacity is reserved), so records stay where they are.
  VKPDFPageObject &addObject(int32_t kind) {
    auto *record = static_cast<VKPDFPageObject *>(page_.objects->appendElements(1, true));
    record->index = static_cast<int32_t>(page_.objects->count() - 1);
    record->kind = kind;
    return *record;
  }

  VKPDFPageObject &addRun(const TextRunSpec &spec) {
    VKPDFPageObject &run = addObject(kVKPDFObjectText);
    VKPDFTextRecord &text = run.text;
    text.state.fontSize = spec.size;
    text.state.rotation = spec.rotation;
    text.horizontalScale = text.verticalScale = 1;
    text.placementMode = spec.mode;
    text.origin = text.lineStartPoint = VKPoint{spec.x, spec.y};
    text.relativeMove = spec.move;
    text.font.fontID = 1;
    text.fontSpaceWidthPerSize = kFontSpacePerSize;
    text.characters = new VKData(sizeof(VKPDFTextChar), 0, 8, 8, true);
    for (char16_t code : spec.text) {
      auto *glyph = static_cast<VKPDFTextChar *>(text.characters->appendElements(1, true));
      glyph->code = code;
      glyph->naturalAdvance = glyph->advance = spec.size * spec.advanceShare;
    }
    return run;
  }

  // Opens the first block at the run: its pen at the run's origin and its
  // line started with the run, whose glyphs are then appended.
  VKPDFTextBlock &openBlock(VKPDFPageObject &run) {
    VKPDFReconstructionState &state = *context_->reconstruction;
    VKPDFTextBlock &block = state.textBlocks.emplace_back();
    VKRectInitEmpty(&block.bounds);
    block.firstObject = &run;
    block.penX = run.text.origin.x;
    block.penY = run.text.origin.y;
    state.currentTextBlock = &block;
    VKPDFMeasureSpaceWidth(context(), nullptr, &run.text, &run.text.spaceMetrics);
    VKPDFStartTextLine(context(), &run, &block.line);
    appendGlyphs(run);
    return block;
  }

  // Places the run as the text-frame builder does: its space width, the
  // placement, then its glyphs, unless the placement absorbed it.
  void place(VKPDFPageObject &run) {
    VKPDFTextBlock *block = VKPDFCurrentTextBlock(context());
    if (block == nullptr) return;
    VKPDFMeasureSpaceWidth(context(), block->frame, &run.text, &run.text.spaceMetrics);
    VKPDFPlaceTextRun(context(), block->frame, &run, &block->line);
    if ((run.objectFlags & kVKPDFObjectFlagAbsorbed) == 0 &&
        (run.text.state.textFlags & kVKPDFRunOverprint) == 0)
      appendGlyphs(run);
  }

  // The codes of the line, by default the current block's.
  std::u16string lineText(const VKPDFTextLine *line = nullptr) {
    if (line == nullptr) line = &VKPDFCurrentTextBlock(context())->line;
    std::u16string text;
    for (int32_t index = 0; index < VKPDFLineCharCount(line); ++index)
      text += static_cast<char16_t>(VKPDFLineChars(line)[index].code);
    return text;
  }

 private:
  static constexpr int64_t kCapacity = 64;

  // The glyphs of a placed run, each moving the line's pen by its advance;
  // stands for the run appending in these tests.
  void appendGlyphs(VKPDFPageObject &run) {
    VKPDFTextLine &line = VKPDFCurrentTextBlock(context())->line;
    for (int32_t index = 0; index < VKPDFRunCharCount(&run); ++index) {
      const VKPDFTextChar &glyph = VKPDFRunChars(&run)[index];
      VKPDFAppendTextChar(context(), &line, glyph.code, -1, glyph.advance);
      if (glyph.code != kVKPDFTabChar) line.penX += glyph.advance;
    }
  }

  std::unique_ptr<VKPDFContext> context_;
  VKPDFPage page_;
};

}  // namespace ardix::testing
