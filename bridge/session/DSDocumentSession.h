#pragma once

// What one read made, kept together for as long as its document is open:
// the engine document, the view trees of its master spreads and of its
// spreads, the facade controller made around it, the first spread of a long
// PDF shown while the rest is read, and the page files written from it for
// other programs. The preview driver
// fills it as it reads; the application holds it (through the driver) and
// reaches the document's parts only through it; a conversion of the open
// document draws with its views. The engine records know none of this: the
// spreads' tree holds the master tree it draws master items from.
//
// The members may be asked for from any thread. The document pointer the
// session hands out is borrowed: the session keeps its reference until it
// goes, after its views. Views are built and drawn on the main thread.

#include <memory>
#include <mutex>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/session/DSPageFiles.h"
#include "engine/foundation/containers/VKObject.h"
#include "views/DVPageViews.h"

class DSEarlySpread;

namespace vkReader {
class VKDocument;
}

class DSDocumentSession : public std::enable_shared_from_this<DSDocumentSession> {
 public:
  static std::shared_ptr<DSDocumentSession> make();
  ~DSDocumentSession();
  DSDocumentSession(const DSDocumentSession &) = delete;
  DSDocumentSession &operator=(const DSDocumentSession &) = delete;

  // The engine document read (borrowed from the session), or null.
  vkReader::VKDocument *document() const;
  // Takes a reference to the document and gives up the former one, with
  // the views and the facade made for it.
  void setDocument(vkReader::VKDocument *document);

  // The trees of the master spreads and of the spreads (the one the window
  // shows: the document's, or an empty view for a document shown without
  // spread views).
  VKRef<DVDocumentView> masterPagesView() const;
  VKRef<DVDocumentView> spreadPagesView() const;
  // The spreads' tree when it shows the document's spreads; null for the
  // empty view. Page previews and page exports draw with this one.
  VKRef<DVDocumentView> documentPagesView() const;
  // Keeps the trees; the spreads' tree draws its master items from the
  // masters given with it or before.
  void setMasterPagesView(VKRef<DVDocumentView> view);
  void setSpreadPagesView(VKRef<DVDocumentView> view);

  // The facade controller of the document, made on first use once there is
  // a document; null before. Its page previews are cut out of
  // documentPagesView.
  DSDocumentController *facade();
  // Releases the engine document's data through the facade (made for it
  // when there was none); a second call does nothing.
  void dispose();
  bool isDisposed() const;

  // The first spread of a long PDF, read apart from the document and shown
  // until the whole document's views take its place (null before and
  // after); the session keeps it, its document with it, while its view
  // shows.
  std::shared_ptr<DSEarlySpread> earlySpread() const;
  void setEarlySpread(std::shared_ptr<DSEarlySpread> spread);

  // The page files handed to other programs (a page copied, dragged out or
  // shared), written from the document's pages; they stay until the
  // application ends.
  DSPageFiles &pageFiles() { return pageFiles_; }

 private:
  DSDocumentSession() = default;
  // Under the lock: the facade, made on first use; the document's spreads
  // view.
  DSDocumentController *facadeLocked();
  DVDocumentView *documentPagesViewLocked() const;

  mutable std::mutex mutex_;
  VKRef<vkReader::VKDocument> document_;
  VKRef<DVDocumentView> masterPagesView_;
  VKRef<DVDocumentView> spreadPagesView_;
  VKRef<DSDocumentController> facade_;
  bool disposed_ = false;
  std::shared_ptr<DSEarlySpread> earlySpread_;
  DSPageFiles pageFiles_;
};
