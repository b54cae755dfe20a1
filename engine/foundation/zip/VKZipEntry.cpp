#include "engine/foundation/zip/VKZipEntry.h"

#include <zlib.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/strings/VKString.h"

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflated = 20;
// A regular file with permissions rw-r--r-- in the high 16 bits, as the
// UNIX "version made by" asks for.
constexpr uint32_t kExternalAttributes = 0100644u << 16;
// Where the fields that patching rewrites begin in the local header.
constexpr int64_t kLocalHeaderVersionOffset = 4;
constexpr int64_t kOutputBufferSize = 16384;
constexpr int kCompressionLevel = 9;
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
// Sizes and offsets must stay below this: their fields are 32 bits wide.
constexpr uint64_t kFieldLimit = uint64_t{1} << 32;
constexpr uint64_t kNameLengthLimit = uint64_t{1} << 16;
// A deflated entry compresses on a second thread past this many bytes, with
// at most the queue's bytes waiting.
constexpr uint64_t kBackgroundThreshold = uint64_t{64} << 10;
constexpr int64_t kBackgroundQueueLimit = int64_t{1} << 20;

}  // namespace

// The second thread of a large deflated entry and the blocks it has to do.
struct VKZipEntry::BackgroundDeflate {
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::vector<uint8_t>> queue;
  std::vector<std::vector<uint8_t>> spare;  // done blocks, reused
  int64_t queuedBytes = 0;
  bool busy = false;
  bool stopping = false;
  int failure = 0;
};

VKZipEntry::VKZipEntry() : backgroundThreshold_(kBackgroundThreshold) {}

VKZipEntry::~VKZipEntry() {
  // An entry that was never finished writes nothing more.
  stopBackground(true);
  endCompressor();
}

void VKZipEntry::setName(const char *name) {
  name_ = VKRef<VKString>::adopt(new VKString(name != nullptr ? name : ""));
}

void VKZipEntry::setMethod(uint16_t method) {
  if (localHeaderWritten_) return;
  if (method == kVKZipMethodStored || method == kVKZipMethodDeflated) method_ = method;
}

int VKZipEntry::writeLocalHeader() {
  if (localHeaderWritten_) return kVKZipStatusHeaderWritten;
  localHeaderWritten_ = true;
  if (outputStream_ == nullptr) return -1;
  int64_t position = 0;
  if (int status = outputStream_->getPosition(&position); status != 0) return status;
  if (static_cast<uint64_t>(position) >= kFieldLimit) return kVKZipStatusTooLarge;
  localHeaderOffset_ = static_cast<uint64_t>(position);
  return writeHeaderFields(false);
}

int VKZipEntry::writeCentralHeader() {
  if (outputStream_ == nullptr) return -1;
  int64_t position = 0;
  if (int status = outputStream_->getPosition(&position); status != 0) return status;
  centralHeaderOffset_ = static_cast<uint64_t>(position);
  return writeHeaderFields(true);
}

// The local header (with CRC-32 and sizes 0) or the central header (with the
// final values), each followed by the name.
int VKZipEntry::writeHeaderFields(bool central) {
  const int64_t nameLength = name_ ? name_->length() : 0;
  if (static_cast<uint64_t>(nameLength) >= kNameLengthLimit) return kVKZipStatusTooLarge;
  VKOutputStream &stream = *outputStream_;
  int status = stream.writeUInt32LE(central ? kCentralHeaderSignature : kLocalHeaderSignature);
  if (status == 0 && central) status = stream.writeUInt16LE(versionMadeBy_);
  if (status == 0) status = stream.writeUInt16LE(versionNeeded());
  if (status == 0) status = stream.writeUInt16LE(0);  // general purpose flags
  if (status == 0) status = stream.writeUInt16LE(method_);
  if (status == 0) status = stream.writeUInt16LE(0);  // modification time
  if (status == 0) status = stream.writeUInt16LE(0);  // modification date
  if (status == 0) status = stream.writeUInt32LE(central ? crc_ : 0);
  if (status == 0)
    status = stream.writeUInt32LE(central ? static_cast<uint32_t>(compressedSize_) : 0);
  if (status == 0)
    status = stream.writeUInt32LE(central ? static_cast<uint32_t>(uncompressedSize_) : 0);
  if (status == 0) status = stream.writeUInt16LE(static_cast<uint16_t>(nameLength));
  if (status == 0) status = stream.writeUInt16LE(0);  // extra field length
  if (central) {
    if (status == 0) status = stream.writeUInt16LE(0);  // file comment length
    if (status == 0) status = stream.writeUInt16LE(0);  // disk number start
    if (status == 0) status = stream.writeUInt16LE(internalAttributes_);
    if (status == 0) status = stream.writeUInt32LE(kExternalAttributes);
    if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(localHeaderOffset_));
  }
  if (status == 0 && nameLength > 0) status = stream.write(name_->cString(), nameLength);
  return status;
}

