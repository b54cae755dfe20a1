#pragma once

// Access to the parts of an IDML package: the ZIP file is opened once, its
// directory indexed once (whole entry names), and one entry at a time is
// streamed, decompressed, through a fixed 4,096-byte window that the reader's
// tokenizer takes bytes from.
//
// The index replaces walking the directory and opening each entry in turn
// for every part asked for: a package of many stories would be walked once
// per story. Found through the index, a part no longer fails because an
// entry before it does not open, and the part counts do not stop at such an
// entry; only the part itself must open.
//
// Decompressed bytes are counted against the reader's limits; a read error,
// a CRC mismatch or a limit passed ends the entry's data and is kept in
// failure(), so that the part reader gives -3 instead of a short part.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/readers/idml/VKIDMLReadLimits.h"

class VKFilePath;
class VKInputStream;

namespace vkReader {

class IDMLReader;

// Why an entry's data ended early.
enum class IDMLPartFailure : int32_t {
  none = 0,
  readError,     // a read error or damaged compressed data
  crcMismatch,   // the entry's bytes do not match its CRC
  entryLimit,    // more decompressed bytes than VKIDMLReadLimits::entryBytes
  packageLimit,  // more than VKIDMLReadLimits::packageBytes in all
};

class IDMLFileMgr : public VKObject {
 public:
  static constexpr int32_t kWindowSize = 4096;
  // Entry names are compared in full up to this length; a longer name never
  // matches a requested one.
  static constexpr size_t kMaxEntryName = 1023;

  // owner is borrowed; stream is retained, and read by openPackageFromStream.
  IDMLFileMgr(IDMLReader *owner, VKInputStream *stream);

  // 0, or -3 when the file is no readable ZIP package with entries.
  int32_t openPackage(VKFilePath *path);
  int32_t openPackage(const char *utf8Path);
  // The package read through the stream the manager was made with, which
  // then need not be opened again by its path.
  int32_t openPackageFromStream();
  void closePackage();
  bool hasPackage() const { return package_ != nullptr; }

  // Opens the entry named exactly name and fills the window: 0, or -3 when
  // there is no such entry or it does not open.
  int32_t openPart(const char *name);
  // Streams bytes held by the caller as if they were an open entry (tests
  // and fuzzing); they must outlive the part. Always 0.
  int32_t openMemoryPart(const uint8_t *bytes, size_t count);
  void closePart();
  // Refills the window from the open entry: 0, or -39 at its end.
  int32_t fillBuffer();
  // Counts the master spread, spread and story entries.
  void countParts();

  IDMLPartFailure failure() const { return failure_; }
  const VKIDMLReadLimits &limits() const { return limits_; }
  void setLimits(const VKIDMLReadLimits &limits) { limits_ = limits; }

  // Read position in the window; kWindowSize when it is used up.
  int32_t position = kWindowSize;
  uint8_t window[kWindowSize] = {};
  int32_t masterSpreadParts = 0;
  int32_t spreadParts = 0;
  int32_t thirdPartCounter = 0;  // nothing fills it
  int32_t storyParts = 0;
  int32_t furtherPartCounters[2] = {};  // nothing fills them
  bool endOfData = false;
  int64_t entryCount = 0;
  IDMLReader *owner = nullptr;
  VKInputStream *stream = nullptr;  // retained
  uint32_t tag = 0x49444D4C;        // 'IDML'
  uint16_t byteOrder = 0x4D4D;      // "MM"

 protected:
  ~IDMLFileMgr() override;

 private:
  struct Entry {
    std::string name;
    bool nameTooLong = false;
    uint64_t directoryOffset = 0;
    uint64_t entryNumber = 0;
  };

  void fail(IDMLPartFailure reason);
  // Indexes the directory of an opened package and keeps it; -3, closing
  // it, when it holds no entry (or for none).
  int32_t adoptPackage(void *package);

  void *package_ = nullptr;  // minizip unzFile
  bool entryOpen_ = false;
  std::vector<Entry> entries_;
  const uint8_t *memory_ = nullptr;
  size_t memoryCount_ = 0;
  size_t memoryPosition_ = 0;
  bool memoryPart_ = false;
  IDMLPartFailure failure_ = IDMLPartFailure::none;
  int64_t entryBytes_ = 0;
  int64_t packageBytes_ = 0;
  VKIDMLReadLimits limits_;
};

}  // namespace vkReader
