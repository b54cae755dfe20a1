#pragma once

// Renders the pages of a PDF file into image files, one per page, pages in
// parallel (each worker opens the file for itself).

#include <optional>
#include <string>
#include <vector>

namespace PDFUtils {

// The largest page rendered, in pixels; larger pages are refused.
inline constexpr double kMaxRenderedPixels = 100.0 * 1000 * 1000;

// Renders every page of the PDF at resolution dots per inch over white into
// "<PDF's base name>-Page<N>.<extension>" in the existing folder, in the
// format that typeIdentifier names ("public.png", "public.jpeg",
// "public.tiff"). One slot per page, in page order; a page that could not be
// rendered or written leaves its slot empty. Empty when the PDF cannot be
// opened.
std::vector<std::optional<std::string>> renderPages(const std::string &pdfPath,
                                                    const std::string &folder,
                                                    const std::string &typeIdentifier,
                                                    const std::string &extension,
                                                    double resolution);

}  // namespace PDFUtils
