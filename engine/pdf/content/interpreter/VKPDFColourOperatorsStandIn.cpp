// STAND-IN for the colour operators and the shading and
// pattern steps until the colour code lands: colours stay the
// page's start colours, the fill operators mark the fill colour as set, sh
// finds no shading and no pattern cell runs. The colour helper replaces this
// file whole.

#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

void fillColour(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->graphicsState.paintFlags = static_cast<uint16_t>(
      (page->graphicsState.paintFlags | kVKPDFStateFillSet) & ~kVKPDFStateShading);
  VKPDFClearLastName(context);
}

void strokeColour(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->graphicsState.paintFlags &= static_cast<uint16_t>(~kVKPDFStateShading);
  VKPDFClearLastName(context);
}

void colourSpace(VKPDFContext *context, VKPDFPage *, int32_t) { VKPDFClearLastName(context); }

constexpr VKPDFOperator kOperators[] = {
    {"g", 1, fillColour},    {"G", 1, strokeColour}, {"rg", 3, fillColour},
    {"RG", 3, strokeColour}, {"k", 4, fillColour},   {"K", 4, strokeColour},
    {"cs", 0, colourSpace},  {"CS", 0, colourSpace}, {"sc", 0, fillColour},
    {"SC", 0, strokeColour}, {"scn", 0, fillColour}, {"SCN", 0, strokeColour},
};

void setBlack(VKPDFColorEntry *entry) {
  VKPDFColorEntryReset(entry, kVKPDFModelCMYK);
  entry->cmyk[0] = entry->cmyk[1] = entry->cmyk[2] = 0;
  entry->cmyk[3] = 65535;
  entry->rgb[0] = entry->rgb[1] = entry->rgb[2] = 0;
  entry->swatchId = kVKPDFSwatchBlack;
  VKPDFColorEntrySetName(entry, "Black");
}

}  // namespace

VKPDFOperatorFamily VKPDFColourOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}

void VKPDFInitColourState(VKPDFContext *, VKPDFPage *page) {
  page->graphicsState.colour = VKPDFColourState();
  VKPDFColorSpaceReset(&page->graphicsState.colour.fillSpace);
  VKPDFColorSpaceReset(&page->graphicsState.colour.strokeSpace);
  setBlack(&page->graphicsState.colour.fillColor);
  setBlack(&page->graphicsState.colour.strokeColor);
}

int32_t VKPDFSelectShading(VKPDFContext *, VKPDFPage *) { return 0; }

void VKPDFMergeShading(VKPDFContext *, VKPDFPage *, VKPDFPageObject *) {}

void *VKPDFTakeCurrentShading(VKPDFContext *, VKPDFPage *) { return nullptr; }

int32_t VKPDFRunPatternCell(VKPDFContext *, VKPDFPage *, int32_t) { return 0; }
