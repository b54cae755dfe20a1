#pragma once

// Writes the pages or the spreads of a read document as PDF, TIFF, PNG,
// JPEG, GIF, BMP or Photoshop files, and renders master pages into one-page
// PDFs kept in memory (the master-image mode of the page views).
//
// A page or spread is drawn into one canvas: a PDF canvas for PDF, an image
// canvas scaled by resolution / 72 for the image kinds. What goes into it is
// drawn by the views the page views built for the page items: each item's
// view draws straight into the export canvas at its place, vectors staying
// vectors in PDF. The view work of one page is done on the export's own
// thread when the views are the export's, else in one hop to the main
// queue; the image kinds' pages are encoded and written beside the drawing
// of the next page.
//
// Files are written under a temporary name in the destination folder and
// given their name when complete, so a failed write leaves no partial file;
// a file (or symbolic link) already of that name is never replaced: the
// page takes the next free "name_1", "name_2", ... instead.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/conversion/outputs/VKExportKinds.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "platform/FileSystem.h"
#include "platform/canvas/Canvas.h"
#include "platform/imageio/ImageCodecs.h"

class DVDocumentView;

namespace ardix::platform {
class PDFCanvas;
class ImageCanvas;
}  // namespace ardix::platform

// Bits of the flag word.
enum VKExportFlag : uint16_t {
  kVKExportSpreads = 0x0001,
  kVKExportTransparentBackground = 0x0002,
  kVKExportSeparateFiles = 0x0004,
  kVKExportSuppressSubfolder = 0x0008,
  kVKExportMasterImage = 0x0400,
  kVKExportCallerBit11 = 0x0800,
  kVKExportCallerBit12 = 0x1000,
  kVKExportItemDrawn = 0x2000,
  kVKExportNoProgressSteps = 0x4000,
};

// The creator named in every exported PDF.
inline constexpr const char *kVKExportCreator = "Norvane";
// The highest export resolution unless the setting kVKExportMaxResolutionKey
// names another (dots per inch).
inline constexpr double kVKExportDefaultMaxResolution = 2400;
inline constexpr const char *kVKExportMaxResolutionKey = "exportMaxResolution";
// Pages drawn a band of rows at a time: those larger than the first, in
// bands of about the second (bytes of pixels).
inline constexpr int64_t kVKExportBandedPageBytes = int64_t{32} << 20;
inline constexpr int64_t kVKExportPageBandBytes = int64_t{8} << 20;
// The status of an export that could not write or draw anything.
inline constexpr int32_t kVKExportFailed = -7;
// The status of an image document whose picture cannot be decoded: the
// source cannot be read, so nothing can be made of it.
inline constexpr int32_t kVKExportCannotRead = -22;
// Why such an export failed.
inline constexpr const char *kVKExportUndecodableImageText = "the image cannot be decoded";

// The progress texts of the export loop.
inline constexpr const char *kVKExportingSpreadText = "Exporting Page Spread (%d of %d)...";
inline constexpr const char *kVKExportingPageText = "Exporting Page (%d of %d)...";
inline constexpr const char *kVKExportedPageText = "Exported Page (%d of %d)...";
inline constexpr const char *kVKExportedSpreadText = "Exported Page Spread (%d of %d)...";

class VKExportObj : public VKObject {
 public:
  VKExportObj();

  // The whole export with its closing steps: 0, -2 cancelled, -7 nothing
  // could be written, or a file-write status.
  int32_t exportDocument();
  // The loop over spreads and pages.
  int32_t exportPages();
  // Renders the current page or spread into pending.
  int32_t beginPage();
  // The bitmap canvas encoded by kind; empty when it cannot be encoded.
  std::vector<uint8_t> encodeBitmap();
  // Writes pending to its file, or moves it to results in the master-image
  // mode.
  int32_t writePendingOutput();
  // The file name of the current page or spread.
  std::string outputFileName() const;
  // The files written so far, in order, each under the name it got.
  std::vector<std::string> writtenFiles() const;
  // The error number of the first file that could not be written; 0: none.
  int writeError() const;
  static bool kindUsesResolution(int32_t kind);
  // The name the files of a document start with: its source file's name
  // without extension, or for a document without a file "Untitled" in the
  // current language, "-" and the document's number.
  static std::string baseNameOf(const vkReader::VKDocument *document);
  // The extension of the kind, with its dot.
  static const char *extensionForKind(int32_t kind);

  // Draws the current page or spread into the open canvas.
  void drawSpreadContent();
  void drawMasterItems(int32_t masterID, const VKArray *overrideList, int32_t pageIndex);
  void drawGroupChildren(VKPageItem *item);
  void drawPageItem(VKPageItem *item);

