// The text fields of an emitted text record: the text state in force, the
// font's descriptor values, the text paint by rendering mode and the glyph
// list of the current object.

#include <cmath>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/VKData.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

constexpr uint32_t kInvisibleMode = 3;

// Invisible text is kept as black filled text.
void paintBlack(VKPDFContext *context, VKPDFPaint *paint) {
  VKPDFColorEntry black;
  VKPDFColorEntryReset(&black, kVKPDFModelCMYK);
  black.cmyk[0] = 0;
  black.cmyk[1] = 0;
  black.cmyk[2] = 0;
  black.cmyk[3] = 65535;
  VKCMYK16ToRGB16(black.cmyk, black.rgb);
  VKPDFAddDocumentColor(context, &black);
  *paint = VKPDFPaint();
  paint->fillColorId = black.listIndex;
  paint->fillColorSecondId = black.swatchId;
  paint->strokeColorId = black.listIndex;
  paint->strokeColorSecondId = black.swatchId;
  paint->fillTint = 1.0;
  paint->strokeTint = 1.0;
  paint->fillAlpha = 1.0;
  paint->strokeAlpha = 1.0;
  paint->flags = kVKPDFPaintFill;
}

void applyRenderingMode(uint32_t mode, double lineWidth, VKPDFPaint *paint) {
  const auto fill = static_cast<uint16_t>(kVKPDFPaintFill);
  const auto stroke = static_cast<uint16_t>(kVKPDFPaintStroke);
  switch (mode) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
      paint->flags = static_cast<uint16_t>((paint->flags | fill) & ~stroke);
      break;
    case 1:
      paint->flags = static_cast<uint16_t>((paint->flags | stroke) & ~fill);
      paint->strokeWidth = lineWidth;
      break;
    case 2:
      paint->flags = static_cast<uint16_t>(paint->flags | fill | stroke);
      paint->strokeWidth = lineWidth;
      break;
    default:
      break;
  }
}

}  // namespace

void VKPDFEmitTextFields(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record) {
  VKPDFTextRecord &text = record->text;
  const VKPDFGraphicsState &state = page->graphicsState;
  text.state = state.text;
  if (const VKPDFFont *font = state.text.currentFont) {
    text.descriptorAscent = font->descriptorAscent;
    text.descriptorDescent = font->descriptorDescent;
    text.descriptorCapHeight = font->descriptorCapHeight;
    text.fontFlags = font->fontFlags;
    for (int32_t side = 0; side < 4; ++side) text.fontBBox[side] = font->fontBBox[side];
  }
  // Spacing per unit of font size, as page reconstruction multiplies it back.
  const double scale = std::fabs(state.text.tfSize);
  if (scale != 0) {
    if (text.state.wordSpacing != 0) text.state.wordSpacing /= scale;
    if (text.state.characterSpacing != 0) text.state.characterSpacing /= scale;
  }
  uint32_t mode = (state.text.textFlags & kVKPDFRenderingModeMask) >> kVKPDFRenderingModeShift;
  if (mode == kInvisibleMode) {
    mode = 0;
    paintBlack(context, &text.textPaint);
  } else {
    text.textPaint = record->paint;
  }
  applyRenderingMode(mode, record->lineWidth, &text.textPaint);
  text.state.textFlags = (text.state.textFlags & ~kVKPDFRenderingModeMask) |
                         (mode << kVKPDFRenderingModeShift);
  text.textFlags = static_cast<int32_t>(mode << kVKPDFRenderingModeShift);
  const VKPDFExtGState &parameters = state.parameters;
  if (parameters.blendMode != kVKPDFUnsetInteger)
    text.textBlendMode = static_cast<uint8_t>(parameters.blendMode);
  if (parameters.textKnockout != kVKPDFUnsetInteger && parameters.textKnockout != 0)
    text.textFlags |= kVKPDFTextKnockout;
  VKPDFCurrentObject &object = page->currentObject;
  text.glyphs = object.characters;
  object.characters = nullptr;
  text.languageName = object.languageTag;
  text.languageCode = object.languageNumber;
}
