/*
 * Looks into the picture files a document links to and stores what it finds in the picture's
 * record. A stored path is first resolved against the document, then the file must be a regular
 * one within VKLinkedFileSizeLimit before its contents are used. Header reading picks its reader
 * by the type the path suggests, and Photoshop files need a reader registered beforehand, kept in
 * one process-wide pointer. Placing a picture instead refreshes its link record first and then
 * passes an open stream on.
 */
#include "engine/images/VKLinkedImageInfo.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKImageSettings.h"
#include "engine/images/VKPlaceImageFromStream.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"

namespace {

// VKSetPictureLinkInfo leaves a picture without this flag untouched.
constexpr uint32_t kPictureFileFound = 1u << 0;

// Atomic, so it can be set while another thread reads a picture. While it is null, Photoshop files
// yield no image info.
std::atomic<VKPhotoshopHeaderReader> gPhotoshopHeaderReader{nullptr};
constexpr size_t kStoredPathLimit = 1024;

bool startsWithIgnoringCase(const std::string &text, const char *prefix) {
  const size_t length = std::char_traits<char>::length(prefix);
  return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// A regular file within the size limit, checked on the open descriptor so
// that what is read is what was checked; -1 otherwise.
int openRegularFile(const std::string &path, int64_t *size) {
  if (path.empty()) return -1;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one. O_CLOEXEC stops child programs from
  // inheriting the descriptor.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > VKLinkedFileSizeLimit()) {
    ::close(descriptor);
    return -1;
  }
  *size = status.st_size;
  // The caller must close the descriptor.
  return descriptor;
}

// stat follows symbolic links, so a link to a regular file passes and the limit applies to its
// target.
bool isRegularWithinLimit(const std::string &path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return false;
  return S_ISREG(status.st_mode) && status.st_size <= VKLinkedFileSizeLimit();
}

}  // namespace

void VKSetPhotoshopHeaderReader(VKPhotoshopHeaderReader reader) {
  gPhotoshopHeaderReader.store(reader);
}

VKInputStream *VKOpenLinkedFile(const char *path) {
  if (path == nullptr) return nullptr;
  const std::string file = VKLinkPathWithoutFileScheme(path);
  // The stat test keeps FIFOs and devices from ever being opened.
  if (!isRegularWithinLimit(file)) return nullptr;
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(file, false, false));
  return filePath->openInputStream();
}

// The caller owns the result. It is either the whole file, as long as it was when opened, or null;
// an empty file also gives null.
VKData *VKReadLinkedFile(const char *path) {
  if (path == nullptr) return nullptr;
  int64_t size = 0;
  const int descriptor = openRegularFile(VKLinkPathWithoutFileScheme(path), &size);
  if (descriptor < 0) return nullptr;
  VKData *data = size > 0 ? new VKData(1, size, 0, 0, false) : nullptr;
  int64_t done = 0;
  while (data != nullptr && done < size) {
    const ssize_t count =
        ::read(descriptor, data->bytes() + done, static_cast<size_t>(size - done));
    // A signal may interrupt the read before any byte arrives; that is no failure, so it is tried
    // again.
    if (count < 0 && errno == EINTR) continue;
    // Zero here means the file became shorter after its size was taken. The length test below then
    // discards the partial data.
    if (count <= 0) break;
    done += count;
  }
  ::close(descriptor);
  if (data != nullptr && done != size) {
    data->release();
    return nullptr;
  }
  return data;
}

