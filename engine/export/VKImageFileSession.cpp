#include "engine/export/VKImageFileSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/foundation/io/VKFilePath.h"
#include "platform/FileSystem.h"

namespace {

// Each worker holds an image's samples and its file while it encodes (each
// adds about 4 MB to a picture-heavy document's peak). A PDF's images are
// decoded and encoded on these threads while the document is read, and with
// two of them the reader waits for them; a fourth gains nothing more.
constexpr int32_t kMaxThreads = 3;
constexpr long kMaxThreadSetting = 64;
// The writers' status of a file that could not be written.
constexpr int32_t kNotWritten = -7;

// Creates the file with the bytes, as the image file writers do: 0,
// kVKImageFileNameTaken, or -7 (nothing left).
int32_t writeWholeFile(const VKFilePath *path, const std::vector<uint8_t> &bytes) {
  const char *name = path != nullptr ? path->UTF8String() : nullptr;
  return VKCreateImageFile(name, bytes.data(), bytes.size());
}

uint64_t keyOf(uint64_t hash, uint32_t targetFormat) {
  return hash ^ (uint64_t{targetFormat} * 0x9E3779B97F4A7C15ull);
}

// Where an input's bytes can be read again once it is written: its source,
// or the bytes themselves where it has none. Its file was taken, so a slot
// made ahead has nothing more to give.
VKImageSource sourceToKeep(VKImageInput *input) {
  VKImageSource kept;
  const VKImageSource *source = input->source();
  if (source != nullptr && !source->empty()) {
    kept = *source;
    kept.ahead.reset();
  } else {
    kept.data = VKRef<VKData>::retain(input->whole());
  }
  return kept;
}

}  // namespace

VKImageFileSession::VKImageFileSession(int32_t threads, VKImageHashFunction hash)
    : threads_(std::max(threads, 1)), hash_(hash != nullptr ? hash : VKImageBytesHash) {}

VKImageFileSession::~VKImageFileSession() { finishFiles(); }

