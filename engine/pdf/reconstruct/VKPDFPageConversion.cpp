// vkReader::VKPDFDocument::convertPage: the page driver. It makes sure the
// document has a layer and a master spread, makes the page's spread,
// prepares the page's text, lets table detection rewrite the object list,
// hands each object in drawing order to the converter of its kind, then
// finishes the page's text frames, decorations, stacking and annotations
// and numbers the spread's pages.

#include <algorithm>
#include <utility>

#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFProgress.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/reconstruct/VKPDFBlendRecognition.h"
#include "engine/pdf/reconstruct/VKPDFImageTiles.h"
#include "engine/pdf/reconstruct/VKPDFPageSpread.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/annotations/VKPDFAnnotationPass.h"
#include "engine/pdf/reconstruct/decorations/VKPDFLineDecorations.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/tables/VKPDFTableDetection.h"
#include "engine/pdf/reconstruct/text/VKPDFRunJoining.h"
#include "engine/pdf/reconstruct/text/VKPDFRunJumps.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"
#include "engine/pdf/reconstruct/text/VKPDFTextFrames.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRunPreparation.h"
#include "engine/pdf/reconstruct/text/VKPDFVerticalColumns.h"

namespace {

// Converting a page advances the reading progress by about this many
// units, half in the text preparation and half in the object loop.
constexpr int64_t kPageProgressUnits = 65536;

int32_t progressStep(int64_t objectCount) {
  if (objectCount <= 0) return 1;
  return static_cast<int32_t>(std::max<int64_t>(1, kPageProgressUnits / (2 * objectCount)));
}

// Makes the layer of the context's current layer id (or the document's
// active layer) the current and active layer.
void settleCurrentLayer(VKPDFContext *context, VKDocumentDataRec &document) {
  if (context->reconstruction->currentLayerId != 0 && document.ActiveLayer != 0) return;
  VKDocLayer *layer = VKPDFCurrentLayer(context);
  if (layer == nullptr) return;
  layer->record.secondID = layer->record.Self;
  context->reconstruction->currentLayerId = layer->record.Self;
  document.ActiveLayer = layer->record.Self;
}

void enterPageConversion(VKPDFContext *context, const VKPDFPage &page) {
  VKPDFReconstructionState &state = *context->reconstruction;
  state.pageConversionMode = 1;
  context->progressReload = kVKPDFPageConversionProgressReload;
  state.horizontalOffset = 0;
  state.verticalOffset = -page.height / 2;
}

void leavePageConversion(VKPDFContext *context) {
  context->reconstruction->pageConversionMode = 0;
  context->progressReload = kVKPDFProgressReload;
}

}  // namespace

