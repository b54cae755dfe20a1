/*
 * Maps an export kind to its file extension, its use of the resolution and two encoders, one for a
 * picture and one for a drawn page. The encoders write to the caller's byte vector and pass on the
 * codec's bool. TIFF, JPEG and PNG encode a page from its rows, while GIF, BMP and PSD take the
 * canvas's whole image. A lookup gives a row for any number, so callers have no null to check.
 */
#include "bridge/conversion/outputs/VKExportKinds.h"

namespace {

using ardix::platform::BitmapImage;
using ardix::platform::ImageCanvas;
using ardix::platform::ImageResolution;
using Resolution = std::optional<ImageResolution>;
using Bytes = std::vector<uint8_t>;

// The PDF, TIFF and SVG rows share this function and tiffCanvas, so a change to either reaches all
// three kinds.
bool tiffImage(const BitmapImage &image, Bytes *output) {
  return ardix::platform::EncodeTIFF(image, true, std::nullopt, output);
}

bool tiffCanvas(const ImageCanvas &canvas, const Resolution &dpi, Bytes *output) {
  return ardix::platform::EncodeTIFFRows(canvas.rows(), true, dpi, output);
}

// A picture's own pixels are written without a resolution; the rows of a
// drawn page carry the export's. The kinds that are not pixels (PDF, SVG)
// are encoded as TIFF when pixels are asked of them.
const VKExportKindRow kRows[] = {
    {kVKExportPDF, ".pdf", false, &tiffImage, &tiffCanvas},
    {kVKExportTIFF, ".tif", true, &tiffImage, &tiffCanvas},
    {kVKExportJPEG, ".jpg", true,
     [](const BitmapImage &image, Bytes *output) {
       return ardix::platform::EncodeJPEG(image, 100, std::nullopt, output);
     },
     [](const ImageCanvas &canvas, const Resolution &dpi, Bytes *output) {
       return ardix::platform::EncodeJPEGRows(canvas.rows(), 100, dpi, output);
     }},
    {kVKExportPNG, ".png", true,
     [](const BitmapImage &image, Bytes *output) {
       return ardix::platform::EncodePNG(image, std::nullopt, output);
     },
     [](const ImageCanvas &canvas, const Resolution &dpi, Bytes *output) {
       // Besides the rows, the encoder is told whether the canvas is opaque.
       return ardix::platform::EncodePNGRows(canvas.rows(), canvas.opaque(), dpi, output);
     }},
    // GIF files keep no resolution: the pages are drawn at 72 dots per inch.
    {kVKExportGIF, ".gif", false,
     [](const BitmapImage &image, Bytes *output) {
       return ardix::platform::EncodeGIF(image, output);
     },
     [](const ImageCanvas &canvas, const Resolution &, Bytes *output) {
       // The resolution is ignored, matching the row's false; the parameter is there to fit the
       // function pointer type.
       return ardix::platform::EncodeGIF(canvas.image(), output);
     }},
    {kVKExportBMP, ".bmp", true,
     [](const BitmapImage &image, Bytes *output) {
       return ardix::platform::EncodeBMP(image, std::nullopt, output);
     },
     [](const ImageCanvas &canvas, const Resolution &dpi, Bytes *output) {
       return ardix::platform::EncodeBMP(canvas.image(), dpi, output);
     }},
    {kVKExportPhotoshop, ".psd", true,
     [](const BitmapImage &image, Bytes *output) {
       return ardix::platform::EncodePSD(image, std::nullopt, output);
     },
     [](const ImageCanvas &canvas, const Resolution &dpi, Bytes *output) {
       return ardix::platform::EncodePSD(canvas.image(), dpi, output);
     }},
    {kVKExportSVG, ".svg", false, &tiffImage, &tiffCanvas},
};

}  // namespace

const VKExportKindRow &VKExportKindRowFor(int32_t kind) {
  for (const VKExportKindRow &row : kRows) {
    if (row.kind == kind) return row;
  }
  // This indexes by position, not by kind, so the TIFF row must stay at index 1 of kRows;
  // otherwise an unknown kind such as 99 would get another format.
  return kRows[kVKExportTIFF];
}
