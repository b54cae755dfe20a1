#pragma once

// Reader of compound files (the structured-storage container of Publisher
// documents) held whole in memory: the header, the allocation tables, the
// directory as a tree of OLECatalog entries, and streams read whole into data.
// As no stream object stands between the reader and its callers, opening a
// stream is reading it: readStream and readMainStream answer the stream's
// bytes, and hasSignature is the container's signature test.
//
// Sectors of 512 and 4096 bytes are read, mini sectors of 64 bytes; any other
// size refuses the file. Every chain (FAT, DIFAT, mini FAT, directory, mini
// stream, stream) is walked with visited marks and a cap of the file's
// sector count + 1, and ends at the first negative link or at a sector
// outside the table or the file: an unterminated or looping chain gives a
// truncated stream. The directory tree is built without recursion, follows
// left and right siblings, never visits an entry twice and stops at a depth
// cap; entries left unreached are put at the top level. Left links are
// followed because the siblings of a storage form a tree that branches both
// ways: an entry reached only by a left link is a child of that storage, and
// taken to the top level it would go missing from its folder's paths.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/readers/publisher/library/OLECatalog.h"

class VKData;

class OLEReader : public VKObject {
 public:
  static constexpr int kHeaderSize = 512;
  static constexpr int kMaximumDepth = 64;

  OLEReader() = default;

  // True when the bytes start with the compound-file signature.
  static bool hasSignature(const VKData *file);
  // Loads the file (retained) once (later calls change nothing); 0, or -1
  // when its header or directory cannot be read (the reader then finds
  // nothing).
  int openContainer(VKData *file);
  // The first of "PageMaker", "WordDocument", "PowerPoint Document" and
  // "Contents" that the root holds, as readStream gives it; null when none
  // is there (openMainStream).
  VKData *readMainStream();
  // The bytes of the stream at the path (new data owned by the caller): the
  // entry's size, cut to what its unit chain holds; null when absent. The
  // stream is read whole here, so a stream's reads at a position (readAt)
  // are reads of these bytes.
  VKData *readStream(const char *path);
  // The order of the file's numbers, from the header's byte-order mark.
  VKByteOrder byteOrder() const {
    return byteSwap_ != 0 ? VKByteOrder::bigEndian : VKByteOrder::littleEndian;
  }
  // The length the stream at the path reads, 0 when absent.
  int64_t streamSize(const char *path);
  // True when the stream at the path is kept in mini sectors.
  bool usesMiniSectors(const char *path);
  // Reads one sector (mini false) or mini sector into the buffer (a sector's
  // size); 0, or -1 when the unit lies outside the file or the mini stream.
  // A last sector cut short by the end of the file is completed with zeros.
  int readUnit(int32_t number, uint8_t *buffer, bool mini);

  // The root entry; null before a container was opened or when it failed.
  OLECatalog *catalog() const { return catalog_; }
  // The path of every stream below the root, folders joined by "/", as
  // readStream takes them; empty without a container.
  std::vector<std::string> streamPaths() const;
  int32_t sectorSize() const { return sectorSize_; }
  int32_t miniSectorSize() const { return miniSectorSize_; }
  int64_t miniStreamCutoff() const { return miniStreamCutoff_; }
  // Entries of the allocation tables read.
  int64_t fatCount() const;
  int64_t miniFatCount() const;

  // The units of a stream entry, in order, and the unit size (mini sectors
  // below the cutoff); what readStream reads.
  std::vector<int32_t> unitChain(const OLEDirectoryEntry &entry, bool *mini) const;

 protected:
  ~OLEReader() override;

 private:
  int readHeader();
  int readDirectory();
  // The catalogs of the root and of every storage below it (buildCatalog).
  void buildTree(const std::vector<OLEDirectoryEntry> &entries);
  bool readSectorInto(int32_t sector, uint8_t *buffer);
  // Follows a table from start: at most limit units, each below unitCount.
  std::vector<int32_t> followChain(int32_t start, const int32_t *table, int64_t tableCount,
                                   int64_t unitCount, int64_t limit) const;
  const int32_t *fat() const;
  const int32_t *miniFat() const;
  int64_t fileSectorCount() const;

  // The stream entry at the path, lent; null when absent.
  const OLECatalog *streamEntry(const char *path) const;

  VKData *file_ = nullptr;
  // 1 when the header's byte-order mark is not little-endian.
  int byteSwap_ = 0;
  uint8_t header_[kHeaderSize] = {};
  int32_t sectorSize_ = 512;
  int32_t miniSectorSize_ = 64;
  int64_t miniStreamCutoff_ = 4096;
  int64_t fileLength_ = 0;
  VKData *fat_ = nullptr;      // the FAT's 32-bit entries
  VKData *miniFat_ = nullptr;  // the mini FAT's
  OLECatalog *catalog_ = nullptr;
  VKData *miniStream_ = nullptr;
};
