// The document's pages as the window needs them: the facade's page facts,
// printing, and the page files handed to other programs (copy, drag, share),
// which the document's session writes.

#include <cstdint>

#include "app/document/Document.h"
#include "app/shell/Alerts.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSPageObject.h"
#include "bridge/session/DSDocumentSession.h"
#include "bridge/session/DSPageFiles.h"

namespace {

// The bridge's document object as the window's page facade.
class FacadePages : public PageFacade {
 public:
  // Retains the object, so the facade can keep using it after the controller lets go of its own
  // reference.
  explicit FacadePages(DSDocumentObject *object)
      : object_(VKRef<DSDocumentObject>::retain(object)) {}
  uint32_t pageCount() override {
    // The bridge counts in signed numbers: a negative count becomes 0 here, where a plain cast
    // would turn -1 into 4294967295 pages.
    const int32_t count = object_->pageCount();
    return count > 0 ? static_cast<uint32_t>(count) : 0;
  }
  std::optional<PageFacts> page(uint32_t index) override {
    // An index above INT32_MAX would turn negative in the cast below, so it is answered as no
    // page.
    if (index > static_cast<uint32_t>(INT32_MAX)) return std::nullopt;
    DSPageObject *page = object_->page(static_cast<int32_t>(index));
    if (page == nullptr) return std::nullopt;
    PageFacts facts;
    facts.pageNumber = page->pageNumber();
    facts.printedNumber = page->printedNumber();
    facts.previewLastUpdated = page->previewLastUpdated();
    return facts;
  }

 private:
  VKRef<DSDocumentObject> object_;
};

}  // namespace

std::shared_ptr<PageFacade> Document::pageFacade() {
  // A facade supplied by the services takes precedence, and the bridge is then not asked at all.
  // Otherwise null means there is no controller or no document yet.
  if (services_.pageFacade) return services_.pageFacade();
  DSDocumentController *controller = dsDocumentController();
  DSDocumentObject *object = controller != nullptr ? controller->document() : nullptr;
  if (object == nullptr) return nullptr;
  return std::make_shared<FacadePages>(object);
}

std::variant<DSPrintOperation, Document::PrintError> Document::printOperation() {
  if (!driver_) return PrintError::unableToPrint;
  // A missing driver and a driver without an operation end in the same error, so callers handle
  // one case.
  std::optional<DSPrintOperation> operation = driver_->printOperation();
  if (!operation) return PrintError::unableToPrint;
  return std::move(*operation);
}

bool Document::printDocument() {
  auto operation = printOperation();
  if (std::holds_alternative<PrintError>(operation)) {
    ui::log("printFailed", {{"document", displayName()}, {"error", std::string("unableToPrint")}});
    showAlert(ui::AlertStyle::warning, "Unable to Print", "The document has no pages to print.",
              std::nullopt);
    return false;
  }
  ui::PrintJob job = ui::printJobFor(std::get<DSPrintOperation>(operation));
  // The operation's own title wins; the display name only fills an empty one.
  if (job.title.empty()) job.title = displayName();
  // Without a window the job carries a default id, so printing goes on without one.
  const ui::WindowId window = documentViewController_ && documentViewController_->window()
                                  ? documentViewController_->window()->id()
                                  : ui::WindowId();
  // Any result other than printed returns false, and no alert is shown here for it.
  return ui::currentPrinter().print(job, window) == ui::PrintResult::printed;
}

std::optional<DocumentInfoFacts> Document::infoFacts() {
  if (services_.infoFacts) return services_.infoFacts();
  DSDocumentController *controller = dsDocumentController();
  DSDocumentObject *object = controller != nullptr ? controller->document() : nullptr;
  if (object == nullptr) return std::nullopt;
  return DocumentInfoFacts::fromFacade(*object);
}

std::optional<std::string> Document::pasteboardFileURL(int64_t page, bool png) {
  DSPageFiles::Request request;
  request.sourcePath = path_;
  request.displayName = displayName();
  request.productName = AppIdentity::productName();
  request.page = page;
  request.png = png;
  // The page data is produced through this callback, which holds a plain pointer to the document
  // and so must not be called after the document is gone.
  request.pdfData = [this, page] {
    // Pages count from 1. The upper bound keeps the cast from wrapping: 4294967297 would otherwise
    // become page 1. Out of range gives empty data.
    if (!driver_ || page < 1 || page > static_cast<int64_t>(UINT32_MAX)) {
      return std::vector<uint8_t>();
    }
    return driver_->pdfDataForPage(static_cast<uint32_t>(page));
  };
  // The session keeps the page files written from its read. Without one
  // there is no page to write, only the placeholder, which nothing keeps.
  if (std::shared_ptr<DSDocumentSession> read = session()) return read->pageFiles().write(request);
  return DSPageFiles().write(request);
}
