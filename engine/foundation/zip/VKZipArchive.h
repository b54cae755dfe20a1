#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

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
  // With more than one thread, entries are kept in memory while the caller
  // writes them and compressed on worker threads (at most this many at a
  // time) while the caller goes on with the next ones; they are written in
  // the order they were opened, with the same bytes as the streaming path
  // except that a deflated entry past kVKZipBlockedEntryBytes is deflated
  // in blocks (the same data once inflated; see VKZipEntry::splitKeptData).
  // Set before the first entry; 0 or 1 streams each entry as it comes.
  void setCompressionThreads(int threads) { compressionThreads_ = threads; }
  // The worker threads an archive of this machine uses: its cores, at most 8.
  static int defaultCompressionThreads();
  // Makes the entry the open one and writes its local header. On success,
  // and whenever the local header was attempted, the caller's reference has
  // passed to the archive. kVKZipStatusEntryOpen while another entry is
  // open, kVKZipStatusHeaderWritten for an entry opened before,
  // kVKZipStatusTooLarge for more than 65,535 entries.
  int openEntry(VKZipEntry *entry);
  // Appends the entry and takes over the caller's reference; false (the
  // reference stays with the caller) when the list cannot grow.
  bool addEntry(VKZipEntry *entry);
  // Entries made before their place came (VKZipHeldEntryStream). An archive
  // used only to compress them (no output stream needed) deflates the kept
  // data on its worker threads as a threaded archive deflates a kept entry
  // (whole; in blocks past kVKZipBlockedEntryBytes; whole again past
  // kVKZipMostKeptEntryBytes, where such an archive writes the entry as it
  // comes) and gives the status of doing so; the entry must stay until that
  // is known. addHeldEntry then appends the entry to this archive, taking
  // over the caller's reference on success: it is written after the entries
  // before it, once compressed, with the bytes opening it now in an archive
  // of more than one compression thread would give, and a failed
  // compression fails it as a kept entry's would. Refused (the reference
  // stays with the caller) as openEntry refuses. The compressed bytes wait
  // in a scratch file of the compressing archive (in memory where none can
  // be made) and are read back when the entry is written.
  // With wake false the entry's jobs are queued without waking a worker
  // for them: the caller calls wakeForHeldEntries before it waits for any
  // of them (a wake for each of many small entries costs their writer more
  // than the one wake for all).
  std::future<int> compressHeldEntry(VKZipEntry *entry, bool wake = true);
  void wakeForHeldEntries();
  int addHeldEntry(VKZipEntry *entry, std::future<int> compressed);
  // Finishes the open entry and patches its local header; gives its
  // compressed size, 0 when none is open (and for a kept entry, whose
  // size is known once it is written). The first failure among all
  // entries is kept for close: the entry stream's release, which calls
  // this, reports nothing, and a package with a broken entry must not be
  // reported as written.
  uint64_t closeCurrentEntry();
  VKZipEntry *currentEntry() const { return currentEntry_; }
  // After data was added to the open entry: an entry kept past the limit is
  // written from then on as it comes (after the entries before it), so that
  // one large part is never held whole. 0, or the failure of writing it.
  int limitKeptEntry();
  // Keeps the first failure of writing an entry for close; 0 is ignored.
  void recordFailure(int status) {
    if (firstFailure_ == 0) firstFailure_ = status;
  }
  int64_t entryCount() const { return entries_ ? entries_->count() : 0; }
  // The first failure of writing a kept entry's header or data: what the
  // streaming path's caller would have had from that entry's writes.
  int keptEntryFailure() const { return keptEntryFailure_; }

  // Finishes an open entry, writes the kept entries, the central directory and the end
  // record, and closes the output stream. kVKZipStatusNoEntries (nothing
  // written) when no entry was ever added; otherwise the first failure of
  // any entry, of this call, or of completing the file. Closing the stream
  // here, rather than leaving it to the stream's last release, is what lets
  // a full disk surface as a status.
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

  // Kept entries not yet written, in the order they were opened, each with
  // its compression's status (declared after entries_, so that the workers
  // are waited for before the entries go).
  struct PendingEntry {
    VKZipEntry *entry;
    std::future<int> compressed;
    int64_t keptBytes;
    bool held;  // compressed elsewhere (addHeldEntry)
  };
  // Writes the entries at the front whose compression is done; waits for
  // them while the entries waiting keep more bytes than allowed, or for all,
  // deflating queued jobs meanwhile.
  void writePending(bool all);
  int compressionThreads_ = 0;
  std::deque<PendingEntry> pending_;
  int64_t pendingBytes_ = 0;
  int keptEntryFailure_ = 0;
  // The worker threads that compress kept entries, made as the work queued
  // grows (at most compressionThreads_); this thread deflates queued jobs
  // itself while it waits for them (writePending). Declared after the
  // entries: it runs its remaining jobs and ends its threads before the
  // entries they use go.
  class CompressionPool;
  std::unique_ptr<CompressionPool> pool_;
  // Small entries wait here until enough bytes have gathered to be worth
  // one job (one thread wake) for all of them.
  class EntryCompletion;
  struct BatchedEntry {
    VKZipEntry *entry;
    std::shared_ptr<EntryCompletion> completion;
  };
  void addToBatch(VKZipEntry *entry, const std::shared_ptr<EntryCompletion> &completion,
                  int64_t keptBytes);
  // Hands the batch to the pool as one job; deflates it on this thread
  // instead when the caller is about to wait for it and no worker has
  // started.
  void submitBatch(bool waiting = false);
  // Deflates the batch's entries on this thread and empties it.
  void compressBatchHere();
  // Deflates a kept entry's data, whole (no blocks) or block by block, on
  // this thread; the first failure.
  static int compressKeptHere(VKZipEntry *entry, int64_t blocks);
  // Queues the jobs that deflate a kept entry's data, whole or block by
  // block, each reporting to the entry's completion.
  void queueKeptCompression(VKZipEntry *entry, const std::shared_ptr<EntryCompletion> &completion,
                            int64_t blocks, bool wake = true);
  std::vector<BatchedEntry> batch_;
  int64_t batchBytes_ = 0;
  // Where held entries' compressed bytes wait, made with the first one.
  VKRef<VKSpillFile> heldSpill_;
  bool heldSpillTried_ = false;
};
