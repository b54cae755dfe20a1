#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKObject.h"

class VKOutputStream;
class VKString;
struct z_stream_s;

// Compression methods of a ZIP entry.
constexpr uint16_t kVKZipMethodStored = 0;
constexpr uint16_t kVKZipMethodDeflated = 8;

// Statuses of the ZIP writer besides those of the output stream and zlib.
constexpr int kVKZipStatusNoEntries = -1;
constexpr int kVKZipStatusEntryOpen = -6;
constexpr int kVKZipStatusHeaderWritten = -8;
// A size or offset that a 32-bit field cannot hold, or more entries than
// the 16-bit count can (there are no ZIP64 records).
constexpr int kVKZipStatusTooLarge = -9;

// One entry of a ZIP archive: its header fields and its compressor. Data is
// streamed: deflate output goes through one 16 KiB buffer, and the local
// header is patched with the CRC-32 and sizes once the data is complete.
//
// Once a deflated entry has taken 64 KiB, later data is compressed on a
// second thread while the caller makes more: each block is copied into a
// bounded queue and deflated with the same calls in the same order, so the
// bytes are those of compressing on the caller's thread. The entry owns
// the archive's stream until its data is done (waitForData or finish); the
// first failure of that work is given by the next writeData, by
// waitForData and by finish.
class VKZipEntry : public VKObject {
 public:
  VKZipEntry();

  // The UTF-8 name, written without a terminator.
  void setName(const char *name);
  // Accepts kVKZipMethodStored and kVKZipMethodDeflated before the local
  // header is written; anything else is ignored.
  void setMethod(uint16_t method);
  // The archive's stream; borrowed.
  void setOutputStream(VKOutputStream *stream) { outputStream_ = stream; }

  // Writes the local header (CRC-32 and sizes 0) at the stream's position;
  // kVKZipStatusHeaderWritten when already written.
  int writeLocalHeader();
  // Adds data: stored as given or deflated (raw, level 9). 0 for length 0.
  int writeData(const void *bytes, int64_t length);
  // How many bytes a deflated entry takes before it compresses on a second
  // thread (64 KiB unless set; UINT64_MAX never).
  void setBackgroundThreshold(uint64_t bytes) { backgroundThreshold_ = bytes; }
  // Waits until every block given so far is compressed and written; the
  // first failure of that work, 0 when there is none.
  int waitForData();
  // Flushes the compressor and frees it. A deflated entry that received no
  // data becomes a stored one.
  int finish();
  // Writes the final method, CRC-32 and sizes into the local header (and
  // into the central header when that is already written), the position
  // kept.
  int patchLocalHeader();
  // Writes the central directory header at the stream's position.
  int writeCentralHeader();

  bool isLocalHeaderWritten() const { return localHeaderWritten_; }
  uint16_t method() const { return method_; }
  uint32_t crc32() const { return crc_; }
  uint64_t compressedSize() const { return compressedSize_; }
  uint64_t uncompressedSize() const { return uncompressedSize_; }
  uint16_t internalAttributes() const { return internalAttributes_; }

 protected:
  ~VKZipEntry() override;

 private:
  int writeHeaderFields(bool central);
  uint16_t versionNeeded() const;
  int startCompressor();
  // Runs deflate with the flush mode until it has nothing more to give.
  int deflateInto(int flush);
  int writeCompressed(int64_t count);
  void endCompressor();
  struct BackgroundDeflate;
  void startBackground();
  void runBackground();
  // Ends the second thread once its queue is done (or let go, with
  // discard); its first failure.
  int stopBackground(bool discard);

  bool localHeaderWritten_ = false;
  uint64_t compressedSize_ = 0;
  uint64_t localHeaderOffset_ = 0;
  uint64_t centralHeaderOffset_ = 0;
  VKOutputStream *outputStream_ = nullptr;
  uint16_t versionMadeBy_ = 0x0315;
  uint16_t method_ = kVKZipMethodStored;
  uint32_t crc_ = 0;
  uint64_t uncompressedSize_ = 0;
  uint16_t internalAttributes_ = 0;
  VKRef<VKString> name_;
  std::unique_ptr<z_stream_s> compressor_;
  std::unique_ptr<uint8_t[]> outputBuffer_;
  std::unique_ptr<BackgroundDeflate> background_;
  uint64_t backgroundThreshold_;
};
