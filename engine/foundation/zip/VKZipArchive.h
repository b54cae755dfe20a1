#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/zip/VKZipEntry.h"

class VKOutputStream;

// A ZIP archive written in one forward pass: entries are opened one at a
// time, their data streamed, their local headers patched when they are
// finished; close appends the central directory and the end record. Single
// disk, no ZIP64, no data descriptors, methods stored and deflated.
class VKZipArchive : public VKObject {
 public:
  VKZipArchive();

  // Retains the stream that receives every byte; set once, before the
  // first entry. 0.
  int setOutputStream(VKOutputStream *stream);
  // Makes the entry the open one and writes its local header. On success,
  // and whenever the local header was attempted, the caller's reference has
  // passed to the archive. kVKZipStatusEntryOpen while another entry is
  // open, kVKZipStatusHeaderWritten for an entry opened before,
  // kVKZipStatusTooLarge for more than 65,535 entries.
  int openEntry(VKZipEntry *entry);
  // Appends the entry and takes over the caller's reference; false (the
  // reference stays with the caller) when the list cannot grow.
  bool addEntry(VKZipEntry *entry);
  // Finishes the open entry and patches its local header; gives its
  // compressed size, 0 when none is open. The first failure among all
  // entries is kept for close.
  uint64_t closeCurrentEntry();
  VKZipEntry *currentEntry() const { return currentEntry_; }
  // Keeps the first failure of writing an entry for close; 0 is ignored.
  void recordFailure(int status) {
    if (firstFailure_ == 0) firstFailure_ = status;
  }
  int64_t entryCount() const { return entries_ ? entries_->count() : 0; }

  // Finishes an open entry, writes the central directory and the end
  // record, and closes the output stream. kVKZipStatusNoEntries (nothing
  // written) when no entry was ever added; otherwise the first failure of
  // any entry, of this call, or of completing the file.
  int close();
  int writeEndOfCentralDirectory();

 protected:
  ~VKZipArchive() override;

 private:
  VKRef<VKOutputStream> outputStream_;
  VKRef<VKArray> entries_;
  VKZipEntry *currentEntry_ = nullptr;
  uint64_t centralDirectoryOffset_ = 0;
  uint64_t centralDirectorySize_ = 0;
  uint16_t commentLength_ = 0;
  int firstFailure_ = 0;
};