  vkReader::VKDocument *document = nullptr;  // borrowed
  VKBinaryDict *spreadDict = nullptr;        // borrowed
  // Set when the spreads' views are not built: each spread's are built into
  // this document view (VKBuildEmptyDocumentView) as its first page is
  // drawn and let go once its pages are. Borrowed.
  DVDocumentView *spreadViews = nullptr;
  // The views the export draws with, kept by its caller: the master
  // spreads' (whose items are drawn behind each page) and the spreads'.
  // Borrowed.
  DVDocumentView *masterPagesView = nullptr;
  DVDocumentView *pagesView = nullptr;
  // The pages view when its spreads' views are built as they show (a
  // document window's): each spread is held built while drawn.
  DVDocumentView *suppliedPagesView() const;
  // Set when every view the export draws was built for it, none shared with
  // a document window: the pages are drawn on the export's own thread (the
  // canvas draws on cairo surfaces, which need no main thread). Otherwise
  // each page is drawn on the main queue, where the window draws the same
  // views.
  bool drawsOnItsOwnThread = false;
  VKSpreadLayer *currentPageLayer = nullptr;
  VKRef<VKFilePath> destination;  // the folder that receives the files
  int32_t kind = 0;
  uint16_t flags = 0;
  int32_t rangeFrom = -1;
  int32_t rangeTo = -1;
  // The number of source pages before the first page of the document: a
  // document read from a later page on numbers its pages from 1, and its
  // files and progress keep the source's page numbers.
  int32_t pageNumberOffset = 0;
  int32_t layerFilter = 0;
  // Top, left, bottom, right of the page or spread in points, normalised
  // to top = left = 0 before rendering.
  double box[4] = {};
  int32_t total = 0;
  int32_t pageNumber = 0;
  int32_t spreadNumber = 0;
  // Where the top-left corner of the page or spread lies in the view tree.
  double xOffset = 0;
  double yOffset = 0;
  VKArray *spreadLayers = nullptr;  // borrowed
  int32_t masterId = 0;
  const VKArray *overrideList = nullptr;  // borrowed
  // The page whose master items are drawn in the master-image mode.
  VKPageItem *currentPage = nullptr;
  VKSpread *currentSpread = nullptr;
  // One complete one-page PDF per rendered page, in the master-image mode.
  std::vector<std::vector<uint8_t>> results;
  std::vector<uint8_t> pending;
  double resolution = 0;
  double maxResolution = kVKExportDefaultMaxResolution;
  // A PNG or JPEG page on an opaque background whose pixels would take
  // more than bandedPageBytes is drawn and encoded a band of rows of about
  // pageBandBytes at a time, with the bytes of the page drawn whole.
  int64_t bandedPageBytes = kVKExportBandedPageBytes;
  int64_t pageBandBytes = kVKExportPageBandBytes;

 protected:
  ~VKExportObj() override;

 private:
  bool masterImageMode() const { return (flags & kVKExportMasterImage) != 0; }
  bool spreadMode() const { return (flags & kVKExportSpreads) != 0; }
  bool singlePDF() const { return kind == kVKExportPDF && (flags & kVKExportSeparateFiles) == 0; }
  bool stopRequested() const;
  void reportText(const char *format, int32_t first);
  int32_t renderPDFPage(double width, double height);
  int32_t renderImage(double width, double height);
  // renderImage for a large page with an opaque background, encoded as PNG
  // or JPEG while it is drawn a band of rows at a time.
  int32_t renderImageInBands(int32_t pixelWidth, int32_t pixelHeight, double scale,
                             const ardix::platform::CanvasColor &background);
  // Draws everything of the page or spread, on this thread or on the main
  // queue (see drawsOnItsOwnThread); false when the main queue could not
  // run it.
  bool drawContentOnMainQueue();
  int32_t reencodeImageDocument();
  // The page list of the page layer, or null.
  const VKArray *pagesOf(const VKSpread *spread) const;

  // The image kinds' files: each drawn page's canvas goes to a thread of
  // its own that encodes and writes it while the next page is drawn. The
  // thread is started when the next page begins (startPageWriter), so that
  // the last page, which no other page is drawn beside, is written without
  // one: a one-page export then starts no thread.
  int32_t handDrawnPageToWriter();
  // Encodes and writes the page handed over, on a thread of its own or,
  // ownThread false, on this one (its status then in pageWriterStatus_).
  void startPageWriter(bool ownThread = true);
  // Waits for the page being written, or writes the page still waiting;
  // its status (0 when there was none).
  int32_t finishPageWriter();
  static std::vector<uint8_t> encodeCanvas(
      const ardix::platform::ImageCanvas &canvas, int32_t kind,
      const std::optional<ardix::platform::ImageResolution> &dpi);
  // The resolution recorded in the image files, when not 72 dpi.
  std::optional<ardix::platform::ImageResolution> fileResolution() const;

  std::unique_ptr<ardix::platform::PDFCanvas> pdfCanvas_;
  std::unique_ptr<ardix::platform::ImageCanvas> imageCanvas_;
  // Set while pages are written beside the drawing of the next one: the
  // canvas of the page drawn last, for the writer.
  bool writesBesideDrawing_ = false;
  std::unique_ptr<ardix::platform::ImageCanvas> drawnCanvas_;
  // A drawn page handed over whose writer has not started.
  struct WaitingPage {
    std::shared_ptr<ardix::platform::ImageCanvas> canvas;
    std::string folder;
    std::string name;
    int32_t kind = 0;
    std::optional<ardix::platform::ImageResolution> dpi;
  };
  std::optional<WaitingPage> waitingPage_;
  std::thread pageWriter_;
  int32_t pageWriterStatus_ = 0;
  // Writes one file of the export (see writtenFiles).
  int32_t writeFile(const std::string &folder, const std::string &name,
                    const std::vector<uint8_t> &bytes);
  mutable std::mutex writtenMutex_;
  // The names of the folder the files go to, for the numbered names of
  // files whose own name is taken; held while a file is given its name.
  std::mutex namesMutex_;
  ardix::platform::FolderNames folderNames_;
  std::vector<std::string> writtenFiles_;
  int writeError_ = 0;
  ardix::platform::Canvas *context_ = nullptr;  // the canvas being drawn into
};

// Renders the master items applied to one document page as a one-page PDF,
// the way the page views' master-image mode asks: the master spreads as
// source, drawn by their views, the page's number as range, transparent
// background. Empty when nothing was drawn. Main thread.
std::vector<uint8_t> VKExportMasterPageImage(vkReader::VKDocument *document,
                                             DVDocumentView *masterPagesView, VKPageItem *page,
                                             int32_t layerID, int32_t masterToApply,
                                             const VKArray *overrideList);
