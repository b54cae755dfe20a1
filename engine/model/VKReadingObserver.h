#pragma once

// Who follows the work on an engine document: percentages and status texts
// as the work goes, the question whether to stop, and the glyph editor for
// fonts whose glyphs have no usable character. The document borrows its
// observers; whoever sets one clears it before the observer goes.
//
// Every message may arrive on the working thread. readingShouldStop is
// asked from whichever thread works, so implementations answer it from
// state that any thread may read.

#include <cstdint>
#include <memory>

#include "engine/model/VKGlyphEditorAnswer.h"

class VKData;

class VKReadingObserver {
 public:
  virtual ~VKReadingObserver() = default;

  // percent is 0 ... 100.
  virtual void readingProgress(uint16_t percent) = 0;
  // text is UTF-8.
  virtual void readingProgressText(const char *text) = 0;
  virtual bool readingShouldStop() = 0;
  // Puts the glyph editor on screen for the fonts' glyphs and returns at
  // once, never waiting for the user; the working thread then polls the
  // answer's wait flag until the editor answers. fonts is a VKData of the
  // PDF reader's glyph conversion records (VKGlyphConversionRec pointers,
  // sorted by font name), which the editor reads and assigns characters to
  // in place while the working thread waits. An observer without an editor
  // answers at once that nothing was edited.
  virtual void readingGlyphEditor(VKData * /*fonts*/, std::shared_ptr<VKGlyphEditorAnswer> answer) {
    answer->answer(false, false);
  }
};
