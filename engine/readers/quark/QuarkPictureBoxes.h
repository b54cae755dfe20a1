#pragma once

// Picture-box helpers shared by the item readers: a rotated picture kept in
// place, stored preview bytes completed into PICT data, and the stored path
// of a linked picture made a POSIX path and looked up beside the document.
// The class keeps no state of its own; it reads the file manager's byte order
// and format version and the document's source path, which it is handed.

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkFileContext.h"

class VKData;
class VKFilePath;
class VKPageItem;

namespace vkReader {

struct QuarkPictureState;

class QuarkPictureBoxes {
 public:
  QuarkPictureBoxes(QuarkFileContext context, VKFilePath *const &sourcePath)
      : context_(context), sourcePath_(sourcePath) {}

  void placeRotatedPicture(VKPageItem *item);
  // The preview record stored from the 1-based block firstBlock in files
  // below 1792, read without bridging a bad block link; null when the block
  // lies outside the file, its head is no preview's or the record cannot
  // be read whole. The reader is left where the record ends.
  VKRef<VKData> readStoredPreview(int32_t firstBlock);
  // Completes stored preview bytes into PICT data in place of *data.
  void makePreviewPICT(VKRef<VKData> *data) const;
  // Converts a stored Windows or HFS path to POSIX and looks the file up
  // beside the document; the picture's path and found bit are updated.
  void completePicturePath(QuarkPictureState *picture);

 private:
  QuarkFileContext context_;
  VKFilePath *const &sourcePath_;
};

}  // namespace vkReader
