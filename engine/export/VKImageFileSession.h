#pragma once

// The image files written for one package. Every file keeps its own name
// and the bytes the plain writer (VKWriteImageFileAs) gives it; only the
// work is shared: an input already written in this session with the same
// target is not decoded and encoded again (its file is copied, once the
// whole input is found equal: compared byte for byte, or known equal where
// the scratch file holds both as one copy), and with a plan of the pictures
// to come the encoding runs ahead on a few threads. With threads, a copy
// runs on a thread of its own once its file is created (so its name is
// claimed in order); it is whole once finishFiles returns. A session lives
// for one package and is used from one thread; nothing outlives it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/export/VKImageEncodingPool.h"
#include "engine/export/VKImageFileCopier.h"

class VKFilePath;

class VKImageFileSession {
 public:
  // threads: the workers a plan gets; 1 or fewer makes every file on the
  // caller's thread. hash keys the inputs (tests give one that collides).
  explicit VKImageFileSession(int32_t threads, VKImageHashFunction hash = VKImageBytesHash);
  // Finishes the files (finishFiles).
  ~VKImageFileSession();
  VKImageFileSession(const VKImageFileSession &) = delete;
  VKImageFileSession &operator=(const VKImageFileSession &) = delete;

  // The pictures about to be extracted, in the order they will be asked
  // for; starts the workers (once per session).
  void planImages(std::vector<VKPlannedImage> plan);

  // Waits until the workers have made what they may before the writer asks.
  void waitForPlannedFiles() {
    if (pool_) pool_->waitUntilIdle();
  }

  // Writes input to path exactly as VKWriteImageFileAs writes its bytes
  // (the same bytes and status; created only, kVKImageFileNameTaken where
  // an item has the name). They are read only where no file made
  // ahead serves (or an earlier file may be the same); where the input has
  // no source to read them again from, the session keeps them while they
  // may serve as an earlier input.
  int32_t writeImageFile(VKFilePath *path, VKImageInput *input, uint32_t targetFormat);

  // Waits until every file handed to the copying thread is whole. A copy
  // that failed is made again here as writeImageFile makes a file; 0, or
  // the status of the first file that could not be made (nothing is left
  // under its name).
  int32_t finishFiles();

  // What the session knows of the folders its files go to, so that
  // naming a file asks the file system only what it cannot know: a folder
  // noted as made here held nothing when the session made it, so a name
  // there is free unless the session gave it a file; in a folder found
  // there, only the names of the files the session made are known. A file
  // is created exclusively, so a name another program took meanwhile is
  // found taken when written (and noted) rather than replaced.
  void noteFolder(const std::string &folder, bool madeHere);
  bool knowsFolder(const std::string &folder) const { return folders_.contains(folder); }
  // true where the session made a file of that name in the folder, false
  // where the folder is one it made and it made no such file; in a folder
  // it listed, whether the listing held the name; nothing where the file
  // system must be asked.
  std::optional<bool> knownTaken(const std::string &folder, const std::string &name) const;
  // A file the session made in a folder it knows.
  void noteFileMade(const std::string &folder, const std::string &name);
  // A name in a folder it knows that another program took.
  void noteNameTaken(const std::string &folder, const std::string &name) {
    noteFileMade(folder, name);
  }
  // A name found taken in a folder it knows but did not make; after a few
  // the folder is listed, once, so that the names after them are known
  // without asking the file system about each.
  void noteNameFound(const std::string &folder, const std::string &name);
  // After a failed write: the folder is looked at again, as by a new session.
  void forgetFolder(const std::string &folder) { folders_.erase(folder); }

  // Files made by encoding (of them, those the workers made ahead) and
  // files copied from an earlier one.
  int64_t encodedCount() const { return encoded_; }
  int64_t encodedAheadCount() const { return encodedAhead_; }
  int64_t copiedCount() const { return copied_; }

