#pragma once

// The object view of a read document for the application: document() builds
// the document facade of an engine document once it is marked as read. The
// application makes one around the engine document of a finished preview
// and disposes of it when done, which releases the document's data (the
// facades then answer neutrally). The controller also has a road of its own
// that reads a file without a preview (createWithFilePath, prepare),
// reporting to a DSDocumentDelegate; the reader that road makes is the
// controller's. The engine document keeps no document delegate: on that
// road it reports its reading to nobody, and the delegate hears the outcome
// from the controller. Single objects and element lists are asked of the
// document facade, which holds them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentDelegate.h"
#include "bridge/facade/DSDocumentObject.h"
#include "engine/foundation/containers/VKObject.h"

class VKInputStream;
namespace vkReader {
class VKDocument;
}

// Statuses of the read road.
constexpr int64_t kDSControllerNothingRecognised = -8;
constexpr int64_t kDSControllerReadFailed = -22;
constexpr int64_t kDSControllerNoFilePath = -23;
constexpr int64_t kDSControllerNoStream = -24;
// A reader that does not open its file answers -25 ("FILE MANAGER ERROR"),
// the code the preview road gives for the same failure, rather than -23:
// "FILE PATH ERROR" would tell the user the path was wrong when the file is
// there and its reader refused it.
constexpr int64_t kDSControllerOpenFailed = -25;

// The display-unit index (0 points ... 8 pixels, the offset from the
// DisplayUnits value 552) of an engine measurement-unit code: 0 ... 7 and 12
// or 4609 ... 4615, 4618 and 4619; any other code gives millimetres (4) when
// the engine's language setting is set and not 0, else points (0).
int32_t DSMeasurementUnitsIndex(int32_t code);

class DSDocumentController : public VKObject {
 public:
  // Around an engine document that a preview has read (borrowed).
  static VKRef<DSDocumentController> create(vkReader::VKDocument *document);
  // The read road: stores the delegate and the path and reports 0 percent
  // with "Preparing Document...".
  static VKRef<DSDocumentController> createWithFilePath(const std::string &path,
                                                        DSDocumentDelegate *delegate);

  // The document facade, built on the first call once the engine document
  // is marked as read; null before.
  DSDocumentObject *document();
  // Releases the engine document's data; the controller then holds no
  // document. A second call finds none.
  void dispose();
  DSObject *objectForId(uint32_t) { return nullptr; }
  DSObject *images() { return nullptr; }
  DSObject *fonts() { return nullptr; }
  DSObject *colors() { return nullptr; }
  DSObject *stories() { return nullptr; }

  void prepare() { prepareVkDocument(); }
  // Reads documentPath: recognition, the first candidate's reader, open,
  // read, post-processing. Reports readerFinished, or
  // readerFinishedWithError with -8 (nothing recognised), -22 (no reader, a
  // failed read or post-processing), -23 (no path), -24 (no stream) or -25
  // (the reader did not open the file).
  void prepareVkDocument();

  // Who names the page views the document facade cuts its page previews
  // out of; given to the facade when it is built.
  void setPageViewSource(std::function<DVDocumentView *()> source) {
    pageViewSource_ = std::move(source);
  }

  vkReader::VKDocument *vkDocument() const { return vkDocument_; }
  void setVkDocument(vkReader::VKDocument *document) { vkDocument_ = document; }
  DSDocumentDelegate *documentDelegate() const { return delegate_; }
  void setDocumentDelegate(DSDocumentDelegate *delegate) { delegate_ = delegate; }
  const std::string &documentPath() const { return documentPath_; }
  void setDocumentPath(const std::string &path) { documentPath_ = path; }
  uint32_t documentType() const { return documentType_; }
  void setDocumentType(uint32_t type) { documentType_ = type; }

 protected:
  DSDocumentController() = default;
  ~DSDocumentController() override;

 private:
  void finishWithError(int64_t status);

  vkReader::VKDocument *vkDocument_ = nullptr;  // borrowed, or ownedDocument_
  DSDocumentDelegate *delegate_ = nullptr;      // borrowed
  VKRef<DSDocumentObject> documentObject_;
  std::string documentPath_;
  uint32_t documentType_ = 0;
  std::function<DVDocumentView *()> pageViewSource_;
  // What the read road made: the reader and the stream the PDF reader reads.
  VKRef<vkReader::VKDocument> ownedDocument_;
  VKRef<VKInputStream> ownedStream_;
};

// The font-location key of a location code and the document facade's font
// folders (filled by the font facades).
std::string DSFontLocationKeyFrom(int32_t location);
void DSSetFontDirectories(DSDocumentObject *document, const std::vector<std::string> &locationKeys);
