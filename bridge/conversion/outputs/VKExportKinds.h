#pragma once

// The kinds of page files the page exporter writes, written once: each
// kind's number (kept in the "previewType" setting), the extension of its
// files, whether it is drawn at the export's resolution, and how a page's
// pixels are encoded. The exporter (VKExportObj) and the conversion's output
// table read these rows.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/canvas/ImageCanvas.h"
#include "platform/imageio/ImageCodecs.h"

// Export kinds.
enum VKExportKind : int32_t {
  kVKExportPDF = 0,
  kVKExportTIFF = 1,
  kVKExportJPEG = 2,
  kVKExportPNG = 3,
  kVKExportGIF = 4,
  kVKExportBMP = 5,
  kVKExportPhotoshop = 6,
  kVKExportSVG = 7,
};

struct VKExportKindRow {
  int32_t kind;
  // The extension of the kind's files, with its dot.
  const char *extension;
  // Drawn at the export's resolution (and the files say so); otherwise at
  // 72 dots per inch.
  bool usesResolution;
  // A picture's pixels and a drawn page's rows as the kind's file.
  bool (*encodeImage)(const ardix::platform::BitmapImage &image, std::vector<uint8_t> *output);
  bool (*encodeCanvas)(const ardix::platform::ImageCanvas &canvas,
                       const std::optional<ardix::platform::ImageResolution> &resolution,
                       std::vector<uint8_t> *output);
};

// The row of a kind; a number that names no kind gets the TIFF row, as the
// exporter has always written TIFF for it.
const VKExportKindRow &VKExportKindRowFor(int32_t kind);
