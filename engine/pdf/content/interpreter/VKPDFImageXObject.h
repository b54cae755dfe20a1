#pragma once

// An image XObject drawn by Do: its placement on the page (frame, rotation,
// skew, flips, scales, offsets, resolution) worked out from the CTM, and the
// image record emitted with its own copy of the XObject record.

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFXObject;

// Places and emits the image held in the page's current object.
void VKPDFPlaceImageXObject(VKPDFContext *context, VKPDFPage *page);
// Frees what an image record's copy of the XObject owns: its sample
// buffers and the image data its extraction made. The lists it shares with the cached record (resources, mask,
// colour space) stay with the cache.
void VKPDFReleaseImageCopy(VKPDFXObject *image);
