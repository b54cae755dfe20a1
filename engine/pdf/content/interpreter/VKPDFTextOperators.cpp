// The text operators: text objects, the text state, line moves and the
// emission of text runs, and the glyph metrics of Type 3 glyph procedures.

#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFTextInternal.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// The document error of a font resource that is not there.
constexpr int32_t kMissingFontError = 10;
constexpr int32_t kMissingFontLevel = 3;
constexpr double kThousandths = 1000.0;

VKPDFTextState &textOf(VKPDFPage *page) { return page->reading->graphicsState.text; }

bool isSet(const VKPoint &point) {
  return point.x != kVKPDFNoCoordinate && point.y != kVKPDFNoCoordinate;
}

// The last name as UTF-8, cut to whole characters within size - 1 bytes.
void lastNameText(const VKPDFContext *context, char *destination, size_t size) {
  char buffer[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, buffer);
  size_t length = strlen(buffer);
  if (length >= size) {
    length = size - 1;
    while (length > 0 && (static_cast<uint8_t>(buffer[length]) & 0xC0) == 0x80) --length;
  }
  memcpy(destination, buffer, length);
  destination[length] = 0;
}

// The cached font of a resource name, innermost content holder first, and
// the Font map that named it.
// The font lookup borrows the cached record rather than copying it: the
// current font is only read while content runs, so no copy is needed.
const VKPDFFont *VKPDFFindFontResource(VKPDFContext *context, VKPDFPage *page, const char *name,
                                       VKPDFResourceMap **map) {
  VKData *stack = page->reading->resourceStack;
  if (stack == nullptr || name[0] == 0) return nullptr;
  auto *holders = reinterpret_cast<VKPDFResources **>(stack->bytes());
  for (int64_t index = stack->count() - 1; index >= 0; --index) {
    VKPDFResources *resources = holders[index];
    if (resources == nullptr) continue;
    VKPDFResourceMap *fonts = resources->map(kVKPDFResourceFont);
    VKPDFResourceEntry *entry = VKPDFResourceNamed(fonts, name);
    if (entry == nullptr) continue;
    void *record = VKPDFCachedResource(context, kVKPDFResourceFont, entry->objectRef.number);
    if (record != nullptr) {
      *map = fonts;
      return static_cast<const VKPDFFont *>(record);
    }
  }
  return nullptr;
}

// The glyph analysis reads every page before the page loop does: a font it
// does not find is reported by the page loop only, once.
bool analysing(const VKPDFContext *context) {
  return context->content->glyphAnalysis.analysisPass != 0;
}

void reportMissingFont(VKPDFContext *context, VKPDFTextState &text, const char *name) {
  if (text.missingFontReported != 0 || analysing(context)) return;
  text.missingFontReported = 1;
  if ((context->content->interpreter.options & kVKPDFSuppressFontWarnings) != 0 ||
      context->owner == nullptr)
    return;
  VKPDFAwaitModel(context);
  VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead, kMissingFontLevel,
                     kMissingFontError, name);
}

void copyFontIdentity(VKPDFTextState &text) {
  text.fontIdentity = VKPDFFontIdentity();
  const VKPDFFont *font = text.currentFont;
  if (font == nullptr) return;
  memcpy(text.fontIdentity.resourceName, font->resourceName,
         sizeof(text.fontIdentity.resourceName));
  text.fontIdentity.objectRef = font->objectRef;
  text.fontIdentity.fontID = font->fontID;
}

// Every operator that positions text gives the text state a new serial.
void newPositionSerial(VKPDFContext *context, VKPDFTextState &text) {
  text.positionSerial = ++context->content->interpreter.textPositionCounter;
}

void dropCharacters(VKPDFPage *page) {
  VKPDFResetCurrentObject(&page->reading->currentObject);
  VKReleaseAndNull(&page->reading->currentObject.characters);
}

void beginText(VKPDFContext *context, VKPDFPage *page, int32_t) {
  if ((page->loopFlags & kVKPDFMarkInText) != 0) dropCharacters(page);
  page->loopFlags |= kVKPDFMarkInText;
  VKPDFClearOperands(context);
  VKPDFClearLastName(context);
  page->reading->currentObject.kind = kVKPDFObjectText;
  VKPDFResetTextPosition(page);
  newPositionSerial(context, textOf(page));
  page->reading->clipTextFirst = page->reading->clipTextLast = -1;
}

