#pragma once

// Reading an inline image (BI ... ID ... EI) of a content stream into the
// XObject record of the page's current object: its dictionary with the
// abbreviated keys and names, then its data, decoded through the filter
// chain when filters are given, into the record's inline samples.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFXObject;

// Called right after the token BI; returns with the lexer after EI, or at
// the end of the content. The record is rewritten whole. Its samples stay
// null when the image has no size, a size past the sample limits, an
// unusable bit depth or a filter that is not decoded inline. The colour
// space is owned by the record when it was read from the dictionary itself
// (kVKPDFXObjectOwnsColorSpace) and borrowed from the resource cache when
// the dictionary names a resource.
void VKPDFReadInlineImage(VKPDFContext *context, VKPDFPage *page);
// Passes over an inline image after its BI, reading nothing: the dictionary
// up to ID, then the data's bytes up to the EI that ends it.
void VKPDFSkipInlineImage(VKPDFContext *context);

// Bytes of the samples of an image of the record's width, height,
// components and bits per component, rows padded to whole bytes; -1 when a
// size is missing or the bit depth is not 1, 2, 4, 8 or 16, or when the
// samples go past the context's limit on samples per image.
int64_t VKPDFInlineImageDataLength(VKPDFContext *context, const VKPDFXObject *xobject);
