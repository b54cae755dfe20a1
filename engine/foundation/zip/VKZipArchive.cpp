#include "engine/foundation/zip/VKZipArchive.h"

#include "engine/foundation/io/VKOutputStream.h"

namespace {

constexpr uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
constexpr int64_t kMaximumEntries = 0xFFFF;
constexpr uint64_t kFieldLimit = uint64_t{1} << 32;

}  // namespace

VKZipArchive::VKZipArchive() = default;

VKZipArchive::~VKZipArchive() = default;

int VKZipArchive::setOutputStream(VKOutputStream *stream) {
  outputStream_ = VKRef<VKOutputStream>::retain(stream);
  return 0;
}

int VKZipArchive::openEntry(VKZipEntry *entry) {
  if (entry == nullptr || !outputStream_) return -1;
  if (currentEntry_ != nullptr) return kVKZipStatusEntryOpen;
  if (entry->isLocalHeaderWritten()) return kVKZipStatusHeaderWritten;
  if (entryCount() >= kMaximumEntries) return kVKZipStatusTooLarge;
  if (!addEntry(entry)) return kVKStatusMemoryFull;
  currentEntry_ = entry;
  entry->setOutputStream(outputStream_.get());
  const int status = entry->writeLocalHeader();
  recordFailure(status);
  return status;
}

bool VKZipArchive::addEntry(VKZipEntry *entry) {
  if (!entries_) entries_ = VKRef<VKArray>::adopt(new VKArray());
  const int64_t count = entries_->count();
  entries_->addObject(entry);
  if (entries_->count() == count) return false;
  entry->release();
  return true;
}

uint64_t VKZipArchive::closeCurrentEntry() {
  if (currentEntry_ == nullptr) return 0;
  VKZipEntry *entry = currentEntry_;
  currentEntry_ = nullptr;
  const int finished = entry->finish();
  const int patched = entry->patchLocalHeader();
  recordFailure(finished != 0 ? finished : patched);
  return entry->compressedSize();
}

int VKZipArchive::close() {
  if (!entries_ || entries_->count() == 0) return kVKZipStatusNoEntries;
  closeCurrentEntry();
  if (firstFailure_ != 0) return firstFailure_;
  VKOutputStream &stream = *outputStream_;
  int64_t start = 0;
  if (int status = stream.getPosition(&start); status != 0) return status;
  centralDirectoryOffset_ = static_cast<uint64_t>(start);
  for (int64_t index = 0; index < entries_->count(); ++index) {
    auto *entry = static_cast<VKZipEntry *>(entries_->objectAtIndex(index));
    if (int status = entry->writeCentralHeader(); status != 0) return status;
  }
  int64_t end = 0;
  if (int status = stream.getPosition(&end); status != 0) return status;
  centralDirectorySize_ = static_cast<uint64_t>(end - start);
  if (int status = writeEndOfCentralDirectory(); status != 0) return status;
  int64_t length = 0;
  if (int status = stream.getPosition(&length); status != 0) return status;
  if (int status = stream.setLength(length); status != 0) return status;
  return stream.close();
}

int VKZipArchive::writeEndOfCentralDirectory() {
  if (!outputStream_) return -1;
  const int64_t count = entryCount();
  if (count > kMaximumEntries || centralDirectoryOffset_ >= kFieldLimit ||
      centralDirectorySize_ >= kFieldLimit) {
    return kVKZipStatusTooLarge;
  }
  VKOutputStream &stream = *outputStream_;
  int status = stream.writeUInt32LE(kEndOfCentralDirectorySignature);
  if (status == 0) status = stream.writeUInt16LE(0);  // this disk
  if (status == 0) status = stream.writeUInt16LE(0);  // disk of the central directory
  if (status == 0) status = stream.writeUInt16LE(static_cast<uint16_t>(count));
  if (status == 0) status = stream.writeUInt16LE(static_cast<uint16_t>(count));
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(centralDirectorySize_));
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(centralDirectoryOffset_));
  if (status == 0) status = stream.writeUInt16LE(commentLength_);
  return status;
}
