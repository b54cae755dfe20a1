/*
 * Prints by drawing a job's pages into a new PDF file, and holds the printer shared by the whole
 * process. A print settles the folder, finds an unused name, then draws page by page until the end
 * or the first failure. The shared printer is created on first use unless one was set before.
 */
#include "app/ui/Printer.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/ui/UILog.h"
#include "platform/canvas/PDFCanvas.h"

namespace ui {

namespace {

std::mutex gPrinterMutex;
std::shared_ptr<Printer> gPrinter;

// A file name from a title: path separators and control characters become
// "_", so that a title cannot point elsewhere.
std::string fileNameOf(const std::string &title) {
  std::string name;
  for (const char c : title) {
    // The cast keeps UTF-8 bytes, negative where char is signed, from passing as control
    // characters. "a/b" becomes "a_b".
    name += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  }
  if (name.empty() || name == "." || name == "..") name = "Untitled";
  return name;
}

}  // namespace

PDFFilePrinter::PDFFilePrinter(std::optional<std::string> folder) : folder_(std::move(folder)) {}

PrintResult PDFFilePrinter::print(const PrintJob &job, const WindowId &window) {
  std::string folder = ".";
  if (folder_) {
    folder = *folder_;
  } else if (const char *variable = std::getenv("ARDIX_PRINT_DIR"); variable && *variable) {
    folder = variable;
  }
  const std::filesystem::path base = std::filesystem::path(folder) / fileNameOf(job.title);
  // Appending keeps dots in the title: "v1.2" gives "v1.2.pdf", where replacing the extension
  // would give "v1.pdf".
  std::filesystem::path path = base.string() + ".pdf";
  std::error_code error;
  // With report.pdf and report_1.pdf present, report_2.pdf is used. The error_code overload
  // returns false on failure instead of throwing, which ends the search.
  for (int number = 1; std::filesystem::exists(path, error); ++number) {
    path = base.string() + "_" + std::to_string(number) + ".pdf";
  }
  ardix::platform::PDFCanvasInfo info;
  info.title = job.title;
  auto canvas = ardix::platform::PDFCanvas::CreateFile(path.string(), info);
  bool written = canvas != nullptr;
  for (int32_t page = 0; written && page < job.pageCount; ++page) {
    const auto [width, height] = job.pageSize ? job.pageSize(page) : std::pair{612.0, 792.0};
    written = canvas->beginPage(width, height);
    if (written && job.drawPage) job.drawPage(*canvas, page);
  }
  written = written && canvas->finish();
  // Set on failure too, so check the result before using the path.
  lastPath_ = path.string();
  log("print", {{"title", job.title},
                {"pages", static_cast<int64_t>(job.pageCount)},
                {"path", lastPath_},
                {"window", window},
                {"written", written}});
  return written ? PrintResult::printed : PrintResult::failed;
}

PrintJob printJobFor(const DSPrintOperation &operation) {
  PrintJob job;
  job.title = operation.title;
  job.pageCount = operation.pageCount;
  job.pageSize = operation.pageSize;
  job.drawPage = operation.drawPage;
  return job;
}

// The lock covers the pointer, not the returned reference, which may dangle once setCurrentPrinter
// replaces the printer.
Printer &currentPrinter() {
  std::lock_guard lock(gPrinterMutex);
  if (!gPrinter) gPrinter = std::make_shared<PDFFilePrinter>();
  return *gPrinter;
}

// Null brings back the default: the next currentPrinter call creates a PDFFilePrinter.
void setCurrentPrinter(std::shared_ptr<Printer> printer) {
  std::lock_guard lock(gPrinterMutex);
  gPrinter = std::move(printer);
}

}  // namespace ui
