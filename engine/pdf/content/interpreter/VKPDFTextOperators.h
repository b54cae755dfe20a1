#pragma once

// The text operators' entry points besides their operator table
// (VKPDFTextOperators, VKPDFOperators.h): the text state of a page, string
// operands, the showing of strings and the text fields of an emitted record.
// The glyph pre-pass uses the same routines.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;
struct VKPDFTextState;

// The text state's reset, run when a page's graphics state starts: the state
// zeroed (flags and rendering mode included), then the font size, the Tf
// size, the horizontal scale and the size quotient 1.0, the text matrix
// identity with scales 1.0, and no text position yet.
void VKPDFTextStateReset(VKPDFTextState *text);
// The reset of BT and ET: matrix, scales, line and positions; the font,
// spacing, leading, rise and rendering mode stay.
void VKPDFResetTextPosition(VKPDFPage *page);
// With "(" or "<" as the token: reads the string into the token buffer as
// the current font's codes (two-byte codes combined).
void VKPDFReadStringToken(VKPDFContext *context, VKPDFPage *page);
// Appends the characters of the text to the current object (an empty text
// applies the adjustment as a move). The result is not used.
int32_t VKPDFShowTextString(VKPDFContext *context, VKPDFPage *page, const VKUniStr1024 *text,
                            double adjustment);
// Folds the CTM into the text matrix and derives rotation, skew, flips,
// scales and size; with startLine set also starts a line at the new origin.
// Returns the new text scale.
double VKPDFApplyTextMatrix(VKPDFContext *context, VKPDFPage *page, int32_t startLine);
// Starts a line at the page-space image of the user-space origin when the
// line start is unset.
void VKPDFEnsureTextLineStart(VKPDFContext *context, VKPDFPage *page);
// Emission of a text record: the text block, the text paint and the glyph
// list moved from the current object.
void VKPDFEmitTextFields(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record);
// For codes two bytes wide, turns byte pairs into 16-bit codes in place;
// nothing for narrower codes or a length of 1 or an odd length.
void VKPDFFontCombineTwoByteCodes(int32_t codeWidth, VKUniStr1024 *text);
