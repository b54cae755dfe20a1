#include "engine/foundation/zip/VKZipOutputStream.h"

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"

VKZipOutputStream::VKZipOutputStream(VKZipArchive *archive, const char *name, uint16_t method)
    : archive_(VKRef<VKZipArchive>::retain(archive)) {
  entry_ = new VKZipEntry();
  entry_->setName(name);
  entry_->setMethod(method);
  openStatus_ = archive != nullptr ? archive->openEntry(entry_) : -1;
  setStatus(openStatus_);
  // An entry that the archive took (its local header at least attempted)
  // belongs to the archive's list; a refused one stays with this stream.
  ownsEntry_ = !entry_->isInArchive();
}

VKZipOutputStream::~VKZipOutputStream() {
  if (isEntryOpen()) archive_->closeCurrentEntry();
  if (ownsEntry_) entry_->release();
}

int VKZipOutputStream::write(const void *bytes, int64_t n) {
  return addToEntry(n, [&] { return entry_->writeData(bytes, n); });
}

uint8_t *VKZipOutputStream::borrowRoom(int64_t *available) {
  if (available != nullptr) *available = 0;
  if (openStatus_ != 0 || !isEntryOpen()) return nullptr;
  return entry_->keptRoom(available);
}

int VKZipOutputStream::commitRoom(int64_t count) {
  return addToEntry(count, [&] { return entry_->commitKeptRoom(count); });
}

int VKZipOutputStream::getPosition(int64_t *position) {
  if (position != nullptr) *position = static_cast<int64_t>(byteCount_);
  return 0;
}

int VKZipOutputStream::seek(int64_t) { return 0; }

int64_t VKZipOutputStream::length() { return static_cast<int64_t>(byteCount_); }

int VKZipOutputStream::setLength(int64_t) { return 0; }

VKZipOutputStream *VKOpenZipEntryStream(const VKFilePath *path, VKZipArchive *archive,
                                        const char *folder, int flag) {
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString(""));
  if (folder != nullptr) {
    name->appendCString(folder);
    name->appendCString("/");
  }
  if (path != nullptr) path->appendFileNameTo(name.get(), false);
  const uint16_t method = (flag & 1) != 0 ? kVKZipMethodDeflated : kVKZipMethodStored;
  return new VKZipOutputStream(archive, name->cString(), method);
}
