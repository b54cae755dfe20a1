#include "bridge/conversion/VKExportObj.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "engine/foundation/settings/VKPreferences.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "platform/FileSystem.h"
#include "platform/canvas/ImageCanvas.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/PSDEncoder.h"
#include "views/DVPageViews.h"
#include "views/VKViewBuilder.h"

using ardix::platform::BitmapImage;
using ardix::platform::CanvasColor;
using ardix::platform::ImageCanvas;
using ardix::platform::ImageResolution;
using ardix::platform::PDFCanvas;

namespace {

// reencodeImageDocument: the source is not an image the decoders read.
constexpr int32_t kNotDecodable = 1;

enum BoxSide { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

double boxWidth(const double box[4]) { return box[kRight] - box[kLeft]; }
double boxHeight(const double box[4]) { return box[kBottom] - box[kTop]; }

bool isImageDocumentType(uint32_t type) {
  switch (type) {
    case kVKDocumentTypeGIF:
    case kVKDocumentTypeJPEG:
    case kVKDocumentTypePhotoshop:
    case kVKDocumentTypePhotoshopLarge:
    case kVKDocumentTypePNG:
    case kVKDocumentTypeTIFF:
      return true;
    default:
      return false;
  }
}

// Writes the bytes to a fresh hidden file in folder (made when missing, so
// that the files go where the conversion was sent) and gives it the name,
// or when an item has that name (a symbolic link too) the next free
// "name_1", "name_2", ...: nothing the folder holds is replaced, so a
// user's file that happens to have the name is kept. names knows the
// folder's names (held by the caller for the rename). 0 and the
// path written in *written, or -7 when any step fails (nothing is left
// behind then; *error is the error number).
int32_t writeFileThroughTemporary(const std::filesystem::path &folder, const std::string &name,
                                  const std::vector<uint8_t> &bytes, std::string *written,
                                  int *error, std::mutex *namesMutex,
                                  ardix::platform::FolderNames *names) {
  *error = ardix::platform::CreateDirectories(folder.string());
  if (*error != 0) return kVKExportFailed;
  const std::optional<std::string> temporary =
      ardix::platform::WriteScratchFile(folder.string(), bytes.data(), bytes.size(), error);
  if (!temporary) return kVKExportFailed;
  std::optional<std::string> placed;
  {
    std::lock_guard lock(*namesMutex);
    placed =
        ardix::platform::RenameItemToFreeName(*temporary, (folder / name).string(), names, error);
  }
  if (!placed) {
    ardix::platform::RemoveItem(*temporary);
    return kVKExportFailed;
  }
  *written = *placed;
  return 0;
}

}  // namespace

// The page views render master-page images through the exporter.
static const bool gMasterImageRendererInstalled =
    (DVSetMasterPageImageRenderer(&VKExportMasterPageImage), true);

VKExportObj::VKExportObj() = default;
VKExportObj::~VKExportObj() { finishPageWriter(); }

bool VKExportObj::kindUsesResolution(int32_t kind) {
  return VKExportKindRowFor(kind).usesResolution;
}

const char *VKExportObj::extensionForKind(int32_t kind) {
  return VKExportKindRowFor(kind).extension;
}

std::string VKExportObj::baseNameOf(const vkReader::VKDocument *document) {
  std::string name;
  VKFilePath *source = document != nullptr ? document->filePath() : nullptr;
  if (source != nullptr && source->UTF8String() != nullptr && *source->UTF8String() != '\0') {
    name = std::filesystem::path(source->UTF8String()).stem().string();
  }
  if (name.empty()) {
    // "Untitled" in the current language and the document's number.
    char word[kVKCStringBufferSize] = {};
    VKLocalizedCString(&kVKLocalizedUntitled, word);
    const int32_t number =
        document != nullptr && document->dataRec != nullptr ? document->dataRec->documentNumber : 1;
    name = std::string(word) + "-" + std::to_string(number);
  }
  return name;
}

std::string VKExportObj::outputFileName() const {
  std::string name = baseNameOf(document);
  if (masterImageMode() || !singlePDF()) {
    name += spreadMode() ? "_sprd" + std::to_string(spreadNumber)
                         : "_pg" + std::to_string(int64_t{pageNumber} + pageNumberOffset);
  }
  return name + extensionForKind(kind);
}

bool VKExportObj::stopRequested() const {
  return masterImageMode() && document != nullptr && !document->masterImageMode;
}

void VKExportObj::reportText(const char *format, int32_t first) {
  if (document == nullptr || masterImageMode()) return;
  char text[96];
  std::snprintf(text, sizeof text, format, first, total);
  document->reportProgressText(text);
}

const VKArray *VKExportObj::pagesOf(const VKSpread *spread) const {
  if (spread == nullptr || !spread->record.pageLayer) return nullptr;
  return spread->record.pageLayer->record.items.get();
}

int32_t VKExportObj::exportDocument() {
  int32_t status = kVKExportFailed;
  if (document == nullptr) return status;
  if (!kindUsesResolution(kind)) resolution = 0;
  if (kind == kVKExportSVG) {
    status = kVKExportFailed;
  } else if (document->dataRec != nullptr && isImageDocumentType(document->dataRec->documentType) &&
             kind != kVKExportPDF) {
    // An image document goes to an image kind as its own pixels, re-encoded.
    // To PDF it takes the page road like any other document: its file has no
    // PDF form to re-encode into, and the page it was read into draws it.
    status = reencodeImageDocument();
    // A Photoshop source the image decoders cannot read draws its page; any
    // other image whose pixels do not decode is a source that cannot be read.
    if (status == kNotDecodable) {
      const uint32_t type = document->dataRec->documentType;
      status = type == kVKDocumentTypePhotoshop || type == kVKDocumentTypePhotoshopLarge
                   ? exportPages()
                   : kVKExportCannotRead;
    }
  } else {
    status = exportPages();
  }
  // A stop asked once every file is written leaves the finished export as it
  // is: the progress steps here only count. Answering -2 then would report a
  // finished export as cancelled, and the caller removes a failed export's
  // files.
  document->stepProgress();
  if (!masterImageMode()) {
    if (VKPreferences *store = VKSharedPreferences()) {
      store->setInt("previewType", kind);
      store->setInt("exportSpreads", (flags & kVKExportSpreads) != 0 ? 1 : 0);
      store->setInt("separateFiles", (flags & kVKExportSeparateFiles) != 0 ? 1 : 0);
      store->setInt("transBgnd", (flags & kVKExportTransparentBackground) != 0 ? 1 : 0);
    }
  }
  document->stepProgress();
  return status;
}

int32_t VKExportObj::reencodeImageDocument() {
  VKFilePath *source = document->filePath();
  if (source == nullptr || source->UTF8String() == nullptr) return kVKExportFailed;
  // The whole file is read: one larger than any image the decoders accept
  // is refused first.
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(source->UTF8String(), error);
  if (error || size == 0 || size > static_cast<uintmax_t>(2 * ardix::platform::kMaxImageBytes))
    return kVKExportFailed;
  std::ifstream stream(source->UTF8String(), std::ios::binary);
  if (!stream) return kVKExportFailed;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
  std::optional<BitmapImage> decoded = ardix::platform::DecodeImage(bytes.data(), bytes.size());
  if (!decoded) return kNotDecodable;
  const BitmapImage &image = *decoded;
  std::vector<uint8_t> output;
  const bool encoded = VKExportKindRowFor(kind).encodeImage(image, &output);
  if (!encoded || output.empty()) return kVKExportFailed;
  // The one page of an image document, named as the page road names it
  // (_pg1), not by a number 0 that no page of the document has.
  pageNumber = 1;
  spreadNumber = 1;
  pending = std::move(output);
  return writePendingOutput();
}

DVDocumentView *VKExportObj::suppliedPagesView() const {
  if (document == nullptr || document->dataRec == nullptr ||
      spreadDict != document->dataRec->spreads)
    return nullptr;
  return pagesView != nullptr && pagesView->mSpreadViewSource ? pagesView : nullptr;
}

int32_t VKExportObj::exportPages() {
  if (document == nullptr || spreadDict == nullptr || document->dataRec == nullptr)
    return kVKExportFailed;
  int32_t status = 0;
  if (rangeFrom != -1 && rangeTo != -1) {
    // The bounds come unchecked from the options: counted in 64 bits.
    const int64_t span = int64_t{rangeTo} - rangeFrom + 1;
    total = static_cast<int32_t>(std::clamp<int64_t>(span, INT32_MIN, INT32_MAX));
  } else if (spreadMode()) {
    total = static_cast<int32_t>(spreadDict->count());
  } else {
    total = document->dataRec->pageCount;
  }
  const int64_t spreadCount = spreadDict->count();
  int64_t rendered = 0;
  // The image kinds' pages are encoded and written beside the drawing of
  // the next one.
  writesBesideDrawing_ = !masterImageMode() && kind != kVKExportPDF && destination &&
                         destination->UTF8String() != nullptr;
  for (int64_t i = 0; i < spreadCount && status == 0; ++i) {
    const auto position =
        static_cast<int32_t>(std::clamp<int64_t>(i + 1 + pageNumberOffset, INT32_MIN, INT32_MAX));
    reportText(kVKExportingSpreadText, position);
    if (document->isCancelled()) status = kVKStatusCancelled;
    if (status != 0 || stopRequested()) break;
    auto *spread = dynamic_cast<VKSpread *>(spreadDict->objectAtIndex(i));
    const VKArray *pages = pagesOf(spread);
    if (pages == nullptr) continue;
    currentPageLayer = spread->record.pageLayer.get();
    currentSpread = spread;
    const int64_t pageCount = pages->count();
    bool viewsBuilt = false;
    DVDocumentView *heldViews = nullptr;
    for (int64_t j = 0; j < pageCount && status == 0 && !stopRequested(); ++j) {
      if ((flags & kVKExportNoProgressSteps) == 0) {
        if (document->stepProgress() || document->isCancelled()) {
          status = kVKStatusCancelled;
          break;
        }
      }
      reportText(kVKExportingPageText, position);
      auto *page = dynamic_cast<VKPageItem *>(pages->objectAtIndex(j));
      if (page == nullptr) continue;
      masterId = page->record.AppliedMaster;
      const VKCGRect rect = VKPageRectOfPage(page);
      if (!spreadMode()) {
        const int32_t number = page->record.pageNumber;
        if ((rangeFrom != -1 && number < rangeFrom) || (rangeTo != -1 && number > rangeTo))
          continue;
        box[kTop] = 0;
        box[kLeft] = 0;
        box[kBottom] = rect.height;
        box[kRight] = rect.width;
        xOffset = rect.x;
        yOffset = rect.y;
        pageNumber = number;
        spreadNumber = position;
        spreadLayers = spread->record.itemLayers.get();
        currentPage = page;
      } else {
        if (j == 0) {
          const int32_t first = page->record.pageNumber;
          const int64_t last = int64_t{first} + pageCount - 1;
          if ((rangeFrom != -1 && last < rangeFrom) || (rangeTo != -1 && first > rangeTo)) break;
          box[kTop] = rect.y;
          box[kLeft] = rect.x;
          box[kBottom] = rect.y + rect.height;
          box[kRight] = rect.x + rect.width;
          pageNumber = first;
          spreadNumber = position;
          spreadLayers = spread->record.itemLayers.get();
          currentPage = page;
        }
        box[kRight] = rect.x + rect.width;
        box[kTop] = std::min(box[kTop], rect.y);
        box[kBottom] = std::max(box[kBottom], rect.y + rect.height);
        if (j + 1 < pageCount) continue;
        xOffset = box[kLeft];
        yOffset = box[kTop];
        box[kRight] -= box[kLeft];
        box[kBottom] -= box[kTop];
        box[kLeft] = 0;
        box[kTop] = 0;
      }
      if (spreadViews != nullptr && !viewsBuilt) {
        viewsBuilt = true;
        if (!VKBuildSpreadViews(document, spreadDict, i, spreadViews)) {
          status = kVKStatusCancelled;
          break;
        }
      }
      // The window's views, built as they show: this spread's are kept
      // while its pages are drawn.
      if (spreadViews == nullptr && heldViews == nullptr) {
        heldViews = suppliedPagesView();
        bool held = true;
        if (heldViews != nullptr) {
          ardix::platform::MainQueue::runSync(
              [&] { held = heldViews->mSpreadViewSource->holdSpread(*heldViews, i); });
        }
        if (!held) {
          status = kVKStatusCancelled;
          break;
        }
      }
      startPageWriter();
      status = beginPage();
      ++rendered;
      // A stop asked while the page was drawn keeps that page from its file.
      if (status == 0 && !masterImageMode() && document->isCancelled()) status = kVKStatusCancelled;
      if (status == 0 && drawnCanvas_) {
        status = handDrawnPageToWriter();
      } else if (status == 0 && (masterImageMode() || !singlePDF())) {
        status = writePendingOutput();
      }
      if (status == 0) reportText(kVKExportedPageText, position);
    }
    if (viewsBuilt) VKReleaseSpreadViews(document, spread, spreadViews, true);
    if (heldViews != nullptr) {
      ardix::platform::MainQueue::runSync(
          [&] { heldViews->mSpreadViewSource->letGoSpread(*heldViews, i); });
    }
    if (status == 0) reportText(kVKExportedSpreadText, position);
  }
  // The last page's file, and any failure of the one before.
  const int32_t written = finishPageWriter();
  if (status == 0) status = written;
  drawnCanvas_.reset();
  writesBesideDrawing_ = false;
  if (status == 0 && !masterImageMode() && singlePDF() && pdfCanvas_) {
    const bool finished = pdfCanvas_->finish();
    pending = finished ? pdfCanvas_->data() : std::vector<uint8_t>();
    pdfCanvas_.reset();
    context_ = nullptr;
    status = finished ? writePendingOutput() : kVKExportFailed;
  }
  // A range that holds no page writes nothing, which is no success.
  if (status == 0 && rendered == 0 && !masterImageMode()) status = kVKExportFailed;
  if (status != 0) {
    // An unfinished single PDF is dropped: nothing of it is written.
    pdfCanvas_.reset();
    context_ = nullptr;
    pending.clear();
  }
  return status;
}

int32_t VKExportObj::beginPage() {
  if (document == nullptr) return kVKExportFailed;
  flags = static_cast<uint16_t>(flags & ~kVKExportItemDrawn);
  const double width = boxWidth(box);
  const double height = boxHeight(box);
  const int32_t status =
      kind == kVKExportPDF ? renderPDFPage(width, height) : renderImage(width, height);
  if (status != 0) return status;
  if (drawnCanvas_) return 0;
  if (pending.empty() && (kind != kVKExportPDF || !singlePDF() || masterImageMode()))
    return kVKExportFailed;
  return 0;
}

int32_t VKExportObj::renderPDFPage(double width, double height) {
  if (!pdfCanvas_) {
    ardix::platform::PDFCanvasInfo info;
    info.title = outputFileName();
    info.creator = kVKExportCreator;
    pdfCanvas_ = PDFCanvas::CreateInMemory(info);
    if (!pdfCanvas_) return kVKExportFailed;
  }
  // The page is begun at the box's size, which its MediaBox records. Its
  // crop, bleed, trim and art boxes are the same rectangle; they are not
  // written, since the PDF surface writes none, and a page without them
  // takes its media box for each (pdfinfo -box shows all five equal).
  if (!pdfCanvas_->beginPage(width, height)) {
    pdfCanvas_.reset();
    return kVKExportFailed;
  }
  context_ = pdfCanvas_.get();
  const bool transparent = (flags & kVKExportTransparentBackground) != 0;
  context_->setFillColor({1, 1, 1, transparent ? 0.0 : 1.0});
  if (!transparent) context_->fillRect({0, 0, width, height});
  if (masterImageMode()) context_->clipToRect({0, 0, width, height});
  if (!drawContentOnMainQueue()) {
    pdfCanvas_.reset();
    context_ = nullptr;
    return kVKExportFailed;
  }
  if (masterImageMode() || !singlePDF()) {
    const bool finished = pdfCanvas_->finish();
    pending = finished ? pdfCanvas_->data() : std::vector<uint8_t>();
    pdfCanvas_.reset();
    context_ = nullptr;
    if (!finished) return kVKExportFailed;
  }
  return 0;
}

int32_t VKExportObj::renderImage(double width, double height) {
  double scale = 1;
  if (resolution != 0 && resolution != 72 && kindUsesResolution(kind)) {
    if (!(resolution > 0) || !std::isfinite(resolution)) return kVKExportFailed;
    // The resolution is capped; the pixel size is computed in 64 bits and
    // checked against the image size limit before anything is allocated.
    if (resolution > maxResolution) resolution = maxResolution;
    scale = resolution / 72;
  }
  // Whole pixels, a size a rounding error short of a whole number counting
  // as that number (3.84 points at 1200 dpi are 64 pixels, not 63).
  constexpr double kWhole = 1e-6;
  const double pixelWidth = std::trunc(width * scale + kWhole);
  const double pixelHeight = std::trunc(height * scale + kWhole);
  if (!(pixelWidth >= 1) || !(pixelHeight >= 1) || pixelWidth > static_cast<double>(INT32_MAX) ||
      pixelHeight > static_cast<double>(INT32_MAX) ||
      !ardix::platform::ImageSizeFits(static_cast<int64_t>(pixelWidth),
                                      static_cast<int64_t>(pixelHeight), 4))
    return kVKExportFailed;
  const bool transparent = (flags & kVKExportTransparentBackground) != 0 && kind != kVKExportJPEG;
  std::optional<CanvasColor> background;
  if (!transparent) background = CanvasColor{1, 1, 1, 1};
  // A large page of an encoder that takes rows in order is drawn a band of
  // rows at a time: a 600 dpi page would otherwise hold 130 MiB of pixels.
  // Its background is opaque, and drawing over opaque pixels leaves them
  // so: the rows are known to be opaque before they are drawn.
  if (!transparent && (kind == kVKExportPNG || kind == kVKExportJPEG) &&
      pixelWidth * pixelHeight * 4 > static_cast<double>(bandedPageBytes)) {
    return renderImageInBands(static_cast<int32_t>(pixelWidth), static_cast<int32_t>(pixelHeight),
                              scale, *background);
  }
  imageCanvas_ = ImageCanvas::Create(static_cast<int64_t>(pixelWidth),
                                     static_cast<int64_t>(pixelHeight), background, scale);
  if (!imageCanvas_) return kVKExportFailed;
  context_ = imageCanvas_.get();
  if (!drawContentOnMainQueue()) {
    imageCanvas_.reset();
    context_ = nullptr;
    return kVKExportFailed;
  }
  context_ = nullptr;
  if (writesBesideDrawing_) {
    drawnCanvas_ = std::move(imageCanvas_);
    return 0;
  }
  pending = encodeBitmap();
  imageCanvas_.reset();
  return 0;
}

int32_t VKExportObj::renderImageInBands(int32_t pixelWidth, int32_t pixelHeight, double scale,
                                        const CanvasColor &background) {
  const int32_t bandRows = static_cast<int32_t>(
      std::clamp<int64_t>(pageBandBytes / (int64_t{pixelWidth} * 4), 1, int64_t{pixelHeight}));
  int32_t bandTop = 0;
  int32_t rowsInBand = 0;
  bool drawn = true;
  ardix::platform::RGBARows band;
  // The encoder asks for the rows from the top: each band is drawn when its
  // first row is asked for, the whole content clipped to it. True when the
  // band holding row y is drawn.
  const auto drawBandOf = [&](int32_t y) {
    if (rowsInBand == 0 || y < bandTop || y >= bandTop + rowsInBand) {
      imageCanvas_.reset();
      context_ = nullptr;
      bandTop = y - y % bandRows;
      rowsInBand = std::min(bandRows, pixelHeight - bandTop);
      imageCanvas_ = ImageCanvas::Create(pixelWidth, rowsInBand, background, scale);
      if (imageCanvas_) {
        context_ = imageCanvas_.get();
        context_->translate(0, -bandTop / scale);
        if (!drawContentOnMainQueue()) drawn = false;
        band = imageCanvas_->rows();
      } else {
        drawn = false;
        band = {};
      }
    }
    return drawn;
  };
  const ardix::platform::RGBARows rows{
      pixelWidth, pixelHeight,
      [&](int32_t y, uint8_t *destination) {
        if (!drawBandOf(y) || !band.fill) {
          std::memset(destination, 0, static_cast<size_t>(pixelWidth) * 4);
          return;
        }
        band.fill(y - bandTop, destination);
      },
      [&](int32_t y, uint8_t *destination) {
        if (!drawBandOf(y) || !band.fillRGB) {
          std::memset(destination, 0, static_cast<size_t>(pixelWidth) * 3);
          return;
        }
        band.fillRGB(y - bandTop, destination);
      }};
  const std::optional<ImageResolution> dpi = fileResolution();
  std::vector<uint8_t> output;
  const bool encoded = kind == kVKExportJPEG
                           ? ardix::platform::EncodeJPEGRows(rows, 100, dpi, &output)
                           : ardix::platform::EncodePNGRows(rows, true, dpi, &output);
  imageCanvas_.reset();
  context_ = nullptr;
  if (!drawn) return kVKExportFailed;
  pending = encoded ? std::move(output) : std::vector<uint8_t>();
  return 0;
}

std::vector<uint8_t> VKExportObj::encodeBitmap() {
  if (!imageCanvas_) return {};
  return encodeCanvas(*imageCanvas_, kind, fileResolution());
}

int32_t VKExportObj::handDrawnPageToWriter() {
  const int32_t before = finishPageWriter();
  if (before != 0) {
    drawnCanvas_.reset();
    return before;
  }
  // What the writer needs is copied: the loop goes on with the next page.
  waitingPage_ = WaitingPage{std::shared_ptr<ImageCanvas>(std::move(drawnCanvas_)),
                             destination->UTF8String(), outputFileName(), kind, fileResolution()};
  return 0;
}

void VKExportObj::startPageWriter(bool ownThread) {
  if (!waitingPage_) return;
  auto page = std::make_shared<const WaitingPage>(std::move(*waitingPage_));
  waitingPage_.reset();
  auto write = [this, page] {
    const std::vector<uint8_t> bytes = encodeCanvas(*page->canvas, page->kind, page->dpi);
    pageWriterStatus_ =
        bytes.empty() ? kVKExportFailed : writeFile(page->folder, page->name, bytes);
  };
  if (!ownThread) {
    write();
    return;
  }
  try {
    pageWriter_ = std::thread(write);
  } catch (const std::system_error &) {
    // No thread: the page is written here.
    write();
  }
}

int32_t VKExportObj::writeFile(const std::string &folder, const std::string &name,
                               const std::vector<uint8_t> &bytes) {
  std::string written;
  int error = 0;
  const int32_t status =
      writeFileThroughTemporary(folder, name, bytes, &written, &error, &namesMutex_, &folderNames_);
  std::lock_guard lock(writtenMutex_);
  if (status == 0) {
    writtenFiles_.push_back(std::move(written));
  } else if (writeError_ == 0) {
    writeError_ = error;
  }
  return status;
}

std::vector<std::string> VKExportObj::writtenFiles() const {
  std::lock_guard lock(writtenMutex_);
  return writtenFiles_;
}

int VKExportObj::writeError() const {
  std::lock_guard lock(writtenMutex_);
  return writeError_;
}

int32_t VKExportObj::finishPageWriter() {
  if (pageWriter_.joinable()) pageWriter_.join();
  int32_t status = pageWriterStatus_;
  pageWriterStatus_ = 0;
  if (waitingPage_) {
    // The page drawn last is written on this thread; after a failed page it
    // is dropped, as a page handed over after one is.
    if (status == 0) {
      startPageWriter(false);
      status = pageWriterStatus_;
      pageWriterStatus_ = 0;
    }
    waitingPage_.reset();
  }
  return status;
}

std::optional<ImageResolution> VKExportObj::fileResolution() const {
  if (resolution != 0 && resolution != 72 && kindUsesResolution(kind))
    return ImageResolution{resolution, resolution};
  return std::nullopt;
}

std::vector<uint8_t> VKExportObj::encodeCanvas(const ImageCanvas &canvas, int32_t kind,
                                               const std::optional<ImageResolution> &dpi) {
  std::vector<uint8_t> output;
  if (canvas.pixelWidth() <= 0 || canvas.pixelHeight() <= 0) return output;
  // PNG, JPEG and TIFF take the canvas's rows as they are converted: no
  // straight copy of the whole page.
  const bool encoded = VKExportKindRowFor(kind).encodeCanvas(canvas, dpi, &output);
  if (!encoded) output.clear();
  return output;
}

int32_t VKExportObj::writePendingOutput() {
  if (pending.empty()) return kVKExportFailed;
  if (masterImageMode()) {
    results.push_back(std::move(pending));
    pending.clear();
    return 0;
  }
  int32_t status = kVKExportFailed;
  if (destination && destination->UTF8String() != nullptr) {
    status = writeFile(destination->UTF8String(), outputFileName(), pending);
  }
  pending.clear();
  return status;
}

std::vector<uint8_t> VKExportMasterPageImage(vkReader::VKDocument *document,
                                             DVDocumentView *masterPagesView, VKPageItem *page,
                                             int32_t layerID, int32_t masterToApply,
                                             const VKArray *overrideList) {
  if (document == nullptr || document->dataRec == nullptr || page == nullptr ||
      masterToApply == 0 || page->record.parentSpread == nullptr ||
      !page->record.parentSpread->record.pageLayer)
    return {};
  VKSpread *spread = page->record.parentSpread;
  const VKCGRect rect = VKPageRectOfPage(page);
  auto exporter = VKRef<VKExportObj>::adopt(new VKExportObj());
  exporter->document = document;
  exporter->spreadDict = document->dataRec->masterSpreads;
  exporter->masterPagesView = masterPagesView;
  exporter->kind = kVKExportPDF;
  exporter->flags = kVKExportTransparentBackground | kVKExportMasterImage | kVKExportCallerBit11 |
                    kVKExportCallerBit12 | kVKExportNoProgressSteps;
  exporter->rangeFrom = page->record.pageNumber;
  exporter->rangeTo = page->record.pageNumber;
  exporter->layerFilter = layerID;
  exporter->masterId = masterToApply;
  exporter->overrideList = overrideList;
  exporter->currentSpread = spread;
  exporter->currentPageLayer = spread->record.pageLayer.get();
  exporter->currentPage = page;
  exporter->spreadLayers = spread->record.itemLayers.get();
  exporter->pageNumber = page->record.pageNumber;
  exporter->box[2] = rect.height;
  exporter->box[3] = rect.width;
  exporter->xOffset = rect.x;
  exporter->yOffset = rect.y;
  // The stop flag of the master-image mode: clear while the export runs.
  const bool savedMode = document->masterImageMode;
  document->masterImageMode = true;
  int32_t status = exporter->beginPage();
  if (status == 0) status = exporter->writePendingOutput();
  document->masterImageMode = savedMode;
  if (status != 0 || (exporter->flags & kVKExportItemDrawn) == 0 || exporter->results.empty())
    return {};
  return std::move(exporter->results.front());
}
