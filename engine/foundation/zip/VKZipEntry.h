#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKSpillFile.h"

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
// An entry's compressed bytes could not be read back from the scratch file
// that held them.
constexpr int kVKZipStatusScratchUnreadable = -10;

// A kept deflated entry longer than this is deflated in blocks of
// kVKZipDeflateBlockBytes on several threads at once (see splitKeptData);
// shorter ones are deflated whole, as one stream.
constexpr int64_t kVKZipBlockedEntryBytes = int64_t{1} << 20;
constexpr int64_t kVKZipDeflateBlockBytes = int64_t{128} << 10;
// An entry an archive keeps past this many bytes is written as it comes
// instead (deflated whole, as one stream).
constexpr int64_t kVKZipMostKeptEntryBytes = int64_t{16} << 20;
// A kept entry given a scratch file moves its compressed bytes there in
// pieces of at most this many as they are made.
constexpr int64_t kVKZipSpilledPieceBytes = int64_t{256} << 10;

// One entry of a ZIP archive: its header fields and its compressor. Data is
// streamed: deflate output goes through one 16 KiB buffer, and the local
// header is patched with the CRC-32 and sizes once the data is complete.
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
  // Flushes the compressor and frees it. A deflated entry that received no
  // data becomes a stored one.
  int finish();
  // Writes the final method, CRC-32 and sizes into the local header (and
  // into the central header when that is already written), the position
  // kept.
  int patchLocalHeader();
  // Writes the central directory header at the stream's position.
  int writeCentralHeader();

  // Kept entries (an archive that compresses on worker threads): writeData
  // only keeps the bytes; compressKept makes the final bytes on any thread,
  // and writeKept writes header, data and patch on the archive's thread,
  // giving the same bytes as the streaming path.
  void setKept(bool kept) { kept_ = kept; }
  bool isKept() const { return kept_; }
  int compressKept();
  // Cuts a kept deflated entry past kVKZipBlockedEntryBytes into blocks and
  // gives their count; 0 for an entry that compressKept deflates whole. Each
  // block is then deflated by compressKeptBlock, on any thread and at the
  // same time as the others, and writeKept joins them: one raw deflate
  // stream (each block primed with the 32 KiB before it and ended on a byte
  // boundary by a sync flush, the last one finished) whose CRC-32 is
  // combined from the blocks'.
  int64_t splitKeptData();
  int compressKeptBlock(int64_t index);
  // Frees the kept data once every block is deflated.
  void releaseSplitData() { keptData_.clear(); }
  // Ends keeping: writes the local header and streams the kept bytes, and
  // the ones that follow, as an entry not kept would.
  int streamKeptData();
  int writeKept();
  int64_t keptLength() const { return static_cast<int64_t>(keptData_.size()); }
  // Before compressKept or compressKeptBlock: the compressed bytes go into
  // the file (retained) as they are made, instead of waiting in memory for
  // writeKept, which reads them back; bytes the file refuses stay in
  // memory. Meant for entries that wait long for their turn.
  void setSpillFile(VKSpillFile *file) { spillFile_ = VKRef<VKSpillFile>::retain(file); }
  // Room after the kept data (at least one byte), for a writer to fill in
  // place of handing over a copy; *available tells how many bytes. Null for
  // an entry not kept, or when the room cannot be had. The room is valid
  // until the entry's data next changes.
  uint8_t *keptRoom(int64_t *available);
  // Adds the first count bytes of the room to the kept data, as keepData
  // adds a copy.
  int commitKeptRoom(int64_t count);

  bool isLocalHeaderWritten() const { return localHeaderWritten_; }
  // Set once an archive has taken the entry into its list.
  bool isInArchive() const { return inArchive_; }
  void setInArchive() { inArchive_ = true; }
  uint16_t method() const { return method_; }
  uint32_t crc32() const { return crc_; }
  uint64_t compressedSize() const { return compressedSize_; }
  uint64_t uncompressedSize() const { return uncompressedSize_; }
  uint16_t internalAttributes() const { return internalAttributes_; }

 protected:
  ~VKZipEntry() override;

 private:
  // The local header, with the final CRC-32 and sizes when asked.
  int writeLocalHeaderWith(bool finalValues);
  int writeHeaderFields(bool central, bool finalValues);
  uint16_t versionNeeded() const;
  int keepData(const void *bytes, int64_t length);
  // Sets a split entry's CRC-32 and compressed size from its blocks; false
  // (nothing set) when the size does not fit its field.
  bool sumKeptBlocks();
  int startCompressor();
  // Runs deflate with the flush mode until it has nothing more to give.
  int deflateInto(int flush);
  int writeCompressed(int64_t count);
  void endCompressor();
  // Moves keptCompressed_ into the scratch file as one piece (into a piece
  // of its own in memory where the file refuses it) and empties it.
  int spillCompressed();
  // Writes length bytes of the scratch file from offset on to the stream.
  int writeSpilled(int64_t offset, int64_t length);

  bool localHeaderWritten_ = false;
  bool inArchive_ = false;
  bool kept_ = false;
  // The bytes of a kept entry, in pieces that are never moved once made, so
  // that growing copies nothing: pieces of 4 KiB doubling up to 128 KiB,
  // each full before the next begins.
  class KeptBytes {
   public:
    KeptBytes() = default;
    KeptBytes(const KeptBytes &) = delete;
    KeptBytes &operator=(const KeptBytes &) = delete;
    ~KeptBytes() { clear(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The room after the data: at least one byte, null when no memory.
    uint8_t *room(size_t *available);
    // count bytes written into the room become data.
    void grow(size_t count);
    bool append(const uint8_t *bytes, size_t count);
    // Calls visit(bytes, count) for the pieces of the data from offset on,
    // length bytes in all, in order.
    template <typename Visit>
    void visit(size_t offset, size_t length, Visit visit) const {
      for (const Piece &piece : pieces_) {
        if (length == 0) return;
        if (offset >= piece.size) {
          offset -= piece.size;
          continue;
        }
        const size_t count = std::min(piece.size - offset, length);
        visit(static_cast<const uint8_t *>(piece.data) + offset, count);
        offset = 0;
        length -= count;
      }
    }
    // The length bytes from offset on in one run: in place when one piece
    // holds them, else copied into scratch; null when there is no room.
    const uint8_t *contiguous(size_t offset, size_t length, std::vector<uint8_t> *scratch) const;
    void clear();
    void swap(KeptBytes &other) noexcept;

   private:
    struct Piece {
      uint8_t *data;
      size_t size;
      size_t capacity;
    };
    std::vector<Piece> pieces_;
    size_t size_ = 0;
  };
  KeptBytes keptData_;
  // A kept deflated entry's compressed bytes: the pieces moved to the
  // scratch file (see setSpillFile), in order, then those not moved.
  std::vector<uint8_t> keptCompressed_;
  struct SpilledPiece {
    int64_t offset = -1;  // in the scratch file; -1 for bytes kept in memory
    int64_t length = 0;
    std::vector<uint8_t> kept;
  };
  std::vector<SpilledPiece> spilledPieces_;
  VKRef<VKSpillFile> spillFile_;
  struct DeflatedBlock {
    // Empty once moved to the scratch file, at spilledOffset.
    std::vector<uint8_t> compressed;
    int64_t spilledOffset = -1;
    int64_t compressedLength = 0;
    uint32_t crc = 0;
    int64_t length = 0;
  };
  std::vector<DeflatedBlock> keptBlocks_;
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
};
