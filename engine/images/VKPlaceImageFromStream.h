#pragma once

// Puts the content of an image file into a page item's picture box.

#include <cstdint>

class VKInputStream;
class VKPageItem;
struct VKDocumentDataRec;

// Recognises the file kind by its first bytes, decodes it (TIFF, JPEG, PNG,
// GIF, BMP; the first page of a PDF at 72 dots per inch), keeps an
// uncompressed RGB(A) TIFF of it as the picture's image data and fills the
// picture record: kind and link file type, graphic bounds of the image's
// size in points (pixels x 72 / resolution), that size cut to whole numbers
// as the description's pixel width and height, the resolution and the
// colour mode. With isSourceDocument the stream's file becomes the link.
// 0; -8 for a null argument, content that cannot be had in memory or that
// does not decode (EPS, PICT, PCX and anything damaged or past the pixel
// limit), with the picture box untouched.
int32_t VKPlaceImageFromStream(VKDocumentDataRec *rec, VKPageItem *item, VKInputStream *stream,
                               bool isSourceDocument);
