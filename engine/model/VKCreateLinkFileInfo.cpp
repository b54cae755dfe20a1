/*
 * Builds the link record of a placed picture from its link path and, where the file can be looked
 * at, from the file on disk. VKCreateLinkFileInfo first fills what the path text and the picture
 * give, then resolves the path through VKLinkedFilePath to take size, times and stamp.
 * VKFindC2PASidecar resolves the path again by the same rule and records the credentials file in
 * the picture's image description, not in the link.
 */
#include "engine/model/VKCreateLinkFileInfo.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

constexpr int32_t kLinkClientID = 257;
constexpr uint32_t kPictureFileFound = 1u << 0;

bool fileFound(const VKPicBoxRec &picture) { return (picture.flags & kPictureFileFound) != 0; }

}  // namespace

std::string VKLinkPathWithoutFileScheme(const std::string &location) {
  // A location shorter than five characters cannot hold the scheme. "FILE:/a.tif" gives "/a.tif",
  // and a bare "file:" gives an empty path, which callers take as no file.
  const bool scheme =
      location.size() >= 5 && VKStrEqual(location.substr(0, 5).c_str(), "file:", true);
  return scheme ? location.substr(5) : location;
}

std::string VKLinkedFilePath(const VKDocumentDataRec *rec, const std::string &location) {
  const std::string path = VKLinkPathWithoutFileScheme(location);
  if (path.empty() || path[0] == '/') return path;
  const VKFilePath *document = rec != nullptr ? rec->sourcePath : nullptr;
  const char *documentPath = document != nullptr ? document->UTF8String() : nullptr;
  if (documentPath == nullptr) return {};
  // This test has to come before the join with the folder: a document opened as "job/a.png" would
  // otherwise be looked for at "job/job/a.png".
  if (path == documentPath) return path;
  auto folder = VKRef<VKFilePath>::adopt(document->parentPath(true));
  if (!folder || folder->UTF8String() == nullptr) return {};
  auto file = VKRef<VKFilePath>::adopt(folder->pathByAppendingComponent(path.c_str(), false));
  return file && file->UTF8String() != nullptr ? std::string(file->UTF8String()) : std::string();
}

void VKFindC2PASidecar(VKDocumentDataRec *rec, VKPicBoxRec *picture) {
  if (picture == nullptr || !fileFound(*picture)) return;
  const VKString *location = picture->file.location.get();
  if (location == nullptr || location->length() == 0) return;
  const std::string path = VKLinkedFilePath(
      rec, std::string(location->cString(), static_cast<size_t>(location->length())));
  if (path.empty()) return;
  auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  if (!file->exists()) return;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // Only the file name is rewritten and the folder part is copied unchanged, so "/My Art/a b.jpg"
  // leads to "/My Art/a_b_jpg.c2paws".
  std::string sidecar = path.substr(0, nameStart);
  for (size_t i = nameStart; i < path.size(); ++i)
    sidecar += path[i] == ' ' || path[i] == '.' ? '_' : path[i];
  sidecar += ".c2paws";
  auto credentials = VKRef<VKFilePath>::adopt(new VKFilePath(sidecar, false, false));
  if (!credentials->exists()) return;
  picture->imageInfo.flags |= kVKImageInfoContentCredentials;
  VKSetImageInfoText(&picture->imageInfo, kVKImageInfoCredentialsPath, sidecar.c_str());
}

void VKCreateLinkFileInfo(VKDocumentDataRec *rec, VKPicBoxRec *picture, bool lookForFile) {
  if (picture == nullptr) return;
  // The old link goes before the path is tested, so a picture whose path has become empty does not
  // keep a stale link.
  picture->link = VKRef<VKLinkFileInfo>();
  const VKString *path = picture->file.location.get();
  if (path == nullptr || path->length() == 0) return;

  auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  // The picture and the local reference share one object, so what is written through record below
  // shows in the picture's link.
  picture->link = link;
  VKLinkFileInfoRec &record = link->record;
  VKInitLinkFileInfoRecord(rec, &record);
  record.linkKind = kVKLinkKindPicture;
  record.Self = rec != nullptr ? VKNextObjectID(rec) : 0;
  const uint32_t type = VKFileTypeFromPathString(path->cString());
  record.fileType = type != 0 ? type : VKFileTypeCode("TIFF");
  record.flag = fileFound(*picture) ? 1 : 0;
  record.LinkClientID = kLinkClientID;
  record.LinkClassID = kDefaultLinkClassID;

  // The IDML writer percent-encodes the URI when it writes it.
  auto *uri = new VKString("file:");
  if (path->cString()[0] != '/') uri->appendChar('/');
  uri->appendString(path);
  record.LinkResourceURI = VKRef<VKString>::adopt(uri);

  char formatName[kVKFileTypeTextSize];
  // A result of 0 means the type has no format name, and LinkResourceFormat is then left unset.
  if (VKFormatNameForFileType(picture->imageType, formatName) != 0) {
    auto name = VKRef<VKString>::adopt(new VKString(formatName));
    name->setTag(kVKStringTagBuiltInName);
    record.LinkResourceFormat = name;
  }

  uint64_t size = 0;
  VKRef<VKFilePath> file;
  // When the search is not wanted or the path names no file, file stays null and the code below
  // treats the picture's file as missing.
  if (lookForFile) {
    const std::string onDisk =
        VKLinkedFilePath(rec, std::string(path->cString(), static_cast<size_t>(path->length())));
    if (!onDisk.empty()) file = VKRef<VKFilePath>::adopt(new VKFilePath(onDisk, false, false));
  }
  if (file && file->exists()) {
    // Files here have no resource fork: the size is the data's.
    size = file->fileSize(true);
    record.times[kVKLinkCreationTime] = static_cast<int64_t>(file->creationFileTime());
    record.times[kVKLinkModificationTime] = static_cast<int64_t>(file->modificationFileTime());
    record.resourceSize = size;
    // The call does nothing unless the picture's found bit is set, even though the file is known
    // to exist here.
    VKFindC2PASidecar(rec, picture);
  }
  // The stamp needs both a size and a modification time, so an empty file gets none.
  if (size != 0 && record.times[kVKLinkModificationTime] != 0) {
    // The longest stamp takes 5 characters for "file ", two numbers of up to 20 digits, a space
    // and the end mark, 47 in all, so 64 is enough.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "file %" PRIu64 " %" PRIu64,
                  static_cast<uint64_t>(record.times[kVKLinkModificationTime]), size);
    record.LinkImportStamp = VKRef<VKString>::adopt(new VKString(stamp));
  } else if (picture->value != 0 && picture->value <= UINT32_MAX) {
    // The picture's stored file date, seconds since 1904.
    const uint64_t time = VKMacSecondsToFileTime(static_cast<uint32_t>(picture->value));
    record.times[kVKLinkCreationTime] = static_cast<int64_t>(time);
    record.times[kVKLinkModificationTime] = static_cast<int64_t>(time);
  }
  record.complete = 1;
}
