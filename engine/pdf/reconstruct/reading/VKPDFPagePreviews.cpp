#include "engine/pdf/reconstruct/reading/VKPDFPagePreviews.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/pdf/PDFRenderDocument.h"

namespace {

// Space above and below the page on the preview's spread.
constexpr double kSpreadMargin = 144;
constexpr int32_t kPreviewErrorID = 2;
constexpr int32_t kTintNone = -1;
constexpr double kFullTint = 100;
constexpr uint64_t kFrameFlagBit37 = 1ull << 37;
// Four-character code of the picture's file type.
constexpr uint32_t kPDFFileType = 0x50444620;  // 'PDF '

void reportPreviewError(VKPDFContext *context) {
  VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorPreview,
                     vkReader::kVKDocumentErrorWarn, kPreviewErrorID, nullptr);
}

// Opens the source with the renderer and unlocks it with the empty, then
// the remembered owner, then the remembered user password.
std::unique_ptr<ardix::platform::PDFRenderDocument> openRenderer(VKPDFContext *context,
                                                                 VKDocumentDataRec *rec) {
  if (rec->sourcePath == nullptr) return nullptr;
  auto renderer = ardix::platform::PDFRenderDocument::Open(rec->sourcePath->UTF8String());
  if (renderer == nullptr || renderer->isUnlocked()) return renderer;
  const VKPDFEncryption &encryption = context->encryption;
  for (const char *password :
       {"", encryption.rememberedOwnerPassword, encryption.rememberedPassword}) {
    if (renderer->unlockWithPassword(password)) return renderer;
  }
  return nullptr;
}

VKPageItem *firstPage(VKSpread *spread) {
  VKSpreadLayer *pages = spread->record.pageLayer.get();
  if (pages == nullptr || !pages->record.items) return nullptr;
  return static_cast<VKPageItem *>(pages->record.items->objectAtIndex(0));
}

VKSpreadLayer *firstItemLayer(VKSpread *spread) {
  if (!spread->record.itemLayers) return nullptr;
  return static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
}

// The spread shows its one page with three page widths across and 72
// points above and below.
void setUpGeometry(VKSpread *spread, VKPageItem *page, double width, double height) {
  spread->record.pasteboardBounds = VKRect{-(height + kSpreadMargin) / 2, -1.5 * width,
                                           (height + kSpreadMargin) / 2, 1.5 * width};
  VKPageItemRec &item = page->record;
  item.PathBoundingBox = VKRect{0, 0, height, width};
  item.setup->pageTransform = VKMatrix{1, 0, 0, 1, -width / 2, -height / 2};
  item.geometricBounds = item.PathBoundingBox;
  VKMatrixApplyToRect(&item.setup.read().pageTransform, &item.geometricBounds, true);
}

