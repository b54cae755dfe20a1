// STAND-IN for the text operators and the Type 3 glyph metrics
// d0 and d1 until the font code lands: strings are read and
// dropped, BT and ET keep the in-text mark, Tr 7 the text clip mode, and no
// text record is emitted. The font helper replaces this file whole.

#include "engine/foundation/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

// Characters already collected are left alone.
void beginText(VKPDFContext *, VKPDFPage *page, int32_t) { page->loopFlags |= kVKPDFMarkInText; }

void endText(VKPDFContext *, VKPDFPage *page, int32_t) {
  page->loopFlags &= static_cast<uint8_t>(~kVKPDFMarkInText);
}

// The low eight bits of the mode go into bits 15 to 22 of the flags, and the other flags stay.
// Mode 7 also sets the clip mode, which a later Tr with another mode does not clear.
void setRenderingMode(VKPDFContext *context, VKPDFPage *page, int32_t) {
  const int32_t mode = VKPDFOperandInteger(context, 0);
  VKPDFTextState &text = page->graphicsState.text;
  text.textFlags = (text.textFlags & ~(0xFFu << 15)) | ((static_cast<uint32_t>(mode) & 0xFF) << 15);
  if (mode == 7) page->graphicsState.parameters.textClipMode = 7;
}

// The name is cleared so that it does not linger for a later operator.
void selectFont(VKPDFContext *context, VKPDFPage *, int32_t) { VKPDFClearLastName(context); }

void ignore(VKPDFContext *, VKPDFPage *, int32_t) {}

// Tf counts one operand, its size, because the font name is held apart as the last name.
constexpr VKPDFOperator kOperators[] = {
    {"BT", 0, beginText}, {"ET", 0, endText}, {"Tc", 1, ignore},     {"Tw", 1, ignore},
    {"Tz", 1, ignore},    {"TL", 1, ignore},  {"Tf", 1, selectFont}, {"Tr", 1, setRenderingMode},
    {"Ts", 1, ignore},    {"Td", 2, ignore},  {"TD", 2, ignore},     {"Tm", 6, ignore},
    {"T*", 0, ignore},    {"Tj", 0, ignore},  {"TJ", 0, ignore},     {"'", 0, ignore},
    {"\"", 2, ignore},    {"d0", 2, ignore},  {"d1", 6, ignore},
};

}  // namespace

VKPDFOperatorFamily VKPDFTextOperators() {
  // The count follows from the array, so a new row needs no other change.
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}

void VKPDFInitTextState(VKPDFContext *, VKPDFPage *page) {
  VKPDFTextState &text = page->graphicsState.text;
  // The zeroing comes first, since it would wipe the values set below.
  text = VKPDFTextState();
  text.fontSize = 1.0;
  text.tfSize = 1.0;
  text.textScale = 1.0;
  text.horizontalScaling = 1.0;
  text.scaleX = 1.0;
  text.scaleY = 1.0;
  VKMatrixSetIdentity(&text.textMatrix);
  // The sentinel marks that no line has started.
  text.lineStart = {kVKPDFNoCoordinate, kVKPDFNoCoordinate};
}

// Any token other than "(" is read as a hexadecimal string.
void VKPDFReadStringToken(VKPDFContext *context, VKPDFPage *) {
  if (VKPDFTokenIs(context, "(")) {
    VKPDFReadLiteralString(context);
  } else {
    VKPDFReadHexString(context);
  }
}

// No characters are appended to the current object, whatever the string.
int32_t VKPDFShowTextString(VKPDFContext *, VKPDFPage *, const VKUniStr1024 *, double) { return 0; }

void VKPDFEmitTextFields(VKPDFContext *, VKPDFPage *page, VKPDFPageObject *record) {
  record->text.glyphs = page->currentObject.characters;
  // The glyph list moves to the record; clearing the pointer keeps the current object from holding
  // it as well.
  page->currentObject.characters = nullptr;
}