namespace vkReader {

bool VKPDFDocument::beginPageConversion(VKPDFPage *page) {
  VKPDFContext *context = contextPointer_;
  VKDocumentDataRec &document = *dataRec;
  if (document.layers == nullptr) VKAddDefaultLayer(this);
  settleCurrentLayer(context, document);
  if (document.masterSpreads == nullptr) {
    VKAddMasterSpread(
        this, (document.documentPreference.flags & VKDocumentPreference::kFacingPages) != 0);
  }
  return addPageSpread(page);
}

void VKPDFDocument::prepareText(VKPDFPage *page) {
  VKPDFContext *context = contextPointer_;
  context->reconstruction->progressStep = progressStep(VKPDFPageObjectCount(page->objects));
  VKPDFPrepareTextRuns(context, page);
  // No empty hook follows here, nor at the start of a marked-content
  // sequence or after the last page: such steps would do nothing.
  // Before tables are looked for, runs drawn glyph by glyph are joined, runs
  // that jump along their line are split and vertical columns gathered:
  // table detection and text conversion then see the lines a reader sees,
  // not the order in which the writer happened to draw them.
  VKPDFJoinGlyphByGlyphRuns(context, page);
  VKPDFSplitRunsAtJumps(context, page);
  VKPDFFindVerticalColumns(context, page);
  VKPDFDetectTables(context, page);
}

bool VKPDFDocument::prepareTextAhead(VKPDFPage *page) {
  pageAhead_ = PageAhead();
  // Only worth it while a spread is being written: otherwise the page is
  // converted at once, in the plain order. A page without objects gets no
  // text steps.
  if (page == nullptr || dataRec == nullptr || !context_.modelInUse ||
      !VKPDFPageHasObjects(*page)) {
    return false;
  }
  pageAhead_.page = page;
  contextPointer_->currentPage = page;
  contextPointer_->modelChangeAwaits = true;
  prepareText(page);
  contextPointer_->modelChangeAwaits = false;
  pageAhead_.prepared = true;
  return true;
}

void VKPDFDocument::beginPageAhead() {
  if (pageAhead_.page == nullptr || pageAhead_.prepared || pageAhead_.begun) return;
  pageAhead_.begun = true;
  contextPointer_->currentPage = pageAhead_.page;
  takePageSize(pageAhead_.page);
  pageAhead_.hasSpread = beginPageConversion(pageAhead_.page);
}

void VKPDFDocument::dropTextAhead() {
  // The rules found on the page belong to its conversion. First steps made
  // ahead stay: only a read cancelled there drops a page it prepared, and
  // keeps that page's spread without items.
  if (pageAhead_.prepared) contextPointer_->reconstruction->pageRules.clear();
  pageAhead_ = PageAhead();
  restorePageSize();
}

void VKPDFDocument::takePageSize(const VKPDFPage *page) {
  if (pageSizeTaken_ || dataRec == nullptr) return;
  VKDocumentPreference &preference = dataRec->documentPreference;
  savedPageWidth_ = std::exchange(preference.PageWidth, page->width);
  savedPageHeight_ = std::exchange(preference.PageHeight, page->height);
  pageSizeTaken_ = true;
}

void VKPDFDocument::restorePageSize() {
  if (!pageSizeTaken_ || dataRec == nullptr) return;
  dataRec->documentPreference.PageWidth = savedPageWidth_;
  dataRec->documentPreference.PageHeight = savedPageHeight_;
  pageSizeTaken_ = false;
}

int32_t VKPDFDocument::convertReadPage(VKPDFPage *page) {
  if (page == nullptr || dataRec == nullptr) return 0;
  takePageSize(page);
  const int32_t status = convertPage(page);
  restorePageSize();
  return status;
}

int32_t VKPDFDocument::convertPage(VKPDFPage *page) {
  VKPDFContext *context = contextPointer_;
  const PageAhead ahead = pageAhead_.page == page ? pageAhead_ : PageAhead();
  pageAhead_ = PageAhead();
  if (page == nullptr || dataRec == nullptr) return 0;
  VKDocumentDataRec &document = *dataRec;
  VKPDFReconstructionState &state = *context->reconstruction;
  context->currentPage = page;
  if (!(ahead.begun ? ahead.hasSpread : beginPageConversion(page))) {
    if (ahead.prepared) state.pageRules.clear();
    // A page without objects keeps its comments and links all the same.
    if (document.layers != nullptr && document.layers->count() > 0 && context->errorCode == 0) {
      enterPageConversion(context, *page);
      VKPDFConvertPageAnnotations(context, page);
      leavePageConversion(context);
    }
    return 0;
  }
  auto *spread = static_cast<VKSpread *>(document.currentSpread);
  VKPDFSetCurrentTextFrame(context, nullptr);
  if (!ahead.prepared) prepareText(page);

  enterPageConversion(context, *page);
  // Converters may consume the objects after the one they are given; the
  // list is read by index because a converter may also make it grow.
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects);) {
    VKPDFPageObject *object = VKPDFPageObjects(page->objects) + index;
    if (object->kind == kVKPDFObjectPageEnd || VKPDFAtEnd(context) != 0) break;
    VKPDFAdvanceProgress(context, state.progressStep);
    int32_t consumed = 0;
    if ((object->objectFlags & kVKPDFObjectFlagHidden) == 0) {
      consumed = VKPDFRecognizeBlend(context, object, 1);
      if (consumed == 0) {
        switch (object->kind) {
          case kVKPDFObjectPath:
            consumed = convertMultiPathObject(object);
            break;
          case kVKPDFObjectText:
            consumed = VKPDFConvertTextObjects(context, object);
            break;
          case kVKPDFObjectRectangle:
            consumed = convertPathObject(object);
            break;
          case kVKPDFObjectImage:
            consumed = VKPDFMergeImageTiles(context, object, nullptr, &state.mergedTileRows);
            consumed += convertImageObject(VKPDFPageObjects(page->objects) + index);
            break;
          case kVKPDFObjectMerged:
            // A table given back goes on from the earliest object it
            // restored, which may lie before it.
            consumed = convertTableObject(object);
            if (consumed < 0) {
              if (state.currentTextBlock != nullptr)
                VKPDFEndTextBlock(context, state.currentTextFrame);
              index = std::max<int64_t>(0, index + 1 + consumed);
              continue;
            }
            break;
          case kVKPDFObjectGroupStart:
            openTransparencyGroup(object);
            break;
          case kVKPDFObjectGroupEnd:
            closeTransparencyGroup();
            break;
          default:
            break;
        }
      }
    }
    // No text block stays current from one object to the next.
    if (state.currentTextBlock != nullptr) VKPDFEndTextBlock(context, state.currentTextFrame);
    consumed = std::max(consumed, 0);
    index += 1 + consumed;
    VKPDFAdvanceProgress(context, static_cast<int64_t>(consumed) * state.progressStep);
  }

  VKPDFFinishTextBlocks(context, page);
  VKPDFApplyLineDecorations(context, page);
  VKPDFRaiseTextFrames(context, page);
  wrapClippedFrames();
  groupTransparencyGroups();
  VKPDFConvertPageAnnotations(context, page);
  VKPDFReleaseTextBlocks(context);
  state.pageRules.clear();
  leavePageConversion(context);
  return VKPDFNumberSpreadPages(&document, spread);
}

}  // namespace vkReader
