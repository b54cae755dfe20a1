#pragma once

// Printing: a job draws its pages on a platform canvas. On the desktop the
// toolkit's print dialog sends them to a printer; without a display they
// are written to a PDF file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/ui/UI.h"
#include "bridge/facade/DSPrintOperation.h"

namespace ardix::platform {
class Canvas;
}

namespace ui {

struct PrintJob {
  std::string title;
  int32_t pageCount = 0;
  // Width and height of a page in points (0-based page index).
  std::function<std::pair<double, double>(int32_t page)> pageSize;
  // Draws a page with the origin at its top left, in points.
  std::function<void(ardix::platform::Canvas &canvas, int32_t page)> drawPage;
};

// The job of a previewed document's print operation: its title, pages,
// sheet sizes and drawing.
PrintJob printJobFor(const DSPrintOperation &operation);

enum class PrintResult { printed, canceled, failed };

class Printer {
 public:
  virtual ~Printer() = default;
  virtual PrintResult print(const PrintJob &job, const WindowId &window) = 0;
};

// Writes each job to "<title>.pdf" (or a free "<title>_1.pdf", ...) in a
// folder: the one given, else ARDIX_PRINT_DIR, else the current folder.
class PDFFilePrinter : public Printer {
 public:
  explicit PDFFilePrinter(std::optional<std::string> folder = std::nullopt);
  PrintResult print(const PrintJob &job, const WindowId &window) override;
  // The file the last job was written to.
  const std::string &lastPath() const { return lastPath_; }

 private:
  std::optional<std::string> folder_;
  std::string lastPath_;
};

// The printer the application uses; a PDFFilePrinter until start-up sets
// another.
Printer &currentPrinter();
void setCurrentPrinter(std::shared_ptr<Printer> printer);

}  // namespace ui
