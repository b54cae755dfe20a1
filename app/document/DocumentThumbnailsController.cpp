/*
 * Runs the thumbnail strip of a document window and carries out what its item menu asks for a
 * page. Strip messages carry an item index counted from 0, while navigation, selection and page
 * files count pages from 1. The strip's own controller exists only once setUpThumbnails has found
 * a document, so messages that come earlier are dropped, answered with an empty result or worked
 * out from the index alone. Copy and share ask the document for a file of the page, then pass it
 * to the clipboard or to an application the user picks. Requests about the strip's place go to the
 * window's split controller.
 */
#include "app/document/DocumentThumbnailsController.h"

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/document/MainSecondaryViewController.h"
#include "app/ui/UILog.h"
#include "platform/launch/DesktopLaunch.h"
#include "platform/text/Clipboard.h"

DocumentThumbnailsController::DocumentThumbnailsController(DocumentViewController &owner)
    : owner_(owner) {}

DocumentThumbnailsController::~DocumentThumbnailsController() = default;

// A second call builds a fresh controller and replaces the earlier one; with no document the
// earlier one stays as it is.
void DocumentThumbnailsController::setUpThumbnails() {
  auto owner = owner_.document();
  if (!owner) return;
  ThumbnailServices services;
  // These are the owner's raw settings, null or unset ones included, and not the shared fallbacks
  // that its queue() and analytics() would give.
  services.queue = owner_.services().queue;
  services.runInBackground = owner_.services().runInBackground;
  services.analytics = owner_.services().analytics;
  thumbnailPreviewController_ = std::make_shared<ThumbnailPreviewController>(
      owner, owner_.window() ? owner_.window()->thumbnailStrip() : nullptr, services);
  // The strip asks for its items from here on.
  thumbnailPreviewController_->reloadData();
  ui::log("thumbnails",
          {{"count", static_cast<int64_t>(thumbnailPreviewController_->numberOfItems())}});
}

void DocumentThumbnailsController::thumbnailBound(size_t item) {
  if (thumbnailPreviewController_) thumbnailPreviewController_->itemForIndex(item);
}

void DocumentThumbnailsController::thumbnailUnbound(size_t item) {
  if (!thumbnailPreviewController_) return;
  // An item the controller does not know is passed over.
  if (auto shown = thumbnailPreviewController_->item(item)) shown->viewWillDisappear();
}

void DocumentThumbnailsController::thumbnailSelected(size_t item) {
  if (thumbnailPreviewController_) thumbnailPreviewController_->didSelectItem(item);
}

// The item's own activation comes first. Without a controller or an item, the index alone gives
// the page to scroll to: item 4 is page 5.
void DocumentThumbnailsController::thumbnailActivated(size_t item) {
  if (thumbnailPreviewController_) {
    if (auto shown = thumbnailPreviewController_->item(item)) {
      shown->activate();
      return;
    }
  }
  owner_.navigation().scrollToPage(static_cast<int64_t>(item) + 1, true, false);
}

std::vector<std::pair<std::string, std::string>> DocumentThumbnailsController::thumbnailMenu(
    size_t item) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (!thumbnailPreviewController_) return entries;
  std::shared_ptr<ThumbnailPreviewItem> shown = thumbnailPreviewController_->item(item);
  if (!shown || !shown->pageNumber()) return entries;
  for (const auto &entry : shown->contextualMenu()) entries.emplace_back(entry.title, entry.action);
  return entries;
}

void DocumentThumbnailsController::thumbnailMenuChosen(size_t item, const std::string &action) {
  // The page is the entry's tag, the item's page when its menu was built.
  int64_t page = static_cast<int64_t>(item) + 1;
  if (thumbnailPreviewController_) {
    if (auto shown = thumbnailPreviewController_->item(item)) {
      // The menu is built again to find the tag, so the last entry with this action decides the
      // page. If the item or the entry is not there, the index decides: item 2 gives page 3.
      for (const auto &entry : shown->contextualMenu()) {
        if (entry.action == action) page = entry.tag;
      }
    }
  }
  if (action == "export") {
    // Export concerns the whole document, so the page found above is not used.
    owner_.exports().showExportSheet();
  } else if (action == "copy") {
    writeThumbnailToPasteboard(page);
  } else if (action == "share") {
    shareDocumentView(page);
  }
}