int32_t VKImageFileSession::defaultThreadCount() {
  if (const char *setting = std::getenv("ARDIX_IMAGE_THREADS")) {
    char *end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    if (end != setting && *end == '\0' && value >= 1 && value <= kMaxThreadSetting) {
      return static_cast<int32_t>(value);
    }
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min(static_cast<int32_t>(cores), kMaxThreads);
}

void VKImageFileSession::planImages(std::vector<VKPlannedImage> plan) {
  if (threads_ <= 1 || pool_ || plan.empty()) return;
  pool_ = std::make_unique<VKImageEncodingPool>(std::move(plan), threads_, hash_);
}

int32_t VKImageFileSession::writeImageFile(VKFilePath *path, VKImageInput *input,
                                           uint32_t targetFormat) {
  if (copier_) takeFinishedCopies(false);
  if (path == nullptr || input->empty() || !VKImageFileIsEncoded(input->head(), targetFormat)) {
    return VKWriteImageFileAs(path, input->whole(), targetFormat, 0);
  }
  // The next name of an input whose file was made for a name found taken.
  if (kept_ && keptFileServes(input, targetFormat)) {
    MadeFile made = std::move(*kept_);
    kept_.reset();
    return placeMadeFile(path, input, std::move(made));
  }
  kept_.reset();
  const VKImageSource *source = input->source();
  // The planned result is taken first, so the workers' window moves on
  // whichever way this file is made.
  std::optional<VKEncodedImage> ahead;
  if (pool_ && source != nullptr) ahead = pool_->take(*source);
  // A file made while the document was read, where no plan took it.
  if (!ahead && source != nullptr && hash_ == VKImageBytesHash) {
    if (std::optional<VKImageFileAhead::File> early =
            VKTakeImageFileAhead(*source, 0, targetFormat)) {
      VKEncodedImage made;
      made.prepared = true;
      made.targetFormat = early->targetFormat;
      made.hash = early->hash;
      made.length = early->length;
      made.file.status = 0;
      made.file.bytes = std::move(early->bytes);
      ahead = std::move(made);
    }
  }
  // source holds the input's bytes, so a worker's hash of them is the
  // input's own, as is the hash the scratch file kept of them; otherwise
  // all of the bytes are read here.
  const bool hashedAhead = ahead && ahead->hash != 0 && ahead->targetFormat == targetFormat &&
                           ahead->length == input->length();
  std::optional<uint64_t> inputHash;
  if (hashedAhead) {
    inputHash = ahead->hash;
  } else {
    inputHash = storedHash(input);
  }
  if (!inputHash) {
    if (input->whole() == nullptr) return VKWriteImageFileAs(path, nullptr, targetFormat, 0);
    inputHash = hash_(input->whole());
  }
  if (const std::optional<int32_t> copy = copyEarlierFile(path, input, *inputHash, targetFormat)) {
    if (*copy == 0) ++copied_;
    return *copy;
  }
  MadeFile made;
  made.targetFormat = targetFormat;
  made.hash = *inputHash;
  made.length = input->length();
  // A worker's file is taken only when it was made from these very bytes
  // (the same source, of the same length, hashed) for this target.
  if (hashedAhead && ahead->prepared) {
    // Where the worker wrote the whole file, it only needs its name here.
    made.file = std::move(ahead->file);
    made.scratch = std::move(ahead->scratch);
    made.madeAhead = true;
  } else if (!hashedAhead && input->whole() == nullptr) {
    // Known by the hash the scratch file kept, but no longer readable.
    return VKWriteImageFileAs(path, nullptr, targetFormat, 0);
  } else {
    made.file = VKPrepareImageFileAs(input->whole(), targetFormat);
  }
  ahead.reset();
  // A file that could not be made leaves no file, as with the plain writer.
  if (made.scratch.empty() && made.file.status != 0) return made.file.status;
  return placeMadeFile(path, input, std::move(made));
}

int32_t VKImageFileSession::placeMadeFile(VKFilePath *path, VKImageInput *input, MadeFile made) {
  int32_t written = 0;
  int64_t size = 0;
  if (!made.scratch.empty()) {
    size = made.scratch.size();
    const int placed = made.scratch.placeAt(path->UTF8String());
    written = placed == 0 ? 0 : placed == EEXIST ? kVKImageFileNameTaken : kNotWritten;
  } else {
    size = static_cast<int64_t>(made.file.bytes.size());
    written = writeWholeFile(path, made.file.bytes);
  }
  if (written == kVKImageFileNameTaken) {
    // Another program has the name: the writer tries the next one, which
    // takes this file as it is.
    if (const VKImageSource *source = input->source()) {
      made.source = *source;
      made.source.ahead.reset();
    } else {
      made.data = VKRef<VKData>::retain(input->whole());
    }
    kept_ = std::move(made);
    return written;
  }
  if (written != 0) {
    // The plain writer's fallbacks decide what a failed write leaves.
    return VKWriteImageFileAs(path, input->whole(), made.targetFormat, 0);
  }
  ++encoded_;
  if (made.madeAhead) ++encodedAhead_;
  remember(path, input, made.hash, made.targetFormat, size);
  return 0;
}

bool VKImageFileSession::keptFileServes(const VKImageInput *input, uint32_t targetFormat) const {
  if (kept_->targetFormat != targetFormat || kept_->length != input->length()) return false;
  const VKImageSource *source = input->source();
  if (source == nullptr) return kept_->source.empty() && kept_->data.get() == input->head();
  const VKImageSource &earlier = kept_->source;
  if (earlier.empty() || kept_->data) return false;
  return earlier.data.get() == source->data.get() &&
         earlier.spilled.file.get() == source->spilled.file.get() &&
         earlier.spilled.offset == source->spilled.offset &&
         earlier.spilled.length == source->spilled.length;
}

void VKImageFileSession::noteFolder(const std::string &folder, bool madeHere) {
  folders_[folder].madeHere = madeHere;
}

std::optional<bool> VKImageFileSession::knownTaken(const std::string &folder,
                                                   const std::string &name) const {
  const auto found = folders_.find(folder);
  if (found == folders_.end()) return std::nullopt;
  if (found->second.madeFiles.contains(name)) return true;
  if (found->second.madeHere) return false;
  if (found->second.listedNames.contains(name)) return true;
  if (found->second.listed) return false;
  return std::nullopt;
}

void VKImageFileSession::noteNameFound(const std::string &folder, const std::string &name) {
  const auto found = folders_.find(folder);
  if (found == folders_.end() || found->second.madeHere) return;
  KnownFolder &known = found->second;
  // Asking about a name costs about as much as listing a few hundred: a
  // handful are asked about before the folder is read whole.
  constexpr int kFoundBeforeListing = 4;
  if (!known.listed && ++known.foundTaken >= kFoundBeforeListing) {
    known.listed = true;
    // A name the listing misses is asked about when written, as without it.
    ardix::platform::AddDirectoryEntries(folder, &known.listedNames);
  }
  known.listedNames.insert(name);
}

void VKImageFileSession::noteFileMade(const std::string &folder, const std::string &name) {
  const auto found = folders_.find(folder);
  if (found != folders_.end()) found->second.madeFiles.insert(name);
}

std::optional<uint64_t> VKImageFileSession::storedHash(const VKImageInput *input) const {
  const VKImageSource *source = input->source();
  if (hash_ != VKImageBytesHash || source == nullptr || source->data) return std::nullopt;
  const VKSpilledBytes &spilled = source->spilled;
  if (spilled.empty() || spilled.length != input->length()) return std::nullopt;
  return spilled.file->storedHash(spilled.offset, spilled.length);
}

bool VKImageFileSession::sharesStoredBytes(const VKImageSource &earlier,
                                           const VKImageInput *input) {
  const VKImageSource *source = input->source();
  if (source == nullptr || source->data || earlier.data) return false;
  const VKSpilledBytes &one = earlier.spilled;
  const VKSpilledBytes &other = source->spilled;
  return !one.empty() && !other.empty() && one.file.get() == other.file.get() &&
         one.length == input->length() && other.length == input->length() &&
         one.file->sharesStoredBytes(one.offset, other.offset, other.length);
}

std::optional<int32_t> VKImageFileSession::copyEarlierFile(VKFilePath *path, VKImageInput *input,
                                                           uint64_t hash, uint32_t targetFormat) {
  auto [first, last] = written_.equal_range(keyOf(hash, targetFormat));
  for (auto entry = first; entry != last; ++entry) {
    const WrittenFile &earlier = entry->second;
    if (earlier.targetFormat != targetFormat || earlier.length != input->length()) continue;
    // Equal hashes are only a hint: the whole input must match, as it does
    // where the scratch file holds both as one copy.
    if (!sharesStoredBytes(earlier.source, input)) {
      const VKData *data = input->whole();
      if (data == nullptr) return std::nullopt;
      VKRef<VKData> earlierInput = earlier.source.load();
      if (!earlierInput || earlierInput->length() != data->length() ||
          std::memcmp(earlierInput->bytes(), data->bytes(), static_cast<size_t>(data->length())) !=
              0) {
        continue;
      }
    }
    const char *target = path->UTF8String();
    if (target == nullptr) return std::nullopt;
    if (startCopier()) return copyLater(earlier, target, input, targetFormat);
    switch (ardix::platform::CopyFileOfSize(earlier.path, static_cast<uint64_t>(earlier.size),
                                            target, false)) {
      case ardix::platform::FileCopyResult::copied:
        return 0;
      case ardix::platform::FileCopyResult::targetExists:
        return kVKImageFileNameTaken;
      case ardix::platform::FileCopyResult::sourceUnfit:
        continue;
      case ardix::platform::FileCopyResult::failed:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

void VKImageFileSession::remember(const VKFilePath *path, VKImageInput *input, uint64_t hash,
                                  uint32_t targetFormat, int64_t size) {
  if (path->UTF8String() == nullptr) return;
  WrittenFile file;
  file.source = sourceToKeep(input);
  file.length = input->length();
  file.targetFormat = targetFormat;
  file.path = path->UTF8String();
  file.size = size;
  written_.emplace(keyOf(hash, targetFormat), std::move(file));
}

bool VKImageFileSession::startCopier() {
  if (threads_ <= 1 || copyOnCaller_) return false;
  if (copier_) return true;
  copier_ = std::make_unique<VKImageFileCopier>();
  if (copier_->start()) return true;
  copier_.reset();
  copyOnCaller_ = true;
  return false;
}

std::optional<int32_t> VKImageFileSession::copyLater(const WrittenFile &earlier, const char *target,
                                                     VKImageInput *input, uint32_t targetFormat) {
  // The name is claimed here, in the package's order; only the bytes wait.
  auto file = std::make_unique<ardix::platform::NewFile>();
  const int created = ardix::platform::CreateNewFile(target, file.get());
  if (created == EEXIST) return kVKImageFileNameTaken;
  if (created != 0) return std::nullopt;
  CopiedFile copied;
  copied.source = sourceToKeep(input);
  copied.targetFormat = targetFormat;
  copied.path = target;
  const uint64_t ticket = nextCopy_++;
  copies_.emplace(ticket, std::move(copied));
  // The earlier file's entry stays while the session lives.
  copier_->copyLater({std::move(file), &earlier.path, static_cast<uint64_t>(earlier.size), ticket});
  return 0;
}

void VKImageFileSession::takeFinishedCopies(bool wait) {
  copier_->takeFinished(wait, &finishedCopies_);
  for (VKImageFileCopier::Outcome &outcome : finishedCopies_) {
    const auto found = copies_.find(outcome.ticket);
    if (found == copies_.end()) continue;
    CopiedFile copied = std::move(found->second);
    copies_.erase(found);
    if (outcome.status != 0) remakeCopiedFile(copied, std::move(outcome.file));
  }
  finishedCopies_.clear();
}

void VKImageFileSession::remakeCopiedFile(const CopiedFile &copied,
                                          std::unique_ptr<ardix::platform::NewFile> file) {
  // The earlier file could not be copied: this one is made from its input,
  // as it is where no earlier file serves.
  --copied_;
  const VKRef<VKData> bytes = copied.source.load();
  VKPreparedImageFile made;
  if (bytes) made = VKPrepareImageFileAs(bytes.get(), copied.targetFormat);
  int32_t status = made.status;
  if (status == 0) {
    // A file the copy could not keep open is created again under its name.
    const bool open =
        file->isOpen() || ardix::platform::CreateNewFile(copied.path, file.get()) == 0;
    const bool written =
        open && file->restart() && file->write(made.bytes.data(), made.bytes.size());
    if (!written || file->finish() != 0) status = kNotWritten;
  }
  if (status != 0) {
    file->discard();
    if (copyFailure_ == 0) copyFailure_ = status;
    return;
  }
  ++encoded_;
}

int32_t VKImageFileSession::finishFiles() {
  if (copier_) takeFinishedCopies(true);
  return copyFailure_;
}
