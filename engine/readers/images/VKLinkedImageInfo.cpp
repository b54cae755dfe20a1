/*
 * Opens files that pictures link to and copies their pixel size, and optionally their bytes, into
 * the picture box. Each step builds on the one before: path clean-up and file check, stream,
 * whole-file data, header probe. The picture is written only after the probe succeeds, so a
 * failure leaves it as it was.
 */
#include "engine/readers/images/VKLinkedImageInfo.h"

#include <sys/stat.h>

#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/readers/images/VKImageDecoding.h"
#include "engine/readers/images/VKImageKind.h"
#include "engine/readers/images/VKImageSettings.h"

namespace {

std::string withoutFileScheme(const char *path) {
  if (path == nullptr) return {};
  std::string text(path);
  if (text.size() >= 5) {
    std::string scheme = text.substr(0, 5);
    for (char &c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The scheme matches in either case and only its five characters go: "FILE:/a/b.png" becomes
    // "/a/b.png".
    if (scheme == "file:") text.erase(0, 5);
  }
  return text;
}

// A regular file within the size limit.
bool isOpenableFile(const std::string &path) {
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes and its target's size counts.
  if (path.empty() || stat(path.c_str(), &status) != 0) return false;
  return S_ISREG(status.st_mode) && status.st_size <= VKLinkedFileSizeLimit();
}

}  // namespace

VKInputStream *VKOpenLinkedFile(const char *path) {
  const std::string file = withoutFileScheme(path);
  if (!isOpenableFile(file)) return nullptr;
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(file, false, false));
  return filePath->openInputStream();
}

VKData *VKReadLinkedFile(const char *path) {
  auto stream = VKRef<VKInputStream>::adopt(VKOpenLinkedFile(path));
  if (!stream) return nullptr;
  const int64_t length = stream->length();
  // The file may have grown since it was looked at.
  if (length <= 0 || length > VKLinkedFileSizeLimit() || stream->seek(0) != 0) return nullptr;
  return stream->readData(length);
}

int32_t VKReadLinkedImageInfo(VKDocumentDataRec *, VKPicBoxRec *picture, bool keepData) {
  if (picture == nullptr || !picture->file.location || picture->file.location->length() == 0) return -1;
  auto bytes = VKRef<VKData>::adopt(VKReadLinkedFile(picture->file.location->cString()));
  if (!bytes) return -1;
  // The kind comes from the leading bytes, so a wrong file extension does no harm.
  const uint32_t kind = VKImageKindFromSignature(bytes->bytes(), bytes->length());
  VKImageHeader header;
  if (!VKProbeImageHeader(bytes->bytes(), bytes->length(), kind, &header)) return -1;
  VKImageInfo &info = picture->imageInfo;
  // Both must be 0 for the size to be taken; a picture with width 0 and height 50 keeps both
  // values.
  if (info.pixelWidth == 0 && info.pixelHeight == 0) {
    info.pixelWidth = header.pixelWidth;
    info.pixelHeight = header.pixelHeight;
  }
  // The reference is shared, so the bytes outlive this function's own hold on them.
  if (keepData && !picture->imageData) picture->imageData = bytes;
  return 0;
}
