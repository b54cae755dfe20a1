#pragma once

// The image files already made for a document's images, keyed by the
// image's object number and the resolution it was placed at, so a repeated
// image reuses its file; files this run made as temporary are deleted when
// the reading context is released.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFileRef.h"

struct VKPDFContext;
class VKPageItem;

// An entry keeps its file's path as its own units, not a whole file
// reference: a document with thousands of images keeps one per image.
struct VKPDFExtractedImage {
  int32_t objectNumber = 0;    // negative for inline images
  int32_t temporary = 0;       // deleted with the reading context
  uint64_t fileWord = 0;       // the file reference's word
  VKData *filePath = nullptr;  // owned: the path's UTF-16 units
  VKPageItem *item = nullptr;  // borrowed: the picture made from the image
  double xResolution = 0;      // pixels per inch of the placement
  double yResolution = 0;
};

// 1, with the entry's file copied into destination, when an image of that
// object number placed at both resolutions within 1 has a file that still
// exists; else 0.
int32_t VKPDFFindExtractedImage(VKPDFContext *context, int32_t objectNumber, VKFileRef *destination,
                                double xResolution, double yResolution);
// Records an image unless an entry of that object number and resolutions
// is there already.
void VKPDFAddExtractedImage(VKPDFContext *context, int32_t objectNumber, const VKFileRef *file,
                            int32_t temporary, VKPageItem *item, double xResolution,
                            double yResolution);
// Deletes the temporary files, releases the cache and clears the holder.
void VKPDFDeleteExtractedImageFiles(VKData **cache);

// Called by the cache lookup before it looks. A PDF read has nothing to do
// at that point: it answers 0 and changes nothing.
int32_t VKPDFImageCacheHook();

// The same lookup and record under the names page reconstruction uses.
int32_t VKPDFFindCachedImageFile(VKPDFContext *context, int32_t objectNumber,
                                 VKFileRef *destination, double xResolution, double yResolution);
void VKPDFRememberExtractedImage(VKPDFContext *context, int32_t objectNumber, const VKFileRef *file,
                                 int32_t temporary, VKPageItem *item, double xResolution,
                                 double yResolution);
