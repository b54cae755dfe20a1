/*
 * Turns an opened PDF into measured page records and document settings, then runs the page loop.
 * The driver, VKPDFReadDocumentPages, has the records built and measured, takes the document-level
 * steps (set-up, default font, glyph analysis, outlines, forms, native content) and adds warnings
 * once the pages are read. The steps pass their results on through the shared context, so their
 * order matters: measuring needs at least one record, which building provides. A nonzero status
 * from the hook, the set-up or the glyph analysis ends the read before the page loop.
 */
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/reconstruct/VKPDFDocumentSetUp.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"

namespace {

constexpr double kUniformTolerance = 0.025;

// Reading-options bits of the driver (the private data's are in
// VKPDFPrivateData.h).
constexpr uint32_t kGlyphPassWanted = 1u << 1;
constexpr uint32_t kIllustratorReader = kVKPDFReadingIllustratorData;
constexpr uint32_t kIllustratorDeclaresPDF = kVKPDFReadingPDFCompatible;
constexpr uint32_t kNativeContentRead = kVKPDFReadingNativeContent;
// Context flags.
constexpr uint32_t kPreviewRead = 1u << 1;
constexpr uint32_t kIllustratorDocument = kVKPDFContextNativeReader;

// Indexes context->boxUnions; the boxes of a single page are indexed by the kVKPDF...Box constants
// instead, so the two sets must not be mixed.
enum Union { kMediaUnion, kCropUnion, kTrimUnion, kBleedUnion, kArtUnion };

// Grows target to the smallest rectangle that holds both. Top takes the minimum and bottom the
// maximum, so y runs downwards here.
void widen(VKRect *target, const VKRect &box) {
  target->top = std::min(target->top, box.top);
  target->left = std::min(target->left, box.left);
  target->bottom = std::max(target->bottom, box.bottom);
  target->right = std::max(target->right, box.right);
}

// Compares neighbours in a chain, not each pair: 0, 0.02, 0.04 and 0.06 pass, although the first
// and last differ by more than the tolerance.
bool uniform(double bottom, double top, double left, double right) {
  return std::abs(bottom - top) <= kUniformTolerance && std::abs(top - left) <= kUniformTolerance &&
         std::abs(left - right) <= kUniformTolerance;
}

// Needs context->boxUnions emptied beforehand, since it only widens them. The page's width and
// height come from its trim box.
void measurePage(VKPDFContext *context, VKPDFPage *page) {
  VKPDFNormalisePageBoxes(context, page);
  VKRect *boxes = page->boxes;
  for (int32_t box : {kVKPDFMediaBox, kVKPDFCropBox, kVKPDFTrimBox, kVKPDFBleedBox}) {
    VKPDFSwapRectForRotation(&boxes[box], page->rotation);
  }
  // The fallbacks run after the rotation swap, so a copied box is already turned. Crop has to be
  // settled before bleed, which falls back to it: a page with only a usable media box ends with
  // crop, trim and bleed all equal to media.
  if (VKRectIsDegenerate(&boxes[kVKPDFCropBox], kVKRectDegenerateEitherSide))
    boxes[kVKPDFCropBox] = boxes[kVKPDFMediaBox];
  if (VKRectIsDegenerate(&boxes[kVKPDFTrimBox], kVKRectDegenerateEitherSide))
    boxes[kVKPDFTrimBox] = boxes[kVKPDFMediaBox];
  if (VKRectIsDegenerate(&boxes[kVKPDFBleedBox], kVKRectDegenerateEitherSide))
    boxes[kVKPDFBleedBox] = boxes[kVKPDFCropBox];
  widen(&context->boxUnions[kMediaUnion], boxes[kVKPDFMediaBox]);
  widen(&context->boxUnions[kCropUnion], boxes[kVKPDFCropBox]);
  widen(&context->boxUnions[kTrimUnion], boxes[kVKPDFTrimBox]);
  widen(&context->boxUnions[kBleedUnion], boxes[kVKPDFBleedBox]);
  widen(&context->boxUnions[kArtUnion], boxes[kVKPDFArtBox]);
  page->width = boxes[kVKPDFTrimBox].right - boxes[kVKPDFTrimBox].left;
  page->height = boxes[kVKPDFTrimBox].bottom - boxes[kVKPDFTrimBox].top;
}

// The trim size most pages share; the first met wins a tie.
std::pair<double, double> mostCommonSize(const std::vector<VKPDFPage> &pages) {
  // A list in the order sizes are met, not a sorted map, because that order decides ties. Sizes
  // are compared exactly, so pages that differ by a tiny fraction are counted apart.
  std::vector<std::pair<std::pair<double, double>, int64_t>> counts;
  for (const VKPDFPage &page : pages) {
    const std::pair<double, double> size = {page.width, page.height};
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&](const auto &entry) { return entry.first == size; });
    if (found == counts.end()) {
      counts.push_back({size, 1});
    } else {
      ++found->second;
    }
  }
  std::pair<double, double> best = {0, 0};
  int64_t bestCount = 0;
  for (const auto &entry : counts) {
    // The strict comparison keeps the earlier size: for pages A, B, B, A both sizes count 2 and A
    // is answered. An empty list leaves 0 by 0.
    if (entry.second > bestCount) {
      best = entry.first;
      bestCount = entry.second;
    }
  }
  return best;
}

