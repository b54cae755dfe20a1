// The document's pages as the window needs them: the facade's page facts,
// and the page files handed to other programs (copy, drag, open with).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "app/document/Document.h"
#include "app/document/PDFUtils.h"
#include "app/document/PageFiles.h"
#include "app/shell/Alerts.h"
#include "app/shell/URLUtilities.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSPageObject.h"
#include "platform/imageio/ImageCodecs.h"

namespace fs = std::filesystem;

namespace {

// The bridge's document object as the window's page facade.
class FacadePages : public PageFacade {
 public:
  explicit FacadePages(DSDocumentObject *object)
      : object_(VKRef<DSDocumentObject>::retain(object)) {}
  uint32_t pageCount() override {
    const int32_t count = object_->pageCount();
    return count > 0 ? static_cast<uint32_t>(count) : 0;
  }
  std::optional<PageFacts> page(uint32_t index) override {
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

bool writeBytes(const std::string &path, const uint8_t *bytes, size_t length) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char *>(bytes), static_cast<std::streamsize>(length));
  out.close();
  return static_cast<bool>(out);
}

struct PrivateFolders {
  std::mutex mutex;
  std::map<std::string, std::string> byBase;  // temporary directory -> folder made
};

PrivateFolders &privateFolders() {
  static PrivateFolders *folders = [] {
    auto *made = new PrivateFolders();
    // The page files go with the application.
    std::atexit([] { PageFiles::removePrivateFolders(); });
    return made;
  }();
  return *folders;
}

}  // namespace

namespace PageFiles {

std::optional<std::string> privateFolder() {
  const char *tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  PrivateFolders &folders = privateFolders();
  std::lock_guard lock(folders.mutex);
  const auto found = folders.byBase.find(base);
  if (found != folders.byBase.end()) {
    std::error_code error;
    if (fs::is_directory(found->second, error)) return found->second;
    folders.byBase.erase(found);
  }
  // mkdtemp makes the folder for this user only (mode 0700).
  std::string pattern = (fs::path(base) / "ardix-pages-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  folders.byBase[base] = pattern;
  return pattern;
}

void removePrivateFolders() {
  PrivateFolders &folders = privateFolders();
  std::lock_guard lock(folders.mutex);
  for (const auto &[base, folder] : folders.byBase) {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  folders.byBase.clear();
}

std::vector<uint8_t> unavailablePreviewTIFF() {
  // A light grey page with a darker frame.
  ardix::platform::BitmapImage image;
  constexpr int32_t width = 170;
  constexpr int32_t height = 220;
  if (!ardix::platform::AllocateImage(&image, width, height)) return {};
  for (int32_t y = 0; y < height; ++y) {
    uint8_t *row = image.row(y);
    for (int32_t x = 0; x < width; ++x) {
      const bool frame = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
      const uint8_t grey = frame ? 150 : 225;
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = grey;
      row[x * 4 + 3] = 255;
    }
  }
  std::vector<uint8_t> tiff;
  if (!ardix::platform::EncodeTIFF(image, false, std::nullopt, &tiff)) return {};
  return tiff;
}

}  // namespace PageFiles

std::shared_ptr<PageFacade> Document::pageFacade() {
  if (services_.pageFacade) return services_.pageFacade();
  DSDocumentController *controller = dsDocumentController();
  DSDocumentObject *object = controller != nullptr ? controller->document() : nullptr;
  if (object == nullptr) return nullptr;
  return std::make_shared<FacadePages>(object);
}

std::variant<DSPrintOperation, Document::PrintError> Document::printOperation() {
  if (!driver_) return PrintError::unableToPrint;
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
  if (job.title.empty()) job.title = displayName();
  const ui::WindowId window = documentViewController_ && documentViewController_->window()
                                  ? documentViewController_->window()->id()
                                  : ui::WindowId();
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
  // The file's modification date names the folder: copies of one state of
  // the file share a stem, each call gets a folder of its own.
  struct stat info {};
  if (path_.empty() || ::stat(path_.c_str(), &info) != 0) return std::nullopt;
  const int64_t modified =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 * 1000 * 1000 + info.st_mtim.tv_nsec;
  const std::optional<std::string> root = PageFiles::privateFolder();
  if (!root) return std::nullopt;
  const size_t hash = std::hash<int64_t>{}(modified);
  const std::string base =
      (fs::path(*root) / AppIdentity::productName() / std::to_string(hash)).string();
  std::error_code error;
  fs::create_directories(fs::path(base).parent_path(), error);
  const std::optional<std::string> folder = createUniqueFolder(base);
  if (!folder) return std::nullopt;
  const std::string pageText = std::to_string(page);
  auto fileName = [&](const char *extension) {
    return displayName() + "-page_" + pageText + "." + extension;
  };
  const std::string target = (fs::path(*folder) / fileName(png ? "png" : "pdf")).string();

  std::vector<uint8_t> data;
  if (driver_ && page >= 1 && page <= static_cast<int64_t>(UINT32_MAX)) {
    data = driver_->pdfDataForPage(static_cast<uint32_t>(page));
  }
  if (!data.empty()) {
    if (!png) {
      if (!writeBytes(target, data.data(), data.size())) return std::nullopt;
      return target;
    }
    const std::string pdf = (fs::path(*folder) / fileName("pdf")).string();
    if (!writeBytes(pdf, data.data(), data.size())) return std::nullopt;
    if (!fs::create_directories(target, error) || error) return std::nullopt;
    const auto pages = PDFUtils::renderPages(pdf, target, "public.png", "png", 200);
    if (pages.empty() || !pages.front()) return std::nullopt;
    return *pages.front();
  }
  // No page data: the "preview unavailable" picture.
  const std::string placeholder = (fs::path(target).replace_extension(".tiff")).string();
  const std::vector<uint8_t> tiff = PageFiles::unavailablePreviewTIFF();
  if (tiff.empty() || !writeBytes(placeholder, tiff.data(), tiff.size())) return std::nullopt;
  return placeholder;
}
