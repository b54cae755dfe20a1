#pragma once

// Pictures cut into tiles or strips drawn edge to edge become one image.

#include <cstdint>
#include <memory>

class VKImageBytesFill;
struct VKPDFContext;
struct VKPDFImageOutput;
struct VKPDFPageObject;

// Looks at the image objects after object: when they continue it exactly
// (within 1.25 points) to the right or downwards and are all larger than
// 74 x 74 points, their images are extracted and combined into one, which
// object (now one plain image over the tiles' union) takes. The number of
// following objects absorbed, 0 when none. extraction is the object's
// output record when null. With deferredDrawing, a document read for a
// package may leave the drawing of the combined image (and the decoding of
// the tiles' rows) to a job given there, which must run before anything
// reads the object's image data.
int32_t VKPDFMergeImageTiles(VKPDFContext *context, VKPDFPageObject *object,
                             VKPDFImageOutput *extraction,
                             std::unique_ptr<VKImageBytesFill> *deferredDrawing = nullptr);
