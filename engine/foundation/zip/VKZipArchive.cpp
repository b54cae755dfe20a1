#include "engine/foundation/zip/VKZipArchive.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "engine/foundation/io/VKOutputStream.h"

namespace {

constexpr uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
constexpr int64_t kMaximumEntries = 0xFFFF;
constexpr uint64_t kFieldLimit = uint64_t{1} << 32;
constexpr int kMostCompressionThreads = 8;
// Uncompressed bytes kept for entries waiting to be written, beyond which
// the caller waits for the oldest.
constexpr int64_t kMostPendingBytes = int64_t{64} << 20;
// An entry kept past this many bytes is written as it comes instead.
constexpr int64_t kMostKeptEntryBytes = int64_t{16} << 20;

}  // namespace

VKZipArchive::VKZipArchive() = default;

VKZipArchive::~VKZipArchive() = default;

int VKZipArchive::setOutputStream(VKOutputStream *stream) {
  outputStream_ = VKRef<VKOutputStream>::retain(stream);
  return 0;
}

int VKZipArchive::defaultCompressionThreads() {
  return static_cast<int>(
      std::min<unsigned>(std::thread::hardware_concurrency(), kMostCompressionThreads));
}

int VKZipArchive::openEntry(VKZipEntry *entry) {
  if (entry == nullptr || !outputStream_) return -1;
  if (currentEntry_ != nullptr) return kVKZipStatusEntryOpen;
  if (entry->isLocalHeaderWritten() || entry->isInArchive()) return kVKZipStatusHeaderWritten;
  if (entryCount() >= kMaximumEntries) return kVKZipStatusTooLarge;
  if (!addEntry(entry)) return kVKStatusMemoryFull;
  currentEntry_ = entry;
  entry->setOutputStream(outputStream_.get());
  if (compressionThreads_ > 1) {
    // Its local header is written when its turn comes.
    entry->setKept(true);
    return 0;
  }
  const int status = entry->writeLocalHeader();
  recordFailure(status);
  return status;
}

bool VKZipArchive::addEntry(VKZipEntry *entry) {
  if (!entries_) entries_ = VKRef<VKArray>::adopt(new VKArray());
  const int64_t count = entries_->count();
  entries_->addObject(entry);
  if (entries_->count() == count) return false;
  entry->setInArchive();
  entry->release();
  return true;
}

uint64_t VKZipArchive::closeCurrentEntry() {
  if (currentEntry_ == nullptr) return 0;
  VKZipEntry *entry = currentEntry_;
  currentEntry_ = nullptr;
  if (entry->isKept()) {
    const int64_t kept = entry->keptLength();
    std::future<int> compressed;
    try {
      compressed = std::async(std::launch::async, [entry] { return entry->compressKept(); });
    } catch (const std::system_error &) {
      // No thread to be had: the entry is compressed when it is written.
      compressed = std::async(std::launch::deferred, [entry] { return entry->compressKept(); });
    }
    pending_.push_back(PendingEntry{entry, std::move(compressed), kept});
    pendingBytes_ += kept;
    writePending(false);
    return 0;
  }
  const int finished = entry->finish();
  const int patched = entry->patchLocalHeader();
  recordFailure(finished != 0 ? finished : patched);
  return entry->compressedSize();
}

int VKZipArchive::close() {
  if (!entries_ || entries_->count() == 0) return kVKZipStatusNoEntries;
  closeCurrentEntry();
  writePending(true);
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

int VKZipArchive::limitKeptEntry() {
  if (currentEntry_ == nullptr || !currentEntry_->isKept() ||
      currentEntry_->keptLength() <= kMostKeptEntryBytes) {
    return 0;
  }
  writePending(true);
  const int status = currentEntry_->streamKeptData();
  recordFailure(status);
  return status;
}

void VKZipArchive::writePending(bool all) {
  while (!pending_.empty()) {
    PendingEntry &front = pending_.front();
    const bool mustWait = all || static_cast<int64_t>(pending_.size()) > compressionThreads_ ||
                          pendingBytes_ > kMostPendingBytes;
    if (!mustWait &&
        front.compressed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return;
    }
    int status = front.compressed.get();
    if (status == 0) {
      status = front.entry->writeKept();
      if (keptEntryFailure_ == 0) keptEntryFailure_ = status;
    }
    recordFailure(status);
    pendingBytes_ -= front.keptBytes;
    pending_.pop_front();
  }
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
