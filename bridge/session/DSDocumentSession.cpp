/*
 * Keeps a document, its views, its facade and its early spread together behind one mutex. Setters
 * swap members under the lock but let the former objects go after it is released, so their
 * destructors do not run with the mutex held. The facade is made lazily and asks back for the
 * spreads view through a weak pointer. Functions ending in Locked expect the caller to hold the
 * mutex.
 */
#include "bridge/session/DSDocumentSession.h"

#include "engine/model/VKDocument.h"

std::shared_ptr<DSDocumentSession> DSDocumentSession::make() {
  // The constructor is private, which rules out make_shared; shared ownership is needed for
  // weak_from_this in facadeLocked.
  return std::shared_ptr<DSDocumentSession>(new DSDocumentSession());
}

DSDocumentSession::~DSDocumentSession() {
  // The views point into the document: they go first.
  spreadPagesView_ = VKRef<DVDocumentView>();
  masterPagesView_ = VKRef<DVDocumentView>();
  facade_ = VKRef<DSDocumentController>();
  document_ = VKRef<vkReader::VKDocument>();
}

vkReader::VKDocument *DSDocumentSession::document() const {
  std::lock_guard lock(mutex_);
  return document_.get();
}

void DSDocumentSession::setDocument(vkReader::VKDocument *document) {
  // Declared first and so destroyed last: the former document is released on return, after the
  // views and facade reset below.
  VKRef<vkReader::VKDocument> former;
  VKRef<DVDocumentView> formerMasters;
  VKRef<DVDocumentView> formerSpreads;
  VKRef<DSDocumentController> formerFacade;
  {
    std::lock_guard lock(mutex_);
    // Setting the same document again keeps its views, its facade and the disposed state.
    if (document_.get() == document) return;
    former = std::move(document_);
    document_ = VKRef<vkReader::VKDocument>::retain(document);
    formerSpreads = std::move(spreadPagesView_);
    formerMasters = std::move(masterPagesView_);
    formerFacade = std::move(facade_);
    // A new document may have a facade made for it even if the former one was disposed.
    disposed_ = false;
  }
  // Outside the lock, views before their document.
  formerSpreads = VKRef<DVDocumentView>();
  formerMasters = VKRef<DVDocumentView>();
  formerFacade = VKRef<DSDocumentController>();
}

VKRef<DVDocumentView> DSDocumentSession::masterPagesView() const {
  std::lock_guard lock(mutex_);
  return masterPagesView_;
}

VKRef<DVDocumentView> DSDocumentSession::spreadPagesView() const {
  std::lock_guard lock(mutex_);
  return spreadPagesView_;
}

VKRef<DVDocumentView> DSDocumentSession::documentPagesView() const {
  std::lock_guard lock(mutex_);
  // The reference is taken while the lock is held, so another thread cannot release the view in
  // between.
  return VKRef<DVDocumentView>::retain(documentPagesViewLocked());
}

DVDocumentView *DSDocumentSession::documentPagesViewLocked() const {
  // A view without a document pointer is the empty one.
  if (!spreadPagesView_ || spreadPagesView_->mVKDocumentPtr == nullptr) return nullptr;
  return spreadPagesView_.get();
}

void DSDocumentSession::setMasterPagesView(VKRef<DVDocumentView> view) {
  // Declared before the lock guard, so the replaced view is released after the mutex is unlocked.
  VKRef<DVDocumentView> former;
  std::lock_guard lock(mutex_);
  former = std::move(masterPagesView_);
  masterPagesView_ = std::move(view);
  // Links the trees again here as well as in setSpreadPagesView, so they can be given in either
  // order.
  if (spreadPagesView_) spreadPagesView_->mMasterPagesView = masterPagesView_;
}

void DSDocumentSession::setSpreadPagesView(VKRef<DVDocumentView> view) {
  VKRef<DVDocumentView> former;
  std::lock_guard lock(mutex_);
  former = std::move(spreadPagesView_);
  spreadPagesView_ = std::move(view);
  if (spreadPagesView_) spreadPagesView_->mMasterPagesView = masterPagesView_;
}

DSDocumentController *DSDocumentSession::facade() {
  std::lock_guard lock(mutex_);
  // Once disposed, no new facade is made: this is the disposed one, or null if there was no
  // document.
  if (disposed_) return facade_.get();
  return facadeLocked();
}

DSDocumentController *DSDocumentSession::facadeLocked() {
  if (!facade_ && document_) {
    facade_ = DSDocumentController::create(document_.get());
    // The session owns the facade, so a strong pointer in its callback would form a cycle and keep
    // both alive.
    std::weak_ptr<DSDocumentSession> weak = weak_from_this();
    // Borrowed: the session keeps the view while it lives, and the facade
    // asks on the main thread, where views go.
    facade_->setPageViewSource([weak]() -> DVDocumentView * {
      auto session = weak.lock();
      if (!session) return nullptr;
      // This takes the session's mutex, which is not recursive, so the source must not be called
      // with it held. The guard is declared after session and unlocks before that reference goes.
      std::lock_guard sessionLock(session->mutex_);
      return session->documentPagesViewLocked();
    });
  }
  return facade_.get();
}

void DSDocumentSession::dispose() {
  DSDocumentController *controller = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (disposed_) return;
    disposed_ = true;
    // Calls facadeLocked directly, since facade() makes nothing once disposed_ is set.
    controller = facadeLocked();
  }
  // The facade stays with the session until it goes.
  if (controller != nullptr) controller->dispose();
}

bool DSDocumentSession::isDisposed() const {
  std::lock_guard lock(mutex_);
  return disposed_;
}

std::shared_ptr<DSEarlySpread> DSDocumentSession::earlySpread() const {
  std::lock_guard lock(mutex_);
  // The returned copy shares ownership, so a caller's spread survives a later setEarlySpread.
  return earlySpread_;
}

void DSDocumentSession::setEarlySpread(std::shared_ptr<DSEarlySpread> spread) {
  std::shared_ptr<DSEarlySpread> former;
  {
    std::lock_guard lock(mutex_);
    former = std::move(earlySpread_);
    earlySpread_ = std::move(spread);
  }
  // The former spread's reading goes outside the lock.
  former.reset();
}