  // ARDIX_IMAGE_THREADS when set to a number from 1 to 64, else the
  // processor's cores up to 2.
  static int32_t defaultThreadCount();

 private:
  struct WrittenFile {
    VKImageSource source;
    int64_t length = 0;
    uint32_t targetFormat = 0;
    std::string path;
    int64_t size = 0;
  };

  // A file made for an input and not yet given a name: the bytes, or the
  // finished file in scratch.
  struct MadeFile {
    uint32_t targetFormat = 0;
    uint64_t hash = 0;
    int64_t length = 0;
    bool madeAhead = false;
    VKPreparedImageFile file;
    VKScratchImageFile scratch;
    // What it was made from (held, so that its address names no other).
    VKImageSource source;
    VKRef<VKData> data;
  };

  // Gives the made file the name path: 0; kVKImageFileNameTaken, the file
  // then kept for the input's next name; else the plain writer's status.
  int32_t placeMadeFile(VKFilePath *path, VKImageInput *input, MadeFile made);
  // True when the file kept from a name found taken was made from input for
  // targetFormat.
  bool keptFileServes(const VKImageInput *input, uint32_t targetFormat) const;

  // 0 when an earlier file was copied to path, kVKImageFileNameTaken,
  // nothing when none was.
  std::optional<int32_t> copyEarlierFile(VKFilePath *path, VKImageInput *input, uint64_t hash,
                                         uint32_t targetFormat);
  // The hash the scratch file kept of a spilled input's bytes, where it is
  // the session's own; nothing otherwise.
  std::optional<uint64_t> storedHash(const VKImageInput *input) const;
  // True when the earlier input and this one are one copy in the scratch
  // file (equal without reading them).
  static bool sharesStoredBytes(const VKImageSource &earlier, const VKImageInput *input);
  void remember(const VKFilePath *path, VKImageInput *input, uint64_t hash, uint32_t targetFormat,
                int64_t size);
  // True when copies go to the copying thread (started here).
  bool startCopier();
  // The earlier file copied to target, created here and filled on the
  // copying thread; as copyEarlierFile.
  std::optional<int32_t> copyLater(const WrittenFile &earlier, const char *target,
                                   VKImageInput *input, uint32_t targetFormat);
  // Lets go of the copies finished (with wait, all of them), making again
  // the files of those that failed.
  void takeFinishedCopies(bool wait);

  // What a file handed to the copying thread is made from should its copy
  // fail.
  struct CopiedFile {
    VKImageSource source;
    uint32_t targetFormat = 0;
    std::string path;
  };
  void remakeCopiedFile(const CopiedFile &copied, std::unique_ptr<ardix::platform::NewFile> file);

  struct KnownFolder {
    bool madeHere = false;
    std::unordered_set<std::string> madeFiles;
    // The names found taken, and once the folder is listed (see
    // noteNameFound) all of its names then.
    int foundTaken = 0;
    bool listed = false;
    std::unordered_set<std::string> listedNames;
  };

  int32_t threads_ = 1;
  VKImageHashFunction hash_;
  std::unique_ptr<VKImageEncodingPool> pool_;
  std::unordered_multimap<uint64_t, WrittenFile> written_;
  int64_t encoded_ = 0;
  int64_t encodedAhead_ = 0;
  int64_t copied_ = 0;
  std::unordered_map<std::string, KnownFolder> folders_;
  // The file made for the latest input whose name was found taken: its next
  // name takes these bytes rather than making them again.
  std::optional<MadeFile> kept_;
  // Made on the first copy with threads; copies stay on the caller's
  // thread where it is refused.
  std::unique_ptr<VKImageFileCopier> copier_;
  bool copyOnCaller_ = false;
  std::unordered_map<uint64_t, CopiedFile> copies_;
  std::vector<VKImageFileCopier::Outcome> finishedCopies_;
  uint64_t nextCopy_ = 0;
  int32_t copyFailure_ = 0;
};
