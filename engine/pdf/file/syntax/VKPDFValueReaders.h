#pragma once

// Readers of one value of a dictionary or array. A reader is called with the
// value's key just read; it reads the value's tokens itself (following an
// indirect reference where one may stand) and leaves the lexer on the value's
// last token. A value that cannot be read leaves the destination unchanged or
// 0; nothing is reported.

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"

class VKData;
struct VKPDFContext;
struct VKPDFObjectRef;

// The next token as a number, truncated toward zero (clamped to int32).
int32_t VKPDFReadInteger(VKPDFContext *context);
double VKPDFReadReal(VKPDFContext *context);
// An integer given directly or through a reference (followed).
int32_t VKPDFReadIntegerValue(VKPDFContext *context);
// 1 for "true", "True" or "/True" (also as a string), else 0.
int32_t VKPDFReadBoolean(VKPDFContext *context);
// /AbsoluteColorimetric 1, /Perceptual 2, /Saturation 3, anything else 0;
// reads the next token first when readNext is set.
int32_t VKPDFReadRenderingIntent(VKPDFContext *context, int32_t readNext);
// [llx lly urx ury] as left, top, right, bottom, unsorted; directly or by
// reference; anything else leaves the rectangle.
void VKPDFReadRectangle(VKPDFContext *context, VKRect *rect);
// [a b c d e f]; directly or by reference.
void VKPDFReadMatrix(VKPDFContext *context, VKMatrix *matrix);
// Up to maximum numbers of an array (the first "]" ends it).
void VKPDFReadNumberArray(VKPDFContext *context, double *values, int32_t *count, int32_t maximum);
// Up to maximum pairs of numbers of a possibly nested array.
void VKPDFReadNumberPairs(VKPDFContext *context, double *values, int32_t *pairCount,
                          int32_t maximum);
// Appends the reference, or the references of an array, to the list in
// *slot (made when empty). many: the caller already read the "[".
void VKPDFReadObjectRefList(VKPDFContext *context, VKData **slot, int32_t many);
void VKPDFSkipObjectRefList(VKPDFContext *context);
// The first token of the value, through a reference when the value is one.
void VKPDFReadValueToken(VKPDFContext *context);
// Follows the reference at the current token; its first token is left in
// the token buffer.
void VKPDFReadReferencedValue(VKPDFContext *context);
void VKPDFStripNameSlash(VKUniStr1024 *text);
// No reader keeps lists of token copies: the one that would, the reader of
// calculator programs, collects the program's tokens as text and compiles
// them at once (VKPDFCompileCalculatorProgram).
