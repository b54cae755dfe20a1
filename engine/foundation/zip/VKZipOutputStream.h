#pragma once

#include <cstdint>

#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/zip/VKZipArchive.h"
#include "engine/foundation/zip/VKZipEntry.h"

class VKFilePath;

// The stream through which a caller writes one entry of a ZIP archive.
// Constructing it opens the entry; releasing it finishes the entry. Its
// positions count the entry's uncompressed bytes; seeking does nothing.
class VKZipOutputStream : public VKOutputStream {
 public:
  // Opens a new entry of that name and method; the status word tells
  // whether it opened (0), or the archive's refusal.
  VKZipOutputStream(VKZipArchive *archive, const char *name, uint16_t method);

  VKZipEntry *entry() const { return entry_; }

  // Adds entry data; the length counts toward the byte count whatever the
  // result. A stream whose entry did not open, or whose entry the archive
  // has already finished, writes nothing and gives its failure.
  int write(const void *bytes, int64_t n) override;
  // Lends the room of a kept entry (see VKZipEntry::keptRoom); committing
  // it counts and fails as write does.
  uint8_t *borrowRoom(int64_t *available) override;
  int commitRoom(int64_t count) override;
  int getPosition(int64_t *position) override;
  int seek(int64_t offset) override;
  int64_t length() override;
  int setLength(int64_t length) override;

 protected:
  ~VKZipOutputStream() override;

 private:
  bool isEntryOpen() const {
    return entry_ != nullptr && archive_ && archive_->currentEntry() == entry_;
  }
  // Counts count bytes written, then adds them to the open entry through
  // add, with the archive told of a failure and of the entry's size.
  template <typename Add>
  int addToEntry(int64_t count, Add add) {
    if (count > 0) byteCount_ += static_cast<uint64_t>(count);
    if (openStatus_ != 0) return openStatus_;
    if (!isEntryOpen()) return -1;
    int result = add();
    archive_->recordFailure(result);
    if (result == 0) result = archive_->limitKeptEntry();
    return result;
  }

  // Retained, so that the entry can be finished whenever the stream goes.
  VKRef<VKZipArchive> archive_;
  // Owned by the archive's entry list once it opened; owned here otherwise.
  VKZipEntry *entry_ = nullptr;
  bool ownsEntry_ = false;
  int openStatus_ = 0;
  uint64_t byteCount_ = 0;
};

// The stream of an entry made before its place in an archive comes: its data
// is kept, VKZipArchive::compressHeldEntry deflates it and addHeldEntry later
// writes it in its turn, with the bytes opening the entry then would give.
class VKZipHeldEntryStream : public VKOutputStream {
 public:
  VKZipHeldEntryStream(const char *name, uint16_t method);

  int write(const void *bytes, int64_t n) override;
  uint8_t *borrowRoom(int64_t *available) override;
  int commitRoom(int64_t count) override;
  int getPosition(int64_t *position) override;
  int seek(int64_t offset) override;
  int64_t length() override;
  int setLength(int64_t length) override;

  // Hands the entry with its kept data over (the caller owns the reference;
  // null after the first call). *status: the first failure of keeping the
  // data, 0 when none.
  VKZipEntry *finish(int *status);

 protected:
  ~VKZipHeldEntryStream() override;

 private:
  VKZipEntry *entry_ = nullptr;
  int failure_ = 0;
  uint64_t byteCount_ = 0;
};

// Opens a stream for the entry named folder + "/" + the last component of
// the path (the component alone for a null folder); deflated when the flag
// is odd, stored when even. Never null: the status word tells.
VKZipOutputStream *VKOpenZipEntryStream(const VKFilePath *path, VKZipArchive *archive,
                                        const char *folder, int flag);