std::optional<std::string> DocumentThumbnailsController::thumbnailDragFile(size_t item) {
  if (!thumbnailPreviewController_) return std::nullopt;
  return thumbnailPreviewController_->pasteboardWriterForItem(item);
}

void DocumentThumbnailsController::copyPreviewToPasteboard(int64_t page) {
  auto owner = owner_.document();
  if (!owner) return;
  // Without a file the method ends before the clipboard is cleared, so the user's earlier contents
  // stay and no notice appears.
  const std::optional<std::string> file = owner->pasteboardFileURL(page, false);
  if (!file) return;
  ardix::platform::Clipboard &clipboard = ardix::platform::Clipboard::general();
  clipboard.clearContents();
  const std::string uri = ardix::platform::FileURIForPath(*file);
  // The same file is offered in two forms: a URI list, whose line ends in CR LF, and the file
  // managers' form, with the verb on a line before the URI. Storing stops at the first refusal, so
  // written is true only when both were taken.
  const std::string uriList = uri + "\r\n";
  const std::string copied = "copy\n" + uri;
  const bool written =
      clipboard.setData("text/uri-list", std::vector<uint8_t>(uriList.begin(), uriList.end())) &&
      clipboard.setData("x-special/gnome-copied-files",
                        std::vector<uint8_t>(copied.begin(), copied.end()));
  ui::log("clipboard", {{"uri", uri}, {"written", written}});
  if (written) {
    owner_.postNotice("Preview was Copied to the Clipboard.");
    owner_.recordEvent("copy_to_pasteboard");
  } else {
    owner_.postNotice("Oops, something went wrong! Could not copy the Preview!");
    owner_.recordEvent("copy_to_pasteboard_fail");
  }
}

void DocumentThumbnailsController::shareDocumentView(int64_t page) {
  if (owner_.progress().hasSheets()) return;
  auto owner = owner_.document();
  if (!owner) return;
  // A page of 0 or below becomes page 1.
  const std::optional<std::string> file = owner->pasteboardFileURL(page >= 1 ? page : 1, true);
  if (!file) return;
  // The chooser's callback holds its own copy of the path and nothing of this object, so an answer
  // that comes after the window has gone does no harm.
  const std::string path = *file;
  ui::current().chooseApplication("image/png", [path](std::optional<std::string> chosen) {
    if (!chosen) return;
    const std::optional<std::string> entry = ardix::platform::DesktopEntryPathForID(*chosen);
    if (!entry) return;
    const ardix::platform::LaunchOutcome outcome =
        ardix::platform::LaunchDesktopEntry(*entry, {path});
    ui::log("openPageImage",
            {{"application", *chosen}, {"path", path}, {"launched", outcome.launched}});
  });
}

// The thumbnail strip.

std::optional<size_t> DocumentThumbnailsController::selectedThumbnail() const {
  return thumbnailPreviewController_ ? thumbnailPreviewController_->selectedItem() : std::nullopt;
}

void DocumentThumbnailsController::selectPage(int64_t page) {
  if (thumbnailPreviewController_) thumbnailPreviewController_->selectPage(page);
}

void DocumentThumbnailsController::thumbnailStripResized() {
  if (thumbnailPreviewController_) thumbnailPreviewController_->updateItemSize();
}

double DocumentThumbnailsController::thumbnailDividerMoved(double proposed) {
  MainSecondaryViewController *split = owner_.mainSecondaryViewController();
  // Without a split controller the divider goes where it was dragged.
  return split != nullptr ? split->constrainSplitPosition(proposed) : proposed;
}

void DocumentThumbnailsController::thumbnailPositionChosen(const std::string &identifier) {
  if (MainSecondaryViewController *split = owner_.mainSecondaryViewController())
    split->changeThumbnailsPosition(identifier);
}

void DocumentThumbnailsController::thumbnailsToggled() {
  if (MainSecondaryViewController *split = owner_.mainSecondaryViewController())
    split->toggleThumbnails();
}
