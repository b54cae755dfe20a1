#pragma once

// An image XObject drawn by Do: its placement on the page (frame, rotation,
// skew, flips, scales, offsets, resolution) worked out from the CTM, and the
// image record emitted with its own copy of the XObject record.

#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/geometry/VKTransform.h"

struct VKPDFContext;
struct VKPDFImagePlacement;
struct VKPDFPage;
struct VKPDFXObject;

// Places and emits the image held in the page's current object.
void VKPDFPlaceImageXObject(VKPDFContext *context, VKPDFPage *page);
// Moves the corners of an OPI position into page space (through the form
// base matrix, then the page matrix), once per record.
void VKPDFPlaceOPIInPageSpace(VKPDFPage *page, VKPDFXObject *xobject);
// An XObject drawn inside a form with OPI values takes those values: the
// form's position and crop, and every other value this record leaves unset.
void VKPDFInheritFormOPI(const VKPDFXObject *form, VKPDFXObject *xobject);
// The unit square under the CTM, for any image of the page's current
// object: sets the placement's rotation, skew and flips (snapped), its
// second frame (the square's page bounds), its frame (upright, sides in
// order, widened by the skew), the origin and the shear offset; answers
// the square's mapped corners.
VKTransformedRect VKPDFMapImageFrame(VKPDFPage *page);
// The placement's frame and origin from an upright rectangle and the side
// that holds the image origin: sides put in order (the origin follows a side
// that moved) and, for a skewed placement, the frame widened by the skew.
void VKPDFSetImageFrame(VKPDFImagePlacement *placement, VKRect rect, VKPoint origin);
// The placement's resolution: the image's samples per inch on the page,
// the larger of the two, on both axes; the scales then fit the image to
// the frame (near 1 snapped to 1).
void VKPDFSetImageResolution(const VKPDFXObject &xobject, VKPDFImagePlacement *placement,
                             const VKTransformedRect &mapped);
// A placement scale within 1.5 % of 1, or 0, is 1.
double VKPDFSnapImageScale(double scale);
// Moves the offsets of a flipped placement by the frame's width or height:
// the flipped picture then still starts at the frame's side.
void VKPDFAddFlipOffsets(VKPDFImagePlacement *placement);
// Emits the current object as an image record; a clip that holds the whole
// image is left out of the record (the graphics state keeps it).
void VKPDFEmitImageObject(VKPDFContext *context, VKPDFPage *page);
// Frees what an image record's copy of the XObject owns: its sample
// buffers, the image data its extraction made, and an inline image's own
// colour space. The lists it shares with the cached record (resources,
// mask, colour space) stay with the cache.
void VKPDFReleaseImageCopy(VKPDFXObject *image);
