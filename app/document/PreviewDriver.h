#pragma once

// What a document window asks of its preview driver: the preview road and
// the queries about the document it read, and the document session that
// holds what the read made. DSPreviewDriver answers with the bridge's
// DSDocumentViewController; tests put fakes in its place.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/DSDocumentError.h"
#include "bridge/facade/DSDocumentViewControllerDelegate.h"
#include "bridge/facade/DSPrintOperation.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "platform/imageio/BitmapImage.h"

class DSDocumentSession;
class DVDocumentView;

class PreviewDriver {
 public:
  virtual ~PreviewDriver() = default;

  // The preview road, on the calling thread (a worker).
  virtual void preparePreview(bool selectableText, bool reportUsage, bool checkUnknownGlyphs) = 0;
  // From any thread.
  virtual void cancelPreview() = 0;

  virtual VKRef<DVDocumentView> spreadPagesView() const = 0;
  virtual uint32_t pageCount() const = 0;
  virtual uint32_t spreadCount() const = 0;
  virtual std::optional<std::string> layoutName() const = 0;
  virtual std::optional<std::vector<std::string>> layoutNames() = 0;
  virtual std::optional<std::string> defaultLayoutName() = 0;
  virtual bool setLayout(const std::string &name) = 0;
  virtual std::optional<std::vector<DSDocumentError>> documentErrors() const = 0;
  // Why the file did not open, in words a user can act on; none when the
  // reader only failed.
  virtual std::optional<std::string> openFailureText() const { return std::nullopt; }
  virtual uint32_t getDocumentType() const = 0;
  // -1 before a document was read.
  virtual double documentVersion() const = 0;
  // What the read made (the engine document, its views, its facade); the
  // same session for the driver's life, null without one.
  virtual std::shared_ptr<DSDocumentSession> session() const = 0;

  // Page number from 1: the page's rectangle in the page views and the
  // rectangle of its spread (the zero rectangle without a document).
  virtual VKCGRect pageRectForPage(uint32_t) const { return {}; }
  virtual VKCGRect pageViewForPage(uint32_t) const { return {}; }
  // A one-page PDF of the page (empty without views); main thread.
  virtual std::vector<uint8_t> pdfDataForPage(uint32_t) { return {}; }
  // The page as an image at one pixel per point; main thread.
  virtual std::optional<ardix::platform::BitmapImage> imagePreviewForPage(uint32_t) {
    return std::nullopt;
  }
  // The page as an image no wider and no taller than maxSide pixels (a
  // thumbnail); main thread.
  virtual std::optional<ardix::platform::BitmapImage> thumbnailForPage(uint32_t page,
                                                                       double /*maxSide*/) {
    return imagePreviewForPage(page);
  }
  // The operation that prints the preview's pages; none without pages.
  virtual std::optional<DSPrintOperation> printOperation() { return std::nullopt; }
};

// Makes the driver of a file reporting to the delegate.
using PreviewDriverMaker = std::function<std::shared_ptr<PreviewDriver>(
    const std::string &path, std::shared_ptr<DSDocumentViewControllerDelegate> delegate)>;

// The bridge's preview driver. An encrypted PDF's password is asked with the
// password alert on the main thread.
std::shared_ptr<PreviewDriver> makeDSPreviewDriver(
    const std::string &path, std::shared_ptr<DSDocumentViewControllerDelegate> delegate);
