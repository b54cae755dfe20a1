#pragma once

// What an engine document sends to the preview driver's delegate while it is
// read: progress, status texts and the question whether to stop. Implemented
// by the application side; the engine only borrows the delegate.
//
// Every message may arrive on the reading thread. shouldCancel is asked from
// whichever thread reads, so implementations answer it from state that any
// thread may read (an atomic flag that the driver's cancelPreview sets).

#include <cstdint>
#include <memory>

#include "engine/model/VKGlyphEditorAnswer.h"

class VKData;

class DSDocumentViewDelegate {
 public:
  virtual ~DSDocumentViewDelegate() = default;

  // percent is 0 ... 100; text is null when the engine reports a step.
  virtual void previewProgressUpdate(uint16_t percent, const char *text) = 0;
  // text is UTF-8.
  virtual void previewProgressUpdateText(const char *text) = 0;
  virtual bool shouldCancel() = 0;
  // Puts the glyph editor on screen for the fonts' glyphs and returns at
  // once, never waiting for the user; the reading thread then polls the
  // answer's wait flag (every 100 ms) until the editor answers through the
  // shared answer, from any thread. fonts is a VKData of the PDF reader's
  // glyph conversion records (VKGlyphConversionRec pointers, sorted by font
  // name), which the editor reads and assigns characters to in place while
  // the reading thread waits. A delegate without an editor answers at once
  // that nothing was edited.
  virtual void showGlyphEditor(VKData * /*fonts*/, std::shared_ptr<VKGlyphEditorAnswer> answer) {
    answer->answer(false, false);
  }
  // The page views report the id of the page item the user clicked (0 for
  // none), on the main thread.
  virtual void didClickObject(uint32_t /*objectID*/) {}
};
