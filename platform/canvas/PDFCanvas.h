#pragma once

// A canvas that writes a PDF document, into memory or a file, one page per
// beginPage. Paths, text and gradients stay vectors; images are embedded;
// shadows are embedded as soft masks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace ardix::platform {

// Entries of the document information dictionary; empty ones are left out,
// as are texts that are not valid UTF-8.
struct PDFCanvasInfo {
  std::string title;
  std::string creator;
};

class PDFCanvas : public Canvas {
 public:
  // Largest page side in points (200 inches), the PDF viewers' limit.
  static constexpr double kMaxPageSide = 200.0 * 72;

  // Null when the surface cannot be made (for a file: cannot be created).
  static std::unique_ptr<PDFCanvas> CreateInMemory(const PDFCanvasInfo &info = {});
  static std::unique_ptr<PDFCanvas> CreateFile(const std::string &path,
                                               const PDFCanvasInfo &info = {});
  ~PDFCanvas() override;

  // Ends the page in progress and starts one of width x height points with
  // the origin at its top left and a fresh graphics state. False (nothing
  // changed) for a size that is not finite, not positive or over
  // kMaxPageSide, and once the document is finished or failed.
  bool beginPage(double width, double height);
  int32_t pageCount() const { return pages_; }

  // Ends the last page and writes the rest of the document; true when the
  // whole document was written. A document without a page gets one empty
  // US Letter page, since a PDF has at least one. Later drawing does nothing.
  bool finish();
  // The document's bytes (memory canvases, after finish).
  const std::vector<uint8_t> &data() const { return data_; }

 private:
  PDFCanvas() = default;
  static std::unique_ptr<PDFCanvas> Make(cairo_surface_t *surface,
                                         std::unique_ptr<PDFCanvas> canvas,
                                         const PDFCanvasInfo &info);

  cairo_surface_t *surface_ = nullptr;
  std::vector<uint8_t> data_;
  int32_t pages_ = 0;
  bool finished_ = false;
  bool succeeded_ = false;
};

}  // namespace ardix::platform
