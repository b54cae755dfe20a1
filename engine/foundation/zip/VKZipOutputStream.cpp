/*
 * Feeds data into ZIP entries through two streams. One opens its entry in an archive at once and
 * closes it when the stream goes; the other keeps the data in an entry outside any archive until
 * finish hands that entry to the caller. Both count the bytes offered, even when adding them
 * fails, and report that count as position and length alike.
 */
#include "engine/foundation/zip/VKZipOutputStream.h"

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"

VKZipOutputStream::VKZipOutputStream(VKZipArchive *archive, const char *name, uint16_t method)
    : archive_(VKRef<VKZipArchive>::retain(archive)) {
  entry_ = new VKZipEntry();
  entry_->setName(name);
  entry_->setMethod(method);
  // Without an archive the status is -1, and each later write or commit returns it before reaching
  // the entry.
  openStatus_ = archive != nullptr ? archive->openEntry(entry_) : -1;
  setStatus(openStatus_);
  // An entry that the archive took (its local header at least attempted)
  // belongs to the archive's list; a refused one stays with this stream.
  ownsEntry_ = !entry_->isInArchive();
}

VKZipOutputStream::~VKZipOutputStream() {
  // Closes only while this entry is still the archive's current one; otherwise the call would end
  // an entry that another stream is writing.
  if (isEntryOpen()) archive_->closeCurrentEntry();
  if (ownsEntry_) entry_->release();
}

int VKZipOutputStream::write(const void *bytes, int64_t n) {
  return addToEntry(n, [&] { return entry_->writeData(bytes, n); });
}

uint8_t *VKZipOutputStream::borrowRoom(int64_t *available) {
  if (available != nullptr) *available = 0;
  // Null stands for a failed open, a finished entry and an entry that is not kept alike, so the
  // caller must fall back on write, which gives the status.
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

VKZipHeldEntryStream::VKZipHeldEntryStream(const char *name, uint16_t method) {
  entry_ = new VKZipEntry();
  entry_->setName(name);
  entry_->setMethod(method);
  // Has to precede any data: an entry not kept would write to its output stream, which is this
  // one, and write would pass those bytes back to the entry.
  entry_->setKept(true);
  // Kept data is never written through it; an entry needs a stream to take
  // data at all.
  entry_->setOutputStream(this);
  setStatus(0);
}

VKZipHeldEntryStream::~VKZipHeldEntryStream() {
  if (entry_ != nullptr) entry_->release();
}

int VKZipHeldEntryStream::write(const void *bytes, int64_t n) {
  if (n > 0) byteCount_ += static_cast<uint64_t>(n);
  if (entry_ == nullptr) return -1;
  const int status = entry_->writeData(bytes, n);
  // The first failure sticks: statuses 0, -9, 0 leave -9 for finish to report, though the last
  // write returned 0.
  if (failure_ == 0) failure_ = status;
  return status;
}

uint8_t *VKZipHeldEntryStream::borrowRoom(int64_t *available) {
  if (available != nullptr) *available = 0;
  return entry_ != nullptr ? entry_->keptRoom(available) : nullptr;
}

int VKZipHeldEntryStream::commitRoom(int64_t count) {
  if (count > 0) byteCount_ += static_cast<uint64_t>(count);
  if (entry_ == nullptr) return -1;
  const int status = entry_->commitKeptRoom(count);
  if (failure_ == 0) failure_ = status;
  return status;
}

int VKZipHeldEntryStream::getPosition(int64_t *position) {
  if (position != nullptr) *position = static_cast<int64_t>(byteCount_);
  return 0;
}

int VKZipHeldEntryStream::seek(int64_t) { return 0; }

int64_t VKZipHeldEntryStream::length() { return static_cast<int64_t>(byteCount_); }

int VKZipHeldEntryStream::setLength(int64_t) { return 0; }

VKZipEntry *VKZipHeldEntryStream::finish(int *status) {
  VKZipEntry *entry = entry_;
  // Ownership passes to the caller here, so the destructor releases nothing and later writes give
  // -1.
  entry_ = nullptr;
  // The entry only borrows its stream and may outlive this one, so the pointer must not stay
  // behind.
  if (entry != nullptr) entry->setOutputStream(nullptr);
  if (status != nullptr) *status = entry != nullptr ? failure_ : -1;
  return entry;
}

VKZipOutputStream *VKOpenZipEntryStream(const VKFilePath *path, VKZipArchive *archive,
                                        const char *folder, int flag) {
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString(""));
  if (folder != nullptr) {
    name->appendCString(folder);
    name->appendCString("/");
  }
  if (path != nullptr) path->appendFileNameTo(name.get(), false);
  // Only the lowest bit counts: 3 deflates, 2 stores.
  const uint16_t method = (flag & 1) != 0 ? kVKZipMethodDeflated : kVKZipMethodStored;
  return new VKZipOutputStream(archive, name->cString(), method);
}
