#pragma once

// Picture-box helpers shared by the item readers: a rotated picture kept in
// place, stored preview bytes completed into PICT data, and the stored path
// of a linked picture made a POSIX path and looked up beside the document.
// The class keeps no state of its own; through its context it reads the file
// manager's byte order and format version and the document's source path.

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkReadContext.h"

class VKData;
class VKPageItem;

namespace vkReader {

struct QuarkPictureState;

class QuarkPictureBoxes {
 public:
  explicit QuarkPictureBoxes(QuarkReadContext context) : context_(context) {}

  void placeRotatedPicture(VKPageItem *item);
  // Completes stored preview bytes into PICT data in place of *data.
  void makePreviewPICT(VKRef<VKData> *data) const;
  // Converts a stored Windows or HFS path to POSIX and looks the file up
  // beside the document; the picture's path and found bit are updated.
  void completePicturePath(QuarkPictureState *picture);

 private:
  QuarkReadContext context_;
};

}  // namespace vkReader