uint16_t VKZipEntry::versionNeeded() const {
  return method_ == kVKZipMethodDeflated ? kVersionDeflated : kVersionStored;
}

int VKZipEntry::writeData(const void *bytes, int64_t length) {
  if (length <= 0) return 0;
  if (outputStream_ == nullptr) return -1;
  if (!localHeaderWritten_) {
    if (int status = writeLocalHeader(); status != 0) return status;
  }
  uint64_t total = 0;
  if (__builtin_add_overflow(uncompressedSize_, static_cast<uint64_t>(length), &total) ||
      total >= kFieldLimit) {
    // A failure of earlier blocks still on the second thread came first.
    if (int pending = waitForData(); pending != 0) return pending;
    return kVKZipStatusTooLarge;
  }
  if (method_ == kVKZipMethodDeflated && !compressor_) {
    if (int status = startCompressor(); status != 0) return status;
  }
  crc_ = static_cast<uint32_t>(
      crc32_z(crc_, static_cast<const Bytef *>(bytes), static_cast<size_t>(length)));
  int status = 0;
  if (background_) {
    BackgroundDeflate &work = *background_;
    std::unique_lock<std::mutex> guard(work.lock);
    work.changed.wait(guard, [&] {
      return work.failure != 0 || work.queuedBytes < kBackgroundQueueLimit;
    });
    status = work.failure;
    if (status == 0) {
      std::vector<uint8_t> block;
      if (!work.spare.empty()) {
        block = std::move(work.spare.back());
        work.spare.pop_back();
      }
      block.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + length);
      work.queuedBytes += length;
      // The second thread waits only for an empty queue to fill.
      const bool wasEmpty = work.queue.empty();
      work.queue.push_back(std::move(block));
      guard.unlock();
      if (wasEmpty) work.changed.notify_all();
    }
  } else if (method_ == kVKZipMethodDeflated) {
    compressor_->next_in = static_cast<Bytef *>(const_cast<void *>(bytes));
    compressor_->avail_in = static_cast<uInt>(length);
    status = deflateInto(Z_NO_FLUSH);
    if (status == 0 && total >= backgroundThreshold_) startBackground();
  } else {
    status = outputStream_->write(bytes, length);
    if (status == 0) compressedSize_ += static_cast<uint64_t>(length);
  }
  if (status == 0) uncompressedSize_ = total;
  return status;
}

void VKZipEntry::startBackground() {
  background_ = std::make_unique<BackgroundDeflate>();
  try {
    background_->thread = std::thread([this] { runBackground(); });
  } catch (const std::system_error &) {
    // No second thread: the entry goes on compressing on this one.
    background_.reset();
    backgroundThreshold_ = UINT64_MAX;
  }
}

void VKZipEntry::runBackground() {
  BackgroundDeflate &work = *background_;
  std::unique_lock<std::mutex> guard(work.lock);
  while (true) {
    work.changed.wait(guard, [&] { return work.stopping || !work.queue.empty(); });
    if (work.queue.empty()) return;
    std::vector<uint8_t> block = std::move(work.queue.front());
    work.queue.pop_front();
    const bool failed = work.failure != 0;
    work.busy = true;
    guard.unlock();
    // The calls the caller's thread would have made for this block; after
    // a failure the rest is only let go.
    int status = 0;
    if (!failed) {
      compressor_->next_in = block.data();
      compressor_->avail_in = static_cast<uInt>(block.size());
      status = deflateInto(Z_NO_FLUSH);
    }
    guard.lock();
    const bool failedNow = status != 0 && work.failure == 0;
    if (failedNow) work.failure = status;
    const bool wasFull = work.queuedBytes >= kBackgroundQueueLimit;
    work.queuedBytes -= static_cast<int64_t>(block.size());
    work.spare.push_back(std::move(block));
    work.busy = false;
    // The caller waits for room in a full queue, for the queue to be done
    // or, while it waits, for a failure.
    if (failedNow || work.queue.empty() || (wasFull && work.queuedBytes < kBackgroundQueueLimit)) {
      work.changed.notify_all();
    }
  }
}

