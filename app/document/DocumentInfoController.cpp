/*
 * Switches a document's inspector between a popover and a detached window by driving a presenter,
 * which holds the truth about what is shown. Each form has its own content view, owned here and
 * released after the presenter has been told to close that form. Calls come from the document
 * window (toggle, resize, close) and back from the presenter (shown, closed, detach), and a
 * callback may arrive while a presenter call is still running. State is therefore put in place
 * before the presenter is called.
 */
#include "app/document/DocumentInfoController.h"

#include "app/document/Document.h"
#include "app/ui/UILog.h"
#include "app/values/DefaultsKey.h"
#include "app/values/UserDefaults.h"

namespace {

// Keeps the state a desktop presenter would show and logs each step.
class LoggedInspectorPresenter : public ui::InspectorPresenter {
 public:
  void showPopover(DocumentInfoViewController &content) override {
    popover_ = true;
    ui::log("inspectorPopoverShown", {{"fileName", content.fileName}});
  }
  bool isPopoverShown() const override { return popover_; }
  void closePopover() override {
    if (!popover_) return;
    popover_ = false;
    ui::log("inspectorPopoverClosed", {});
  }
  void repositionPopover() override {}
  // With no covering reported and no delegate to call back, this presenter's popover stays a
  // popover until it is closed.
  bool popoverCoversWindow() const override { return false; }
  void makeDetachedWindow(DocumentInfoViewController &, const std::string &title) override {
    detached_ = true;
    ui::log("inspectorWindowMade", {{"title", title}});
  }
  bool hasDetachedWindow() const override { return detached_; }
  bool isDetachedWindowVisible() const override { return visible_; }
  void showDetachedWindow() override {
    if (!detached_) return;
    visible_ = true;
    ui::log("inspectorWindowShown", {});
  }
  void placeDetachedWindow(double) override {}
  void destroyDetachedWindow() override {
    if (!detached_) return;
    detached_ = visible_ = false;
    ui::log("inspectorWindowClosed", {});
  }

 private:
  bool popover_ = false;
  bool detached_ = false;
  bool visible_ = false;
};

}  // namespace

std::unique_ptr<ui::InspectorPresenter> makeLoggedInspectorPresenter() {
  return std::make_unique<LoggedInspectorPresenter>();
}

DocumentInfoController::DocumentInfoController(std::shared_ptr<Document> document,
                                               const PresenterMaker &makePresenter)
    : document_(std::move(document)) {
  // The maker receives this controller while presenter_ is still null, so it may keep the
  // reference but must not call back yet.
  if (makePresenter) presenter_ = makePresenter(*this);
  if (!presenter_) presenter_ = makeLoggedInspectorPresenter();
}

// Closes explicitly because the members are destroyed in reverse order, which would free the
// content views before the presenter showing them.
DocumentInfoController::~DocumentInfoController() { closeInspector(); }

std::unique_ptr<DocumentInfoViewController> DocumentInfoController::makeContent() const {
  auto content = std::make_unique<DocumentInfoViewController>();
  content->setDocument(document_);
  content->updateInfo();  // does nothing until the view has loaded
  content->viewDidLoad();
  return content;
}

std::string DocumentInfoController::detachedWindowTitle() const {
  return (document_ ? document_->displayName() : std::string()) + " [Document Inspector]";
}

bool DocumentInfoController::isPopoverShown() const { return presenter_->isPopoverShown(); }
bool DocumentInfoController::hasDetachedWindow() const { return presenter_->hasDetachedWindow(); }
bool DocumentInfoController::isDetachedWindowVisible() const {
  return presenter_->isDetachedWindowVisible();
}

void DocumentInfoController::toggleInspector() {
  // Both tests are needed: content can outlive a popover the toolkit hid by itself, and then the
  // toggle must open a new one.
  if (popoverContent_ && presenter_->isPopoverShown()) {
    presenter_->closePopover();
    popoverContent_.reset();
    return;
  }
  // A visible window is closed and forgotten, while a hidden one comes back with the content it
  // had.
  if (presenter_->hasDetachedWindow()) {
    if (presenter_->isDetachedWindowVisible()) {
      presenter_->destroyDetachedWindow();
      detachedContent_.reset();
    } else {
      presenter_->showDetachedWindow();
    }
    return;
  }
  // A popover the toolkit closed by itself (its tab went behind another)
  // may still show the old view: that view stays alive until the presenter
  // has let the old popover go for the new one.
  std::unique_ptr<DocumentInfoViewController> previous = makeContent();
  // The new view is stored before showPopover, because a presenter may call popoverDidShow from
  // inside it, and that can detach and reset the popover's content.
  popoverContent_.swap(previous);
  presenter_->showPopover(*popoverContent_);
}

void DocumentInfoController::closeInspector() {
  // The detached window goes first: were it hidden and still there, the popover's closing would
  // make popoverDidClose show it again.
  if (presenter_->hasDetachedWindow()) {
    presenter_->destroyDetachedWindow();
    detachedContent_.reset();
  }
  if (popoverContent_) {
    presenter_->closePopover();
    popoverContent_.reset();
  }
}

void DocumentInfoController::windowDidResize() {
  if (!presenter_->hasDetachedWindow() && popoverContent_ && presenter_->isPopoverShown()) {
    presenter_->repositionPopover();
  }
}

void DocumentInfoController::ensureDetachedWindow() {
  if (presenter_->hasDetachedWindow()) return;
  detachedContent_ = makeContent();
  presenter_->makeDetachedWindow(*detachedContent_, detachedWindowTitle());
}

void DocumentInfoController::popoverDidShow() {
  if (!presenter_->popoverCoversWindow() || presenter_->hasDetachedWindow()) return;
  ensureDetachedWindow();
  // Placement comes before showing. If closePopover reports at once, popoverDidClose has already
  // shown the window and the last call merely repeats it.
  presenter_->placeDetachedWindow(
      scrollDuration(UserDefaults::standard().stringForKey("documentViewScrollSpeed")));
  presenter_->closePopover();
  popoverContent_.reset();
  // A presenter that reports the close later does so through popoverDidClose.
  presenter_->showDetachedWindow();
}

void DocumentInfoController::popoverDidClose() {
  if (presenter_->hasDetachedWindow() && !presenter_->isDetachedWindowVisible()) {
    presenter_->showDetachedWindow();
  }
}

void DocumentInfoController::detachRequested() {
  if (!popoverContent_) return;
  ensureDetachedWindow();
  // A detach on request passes 0, where the automatic switch passes the scroll duration.
  presenter_->placeDetachedWindow(0);
  presenter_->closePopover();
  popoverContent_.reset();
  presenter_->showDetachedWindow();
}
