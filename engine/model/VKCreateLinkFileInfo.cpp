#include "engine/model/VKCreateLinkFileInfo.h"

#include <cinttypes>
#include <cstdio>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

constexpr int32_t kLinkClientID = 257;
constexpr uint32_t kPictureFileFound = 1u << 0;

}  // namespace

void VKCreateLinkFileInfo(VKDocumentDataRec *rec, VKPicBoxRec *picture) {
  if (picture == nullptr) return;
  picture->link = VKRef<VKLinkFileInfo>();
  const VKString *path = picture->file.location.get();
  if (path == nullptr || path->length() == 0) return;

  auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  VKLinkFileInfoRec &record = link->record;
  VKInitLinkFileInfoRecord(rec, &record);
  record.linkKind = kVKLinkKindPicture;
  record.Self = rec != nullptr ? VKNextObjectID(rec) : 0;
  const uint32_t type = VKFileTypeFromPathString(path->cString());
  record.fileType = type != 0 ? type : VKFileTypeCode("TIFF");
  record.flag = (picture->flags & kPictureFileFound) != 0 ? 1 : 0;
  record.LinkClientID = kLinkClientID;
  record.LinkClassID = kDefaultLinkClassID;

  auto *uri = new VKString("file:");
  if (path->cString()[0] != '/') uri->appendChar('/');
  uri->appendString(path);
  record.LinkResourceURI = VKRef<VKString>::adopt(uri);

  auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path->cString(), false, false));
  if (file->exists()) {
    const uint64_t size = file->fileSize(true);
    record.times[0] = static_cast<int64_t>(file->creationFileTime());
    record.times[1] = static_cast<int64_t>(file->modificationFileTime());
    if (size != 0 && record.times[1] != 0) {
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "file %" PRIu64 " %" PRIu64,
                    static_cast<uint64_t>(record.times[1]), size);
      record.LinkImportStamp = VKRef<VKString>::adopt(new VKString(stamp));
    }
    char sizeText[32];
    std::snprintf(sizeText, sizeof sizeText, "%" PRIu64, size);
    record.LinkResourceSize = VKRef<VKString>::adopt(new VKString(sizeText));
  }
  picture->link = link;
}