void endText(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->loopFlags &= static_cast<uint8_t>(~kVKPDFMarkInText);
  // The text shown in a clipping mode clips from here on.
  VKPDFPageReading &reading = *page->reading;
  if (reading.clipTextFirst >= 0) {
    reading.graphicsState.textClipFirst = reading.clipTextFirst;
    reading.graphicsState.textClipLast = reading.clipTextLast;
    reading.clipTextFirst = reading.clipTextLast = -1;
  }
  VKPDFClearOperands(context);
  dropCharacters(page);
  VKPDFResetTextPosition(page);
  newPositionSerial(context, textOf(page));
}

void selectFont(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFTextState &text = textOf(page);
  char name[kVKPDFFontResourceNameSize];
  lastNameText(context, name, sizeof(name));
  char resourceName[kVKPDFResourceNameSize];
  lastNameText(context, resourceName, sizeof(resourceName));
  VKPDFResourceMap *map = nullptr;
  const VKPDFFont *font = VKPDFFindFontResource(context, page, resourceName, &map);
  if (font != nullptr) {
    text.currentFont = font;
    text.missingFontReported = 0;
  }
  text.fontFound = map;
  memcpy(text.fontResourceName, name, sizeof(text.fontResourceName));
  VKPDFClearLastName(context);
  // The missing name, not the font still in force, is what the user needs.
  if (font == nullptr) reportMissingFont(context, text, name);
  copyFontIdentity(text);
  text.tfSize = VKPDFOperandReal(context, 0);
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  if (VKMatrixIsIdentity(&text.textMatrix) && !VKMatrixIsIdentity(&state.ctm)) {
    VKPDFApplyTextMatrix(context, page, 0);
    return;
  }
  const VKPDFTextSquare square = VKPDFMapTextSquare(&text.textMatrix);
  const double size = text.scaleY != 0 ? square.height / text.scaleY * text.tfSize : 0;
  VKPDFSetEffectiveFontSize(&text, size);
}

void setCharacterSpacing(VKPDFContext *context, VKPDFPage *page, int32_t) {
  textOf(page).characterSpacing = VKPDFOperandReal(context, 0);
}

void setWordSpacing(VKPDFContext *context, VKPDFPage *page, int32_t) {
  textOf(page).wordSpacing = VKPDFOperandReal(context, 0);
}

// Tz is graphics state: it carries across text objects and text matrices.
// The run's size already carries the matrix's scale, so Tz is taken as
// given.
void setHorizontalScaling(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFTextState &text = textOf(page);
  double scaling = VKPDFOperandReal(context, 0) / 100;
  if (!std::isfinite(scaling)) scaling = 1.0;
  if (scaling < 0) scaling = -scaling;
  text.horizontalScaling = scaling == 0 ? 1.0 : scaling;
}

void setLeading(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFTextState &text = textOf(page);
  text.leading = VKRoundTo1Decimal(VKPDFOperandReal(context, 0) * text.textScale);
}

void setRise(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFTextState &text = textOf(page);
  text.rise = VKRoundTo1Decimal(VKPDFOperandReal(context, 0) * text.textScale);
}

void setRenderingMode(VKPDFContext *context, VKPDFPage *page, int32_t) {
  const int32_t mode = VKPDFOperandInteger(context, 0);
  VKPDFTextState &text = textOf(page);
  text.textFlags = (text.textFlags & ~kVKPDFRenderingModeMask) |
                   ((static_cast<uint32_t>(mode) & 0xFF) << kVKPDFRenderingModeShift);
  // The glyph analysis keeps the mode only: a text clip there would stop the
  // forms drawn after it from being scanned.
  if (mode == 7 && !analysing(context)) page->reading->graphicsState.parameters.textClipMode = 7;
}

void setTextMatrix(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFTextState &text = textOf(page);
  text.textMatrix = {VKPDFOperandReal(context, 0), VKPDFOperandReal(context, 1),
                     VKPDFOperandReal(context, 2), VKPDFOperandReal(context, 3),
                     VKPDFOperandReal(context, 4), VKPDFOperandReal(context, 5)};
  page->reading->currentObject.kind = kVKPDFObjectText;
  VKPDFApplyTextMatrix(context, page, 1);
  newPositionSerial(context, text);
}

