/*
 * Backs the start window: it builds the line of file types and the start page's address, decides
 * what the page's links do, and carries a drag through to opening documents. draggingEntered
 * judges the first path and records the verdict in accepted_, along with the highlight and the
 * label text from OpenPanelAccessoryVC. Leaving or dropping clears all three. A drop opens
 * documents only if the latest draggingEntered accepted the drag, so that call has to come first.
 */
#include "app/start/GetStartedWindow.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/FileValidator.h"
#include "app/shell/URLSchemeManager.h"
#include "app/shell/VelkAppTool.h"
#include "app/start/NotificationManager.h"
#include "app/start/StartUI.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/DocumentTypeNames.h"
#include "bridge/facade/DSFileRecognition.h"
#include "bridge/facade/DSLocalizedString.h"
#include "platform/MainBundle.h"
#include "platform/net/HTTPClient.h"

GetStartedViewController &GetStartedViewController::shared() {
  static GetStartedViewController controller;
  return controller;
}

std::string GetStartedViewController::fileTypesLabel() {
  std::string names;
  for (const uint32_t type : openableDocumentTypes()) {
    // The line names every type this edition opens, not PDF alone: the
    // editions that open more than PDF would otherwise tell the user that
    // their files cannot be dropped here. PDF keeps its own wording.
    const std::optional<std::string> name =
        type == 7 ? std::optional<std::string>("PDF (Portable Document Format)")
                  : DocumentType::displayName(type);
    // A type without a display name is left out. The comma depends on whether names already holds
    // text, not on the loop position, so a skipped first type leaves no stray separator.
    if (!name) continue;
    if (!names.empty()) names += ", ";
    names += *name;
  }
  return "Supported File Types: " + names;
}

std::optional<std::string> GetStartedViewController::startPageURL() {
  const std::optional<std::string> server = NotificationManager::noticesServer();
  if (!server) return std::nullopt;
  // A missing bundle version leaves "build=" without a value; it does not suppress the page.
  const std::string url = *server + NotificationManager::noticesPath("get_started.php?build=") +
                          ardix::platform::MainBundleValue("CFBundleVersion").value_or("");
  if (!ardix::platform::net::IsAllowedURL(url)) return std::nullopt;
  return url;
}

void GetStartedViewController::showWindow() { start::current().showStartWindow(*this); }

void GetStartedViewController::openFiles() { AppDelegate::shared().openDocument(); }

bool GetStartedViewController::decidePolicy(bool linkActivated,
                                            const std::optional<std::string> &url) {
  // Only activated links are held back; the page's own loads, and navigations without an address,
  // go ahead.
  if (!linkActivated || !url) return true;
  // Links of the start page never run commands: one of the own scheme is
  // not handed to the desktop either, which would give it back to this
  // application as a command from outside.
  if (!URLSchemeManager::isOwnSchemeURL(*url)) ui::current().openURI(*url);
  // Recorded for own-scheme links too, although those are not opened. Returning false keeps the
  // start page in place.
  AppAnalytics::shared().recordEvent("click_get_started_item", {{"link", *url}});
  return false;
}

DragAndDropView::Operation DragAndDropView::draggingEntered(const std::vector<std::string> &paths) {
  accepted_ = !paths.empty() && FileValidator::isOpenable(paths.front());
  if (!accepted_) return Operation::none;
  doHighlight_ = true;
  // Exactly one path is passed however many are dragged, so the label never shows the
  // multiple-files text. The file is recognised here once per drag, not on each update.
  dragText_ = OpenPanelAccessoryVC::textForSelection({paths.front()});
  redraw();
  return Operation::copy;
}

DragAndDropView::Operation DragAndDropView::draggingUpdated(
    const std::vector<std::string> &paths) const {
  // Judges the current paths afresh and changes no state; the drop goes by accepted_, not by this
  // answer.
  return !paths.empty() && FileValidator::isOpenable(paths.front()) ? Operation::copy
                                                                    : Operation::none;
}

void DragAndDropView::draggingExited() {
  doHighlight_ = false;
  accepted_ = false;
  dragText_.clear();
  redraw();
}

bool DragAndDropView::performDragOperation(const std::vector<std::string> &paths) {
  // Copied before the reset below, because the highlight and label must be cleared for a refused
  // drop as well.
  const bool accepted = accepted_;
  doHighlight_ = false;
  accepted_ = false;
  dragText_.clear();
  redraw();
  // Only the first item is judged while dragging; a drag refused then
  // cannot be dropped.
  if (!accepted) return false;
  std::vector<std::string> documents;
  for (const std::string &path : paths) {
    // One item can add several documents or none. The first item decided the highlight, but all
    // items are expanded here, in the order they were dropped.
    const std::vector<std::string> found = FileValidator::documentFiles(path);
    documents.insert(documents.end(), found.begin(), found.end());
  }
  if (documents.empty()) return false;
  ui::log("action", {{"call", std::string("application:openFiles:")}, {"paths", documents}});
  if (open_) {
    open_(documents);
  } else {
    AppDelegate::shared().openFiles(documents);
  }
  return true;
}

bool DragAndDropView::performDragOperation(const std::string &uriList) {
  return performDragOperation(FileValidator::pathsOfURIList(uriList));
}

namespace OpenPanelAccessoryVC {

std::string showDocumentType(const std::optional<VersionEnum> &version, bool multipleFiles) {
  std::string type;
  if (version) {
    for (const char c : version->displayName()) {
      // The loop can go byte by byte because in UTF-8 no part of a multi-byte character equals a
      // space. The no-break space itself needs two bytes there, so it is appended as a string.
      if (c == ' ') {
        type += "\u00A0";
      } else {
        type += c;
      }
    }
  }
  if (multipleFiles) type += "[" + DSLocalizedString("Multiple Files Selected") + "]";
  return DSLocalizedString("Document Type:") + " " + type;
}

double versionNumber(int64_t major, int64_t minor) {
  double fraction = static_cast<double>(minor);
  // A minor of zero or less adds nothing. Otherwise it is divided by 10 until it is below 1: for
  // 16 and 12 the steps are 12, 1.2, 0.12, giving 16.12. Minors 1 and 10 therefore both end as .1.
  if (minor < 1) fraction = 0;
  while (fraction >= 1) fraction /= 10;
  return static_cast<double>(major) + fraction;
}

std::string textForSelection(const std::vector<std::string> &paths) {
  // An empty selection gives the bare label, and several paths give the multiple-files text
  // without any file being recognised.
  if (paths.size() != 1) return showDocumentType(std::nullopt, paths.size() > 1);
  const std::optional<DSDocumentTypeVersion> first = DSFileRecognition(paths.front()).first();
  if (!first) return showDocumentType(std::nullopt, false);
  return showDocumentType(
      VersionEnum::from(first->documentType,
                        versionNumber(first->fileVersion.major, first->fileVersion.minor)),
      false);
}

}  // namespace OpenPanelAccessoryVC
