#pragma once

// What the interpreter asks of the text operators besides their
// operator table (VKPDFTextOperators, VKPDFOperators.h). Implemented by
// VKPDFTextOperatorsStandIn.cpp until the text code replaces it.

#include <cstdint>

#include "engine/foundation/VKUniStr.h"

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;

// The text state's start values for a page (as after ET; sizes 1.0).
void VKPDFInitTextState(VKPDFContext *context, VKPDFPage *page);
// With "(" or "<" as the token: reads the string into the token buffer as
// the current font's codes (two-byte codes combined).
void VKPDFReadStringToken(VKPDFContext *context, VKPDFPage *page);
// Appends the characters of the text to the current object (an empty text
// applies the adjustment as a move). The result is not used.
int32_t VKPDFShowTextString(VKPDFContext *context, VKPDFPage *page, const VKUniStr1024 *text,
                            double adjustment);
// Emission of a text record: the text block, the text
// paint and the glyph list moved from the current object.
void VKPDFEmitTextFields(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record);