// The quarter turn a vertically writing font adds to its text's rotation.
constexpr double kVerticalTurn = 90;

// Turns a move made in the text's own directions, from the point given, as
// the text is turned on the page. A font that writes vertically turns its
// text a quarter turn further than its matrix; its moves are made in the
// matrix's own space (to the next column, left of the one before).
void turnMove(const VKPDFTextState &text, const VKPoint &from, VKPoint *target) {
  const double rotation =
      VKPDFUsesVerticalWriting(text) ? text.rotation + kVerticalTurn : text.rotation;
  if (VKSnapNearZero(rotation) == 0 && text.skew == 0) return;
  const bool flipX = (text.textFlags & kVKPDFTextFlipX) != 0;
  const bool flipY = (text.textFlags & kVKPDFTextFlipY) != 0;
  double angle = rotation;
  if (angle < 0) angle += 360;
  if (flipX && !flipY) angle += 180;
  if (angle >= 360) angle -= 360;
  const VKRect centre = {from.y, from.x, from.y, from.x};
  VKRotatePointAboutRectCenter(&centre, target, angle, text.skew);
}

// Td and TD.
void moveLine(VKPDFContext *context, VKPDFPage *page, bool setsLeading) {
  VKPDFTextState &text = textOf(page);
  double tx = VKPDFOperandReal(context, 0);
  double ty = VKPDFOperandReal(context, 1);
  // A move mapped by the whole text matrix is already turned with the text;
  // one scaled in text space is turned about the line start below.
  const bool mapped = !isSet(text.lineStart) || text.tfSize < 0;
  if (mapped) {
    if (VKMatrixIsIdentity(&text.textMatrix) &&
        !VKMatrixIsIdentity(&page->reading->graphicsState.ctm))
      VKPDFApplyTextMatrix(context, page, 0);
    const VKMatrix &matrix = text.textMatrix;
    const double mappedX = matrix.a * tx + matrix.c * ty;
    const double mappedY = matrix.b * tx + matrix.d * ty;
    tx = mappedX;
    ty = mappedY;
  } else {
    tx *= text.textScale * text.scaleX;
    ty *= text.textScale * text.scaleY;
  }
  VKPDFEnsureTextLineStart(context, page);
  text.pendingDisplacement = {tx, -ty};
  if (text.lineState == kVKPDFTextLineStarted) {
    // The move starts where the line started: a TJ number shown before any
    // glyph (an empty string's adjustment) moved the text point, not the
    // line. Producers that set right-to-left lines jump to each line's
    // right end that way.
    VKPoint target = {text.lineStart.x + text.pendingDisplacement.x,
                      text.lineStart.y + text.pendingDisplacement.y};
    if (!mapped) turnMove(text, text.lineStart, &target);
    text.textPoint = target;
    text.lineStart = target;
  } else {
    text.textPoint = {text.lineStart.x + text.pendingDisplacement.x,
                      text.lineStart.y + text.pendingDisplacement.y};
    text.lineStart = text.textPoint;
    text.lineState = kVKPDFTextLineStarted;
  }
  text.pendingDisplacement = {0, 0};
  if (setsLeading) text.leading = VKRoundTo1Decimal(VKSnapNearZero(-ty));
  newPositionSerial(context, text);
}

void moveText(VKPDFContext *context, VKPDFPage *page, int32_t) { moveLine(context, page, false); }

void moveTextSettingLeading(VKPDFContext *context, VKPDFPage *page, int32_t) {
  moveLine(context, page, true);
}

// T* and the start of ' and ".
void nextLine(VKPDFContext *context, VKPDFPage *page) {
  VKPDFTextState &text = textOf(page);
  VKPDFEnsureTextLineStart(context, page);
  if (text.leading != 0)
    text.pendingDisplacement.y = VKPDFUsesVerticalWriting(text) ? -text.leading : text.leading;
  text.pendingDisplacement.x = text.textPoint.x - text.lineStart.x;
  // The line moves down the text's own way: on a turned page, or for text
  // turned by its matrix, that is turned as the text is.
  VKPoint next = {text.textPoint.x, text.textPoint.y + text.pendingDisplacement.y};
  turnMove(text, text.textPoint, &next);
  text.textPoint = next;
  text.lineStart = text.textPoint;
  if (text.lineState != kVKPDFTextLineStarted) text.lineState = kVKPDFTextLineAdvancedFirst;
  page->reading->currentObject.kind = kVKPDFObjectText;
  newPositionSerial(context, text);
}