// Writes the measured sizes into the owner's document preferences. Without an owner or its data
// record nothing is written, and the page size stays in the context alone.
void setUpDocumentPages(VKPDFContext *context) {
  if (context->owner == nullptr || context->owner->dataRec == nullptr) return;
  VKDocumentPreference &preference = context->owner->dataRec->documentPreference;
  preference.PageWidth = context->documentPageWidth;
  preference.PageHeight = context->documentPageHeight;
  // Local copies, because the matcher takes pointers: whatever it does to them cannot reach the
  // page size stored above.
  double standardWidth = context->documentPageWidth;
  double standardHeight = context->documentPageHeight;
  preference.standardPageSize = VKMatchStandardPageSize(&standardWidth, &standardHeight);
  const VKRect &trim = context->boxUnions[kTrimUnion];
  const VKRect &bleed = context->boxUnions[kBleedUnion];
  const VKRect &media = context->boxUnions[kMediaUnion];
  // The offsets lie between the unions over all pages, not between the boxes of one page. With a
  // trim union from 0 to 600 across and a bleed union from -9 to 609, left and right are both 9.
  const double bleedBottom = bleed.bottom - trim.bottom;
  const double bleedTop = trim.top - bleed.top;
  const double bleedLeft = trim.left - bleed.left;
  const double bleedRight = bleed.right - trim.right;
  preference.DocumentBleedBottomOffset = bleedBottom;
  preference.DocumentBleedTopOffset = bleedTop;
  preference.DocumentBleedInsideOrLeftOffset = bleedLeft;
  preference.DocumentBleedOutsideOrRightOffset = bleedRight;
  // Clears the flag as well as setting it, so that a value already in the preferences does not
  // survive.
  const auto setFlag = [&preference](uint32_t flag, bool on) {
    preference.flags = on ? (preference.flags | flag) : (preference.flags & ~flag);
  };
  setFlag(VKDocumentPreference::kDocumentBleedUniformSize,
          uniform(bleedBottom, bleedTop, bleedLeft, bleedRight));
  // A slug counts only where it reaches past the bleed, and is then the full distance from the
  // trim, not the excess: 20 with a bleed of 9 gives 20, while 9 with a bleed of 9 gives 0.
  const auto slug = [](double value, double bleedValue) { return value > bleedValue ? value : 0; };
  const double slugBottom = slug(media.bottom - trim.bottom, bleedBottom);
  const double slugTop = slug(trim.bottom - context->documentPageHeight, bleedTop);
  const double slugLeft = slug(trim.left - media.left, bleedLeft);
  const double slugRight = slug(media.right - trim.right, bleedRight);
  preference.SlugBottomOffset = slugBottom;
  preference.SlugTopOffset = slugTop;
  preference.SlugInsideOrLeftOffset = slugLeft;
  preference.SlugRightOrOutsideOffset = slugRight;
  setFlag(VKDocumentPreference::kDocumentSlugUniformSize,
          uniform(slugBottom, slugTop, slugLeft, slugRight));
}

}  // namespace

