#pragma once

// Placed graphics: the content of a frame into its picture box (image
// kind, information, link, image data, layers) and the low-resolution
// previews written beside a document. It owns the count of embedded images
// and the preview folder it wrote.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDItemRecords.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;
struct VKPageItemRec;
struct VKPicBoxRec;

namespace vkReader {

class IDInteractiveReader;
class IDPageItemReader;
class IDLinkReader;
class IDDocumentListReader;
class IDObjectAccess;
class IDOptionGroupReader;
class IDPathReader;

// The classes of placed graphics: the children of a frame whose previews and
// link packets the graphic reader reads.
bool isGraphicClass(int32_t classCode);
// A graphic child class that frames hold but that has no low-resolution
// preview of its own.
inline constexpr int32_t kGraphicChildClass26119 = 26119;

class IDGraphicReader {
 public:
  IDGraphicReader(IDReadContext &context, IDInteractiveReader &interactive, IDPageItemReader &items,
                  IDLinkReader &links, IDDocumentListReader &lists, IDObjectAccess &objects,
                  IDOptionGroupReader &options, IDPathReader &paths)
      : context_(context),
        interactive_(interactive),
        items_(items),
        links_(links),
        lists_(lists),
        objects_(objects),
        options_(options),
        paths_(paths) {}
  IDGraphicReader(const IDGraphicReader &) = delete;
  IDGraphicReader &operator=(const IDGraphicReader &) = delete;

  // The graphic of a frame (its first child) into its picture box.
  void readFrameContent(VKPageItemRec *record);
  // The file type of an image kind code ('TIFF' for an unknown one);
  // *media tells whether it is a media kind.
  static uint32_t fileTypeForImageKind(int32_t kindCode, bool *media);
  // The copy of a metadata packet (5896) in native order, or null when the
  // data ends before its entries do (the caller's).
  static VKData *copyImageMetadata(VKData *data);
  void readImageInformation(VKData *data, VKPicBoxRec *picture);
  // How many graphics named an embedded image object. The reader keeps the
  // tally itself: the document data has no field for it, and the document
  // facts of the bridge count the picture boxes with embedded images from
  // the model, the same for every reader.
  int32_t embeddedImageCount() const { return embeddedImageCount_; }
  // Writes the preview of every placed graphic into the folder's
  // "Lo-Res Previews" (made when missing; existing files are kept): 0, -7
  // without an existing folder, -2 when cancelled.
  int32_t extractLowResPreviews(VKFilePath *folder);
  // The "Lo-Res Previews" folder the last extraction wrote into; empty
  // until one wrote an image.
  const std::string &lowResPreviewFolder() const { return lowResPreviewFolder_; }

 private:
  void readGraphicLink(IDMarkerPacket *object, VKPicBoxRec *picture, uint32_t kindType);
  void readGraphicLayers(VKData *data, VKPicBoxRec *picture);
  // The image data of a linked graphic: its embedded object, the image of
  // packet 9505, else its preview.
  void readGraphicImage(IDMarkerPacket *object, VKPicBoxRec *picture);
  // The link packet of a graphic: 36028, or before 6.0 the link object's
  // 35844 (else 35867 itself); the link object is kept in *linkObject.
  IDPacket *graphicLinkPacket(IDMarkerPacket *object, VKRef<IDMarkerPacket> *linkObject);

  IDReadContext &context_;
  IDInteractiveReader &interactive_;
  IDPageItemReader &items_;
  IDLinkReader &links_;
  IDDocumentListReader &lists_;
  IDObjectAccess &objects_;
  IDOptionGroupReader &options_;
  IDPathReader &paths_;
  int32_t embeddedImageCount_ = 0;
  // The folder the previews were written to. The document data keeps no
  // such field: the conversion and the image export find the folder by its
  // fixed name beside the package (kVKLowResPreviewsFolder), so it is kept
  // here only for the reader's own callers.
  std::string lowResPreviewFolder_;
};

}  // namespace vkReader
