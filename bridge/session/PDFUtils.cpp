/*
 * Opens the PDF once to learn its page count, then lets up to four threads, the caller's among
 * them, draw the pages. renderPages() checks the request and hands out page indexes from a shared
 * counter. renderPage() turns one index into an image file and returns its path, which lands in
 * the slot of the same index. Results therefore keep page order whichever thread finishes first,
 * and a page that fails does not stop the others.
 */
#include "bridge/session/PDFUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/imageio/ImageDestination.h"
#include "platform/pdf/PDFRenderDocument.h"

namespace PDFUtils {

namespace {

using ardix::platform::BitmapImage;
using ardix::platform::ImageEncodeOptions;
using ardix::platform::ImageFileFormat;
using ardix::platform::PDFRenderDocument;

// Matching is exact; an identifier not listed makes renderPages() return an empty list before it
// opens the PDF.
std::optional<ImageFileFormat> formatOf(const std::string &typeIdentifier) {
  if (typeIdentifier == "public.png") return ImageFileFormat::PNG;
  if (typeIdentifier == "public.jpeg") return ImageFileFormat::JPEG;
  if (typeIdentifier == "public.tiff") return ImageFileFormat::TIFF;
  if (typeIdentifier == "com.compuserve.gif") return ImageFileFormat::GIF;
  if (typeIdentifier == "com.microsoft.bmp") return ImageFileFormat::BMP;
  return std::nullopt;
}

// One page into its file; none when it cannot be drawn or written.
std::optional<std::string> renderPage(const PDFRenderDocument &document, int32_t index,
                                      const std::string &stem, const std::string &folder,
                                      ImageFileFormat format, const std::string &extension,
                                      double resolution) {
  double width = 0, height = 0;
  if (!document.pageSize(index + 1, &width, &height)) return std::nullopt;
  // PDF page sizes are in units of 1/72 inch: 612 by 792 at 144 dots per inch has scale 2 and
  // gives 1224 by 1584, or 1,938,816 pixels.
  const double scale = resolution / 72.0;
  const double pixels = std::floor(width * scale) * std::floor(height * scale);
  // Tested before the page is drawn, so an oversized page is refused first. The negated comparison
  // also refuses a NaN size.
  if (!(pixels >= 1) || pixels > kMaxRenderedPixels) return std::nullopt;
  BitmapImage image;
  if (!document.renderPage(index + 1, resolution, &image, nullptr, nullptr)) return std::nullopt;
  // Opaque: the page was drawn over white.
  for (size_t at = 3; at < image.pixels.size(); at += 4) image.pixels[at] = 255;
  const std::string path = (std::filesystem::path(folder) /
                            (stem + "-Page" + std::to_string(index + 1) + "." + extension))
                               .string();
  ImageEncodeOptions options;
  options.format = format;
  options.resolution = ardix::platform::ImageResolution{resolution, resolution};
  if (!ardix::platform::WriteImageFile(path, image, options)) return std::nullopt;
  return path;
}

}  // namespace

std::vector<std::optional<std::string>> renderPages(const std::string &pdfPath,
                                                    const std::string &folder,
                                                    const std::string &typeIdentifier,
                                                    const std::string &extension,
                                                    double resolution) {
  const std::optional<ImageFileFormat> format = formatOf(typeIdentifier);
  // The negated comparison catches NaN as well as zero and negative values; infinity needs its own
  // test.
  if (!format || !(resolution > 0) || !std::isfinite(resolution)) return {};
  std::unique_ptr<PDFRenderDocument> first = PDFRenderDocument::Open(pdfPath);
  if (!first || !first->isUnlocked()) return {};
  const int32_t count = std::max(0, first->pageCount());
  std::vector<std::optional<std::string>> slots(static_cast<size_t>(count));
  if (count == 0) return slots;
  const std::string stem = std::filesystem::path(pdfPath).stem().string();
  // Each worker takes the next page; one document is used by one thread,
  // so every worker but the first opens the file for itself. Each writes
  // only its own slots, and the list is never resized meanwhile.
  std::atomic<int32_t> next{0};
  // Fetching and advancing the counter is one atomic step, so no two workers draw the same page. A
  // worker ends at the first index at or past count.
  auto work = [&](const PDFRenderDocument *document) {
    for (int32_t index = next++; index < count; index = next++) {
      slots[static_cast<size_t>(index)] =
          renderPage(*document, index, stem, folder, *format, extension, resolution);
    }
  };
  // hardware_concurrency() may answer 0 when the number is unknown. Three pages on eight cores
  // give three workers: two new threads and the calling one.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int32_t workers = std::min<int32_t>(count, static_cast<int32_t>(std::min(cores, 4u)));
  std::vector<std::thread> threads;
  for (int32_t worker = 1; worker < workers; ++worker) {
    threads.emplace_back([&] {
      std::unique_ptr<PDFRenderDocument> own = PDFRenderDocument::Open(pdfPath);
      // A worker that cannot open the file takes no index, so its share is left to the others.
      if (own && own->isUnlocked()) work(own.get());
    });
  }
  work(first.get());
  // The threads use this function's locals by reference, so they must all end before it returns.
  for (std::thread &thread : threads) thread.join();
  return slots;
}

}  // namespace PDFUtils
