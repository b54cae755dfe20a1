#pragma once

// The preview driver: gets a document on screen for the document window.
// preparePreview runs the whole road on the calling thread (a worker in the
// application): recognition, the delegate's choice of document type, the
// reader, the read, post-processing and the page views, reporting progress
// and exactly one final message to the delegate. Afterwards the controller
// owns the engine document and answers the window's queries about it (page
// counts and rectangles, page PDF data and images, a print job, layouts,
// errors, the page views).
//
// What the road makes (the engine document, its views, its facade) goes into
// the controller's document session, which the application holds; the read
// holds a reference of its own to the document, so the document outlives a
// controller dropped mid-read. cancelPreview may be called from any thread:
// the engine's cancellation test then answers yes for this preview. Views
// are made and drawn on the main thread; the queries that draw hop there
// synchronously, so the main thread must never wait for a preview. The
// controller's reference count is not atomic: a query from a worker relies
// on the reference its caller holds and never retains the controller.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/DSDocumentError.h"
#include "bridge/facade/DSDocumentReading.h"
#include "bridge/facade/DSDocumentTypeVersion.h"
#include "bridge/facade/DSDocumentViewControllerDelegate.h"
#include "bridge/facade/DSPreviewLayouts.h"
#include "bridge/facade/DSPreviewSettings.h"
#include "bridge/facade/DSPrintOperation.h"
#include "bridge/session/DSDocumentSession.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/pdf/file/security/VKPDFEncryption.h"
#include "platform/imageio/BitmapImage.h"
#include "views/DVPageViews.h"

class VKFilePath;
class VKInputStream;
namespace vkReader {
class VKDocument;
}

// Statuses of the preview road.
constexpr int64_t kDSPreviewNoSpreadView = -7;
constexpr int64_t kDSPreviewNothingRecognised = -8;
constexpr int64_t kDSPreviewNoFilePath = -23;
constexpr int64_t kDSPreviewNoStream = -24;
constexpr int64_t kDSPreviewOpenFailed = -25;

// How many spreads hold their views at a time beyond those one drawing
// needs (the window's pages and the thumbnails in sight).
inline constexpr size_t kDSPreviewSpreadsKept = 8;

// The largest file a reading loads into memory (DSReadFileSizeLimit, for
// every road); a larger one ends the preview with -24.
inline constexpr int64_t kDSPreviewDefaultFileSizeLimit = kDSReadDefaultFileSizeLimit;
int64_t DSPreviewFileSizeLimit();
void DSSetPreviewFileSizeLimit(int64_t bytes);

class DSPreviewRelay;

// The first page of a PDF read alone, while the whole document is read, and
// its views. Its views go on the main thread before its document.
class DSEarlySpread {
 public:
  DSEarlySpread(VKRef<vkReader::VKDocument> document, VKRef<VKInputStream> stream,
                VKRef<DVDocumentView> view, VKRef<DVDocumentView> masters);
  ~DSEarlySpread();
  DSEarlySpread(const DSEarlySpread &) = delete;
  DSEarlySpread &operator=(const DSEarlySpread &) = delete;

  const VKRef<DVDocumentView> &view() const { return view_; }
  // The page's rectangle in the view (page number from 1).
  VKCGRect pageRectForPage(uint32_t pageNumber) const;

 private:
  VKRef<vkReader::VKDocument> document_;
  VKRef<VKInputStream> stream_;
  VKRef<DVDocumentView> view_;
  VKRef<DVDocumentView> masters_;
};

// Reads the first page of the PDF at path and builds its views; null when
// it cannot, or when `stop` answers true meanwhile.
std::shared_ptr<DSEarlySpread> DSReadEarlySpread(const std::string &path,
                                                 std::function<bool()> stop);

class DSDocumentViewController : public VKObject {
 public:
  using Delegate = DSDocumentViewControllerDelegate;

  // For a file; nothing is read yet.
  static VKRef<DSDocumentViewController> initWithFilePath(const std::string &path,
                                                          std::shared_ptr<Delegate> delegate);
  // Around a document that is already read (retained): its preview builds
  // the views without reading.
  static VKRef<DSDocumentViewController> initWithVkDocument(vkReader::VKDocument *document,
                                                            std::shared_ptr<Delegate> delegate);

  // True when recognition finds at least one candidate for the file.
  static bool recognizeDoc(const std::string &path);

  // The preview road, on the calling thread.
  void preparePreview(bool selectableText, bool reportUsage, bool checkUnknownGlyphs);
  // Builds the page views and hands them over; ends with previewFinished,
  // or previewFinishedWithError -8 (no document) or -7 (no spread view for a
  // type that needs one).
  void finalizePreview(vkReader::VKDocument *document, bool selectableText);
  // Recognises documentPath and asks the delegate about each candidate until
  // it accepts one, which becomes documentType. The whole list; absent when
  // the file cannot be opened.
  std::optional<std::vector<DSDocumentTypeVersion>> recognizeDoc();
  void cancelPreview();
  bool isCanceling() const { return canceling_->load(); }

