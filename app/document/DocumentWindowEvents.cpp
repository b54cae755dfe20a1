/*
 * Takes a document window's user input and hands each event to the part of the owner that handles
 * it, keeping no state beyond the owner reference. Key changes go out as named notifications,
 * mouse events go to the scroll view, and the zoom, page and thumbnail controls are plain calls to
 * their controllers. A mouse press has the longest path: the scroll view gets it first, and if
 * neither the space nor the command key is down, the view tree is searched for a spread layer to
 * receive it. Closing depends on the owner's progress count.
 */
#include "app/document/DocumentWindowEvents.h"

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/document/MainSecondaryViewController.h"
#include "app/ui/UILog.h"
#include "views/DVPageViews.h"

DocumentWindowEvents::DocumentWindowEvents(DocumentViewController &owner) : owner_(owner) {}

void DocumentWindowEvents::windowCloseRequested() {
  // A window with a progress sheet stays open: its work ends first.
  if (owner_.progress().progressCount() > 0) {
    ui::log("windowCloseRefused", {{"reason", std::string("progress")}});
    return;
  }
  // Both closings sit behind the progress test, so a refused request leaves the inspector open as
  // well.
  owner_.inspector().closeInspector();
  owner_.closeDocument();
}

// The same condition as in windowCloseRequested, but without side effects. The two must stay in
// step, or the window could be told it may close and then be refused.
bool DocumentWindowEvents::windowMayClose() const { return owner_.progress().progressCount() == 0; }

void DocumentWindowEvents::modifierFlagsChanged(bool command) {
  // Only the release is posted here, as the press arrives through commandKeyDown; a call with
  // command true does nothing.
  if (!command) owner_.notifications().post("CommandKeyUp");
}

// The window posts the space bar and the Command (Ctrl) key going down as
// well as up: without those senders the scroll view's hand and zoom tools
// could never start, and users expect a held space bar to move the pages
// and a Ctrl drag to zoom.
void DocumentWindowEvents::spaceKeyChanged(bool down) {
  owner_.notifications().post(down ? "SpaceKeyDown" : "SpaceKeyUp");
}

void DocumentWindowEvents::commandKeyDown() { owner_.notifications().post("CommandKeyDown"); }

void DocumentWindowEvents::mouseExited() { owner_.notifications().post("ExitedView"); }

void DocumentWindowEvents::mouseDown(const DVEvent &event) {
  DocumentScrollView *scrollView = owner_.documentScrollView();
  if (scrollView == nullptr) return;
  scrollView->mouseDown();
  // With either key held the press belongs to the hand or zoom tool, so the page views must not
  // act on it as well.
  if (scrollView->spaceKeyIsDown() || scrollView->commandKeyIsDown()) return;
  // A click on the pages goes to the spread layer under it.
  std::shared_ptr<PreviewDriver> driver = owner_.driver();
  VKRef<DVDocumentView> root = driver ? driver->spreadPagesView() : VKRef<DVDocumentView>();
  if (!root) return;
  DVView *target = nullptr;
  DVView *view = root.get();
  VKPoint point = event.locationInView;
  // Goes down one level per pass, into one child under the point, until there is none. The target
  // ends as the deepest spread layer met, so a press on a view nested in a layer still goes to
  // that layer. A branch once entered is not left again, even if it holds no spread layer.
  while (view != nullptr) {
    if (view->getViewType() == kDVViewTypeSpreadLayer) target = view;
    DVView *next = nullptr;
    const auto &subviews = view->subviews();
    // Walked backwards so that the later of two overlapping siblings wins.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
      const VKCGRect frame = (*it)->frame();
      // The frame and the point are both in the parent's coordinates; the next pass needs the
      // point in the child's own.
      const VKPoint local = (*it)->convertPoint(point, view);
      // Near edges count as inside and far edges do not: a frame at x 0 with width 100 takes 0 but
      // not 100, so neighbours never both claim a shared edge.
      if (!(*it)->isHidden() && point.x >= frame.x && point.x < frame.x + frame.width &&
          point.y >= frame.y && point.y < frame.y + frame.height) {
        next = *it;
        point = local;
        break;
      }
    }
    view = next;
  }
  if (target == nullptr) return;
  // Works on a copy because the caller's event is const and its location is relative to the root,
  // while the layer expects its own coordinates.
  DVEvent local = event;
  local.locationInView = target->convertPoint(event.locationInView, root.get());
  if (target->acceptsFirstMouse(&local)) target->mouseDown(local);
}

void DocumentWindowEvents::mouseDragged(double dx, double dy) {
  if (DocumentScrollView *scrollView = owner_.documentScrollView())
    scrollView->mouseDragged(dx, dy);
}

void DocumentWindowEvents::mouseUp() {
  if (DocumentScrollView *scrollView = owner_.documentScrollView()) scrollView->mouseUp();
}

void DocumentWindowEvents::zoomActionChosen(const std::string &action) {
  owner_.zoom().zoomActionChosen(action);
}

void DocumentWindowEvents::zoomTextEntered(const std::string &text) {
  owner_.zoom().setZoomLevelFromText(text);
}

void DocumentWindowEvents::zoomSliderMoved(int32_t value) {
  owner_.zoom().setZoomLevelFromSlider(value);
}

void DocumentWindowEvents::pagePopUpChosen(std::optional<size_t> item, const std::string &text) {
  owner_.navigation().didSelectPage(item, text);
}

void DocumentWindowEvents::pagePopUpTextEntered(const std::string &text) {
  owner_.navigation().pagePopUpEditingEnded(text);
}

void DocumentWindowEvents::layoutChosen(const std::string &title) {
  owner_.navigation().didSelectLayout(title);
}

void DocumentWindowEvents::visibleAreaChanged(bool resized) {
  // On a resize the zoom is told first, so any magnification it changes is in place before the
  // navigation looks at the bounds.
  if (resized) owner_.zoom().previewFrameChanged();
  owner_.navigation().previewBoundsChanged();
}

void DocumentWindowEvents::thumbnailBound(size_t item) { owner_.thumbnails().thumbnailBound(item); }

void DocumentWindowEvents::thumbnailUnbound(size_t item) {
  owner_.thumbnails().thumbnailUnbound(item);
}

void DocumentWindowEvents::thumbnailStripResized() { owner_.thumbnails().thumbnailStripResized(); }

void DocumentWindowEvents::thumbnailSelected(size_t item) {
  owner_.thumbnails().thumbnailSelected(item);
}

void DocumentWindowEvents::thumbnailActivated(size_t item) {
  owner_.thumbnails().thumbnailActivated(item);
}

void DocumentWindowEvents::thumbnailMenuChosen(size_t item, const std::string &action) {
  owner_.thumbnails().thumbnailMenuChosen(item, action);
}

std::vector<std::pair<std::string, std::string>> DocumentWindowEvents::thumbnailMenu(size_t item) {
  return owner_.thumbnails().thumbnailMenu(item);
}

std::optional<std::string> DocumentWindowEvents::thumbnailDragFile(size_t item) {
  return owner_.thumbnails().thumbnailDragFile(item);
}

double DocumentWindowEvents::thumbnailDividerMoved(double proposed) {
  return owner_.thumbnails().thumbnailDividerMoved(proposed);
}

void DocumentWindowEvents::thumbnailPositionChosen(const std::string &identifier) {
  owner_.thumbnails().thumbnailPositionChosen(identifier);
}

void DocumentWindowEvents::thumbnailsToggled() { owner_.thumbnails().thumbnailsToggled(); }

void DocumentWindowEvents::windowResized() { owner_.inspector().windowDidResize(); }
