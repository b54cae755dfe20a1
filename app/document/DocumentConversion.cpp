// The document's conversions from its window: a conversion of the read
// document (or of its file, when the preview has not read it) on a worker
// thread, counted as a read so that closing waits for it.

#include <mutex>
#include <thread>

#include "app/document/Document.h"
#include "app/values/MainQueue.h"
#include "bridge/VelkErrorType.h"
#include "bridge/conversion/DSConversionController.h"
#include "bridge/session/DSDocumentSession.h"
#include "platform/dispatch/MainQueue.h"

void Document::runConversion(ConversionType type, const std::string &destination,
                             const DSConversionOptions &options,
                             const std::shared_ptr<DSConversionDelegate> &delegate) {
  if (!delegate) return;
  if (!documentViewController_ || !driver_) {
    delegate->conversionFinishedWithError(kDSStatusUnsupportedExportType, type);
    return;
  }
  std::shared_ptr<DSDocumentSession> read = driver_->session();
  // A document the preview has not read (yet) is read again from its file.
  auto made = read && read->document() != nullptr
                  ? VKRef<DSConversionController>::adopt(new DSConversionController(
                        read, destination, type, options, delegate.get()))
                  : VKRef<DSConversionController>::adopt(new DSConversionController(
                        path_, destination, type, options, delegate.get()));
  {
    std::lock_guard lock(conversionMutex_);
    dsConversionController_ = made;
  }
  std::weak_ptr<Document> weak = weak_from_this();
  MainQueue *queue = services_.window.queue;
  // The work item keeps the driver and its delegate; the document, held
  // weakly, counts the run as a read, so that closing waits for it before
  // the engine data goes.
  auto work = [weak, made, delegate, queue] {
    auto document = weak.lock();
    if (!document) return;
    document->runContinuation([&made] { made->prepareConversion(); });
    if (!ardix::platform::MainQueue::isMainThread()) {
      MainQueue &target = queue != nullptr ? *queue : MainQueue::shared();
      target.post([document = std::move(document)] {});
    }
  };
  if (services_.window.runInBackground) {
    services_.window.runInBackground(std::move(work));
  } else {
    std::thread(std::move(work)).detach();
  }
}

VKRef<DSConversionController> Document::dsConversionController() const {
  std::lock_guard lock(conversionMutex_);
  return dsConversionController_;
}