  // Queries.
  uint32_t pageCount() const;
  uint32_t spreadCount() const;
  uint32_t masterSpreadCount() const;
  // The layouts of a multi-layout project and the display flags, as
  // long-lived as the controller.
  DSPreviewLayouts &layouts() { return layouts_; }
  DSPreviewSettings &settings() { return settings_; }
  // Page number from 1 over all spreads; the zero rectangle without a
  // document.
  VKCGRect pageRectForPage(uint32_t pageNumber) const;
  VKCGRect pageViewForPage(uint32_t pageNumber) const;
  // A one-page PDF of the page's rectangle in the spreads view, vectors
  // kept; empty without views. Drawn on the main thread.
  std::vector<uint8_t> pdfDataForPage(uint32_t pageNumber);
  // The same rectangle as an image at one pixel per point; absent without
  // views. The views draw the image themselves rather than through the PDF
  // data of the page, which would have to be rasterised again and would give
  // the same picture.
  std::optional<ardix::platform::BitmapImage> imagePreviewForPage(uint32_t pageNumber);
  // The same at `scale` pixels per point (a thumbnail's).
  std::optional<ardix::platform::BitmapImage> imagePreviewForPage(uint32_t pageNumber,
                                                                  double scale);
  // A print job of every page; absent without a document.
  std::optional<DSPrintOperation> printOperation();
  double documentVersion() const;
  uint32_t getDocumentType() const { return documentType_.load(); }
  std::optional<std::vector<DSDocumentError>> documentErrors() const;
  // Why the document's reader did not open the file, when it knows
  // (DSDocumentHelper::openFailureText); none otherwise.
  std::optional<std::string> openFailureText() const;
  // The master-page views of the first layer's spread-layer views, in page
  // order; built once.
  const std::vector<VKRef<DVView>> &getPageViews();
  void didSelectObject(uint32_t objectID);
  void setCurSelectedObj(vkReader::VKDocument *document, uint32_t objectID);
  void redraw() {}
  void setToolType(int32_t) {}

  // Accessors.
  std::string documentPath() const;
  void setDocumentPath(const std::string &path);
  // What the road made; the same session for the controller's life.
  const std::shared_ptr<DSDocumentSession> &session() const { return session_; }
  vkReader::VKDocument *vkDocument() const { return session_->document(); }
  vkReader::VKDocument *getVkDocument() const { return vkDocument(); }
  // The session takes a reference to the document and gives up the former
  // one, with its views.
  void setVkDocument(vkReader::VKDocument *document);
  uint32_t documentType() const { return documentType_.load(); }
  void setDocumentType(uint32_t type) { documentType_.store(type); }
  std::shared_ptr<Delegate> documentViewDelegate() const;
  void setDocumentViewDelegate(std::shared_ptr<Delegate> delegate);
  bool canceling() const { return isCanceling(); }
  void setCanceling(bool canceling) { canceling_->store(canceling); }
  VKRef<DVDocumentView> masterPagesView() const;
  VKRef<DVDocumentView> spreadPagesView() const;
  void setMasterPagesView(VKRef<DVDocumentView> view);
  void setSpreadPagesView(VKRef<DVDocumentView> view);
  void setPageViews(std::vector<VKRef<DVView>> views) { pageViews_ = std::move(views); }
  // Who is asked for the password of an encrypted PDF; without one the read
  // of such a file is cancelled.
  void setPasswordProvider(VKPDFPasswordProvider provider) {
    passwordProvider_ = std::move(provider);
  }

 protected:
  DSDocumentViewController();
  ~DSDocumentViewController() override;

 private:
  friend class DSPreviewLayouts;
  struct Run;
  struct EarlyReading;
  // After the layout choice: post-processing, then endRoad.
  void finishRoad(const std::shared_ptr<Run> &run);
  // Drops the road's stream and path and reports: previewCanceled, the
  // failure's status, or the page views.
  void endRoad(const std::shared_ptr<Run> &run);
  // Asks the delegate about each candidate until it accepts one, which
  // becomes documentType.
  void askDelegateAbout(const std::vector<DSDocumentTypeVersion> &candidates);
  void sendProgress(uint16_t percent, const char *text);
  std::shared_ptr<Delegate> delegate() const;
  vkReader::VKDocument *readDocumentForQueries() const;

  mutable std::mutex mutex_;  // the path and the delegate
  std::string documentPath_;
  std::shared_ptr<DSDocumentSession> session_ = DSDocumentSession::make();
  std::atomic<uint32_t> documentType_{0};
  std::shared_ptr<DSPreviewRelay> relay_;
  std::shared_ptr<std::atomic<bool>> canceling_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<VKRef<DVView>> pageViews_;
  bool pageViewsBuilt_ = false;
  VKPDFPasswordProvider passwordProvider_;
  // The stream the reader borrows, where the document cannot keep it.
  VKRef<VKInputStream> sourceStream_;
  DSPreviewLayouts layouts_{*this};
  DSPreviewSettings settings_;
};
