#pragma once

// Paints a run of image tiles into one image: the first tile's object and
// the marked tiles after it, each drawn from its extracted image file at
// one pixel per point.

#include <cstdint>

struct VKPDFContext;
struct VKPDFImageOutput;
struct VKPDFPageObject;

// The number of tiles combined into extraction (a working copy of the first
// object's output record), whose data becomes an LZW TIFF of the tiles'
// union in RGB at 72 pixels per inch; 0, and extraction unchanged, with fewer than
// two tiles or when the image cannot be made. Tiles of one image drawn
// several times fill the image with the first drawing alone.
int32_t VKPDFCombineImageTiles(VKPDFContext *context, VKPDFPageObject *first,
                               VKPDFImageOutput *extraction);
