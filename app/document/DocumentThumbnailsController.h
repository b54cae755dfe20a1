#pragma once

// The thumbnail strip of a document window: made once the preview has
// finished, its messages (items bound, selected, activated, dragged, the
// item menu), its place beside the pages, and what the item menu does with
// a page: copy it to the clipboard or open its image in another
// application.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/document/ThumbnailPreviewController.h"

class DocumentViewController;

class DocumentThumbnailsController {
 public:
  explicit DocumentThumbnailsController(DocumentViewController &owner);
  ~DocumentThumbnailsController();

  void setUpThumbnails();
  ThumbnailPreviewController *thumbnailPreviewController() const {
    return thumbnailPreviewController_.get();
  }
  std::optional<size_t> selectedThumbnail() const;
  // Selects page n's item (from 1), when the strip exists.
  void selectPage(int64_t page);

  void thumbnailBound(size_t item);
  void thumbnailUnbound(size_t item);
  void thumbnailStripResized();
  void thumbnailSelected(size_t item);
  void thumbnailActivated(size_t item);
  // The item's menu entry `action` for the page of the entry's tag.
  void thumbnailMenuChosen(size_t item, const std::string &action);
  // The item's menu (title, action); none before the item has shown.
  std::vector<std::pair<std::string, std::string>> thumbnailMenu(size_t item);
  std::optional<std::string> thumbnailDragFile(size_t item);
  double thumbnailDividerMoved(double proposed);
  void thumbnailPositionChosen(const std::string &identifier);
  void thumbnailsToggled();

  // Copies page `page`'s PDF file to the clipboard and posts a notice.
  void copyPreviewToPasteboard(int64_t page);
  void writeThumbnailToPasteboard(int64_t page) { copyPreviewToPasteboard(page); }
  // "Open Page Image With…": the page's PNG file in a chosen application
  // (page below 1: page 1). The desktop has no sharing-service picker; its
  // way of handing a file on is the application chooser, which takes the
  // file alone (the document's name travels in the file's name).
  void shareDocumentView(int64_t page);

 private:
  DocumentViewController &owner_;
  std::shared_ptr<ThumbnailPreviewController> thumbnailPreviewController_;
};
