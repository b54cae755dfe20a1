// The low-resolution previews an InDesign document keeps for its placed
// graphics, written into the "Lo-Res Previews" folder beside a conversion
// so that the converted document can link to them.

#include <string>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDGraphicReader.h"
#include "engine/readers/indesign/IDInteractiveReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

namespace {

// Compared with a link's StoredState further down; a match makes the preview go to the image
// writer with its embedded argument true.
constexpr int32_t kStoredStateEmbedded = 3;

}  // namespace

// Serves as the filter of the preview walk: a class code that is not listed here is passed over
// before its object is loaded, so a new graphic class must be added here to get a preview.
bool isGraphicClass(int32_t classCode) {
  switch (classCode) {
    case 5890:
    case 9473:
    case 26113:
    case 26114:
    case 26115:
    case 26169:
    case 37121:
    case 83969:
    case 85761:
    case 139528:
      return true;
    default:
      return false;
  }
}

// From version 6 on the link packet sits on the graphic itself, and linkObject stays untouched.
// Before that the graphic holds only an object number, so the numbered object is loaded and handed
// back through linkObject, which the caller keeps while it uses the returned packet.
IDPacket *IDGraphicReader::graphicLinkPacket(IDMarkerPacket *object,
                                             VKRef<IDMarkerPacket> *linkObject) {
  if (context_.versionCode >= kVersion6)
    return InDesignFileMgr::packetOfObject(object, tag::kLinkReference6);
  IDPacket *packet = InDesignFileMgr::packetOfObject(object, tag::kLinkReference);
  if (!objects_.hasPacketData(packet)) return nullptr;
  *linkObject = VKRef<IDMarkerPacket>::adopt(
      objects_.loadObject(static_cast<int32_t>(packet->data->readUInt32())));
  // Reading the object number moved the position. The same packet may be returned below as the
  // fallback, and its reader has to start at the first byte.
  packet->data->seek(0);
  IDPacket *inner = InDesignFileMgr::packetOfObject(linkObject->get(), tag::kFileLink);
  return objects_.hasPacketData(inner) ? inner : packet;
}

// Returns -7 without an existing folder, -2 when a progress step asks to stop, and otherwise 0,
// even if no preview was written. A graphic that fails is skipped and not reported.
int32_t IDGraphicReader::extractLowResPreviews(VKFilePath *folder) {
  if (folder == nullptr || !folder->exists()) return -7;
  if (context_.document.stepProgress()) return -2;
  VKResetExtractedImageCounter();
  bool written = false;
  // The tag records are copied: reading objects may not change them, but the
  // walk should not depend on it.
  const std::vector<IDTagRecord> tags =
      context_.fileMgr ? context_.fileMgr->tagRecords() : std::vector<IDTagRecord>();
  for (const IDTagRecord &tag : tags) {
    if (!isGraphicClass(tag.classCode)) continue;
    // Stopping here leaves before the preview folder is recorded, even if some images were already
    // written.
    if (context_.document.stepProgress()) return -2;
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(tag.objectId));
    if (!object) continue;
    // Zero stands for no image object. The number takes two hops: the graphic's packet names an
    // object, and that object's reference packet holds the number readEmbeddedImage needs.
    int32_t imageObject = 0;
    if (VKData *data =
            parts::packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kImageObject))) {
      auto image = VKRef<IDMarkerPacket>::adopt(
          objects_.loadObject(static_cast<int32_t>(data->readUInt32())));
      if (VKData *id = parts::packetData(
              InDesignFileMgr::packetOfObject(image.get(), tag::kObjectReference))) {
        imageObject = static_cast<int32_t>(id->readUInt32());
      }
    }
    // Declared outside the call so that the loaded link object lives until the end of this pass,
    // as long as linkPacket is in use.
    VKRef<IDMarkerPacket> linkObject;
    IDPacket *linkPacket = graphicLinkPacket(object.get(), &linkObject);
    VKRef<VKData> image;
    // Stays -1 when no image is found, so such a graphic does not count as written.
    int32_t status = -1;
    if (objects_.hasPacketData(linkPacket)) {
      auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
      VKFileRec file;
      links_.readLink(linkPacket, link.get(), &file);
      if (imageObject != 0)
        image = VKRef<VKData>::adopt(context_.fileMgr->readEmbeddedImage(imageObject));
      if (image) {
        const bool embedded = link->record.StoredState == kStoredStateEmbedded;
        status = VKExtractDocumentImages(file.location.get(), link.get(), image.get(), folder,
                                         nullptr, 0, 1, true, false, embedded, false);
      }
      // Runs whether or not an image was found, because readLink has filled the file record by
      // then.
      VKReleaseFileRecord(&file);
    } else {
      // Without link data the graphic's own embedded image comes first; the image object found
      // above is tried only when that gives nothing.
      int32_t embeddedObject = 0;
      if (VKData *data = parts::packetData(
              InDesignFileMgr::packetOfObject(object.get(), tag::kEmbeddedImage))) {
        embeddedObject = static_cast<int32_t>(data->readUInt32());
      }
      if (embeddedObject != 0)
        image = VKRef<VKData>::adopt(context_.fileMgr->readEmbeddedImage(embeddedObject));
      if (!image && imageObject != 0)
        image = VKRef<VKData>::adopt(context_.fileMgr->readEmbeddedImage(imageObject));
      if (image) {
        status = VKExtractDocumentImages(nullptr, nullptr, image.get(), folder, nullptr, 0, 1, true,
                                         false, true, false);
      }
    }
    if (status == 0) written = true;
  }
  if (context_.document.stepProgress()) return -2;
  // The folder is recorded only after at least one successful export, so the document is not
  // pointed at previews that were never made.
  if (written) {
    auto previews =
        VKRef<VKFilePath>::adopt(folder->pathByAppendingComponent(kVKLowResPreviewsFolder, true));
    // The path is copied into the member because previews is released at the end of this block; a
    // path that cannot be built becomes an empty string.
    lowResPreviewFolder_ =
        previews && previews->UTF8String() != nullptr ? previews->UTF8String() : "";
    VKSetLowResPreviewFolder(context_.document.dataRec, lowResPreviewFolder_.c_str());
  }
  return 0;
}

}  // namespace vkReader
