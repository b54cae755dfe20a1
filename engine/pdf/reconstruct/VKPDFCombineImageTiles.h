#pragma once

// Paints a run of image tiles into one image: the first tile's object and
// the marked tiles after it, each drawn from its extracted image file at
// one pixel per point.

#include <cstdint>
#include <memory>
#include <vector>

class VKImageBytesFill;
struct VKPDFContext;
struct VKPDFImageOutput;
struct VKPDFPageObject;

// The number of tiles combined into extraction (a working copy of the first
// object's output record), whose data becomes an LZW TIFF of the tiles'
// union in RGB at 72 pixels per inch; 0, and extraction unchanged, with fewer than
// two tiles or when the image cannot be made. Tiles of one image drawn
// several times fill the image with the first drawing alone. The tile
// composition step of the image converter (VKPDFComposeImageTiles).
int32_t VKPDFCombineImageTiles(VKPDFContext *context, VKPDFPageObject *first,
                               VKPDFImageOutput *extraction);

// VKPDFCombineImageTiles with the drawing left to a job: extraction gets
// the same size, resolution and mode at once, and data that is an
// uncompressed TIFF of that image whose pixels the job draws. The job
// takes the tiles' extracted data (which must be their only reference:
// the tiles' output records lose it) and tileRows, the jobs that complete
// the tiles' bytes, which it runs first. It must run before anything reads
// extraction's data. 0, with nothing taken and extraction unchanged, where
// VKPDFCombineImageTiles combines nothing or a tile's data is shared.
int32_t VKPDFCombineImageTilesLater(VKPDFContext *context, VKPDFPageObject *first,
                                    VKPDFImageOutput *extraction,
                                    std::vector<std::unique_ptr<VKImageBytesFill>> *tileRows,
                                    std::unique_ptr<VKImageBytesFill> *job);
