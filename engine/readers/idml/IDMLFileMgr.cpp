/*
 * Opens a ZIP package through minizip, from a path or a stream, and hands out one part at a time
 * as windows of decompressed bytes. adoptPackage builds the entry index that openPart searches and
 * countParts tallies. Opening a part closes the one before, resets the per-part state and loads
 * the first window; fillBuffer then supplies each further one until the data ends or fails. The
 * first failure is remembered until another part opens, and the package's byte count runs on
 * across parts.
 */
#include "engine/readers/idml/IDMLFileMgr.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/idml/VKZipOverStream.h"

namespace vkReader {

namespace {

unzFile handle(void *package) { return static_cast<unzFile>(package); }

// The casts matter because std::tolower is undefined for negative values, which a plain char above
// 127 may have.
bool startsWithIgnoringCase(const std::string &text, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t index = 0; index < length; ++index) {
    const unsigned char a = static_cast<unsigned char>(text[index]);
    const unsigned char b = static_cast<unsigned char>(prefix[index]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

}  // namespace

IDMLFileMgr::IDMLFileMgr(IDMLReader *owner, VKInputStream *stream)
    : owner(owner), stream(stream), limits_(VKIDMLDefaultReadLimits()) {
  if (stream != nullptr) stream->retain();
}

IDMLFileMgr::~IDMLFileMgr() {
  // The package goes first, since one opened over the stream may still use it while closing.
  closePackage();
  VKReleaseAndNull(&stream);
}

int32_t IDMLFileMgr::openPackage(VKFilePath *path) {
  // A null path returns before anything is closed, so a package already open stays open; the
  // overload below closes it first even for null.
  if (path == nullptr || path->UTF8String() == nullptr) return -3;
  return openPackage(path->UTF8String());
}

int32_t IDMLFileMgr::openPackage(const char *utf8Path) {
  closePackage();
  if (utf8Path == nullptr) return -3;
  return adoptPackage(unzOpen64(utf8Path));
}

int32_t IDMLFileMgr::openPackageFromStream() {
  closePackage();
  return adoptPackage(VKOpenZipOverStream(stream));
}

// Takes over the handle: each failure after the null check closes it, and package_ is set only
// once at least one entry is indexed.
int32_t IDMLFileMgr::adoptPackage(void *package) {
  unzFile file = handle(package);
  if (file == nullptr) return -3;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(file, &global) == UNZ_OK)
    entryCount = static_cast<int64_t>(global.number_entry);

  // The directory is indexed once: each entry's whole name and its place.
  int status = unzGoToFirstFile(file);
  if (status != UNZ_OK) {
    unzClose(file);
    return -3;
  }
  entries_.clear();
  packageBytes_ = 0;
  while (status == UNZ_OK) {
    unz_file_info64 info{};
    // A directory record that does not read ends the indexing, but the entries found before it are
    // kept and can be opened.
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    Entry entry;
    if (info.size_filename > kMaxEntryName) {
      // Kept without its name, so it still counts as an entry of the package, while openPart and
      // countParts pass over it.
      entry.nameTooLong = true;
    } else {
      std::string name(info.size_filename, '\0');
      // The extra byte is for the terminating zero minizip writes, which lands on the string's own
      // terminator.
      if (unzGetCurrentFileInfo64(file, &info, name.data(), static_cast<uLong>(name.size() + 1),
                                  nullptr, 0, nullptr, 0) != UNZ_OK) {
        break;
      }
      entry.name = std::move(name);
    }
    unz64_file_pos place{};
    if (unzGetFilePos64(file, &place) != UNZ_OK) break;
    entry.directoryOffset = place.pos_in_zip_directory;
    entry.entryNumber = place.num_of_file;
    entries_.push_back(std::move(entry));
    status = unzGoToNextFile(file);
  }
  if (entries_.empty()) {
    unzClose(file);
    return -3;
  }
  package_ = file;
  unzGoToFirstFile(file);
  return 0;
}

void IDMLFileMgr::closePackage() {
  // The open entry is closed before the package handle it was opened on.
  closePart();
  if (package_ != nullptr) unzClose(handle(package_));
  package_ = nullptr;
  entries_.clear();
}

int32_t IDMLFileMgr::openPart(const char *name) {
  closePart();
  if (package_ == nullptr || name == nullptr) return -3;
  for (const Entry &entry : entries_) {
    // The comparison is exact, including case. If two entries share a name the first is used, and
    // when it does not open the second is not tried.
    if (entry.nameTooLong || entry.name != name) continue;
    unz64_file_pos place{entry.directoryOffset, entry.entryNumber};
    if (unzGoToFilePos64(handle(package_), &place) != UNZ_OK) return -3;
    if (unzOpenCurrentFile(handle(package_)) != UNZ_OK) return -3;
    entryOpen_ = true;
    // Cleared before the refill, because fillBuffer gives -39 at once while endOfData is set.
    endOfData = false;
    failure_ = IDMLPartFailure::none;
    entryBytes_ = 0;
    // The result is not passed on: an empty entry, or one whose data fails at once, still opens
    // with 0, and failure() tells the two apart.
    fillBuffer();
    return 0;
  }
  return -3;
}

int32_t IDMLFileMgr::openMemoryPart(const uint8_t *bytes, size_t count) {
  closePart();
  memory_ = bytes;
  // Null bytes make an empty part, whatever count says.
  memoryCount_ = bytes != nullptr ? count : 0;
  memoryPosition_ = 0;
  memoryPart_ = true;
  endOfData = false;
  failure_ = IDMLPartFailure::none;
  entryBytes_ = 0;
  fillBuffer();
  return 0;
}

void IDMLFileMgr::closePart() {
  // The entry may already be closed, as fillBuffer closes it at the end of its data; entryOpen_
  // prevents a second close. failure_ is left alone and can still be asked for afterwards.
  if (entryOpen_ && package_ != nullptr) unzCloseCurrentFile(handle(package_));
  entryOpen_ = false;
  memoryPart_ = false;
  memory_ = nullptr;
  memoryCount_ = 0;
  memoryPosition_ = 0;
}

void IDMLFileMgr::fail(IDMLPartFailure reason) {
  // Only the first reason is kept. Moving position to the window's end also drops the bytes just
  // loaded, so data past a limit is not handed out.
  if (failure_ == IDMLPartFailure::none) failure_ = reason;
  endOfData = true;
  position = kWindowSize;
}

int32_t IDMLFileMgr::fillBuffer() {
  if ((package_ == nullptr && !memoryPart_) || endOfData) return -39;
  position = 0;
  int64_t count = 0;
  if (memoryPart_) {
    // A memory part of 10,000 bytes comes as windows of 4,096, 4,096 and 1,808 bytes, and the next
    // call finds 0 left.
    count = static_cast<int64_t>(std::min<size_t>(kWindowSize, memoryCount_ - memoryPosition_));
    if (count > 0) std::memcpy(window, memory_ + memoryPosition_, static_cast<size_t>(count));
    memoryPosition_ += static_cast<size_t>(count);
  } else if (entryOpen_) {
    count = unzReadCurrentFile(handle(package_), window, kWindowSize);
    if (count < 0) {
      fail(IDMLPartFailure::readError);
      return -39;
    }
    // A CRC mismatch shows only here, after the part's bytes have been handed out, so a reader
    // must check failure() after the last one.
    if (count == 0) {
      // The end of the entry: its CRC is checked when it is closed.
      const int status = unzCloseCurrentFile(handle(package_));
      entryOpen_ = false;
      if (status == UNZ_CRCERROR) {
        fail(IDMLPartFailure::crcMismatch);
        return -39;
      }
      if (status != UNZ_OK) {
        fail(IDMLPartFailure::readError);
        return -39;
      }
    }
  }
  if (count <= 0) {
    endOfData = true;
    position = kWindowSize;
    return -39;
  }
  entryBytes_ += count;
  packageBytes_ += count;
  // The limit itself is still allowed: a part of exactly entryBytes passes and one byte more ends
  // it.
  if (entryBytes_ > limits_.entryBytes) {
    fail(IDMLPartFailure::entryLimit);
    return -39;
  }
  if (packageBytes_ > limits_.packageBytes) {
    fail(IDMLPartFailure::packageLimit);
    return -39;
  }
  // A short window is moved to the end of the buffer, so that position reaching kWindowSize means
  // used up in each case: 1,808 bytes start at 2,288. The ranges can overlap, hence memmove.
  if (count < kWindowSize) {
    std::memmove(window + (kWindowSize - count), window, static_cast<size_t>(count));
    position = static_cast<int32_t>(kWindowSize - count);
  }
  return 0;
}

void IDMLFileMgr::countParts() {
  if (package_ == nullptr) return;
  masterSpreadParts = 0;
  spreadParts = 0;
  storyParts = 0;
  for (const Entry &entry : entries_) {
    if (entry.nameTooLong) continue;
    // Case is ignored here, unlike in openPart: "stories/Story_1.xml" is counted as a story.
    if (startsWithIgnoringCase(entry.name, "MasterSpreads")) {
      ++masterSpreadParts;
    } else if (startsWithIgnoringCase(entry.name, "Spreads")) {
      ++spreadParts;
    } else if (startsWithIgnoringCase(entry.name, "Stories")) {
      ++storyParts;
    }
  }
}

}  // namespace vkReader
