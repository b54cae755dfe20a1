#pragma once

// What the preview driver (DSDocumentViewController) tells the application
// about one preview: progress, the layout question of a multi-layout
// project, and exactly one final message (previewFinished,
// previewFinishedWithError, previewCanceled or previewAborted). It extends
// the engine's preview delegate, whose messages (progress, status texts,
// shouldCancel, the glyph editor, clicks on page items) the engine document
// and the page views send.
//
// The road's messages arrive on the thread that runs the preview; the
// delegate moves its interface work to the main queue itself.

#include <cstdint>
#include <functional>
#include <memory>

#include "bridge/facade/DSDocumentViewDelegate.h"
#include "engine/foundation/io/VKFileVersion.h"

class DSEarlySpread;

class DSDocumentViewControllerDelegate : public DSDocumentViewDelegate {
 public:
  // The id of the page item the user clicked, 0 for none.
  void didClickObject(uint32_t objectID) override = 0;
  // After a good read of a project with two or more layouts: the preview
  // goes on when the closure runs (once; later calls do nothing). Select the
  // layout (setLayout) before running it.
  virtual void promptToUpdateSelectedLayoutWithClosure(std::function<void()> closure) = 0;
  // Whether to preview the file as this candidate; asked per candidate in
  // recognition order, possibly twice for the same one, so it must answer
  // the same way each time.
  virtual bool canPreview(uint32_t documentType, double version) = 0;
  void previewProgressUpdate(uint16_t percent, const char *text) override = 0;
  void previewProgressUpdateText(const char *text) override = 0;
  // While a long PDF is read: its first spread, read on its own, to show
  // until the preview finishes. Comes before the final message, or not at
  // all; let it go on the main thread.
  virtual void previewFirstSpread(std::shared_ptr<DSEarlySpread>) {}
  virtual void previewFinished() = 0;
  virtual void previewFinishedWithError(int64_t status) = 0;
  virtual void previewCanceled() = 0;
  bool shouldCancel() override = 0;
  // No reader was made: the last candidate asked (the accepted one when its
  // type has no reader).
  virtual void previewAborted(uint32_t documentType, FileVersion version) = 0;
};