void emitText(VKPDFContext *context, VKPDFPage *page) {
  VKPDFEnsureTextLineStart(context, page);
  page->reading->currentObject.kind = kVKPDFObjectText;
  VKPDFEmitPageObject(context, page);
}

void moveToNextLine(VKPDFContext *context, VKPDFPage *page, int32_t) { nextLine(context, page); }

void showText(VKPDFContext *context, VKPDFPage *page, int32_t) { emitText(context, page); }

void nextLineShowText(VKPDFContext *context, VKPDFPage *page, int32_t) {
  nextLine(context, page);
  emitText(context, page);
}

void nextLineShowTextSpaced(VKPDFContext *context, VKPDFPage *page, int32_t) {
  nextLine(context, page);
  VKPDFTextState &text = textOf(page);
  text.wordSpacing = VKPDFOperandReal(context, 0);
  text.characterSpacing = VKPDFOperandReal(context, 1);
  emitText(context, page);
}

// Glyph metrics in thousandths of text space: a Type 3 font's glyph space
// is scaled by its /FontMatrix.
double glyphSpaceScale(const VKPDFTextState &text) {
  const VKPDFFont *font = text.currentFont;
  if (font == nullptr || font->fontMatrixScale == 0) return 1.0;
  return font->fontMatrixScale * kThousandths;
}

// Thousandths of text space in points.
double toPoints(const VKPDFTextState &text, double value) {
  return value / kThousandths * text.fontSize;
}

void setGlyphWidth(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFTextState &text = textOf(page);
  const double scale = glyphSpaceScale(text);
  text.glyphWidth[0] = VKPDFOperandReal(context, 0) * scale;
  text.glyphWidth[1] = VKPDFOperandReal(context, 1) * scale;
  const double wx = toPoints(text, text.glyphWidth[0]);
  const double wy = toPoints(text, text.glyphWidth[1]);
  VKRect &bounds = page->reading->currentObject.bounds;
  bounds.top = text.textPoint.y;
  bounds.left = text.textPoint.x;
  bounds.bottom = bounds.top + wy - text.pendingDisplacement.y;
  bounds.right = bounds.left + wx + text.pendingDisplacement.x;
  text.textPoint.x += wx;
  text.textPoint.y += wy;
}

void setGlyphWidthAndBox(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFTextState &text = textOf(page);
  const double scale = glyphSpaceScale(text);
  text.glyphWidth[0] = VKPDFOperandReal(context, 0) * scale;
  text.glyphWidth[1] = VKPDFOperandReal(context, 1) * scale;
  for (int32_t index = 0; index < 4; ++index)
    text.glyphBox[index] = VKPDFOperandReal(context, 2 + index) * scale;
  VKRect &bounds = page->reading->currentObject.bounds;
  bounds.top = toPoints(text, text.glyphBox[1]) + text.textPoint.y;
  bounds.left = toPoints(text, text.glyphBox[0]) + text.textPoint.x;
  bounds.bottom = toPoints(text, text.glyphBox[3]) + text.textPoint.y;
  bounds.right = toPoints(text, text.glyphBox[2]) + text.textPoint.x;
}

constexpr VKPDFOperator kOperators[] = {
    {"BT", 0, beginText},
    {"ET", 0, endText},
    {"Tc", 1, setCharacterSpacing},
    {"Tw", 1, setWordSpacing},
    {"Tz", 1, setHorizontalScaling},
    {"TL", 1, setLeading},
    {"Tf", 1, selectFont},
    {"Tr", 1, setRenderingMode},
    {"Ts", 1, setRise},
    {"Td", 2, moveText},
    {"TD", 2, moveTextSettingLeading},
    {"Tm", 6, setTextMatrix},
    {"T*", 0, moveToNextLine},
    {"Tj", 0, showText},
    {"TJ", 0, showText},
    {"'", 0, nextLineShowText},
    {"\"", 2, nextLineShowTextSpaced},
    {"d0", 2, setGlyphWidth},
    {"d1", 6, setGlyphWidthAndBox},
};

}  // namespace

VKPDFOperatorFamily VKPDFTextOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}
