// The text fields of an emitted text record: the text state in force, the
// font's descriptor values, the text paint by rendering mode, the glyph
// list of the current object and where the run is placed.

#include <cmath>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// Turns the reading state at the moment text is painted into the text part of a page record.
// VKPDFEmitTextFields copies the text state into the record and adjusts that copy, so the graphics
// state keeps its own values for the next run. The paint is settled in two steps, first a base
// paint and then the fill and stroke flags of the rendering mode. Placement comes last and looks
// back through the page's earlier records to decide whether the run continues the one before it.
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
  // Adding the colour has to come before the paint is filled in, because the list index and swatch
  // id read below are taken from the entry afterwards.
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

// Works on top of the flags already in the paint, touching only the fill and stroke bits, so
// shading and other bits survive. Modes 4 to 7 end as plain fills. The stroke width is written
// only for modes that stroke.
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

// The text record emitted before the one at index on the page, or null.
const VKPDFTextRecord *previousTextRecord(const VKPDFPage *page, int32_t index) {
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t before = static_cast<int64_t>(index) - 1; before >= 0; --before) {
    const int32_t kind = records[before].kind;
    if (kind == kVKPDFObjectText) return &records[before].text;
    // Stopping at the page start keeps a run from continuing text of an earlier page. Paths and
    // images in between are skipped and do not break a continuation.
    if (kind == kVKPDFObjectPageStart) break;
  }
  return nullptr;
}

// The page-space unit vector of the text's upward direction.
VKPoint upwardDirection(const VKPDFGraphicsState &state) {
  const VKMatrix &textMatrix = state.text.textMatrix;
  const VKMatrix &matrix = VKMatrixIsIdentity(&textMatrix) ? state.ctm : textMatrix;
  const VKMatrix &page = state.pageMatrix;
  // Only the second column of the matrix counts, since up is the image of (0, 1) and translation
  // has no effect on a direction. With c = 0, d = 2 and a page matrix of 1, 0, 0, -1 this gives
  // (0, -2), which becomes (0, -1).
  const double x = page.a * matrix.c + page.c * matrix.d;
  const double y = page.b * matrix.c + page.d * matrix.d;
  const double length = std::hypot(x, y);
  // The negated test also catches NaN. The fallback is straight up, as page y grows downwards.
  if (!(length > 0) || !std::isfinite(length)) return {0, -1};
  return {x / length, y / length};
}

// Absolute placement at the text point raised by the rise, unless the run
// continues the previous text run: same position serial and same rise.
void setPlacement(const VKPDFPage *page, int32_t index, VKPDFTextRecord &text) {
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKPDFTextState &current = state.text;
  const VKPDFTextRecord *previous = previousTextRecord(page, index);
  const bool continues = previous != nullptr &&
                         previous->state.positionSerial == current.positionSerial &&
                         previous->state.rise == current.rise;
  text.placementMode = continues ? kVKPDFRunContinues : kVKPDFRunAbsolute;
  text.origin = current.textPoint;
  if (current.rise != 0) {
    // A rise of 5 on upright text moves an origin of (100, 700) to (100, 695); a negative rise
    // moves it down.
    const VKPoint up = upwardDirection(state);
    text.origin.x += up.x * current.rise;
    text.origin.y += up.y * current.rise;
  }
  text.lineStartPoint = current.lineStart;
  text.relativeMove = {0, 0};
  text.horizontalScale = current.horizontalScaling * current.scaleX;
  text.verticalScale = current.scaleY;
}

}  // namespace

// The record's paint, line width and index must be set before this call, as all three are read
// here.
void VKPDFEmitTextFields(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record) {
  VKPDFTextRecord &text = record->text;
  const VKPDFGraphicsState &state = page->reading->graphicsState;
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
  // Word spacing 2 at size 10 is stored as 0.2. The absolute size preserves the spacing's sign,
  // and a size of zero leaves both values undivided.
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
  // The stored mode matches the paint, so invisible text is recorded as mode 0.
  text.state.textFlags =
      (text.state.textFlags & ~kVKPDFRenderingModeMask) | (mode << kVKPDFRenderingModeShift);
  text.textFlags = static_cast<int32_t>(mode << kVKPDFRenderingModeShift);
  const VKPDFExtGState &parameters = state.parameters;
  if (parameters.blendMode != kVKPDFUnsetInteger)
    text.textBlendMode = static_cast<uint8_t>(parameters.blendMode);
  if (parameters.textKnockout != kVKPDFUnsetInteger && parameters.textKnockout != 0)
    text.textFlags |= kVKPDFTextKnockout;
  VKPDFCurrentObject &object = page->reading->currentObject;
  text.glyphs = object.characters;
  // The glyph list passes to the record; clearing the pointer stops a later release through the
  // current object from reaching it.
  object.characters = nullptr;
  VKUniStr32Copy(&text.languageName, &object.languageTag);
  text.languageCode = object.languageNumber;
  setPlacement(page, record->index, text);
}