// True only when a header reader accepted the file. The info goes straight into the picture's
// record, while the bounds and kept bytes change only after success.
bool VKReadLinkedImageInfo(VKDocumentDataRec *rec, VKPicBoxRec *picture, bool keepData) {
  if (picture == nullptr || !picture->file.location || picture->file.location->length() == 0)
    return false;
  if (!VKLinkProbingEnabled()) return false;
  // A relative link is read from the document's folder, as its link is made.
  const std::string filePath = VKLinkedFilePath(rec, picture->file.location->cString());
  if (filePath.empty()) return false;
  const char *path = filePath.c_str();
  const uint32_t type = VKFileTypeFromPath(filePath.c_str());
  VKImageInfo &info = picture->imageInfo;
  bool read = false;
  if (type == VKFileTypeCode("8BPS")) {
    if (!isRegularWithinLimit(filePath)) return false;
    const VKPhotoshopHeaderReader reader = gPhotoshopHeaderReader.load();
    read = reader != nullptr && reader(filePath.c_str(), &info) == 0;
  }
  // Photoshop files are loaded here too, because keepData may want their bytes; if loading fails,
  // the result is false whatever their reader said.
  auto bytes = VKRef<VKData>::adopt(VKReadLinkedFile(path));
  if (!bytes) return false;
  if (type != VKFileTypeCode("8BPS")) read = VKReadImageHeaderInfo(bytes.get(), &info, type);
  if (read) {
    if (info.pixelWidth != 0 && info.horizontalResolution != 0) {
      picture->contentBounds.left = 0;
      // Bounds are in points, 72 to the inch: 600 pixels at 300 dpi give 144. With a zero size or
      // resolution the old edges stay, which also avoids dividing by zero.
      picture->contentBounds.right = info.pixelWidth * 72.0 / info.horizontalResolution;
    }
    if (info.pixelHeight != 0 && info.verticalResolution != 0) {
      picture->contentBounds.top = 0;
      picture->contentBounds.bottom = info.pixelHeight * 72.0 / info.verticalResolution;
    }
  }
  // Only bytes a header reader accepted are kept: anything else would land
  // in an export as an image.
  const bool rawFormat = type == VKFileTypeCode("PCX\0") || type == VKFileTypeCode("PXR\0") ||
                         type == VKFileTypeCode("TGA\0");
  // These three formats still count as read and set the bounds, but their bytes are not stored.
  if (keepData && read && !rawFormat) picture->imageData = bytes;
  return read;
}

// Rewrites a stored path in place as a file URL under /Volumes. "Disk:Folder:a/b.jpg" becomes
// "file:/Volumes/Disk/Folder/a:b.jpg", and a path already in that form comes out unchanged unless
// the length limit cuts it.
void VKLinkPathToFileURL(VKString *path) {
  if (path == nullptr) return;
  std::string text(path->cString(), static_cast<size_t>(path->length()));
  if (text.size() > kStoredPathLimit) text.resize(kStoredPathLimit);
  bool file = false;
  bool volume = false;
  // The scheme has to go first, so that "/Volumes/" is then at the start and can be removed as
  // well.
  if (startsWithIgnoringCase(text, "file:")) {
    text.erase(0, 5);
    file = true;
  }
  if (startsWithIgnoringCase(text, "/Volumes/")) {
    text.erase(0, 9);
    volume = true;
  }
  // The cast matters because isalpha is undefined for negative values, which bytes above 127 can
  // be as plain char.
  const bool windows = (text.size() >= 4 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                        text[1] == ':' && text[2] == '\\') ||
                       (text.size() > 2 && text[0] == '\\' && text[1] == '\\');
  if (windows) {
    for (char &c : text) c = c == '\\' ? '/' : c == '/' ? ':' : c == ':' ? '/' : c;
  } else if (!file && !volume) {
    // Colon and slash trade places in a single pass, so a character already changed is not changed
    // back.
    for (char &c : text) c = c == '/' ? ':' : c == ':' ? '/' : c;
  }
  const std::string url = "file:/Volumes/" + text;
  path->setLength(0);
  path->appendBytes(url.data(), static_cast<int64_t>(url.size()));
}

void VKSetPictureLinkInfo(VKDocumentDataRec *rec, VKPageItem *item) {
  if (item == nullptr || !item->record.graphicContent) return;
  VKPicBoxRec &picture = item->record.graphicContent->record;
  if ((picture.flags & kPictureFileFound) == 0) return;
  // This must come before the link is read below, since it may create or refresh the link record.
  VKCreateLinkFileInfo(rec, &picture);
  if (picture.link) {
    const VKLinkFileInfoRec &link = picture.link->record;
    picture.fileSize = static_cast<int64_t>(VKLinkFileSize(link));
    picture.value = static_cast<uint64_t>(link.times[kVKLinkCreationTime]);
  }
  if (!picture.file.location) return;
  const std::string path = VKLinkedFilePath(rec, picture.file.location->cString());
  if (path.empty()) return;
  // When the file can't be opened, the size and time copied from the link remain and only the
  // placing is skipped.
  auto stream = VKRef<VKInputStream>::adopt(VKOpenLinkedFile(path.c_str()));
  if (stream) VKPlaceImageFromStream(rec, item, stream.get(), false);
}