int VKZipEntry::waitForData() {
  if (!background_) return 0;
  BackgroundDeflate &work = *background_;
  std::unique_lock<std::mutex> guard(work.lock);
  work.changed.wait(guard, [&] { return work.queue.empty() && !work.busy; });
  return work.failure;
}

int VKZipEntry::stopBackground(bool discard) {
  if (!background_) return 0;
  {
    std::lock_guard<std::mutex> guard(background_->lock);
    background_->stopping = true;
    if (discard && background_->failure == 0) background_->failure = kVKZipStatusEntryOpen;
  }
  background_->changed.notify_all();
  background_->thread.join();
  const int failure = background_->failure;
  background_.reset();
  return failure;
}

int VKZipEntry::finish() {
  // The second thread's blocks come before the end of the stream.
  if (int pending = stopBackground(false); pending != 0) {
    endCompressor();
    return pending;
  }
  int status = 0;
  if (method_ == kVKZipMethodDeflated && compressor_) {
    compressor_->next_in = nullptr;
    compressor_->avail_in = 0;
    status = deflateInto(Z_FINISH);
  } else if (method_ == kVKZipMethodDeflated && uncompressedSize_ == 0) {
    // A deflated entry without data has no compressed bytes at all, which
    // unzip rejects as invalid deflate data: it is written as stored, and
    // patchLocalHeader corrects the method in the local header.
    method_ = kVKZipMethodStored;
  }
  endCompressor();
  return status;
}

int VKZipEntry::patchLocalHeader() {
  if (outputStream_ == nullptr) return -1;
  VKOutputStream &stream = *outputStream_;
  int64_t position = 0;
  int status = stream.getPosition(&position);
  // From the version needed on: the method can have changed (see finish).
  if (status == 0)
    status = stream.seek(static_cast<int64_t>(localHeaderOffset_) + kLocalHeaderVersionOffset);
  if (status == 0) status = stream.writeUInt16LE(versionNeeded());
  if (status == 0) status = stream.writeUInt16LE(0);  // general purpose flags
  if (status == 0) status = stream.writeUInt16LE(method_);
  if (status == 0) status = stream.writeUInt16LE(0);  // modification time
  if (status == 0) status = stream.writeUInt16LE(0);  // modification date
  if (status == 0) status = stream.writeUInt32LE(crc_);
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(compressedSize_));
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(uncompressedSize_));
  if (status == 0 && centralHeaderOffset_ != 0) {
    status = stream.seek(static_cast<int64_t>(centralHeaderOffset_));
    if (status == 0) status = writeCentralHeader();
  }
  if (status == 0) status = stream.seek(position);
  return status;
}

int VKZipEntry::startCompressor() {
  outputBuffer_ = std::make_unique<uint8_t[]>(kOutputBufferSize);
  compressor_ = std::make_unique<z_stream>();
  const int status = deflateInit2(compressor_.get(), kCompressionLevel, Z_DEFLATED, kRawWindowBits,
                                  kMemoryLevel, Z_DEFAULT_STRATEGY);
  if (status != Z_OK) {
    compressor_.reset();
    outputBuffer_.reset();
  }
  return status;
}

int VKZipEntry::deflateInto(int flush) {
  for (;;) {
    compressor_->next_out = outputBuffer_.get();
    compressor_->avail_out = static_cast<uInt>(kOutputBufferSize);
    const int result = deflate(compressor_.get(), flush);
    // Z_BUF_ERROR only says that this call could make no progress: all input
    // was taken and nothing was pending.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return result;
    const int64_t produced = kOutputBufferSize - compressor_->avail_out;
    if (produced > 0) {
      if (int status = writeCompressed(produced); status != 0) return status;
    }
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return 0;
      if (result != Z_OK) return result;
    } else if (result == Z_BUF_ERROR || compressor_->avail_out != 0) {
      return 0;
    }
  }
}

int VKZipEntry::writeCompressed(int64_t count) {
  if (compressedSize_ + static_cast<uint64_t>(count) >= kFieldLimit) return kVKZipStatusTooLarge;
  const int status = outputStream_->write(outputBuffer_.get(), count);
  if (status == 0) compressedSize_ += static_cast<uint64_t>(count);
  return status;
}

void VKZipEntry::endCompressor() {
  if (compressor_) deflateEnd(compressor_.get());
  compressor_.reset();
  outputBuffer_.reset();
}