// An empty graphic frame over the page, on the spread's first layer.
VKPageItem *addFrame(VKPDFContext *context, VKDocumentDataRec *rec, VKSpread *spread,
                     VKPageItem *page, double width, double height) {
  VKSpreadLayer *layer = firstItemLayer(spread);
  if (layer == nullptr || !layer->record.items) return nullptr;
  auto *frame = new VKPageItem(rec);
  layer->record.items->addObject(frame);
  frame->release();
  VKPageItemRec &item = frame->record;
  VKInitPageItemRecord(rec, &item);
  item.self = &item;
  item.Self = VKNextObjectID(rec);
  item.itemKind = kVKPageItemFrame;
  item.shapeCode = kVKPageItemShapeRectangle;
  item.ContentType = 0;
  item.classCode = kVKPageItemClassFrame;
  item.parentSpread = spread;
  item.parentList = layer;
  item.page = page;
  item.spreadID = spread->record.Self;
  item.spreadLayerID = layer->record.ownID;
  item.ItemLayer = layer->record.layerID;
  item.pageNumber = page->record.pageNumber;
  item.FillColor = rec->noneSwatchID;
  item.StrokeColor = rec->noneSwatchID;
  item.GapColor = rec->noneSwatchID;
  item.FillTint = kFullTint;
  item.StrokeTint = kTintNone;
  item.GapTint = kTintNone;
  item.StrokeType = kVKSolidStrokeType;
  item.itemFlags |= kVKPageItemNoFill | kFrameFlagBit37;
  const int32_t ocrLayer = context->content != nullptr ? context->content->ocrLayerId : 0;
  if (ocrLayer != 0 && layer->record.layerID == ocrLayer) item.itemFlags |= kVKPageItemOnOCRLayer;
  item.geometricBounds = VKRect{-height / 2, 0, height / 2, width};
  item.visibleBounds = item.geometricBounds;
  item.ItemTransform = VKMatrix{1, 0, 0, 1, 0, 0};
  const bool facing = (rec->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
  if (!facing) item.ItemTransform.tx = -width / 2;
  return frame;
}

// The picture of the frame: the drawn page as PDF bytes.
void attachPicture(VKDocumentDataRec *rec, VKPDFContext *context, VKPageItem *frame,
                   const VKPDFPage &source, int32_t spreadIndex, int32_t pdfPage,
                   const std::vector<uint8_t> &bytes, double width, double height) {
  auto *picture = new VKPicBox();
  VKPicBoxRec &box = picture->record;
  VKInitPicBoxRecord(rec, &box);
  box.Self = VKNextObjectID(rec);
  box.values[0] = -1;
  box.values[1] = 0;
  box.values[2] = spreadIndex + 1;
  box.values[3] = pdfPage;
  box.thirdValue = context->reconstruction->reconstructionValue;
  // The picture is moved by half the difference of the media and trim height.
  // A trim box of no height (none given) or taller than the media box is no
  // trim of the page: the picture then stays where the page is, rather than
  // being moved by half the page or out of it.
  const VKRect &trim = source.boxes[kVKPDFTrimBox];
  const double trimHeight = std::fabs(trim.bottom - trim.top);
  const double shift = trimHeight > 0 && trimHeight <= height ? (height - trimHeight) / 2 : 0;
  box.rectangle = VKRect{-shift, 0, height - shift, width};
  box.imageType = kPDFFileType;
  box.imageData =
      VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
  box.fileSize = static_cast<int64_t>(bytes.size());
  frame->record.graphicContent = VKRef<VKPicBox>::adopt(picture);
  frame->record.itemFlags |= kVKPageItemPictureContainer;
}

}  // namespace

bool VKPDFCollectPagePreviews(VKPDFContext *context) {
  if (context->owner == nullptr || context->owner->dataRec == nullptr) return false;
  VKDocumentDataRec *rec = context->owner->dataRec;
  VKReleaseAndNull(&rec->images);
  VKBinaryDict *spreads = rec->spreads;
  if (spreads == nullptr || spreads->count() == 0) return false;
  auto renderer = openRenderer(context, rec);
  if (renderer == nullptr) {
    reportPreviewError(context);
    return false;
  }
  const int32_t firstPageRead = std::max(context->firstPage, 1);
  const auto pdfPageCount = static_cast<int64_t>(context->pages.size());
  for (int64_t index = 0; index < spreads->count(); ++index) {
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(index));
    VKPageItem *page = spread != nullptr ? firstPage(spread) : nullptr;
    // A spread without a page has nothing to show; a page number outside the
    // PDF's pages ends the previews, as one past the last page does.
    if (page == nullptr) continue;
    const int32_t number = page->record.pageNumber;
    if (number < 1 || number > pdfPageCount) break;
    const VKPDFPage &source = context->pages[static_cast<size_t>(number - 1)];
    const VKRect &media = source.boxes[kVKPDFMediaBox];
    const double width = std::fabs(media.right - media.left);
    const double height = std::fabs(media.bottom - media.top);
    setUpGeometry(spread, page, width, height);
    VKPageItem *frame = addFrame(context, rec, spread, page, width, height);
    if (frame == nullptr) continue;
    if (rec->images == nullptr) rec->images = new VKArray(spreads->count(), 64);
    rec->images->addObject(frame);
    const auto pdfPage = static_cast<int32_t>(index) + firstPageRead;
    const std::vector<uint8_t> bytes = renderer->drawPageAsPDF(pdfPage, width, height);
    if (bytes.empty()) continue;
    attachPicture(rec, context, frame, source, static_cast<int32_t>(index), pdfPage, bytes, width,
                  height);
  }
  return rec->images != nullptr && rec->images->count() > 0;
}