// Expects rootRecord and rootKids from opening the file. The walk moves currentPageNumber on from
// 1, so afterwards it is one more than the number of pages found.
int32_t VKPDFBuildPageRecords(VKPDFContext *context) {
  context->currentPageNumber = 1;
  if (context->pageCount < 1) context->pageCount = 1;
  // A /Count beyond what the tree holds makes records of default pages, but
  // not without bound: no more than the file could name.
  const int64_t nameable = std::max<int64_t>(1, context->fileLength / kVKPDFMinPageReferenceBytes);
  // The smallest of the declared count, the fixed cap and what the file's length allows; the last
  // is at least 1, so even a tiny file gets a record.
  const auto counted = static_cast<int32_t>(
      std::min<int64_t>({context->pageCount, kVKPDFMaxCountedPages, nameable}));
  // Assigning new records below would drop the old ones without releasing the objects they hold,
  // so that is done first.
  for (VKPDFPage &page : context->pages) VKPDFPageReleaseObjects(&page);
  context->pages.assign(static_cast<size_t>(counted), VKPDFPage());
  VKPDFPageCopy(&context->pages[0], &context->rootRecord);
  VKPDFWalkPageTree(context, context->rootKids);
  const int32_t found = context->currentPageNumber - 1;
  // Unfilled records at the end are cut off only when the declared count was above the cap; with a
  // smaller count they stay as default pages.
  if (found > 0 && context->pageCount > kVKPDFMaxCountedPages) {
    for (size_t index = static_cast<size_t>(found); index < context->pages.size(); ++index) {
      VKPDFPageReleaseObjects(&context->pages[index]);
    }
    context->pages.resize(static_cast<size_t>(std::max(found, 1)));
  }
  context->pageCount = static_cast<int32_t>(context->pages.size());
  // The order of these clamps leaves 1 <= firstPage <= lastPage <= pageCount. With 5 pages and a
  // range of 8 to 3, first becomes 5 and then last is raised to 5; a range of -1 to -1 becomes 1
  // to 5.
  if (context->firstPage < 1) context->firstPage = 1;
  if (context->lastPage < 1 || context->lastPage > context->pageCount)
    context->lastPage = context->pageCount;
  if (context->firstPage > context->pageCount) context->firstPage = context->pageCount;
  if (context->lastPage < context->firstPage) context->lastPage = context->firstPage;
  return context->pageCount;
}

void VKPDFMeasurePages(VKPDFContext *context) {
  context->documentPageWidth = 0;
  context->documentPageHeight = 0;
  for (VKRect &box : context->boxUnions) VKRectInitEmpty(&box);
  for (VKPDFPage &page : context->pages) measurePage(context, &page);
  std::pair<double, double> size = mostCommonSize(context->pages);
  // A size with a zero side is unusable as the document's page size: the first page's size is
  // tried next, then the application's default paper.
  if (size.first == 0 || size.second == 0)
    size = {context->pages[0].width, context->pages[0].height};
  if (size.first == 0 || size.second == 0) {
    const VKPaperSize paper = VKAppDefaultPaperSize();
    size = {paper.width, paper.height};
  }
  context->documentPageWidth = size.first;
  context->documentPageHeight = size.second;
  setUpDocumentPages(context);
}

