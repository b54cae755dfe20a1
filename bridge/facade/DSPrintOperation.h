#pragma once

// A print job over a previewed document's pages, for the application's
// printer: one sheet per document page, the paper the page's size, no
// margins, each page drawn as vectors from the page views. The printer asks
// for each sheet by its number and draws it on a page of its own, so the
// pages are not laid one below the other as page images in one tall view cut
// into sheets: a sheet gets its page's own size, and the drawing keeps the
// vectors and the printer's resolution.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace ardix::platform {
class Canvas;
}

// The print panel's options the job asks for.
enum DSPrintPanelOption : uint32_t {
  kDSPrintPanelShowsCopies = 0x1,
  kDSPrintPanelShowsPageRange = 0x2,
  kDSPrintPanelShowsPaperSize = 0x4,
  kDSPrintPanelShowsOrientation = 0x8,
  kDSPrintPanelShowsScaling = 0x10,
  kDSPrintPanelShowsPreview = 0x20000,
};

struct DSPrintOperation {
  std::string title;
  int32_t pageCount = 0;
  // Width and height of a page (0-based) in points.
  std::function<std::pair<double, double>(int32_t page)> pageSize;
  // Draws a page with its top left at the canvas origin, in points; runs the
  // drawing on the main thread.
  std::function<void(ardix::platform::Canvas &canvas, int32_t page)> drawPage;
  double leftMargin = 0;
  double rightMargin = 0;
  double topMargin = 0;
  double bottomMargin = 0;
  uint32_t panelOptions = kDSPrintPanelShowsCopies | kDSPrintPanelShowsPageRange |
                          kDSPrintPanelShowsPaperSize | kDSPrintPanelShowsOrientation |
                          kDSPrintPanelShowsScaling | kDSPrintPanelShowsPreview;
};
