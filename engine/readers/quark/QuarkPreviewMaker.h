#pragma once

// Picture-box previews of QuarkXPress projects and their extraction into a
// "Lo-Res Previews" folder. The maker keeps the folder the last extraction
// wrote into; through its context it reads picture data from the file
// manager, reports progress through the document and takes the document's
// path to find linked pictures.

#include <cstdint>
#include <string>

#include "engine/readers/quark/QuarkFileContext.h"

class VKFilePath;
struct VKPageItemRec;

namespace vkReader {

class QuarkPreviewMaker {
 public:
  QuarkPreviewMaker(QuarkFileContext context, VKFilePath *const &sourcePath)
      : context_(context), sourcePath_(sourcePath) {}

  // The preview data of the item's picture box (imageData) made into TIFF
  // data, the box's contentBounds giving its size; effectKind and shade of
  // the picture decide whether alpha is kept.
  void makePicturePreview(VKPageItemRec *item, int32_t effectKind = 0, double shade = 0);
  void makeRawPreviewTIFF(VKPageItemRec *item, int32_t effectKind = 0, double shade = 0);
  void makeMissingPicturePreview(VKPageItemRec *item);
  // Writes every picture's preview into the "Lo-Res Previews" folder of
  // folder: 0, -2 when cancelled, -7 before format 2304 or without the folder.
  int32_t extractLowResPreviews(VKFilePath *folder);
  // The folder the last extraction wrote previews into; empty before.
  const std::string &lowResPreviewFolder() const { return lowResPreviewFolder_; }

 private:
  QuarkFileContext context_;
  VKFilePath *const &sourcePath_;
  std::string lowResPreviewFolder_;
};

}  // namespace vkReader