int32_t VKPDFReadDocumentPages(VKPDFContext *context) {
  if (context->pageCount < 1) context->pageCount = 1;
  // Only a document declaring several pages gets here, when a range was asked for or either end is
  // still -1. A nonzero answer ends the read before any record is built.
  if (context->pageCount > 1 &&
      (context->rangeAsked != 0 || context->firstPage == -1 || context->lastPage == -1)) {
    context->rangeAsked = 1;
    const int32_t status = VKPDFDocumentHook();
    if (status != 0) return status;
  }
  VKPDFBuildPageRecords(context);
  // No page found: the page tree could not be read, and the one page is
  // empty.
  if (context->currentPageNumber <= 1 && context->owner != nullptr) {
    // Adding the error does not end the read: the default records are still measured and go on to
    // the page loop.
    VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead, 4, kVKPDFErrorCorruptData,
                       nullptr);
  }
  VKPDFMeasurePages(context);
  if (context->cancelFlag != 0) return kVKPDFStatusCancelled;
  int32_t status = VKPDFSetUpDocument(context);
  if (status != 0) return status;
  VKPDFPrepareDefaultFont(context);
  const bool plainPDF = context->owner != nullptr && context->owner->dataRec != nullptr &&
                        context->owner->dataRec->documentType == kVKDocumentTypePDF;
  // True for a document of PDF type unless the Illustrator bit is set without the PDF-compatible
  // bit. The wanted bit is then set or cleared to match, whether or not the analysis below runs.
  const bool glyphPass = plainPDF && ((context->readingOptions & kIllustratorReader) == 0 ||
                                      (context->readingOptions & kIllustratorDeclaresPDF) != 0);
  context->readingOptions = glyphPass ? (context->readingOptions | kGlyphPassWanted)
                                      : (context->readingOptions & ~kGlyphPassWanted);
  if (glyphPass && context->owner->checkUnknownGlyphs) {
    status = VKPDFAnalyseGlyphs(context);
    if (status != 0) return status;
  }
  if (context->content->importSettings.importHyperlinks != 0 ||
      context->content->importSettings.importBookmarks != 0) {
    VKPDFReadOutlinesAndNames(context);
  }
  if (context->content->importSettings.importForms != 0) VKPDFReadAcroForms(context);
  // The tree's root kids are let go here, so the page records cannot be built from them again
  // later in the read.
  VKReleaseAndNull(&context->rootKids);
  if (context->owner != nullptr) context->owner->reportProgressText("Reading Document...");
  // Cleared first, so that the bit is set only if readNativeContent answers 0 in this read;
  // VKPDFDocument's own version answers -3, which leaves it clear.
  context->readingOptions &= ~kNativeContentRead;
  if ((context->readingOptions & kIllustratorReader) != 0 &&
      ((context->contextFlags & kIllustratorDocument) != 0 ||
       (context->readingOptions & kIllustratorDeclaresPDF) == 0) &&
      context->owner != nullptr && VKPDFReaderOf(context)->readNativeContent() == 0) {
    context->readingOptions |= kNativeContentRead;
    // Without the PDF-compatible bit, the native content also stands for the pages, which the
    // reading options and the data record both note.
    if ((context->readingOptions & kIllustratorDeclaresPDF) == 0) {
      context->readingOptions |= kVKPDFReadingNativePages;
      if (context->owner->dataRec != nullptr) context->owner->dataRec->nativeContent = 1;
    }
  }
  VKPDFBeforePageLoop(context);
  status = VKPDFPageLoop(context);
  // Every page has been read: what was kept for a next reading goes.
  context->keptStreams.reset();
  // Pages past the conversion limit are missing from the result; a warning
  // says so rather than a document that looks complete.
  if (status == 0 && context->unconvertedPageCount > 0 && context->owner != nullptr) {
    char text[64];
    snprintf(text, sizeof(text), "%d Pages Not Converted", context->unconvertedPageCount);
    VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead, 1,
                       kVKPDFWarningPagesNotConverted, text);
  }
  // Preview reads and native-reader contexts skip these two warnings. They are added beside the
  // result and leave the status at 0.
  if (status == 0 && (context->contextFlags & (kPreviewRead | kIllustratorDocument)) == 0 &&
      context->owner != nullptr) {
    if (context->documentHasText == 0) {
      VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead, 1, kVKPDFWarningNoText,
                         "Possibly Only Outlines or Scans");
    }
    if (context->owner->checkUnknownGlyphs && context->unresolvedGlyphCount > 0) {
      char text[32];
      VKPDFGlyphWarningText(context->unresolvedGlyphCount, text, sizeof(text));
      VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead, 1,
                         kVKPDFWarningUnresolvedGlyphs, text);
    }
  }
  return status;
}

// The text is cut to fit size, terminator included. Only a count of exactly 1 takes the singular.
void VKPDFGlyphWarningText(int32_t count, char *text, size_t size) {
  snprintf(text, size, "%d %s", count, count == 1 ? "Glyph" : "Glyphs");
}
