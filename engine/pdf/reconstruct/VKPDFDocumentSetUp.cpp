#include "engine/pdf/reconstruct/VKPDFDocumentSetUp.h"

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/annotations/VKPDFNavigation.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

constexpr uint16_t kFull = 65535;
// Positions in the document's further standard swatch ids of the process
// swatches "C=100 M=0 Y=0 K=0", "C=0 M=100 Y=0 K=0" and "C=0 M=0 Y=100 K=0".
constexpr int kProcessCyanSlot = 3;
constexpr int kProcessMagentaSlot = 4;
constexpr int kProcessYellowSlot = 5;

// The swatch ids page reconstruction gives the standard colours, taken from
// the document's standard ids where they are not set yet. Paint without a
// colour of its own is black.
void takeStandardSwatchIds(VKPDFContext *context, const VKDocumentDataRec &document) {
  VKPDFReconstructionState &state = *context->reconstruction;
  const auto take = [](int32_t *slot, int32_t id) {
    if (*slot == 0) *slot = id;
  };
  take(&state.paperSwatchId, document.paperSwatchID);
  take(&state.blackSwatchId, document.blackSwatchID);
  take(&state.cyanSwatchId, document.standardSwatchIDs[kProcessCyanSlot]);
  take(&state.magentaSwatchId, document.standardSwatchIDs[kProcessMagentaSlot]);
  take(&state.yellowSwatchId, document.standardSwatchIDs[kProcessYellowSlot]);
  take(&context->content->registrationSwatchId, document.registrationSwatchID);
  take(&state.defaultColorId, document.blackSwatchID);
}

void addCMYK(VKPDFContext *context, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  VKPDFColorEntry entry = {};
  VKPDFColorEntryReset(&entry, kVKPDFModelCMYK);
  entry.cmyk[0] = c;
  entry.cmyk[1] = m;
  entry.cmyk[2] = y;
  entry.cmyk[3] = k;
  VKCMYK16ToRGB16(entry.cmyk, entry.rgb);
  VKPDFAddDocumentColor(context, &entry);
}

void addRGB(VKPDFContext *context, uint16_t r, uint16_t g, uint16_t b) {
  VKPDFColorEntry entry = {};
  VKPDFColorEntryReset(&entry, kVKPDFModelRGB);
  entry.rgb[0] = r;
  entry.rgb[1] = g;
  entry.rgb[2] = b;
  VKRGB16ToCMYK16(entry.rgb, entry.cmyk);
  VKPDFAddDocumentColor(context, &entry);
}

}  // namespace

int32_t VKPDFSetUpDocument(VKPDFContext *context) {
  if (context == nullptr || context->owner == nullptr || context->owner->dataRec == nullptr)
    return 0;
  VKDocumentDataRec &document = *context->owner->dataRec;
  VKDocumentPreference &preference = document.documentPreference;
  preference.PageWidth = context->documentPageWidth;
  preference.PageHeight = context->documentPageHeight;
  // The match would snap the sizes it is given; the document keeps the
  // file's own.
  double width = preference.PageWidth;
  double height = preference.PageHeight;
  preference.standardPageSize = VKMatchStandardPageSize(&width, &height);
  if ((context->reconstruction->facingFlags & kVKPDFFacingPages) != 0) {
    preference.flags |= VKDocumentPreference::kFacingPages;
  } else {
    preference.flags &= ~VKDocumentPreference::kFacingPages;
  }
  takeStandardSwatchIds(context, document);
  VKPDFAddDefaultColors(context);
  VKCreateDefaultCharacterStyles(&document, 1);
  VKCreateDefaultParagraphStyles(&document, 1, 1);
  if (document.layers == nullptr) VKAddDefaultLayer(context->owner);
  VKPDFMakeSections(context);
  return 0;
}

void VKPDFAddDefaultColors(VKPDFContext *context) {
  addCMYK(context, kFull, 0, 0, 0);
  addCMYK(context, 0, kFull, 0, 0);
  addCMYK(context, 0, 0, kFull, 0);
  addCMYK(context, 0, 0, 0, kFull);
  addCMYK(context, kFull, kFull, kFull, kFull);
  addRGB(context, kFull, 0, 0);
  addRGB(context, 0, kFull, 0);
  addRGB(context, 0, 0, kFull);
}
