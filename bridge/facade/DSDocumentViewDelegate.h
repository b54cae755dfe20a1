#pragma once

// What an engine document sends to the preview driver's delegate while it is
// read: progress, status texts and the question whether to stop, and what
// the page views send: the page item the user clicked. Implemented by the
// application side; the engine and the views only borrow the delegate, as
// the document's reading observer and the views' click receiver.
//
// Every message but the click may arrive on the reading thread. shouldCancel
// is asked from whichever thread reads, so implementations answer it from
// state that any thread may read (an atomic flag that the driver's
// cancelPreview sets).

#include <cstdint>
#include <memory>

#include "engine/model/VKGlyphEditorAnswer.h"
#include "engine/model/VKReadingObserver.h"
#include "views/DVClickReceiver.h"

class VKData;

class DSDocumentViewDelegate : public VKReadingObserver, public DVClickReceiver {
 public:
  ~DSDocumentViewDelegate() override = default;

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
  void didClickObject(uint32_t /*objectID*/) override {}

  // The engine document's messages, as the preview's.
  void readingProgress(uint16_t percent) final { previewProgressUpdate(percent, nullptr); }
  void readingProgressText(const char *text) final { previewProgressUpdateText(text); }
  bool readingShouldStop() final { return shouldCancel(); }
  void readingGlyphEditor(VKData *fonts, std::shared_ptr<VKGlyphEditorAnswer> answer) final {
    showGlyphEditor(fonts, std::move(answer));
  }
};
