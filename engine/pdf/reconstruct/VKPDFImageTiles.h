#pragma once

// Pictures cut into tiles or strips drawn edge to edge become one image.

#include <cstdint>

struct VKPDFContext;
struct VKPDFImageOutput;
struct VKPDFPageObject;

// Looks at the image objects after object: when they continue it exactly
// (within 1.25 points) to the right or downwards and are all larger than
// 74 x 74 points, their images are extracted and combined into one, which
// object (now one plain image over the tiles' union) takes. The number of
// following objects absorbed, 0 when none. extraction is the object's
// output record when null.
int32_t VKPDFMergeImageTiles(VKPDFContext *context, VKPDFPageObject *object,
                             VKPDFImageOutput *extraction);
