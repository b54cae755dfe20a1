#pragma once

// Reader of compound files (the structured-storage container of Publisher
// documents): the header, the allocation tables, the directory as a tree of
// OLECatalog entries, and streams opened as OLEStream.
//
// Sectors of 512 and 4096 bytes are read, mini sectors of 64 bytes; any other
// size refuses the file. Every chain (FAT, DIFAT, mini FAT, directory, mini
// stream, stream) is walked with visited marks and a cap of the file's
// sector count + 1, and ends at the first negative link or at a sector
// outside the table or the file: an unterminated or looping chain gives a
// truncated stream. The directory tree is built without recursion, follows
// left and right siblings, never visits an entry twice and stops at a depth
// cap; entries left unreached are put at the top level.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/readers/publisher/library/MSP_VKReader.h"
#include "engine/readers/publisher/library/OLECatalog.h"

class VKData;
class OLEStream;

class OLEReader : public MSP_VKReader {
 public:
  static constexpr int kHeaderSize = 512;
  static constexpr int kMaximumDepth = 64;

  OLEReader();

  // 1 when the stream starts with the compound-file signature, else 0.
  int open(MSP_VKInputStream *stream) override;
  // Opens the container, then the first of "PageMaker", "WordDocument",
  // "PowerPoint Document" and "Contents" that the root holds; owned by the
  // caller, null when none is there.
  MSP_VKInputStream *openMainStream(MSP_VKInputStream *container) override;
  // Loads the container once (later calls change nothing); 0, or -1 when its
  // header or directory cannot be read (the reader then finds nothing).
  int openContainer(MSP_VKInputStream *container);
  // The stream at the path (owned by the caller, count 1), opening the
  // container first when one is given; null when absent.
  OLEStream *openStream(const char *path, MSP_VKInputStream *container);
  // The length the stream at the path reads, 0 when absent.
  int64_t streamSize(const char *path);
  // Reads one sector (mini false) or mini sector into the buffer (a sector's
  // size); 0, or -1 when the unit lies outside the file or the mini stream.
  // A last sector cut short by the end of the file is completed with zeros.
  int readUnit(int32_t number, uint8_t *buffer, bool mini);

  // The root entry; null before a container was opened or when it failed.
  OLECatalog *catalog() const { return catalog_; }
  // The path of every stream below the root, folders joined by "/", as
  // openStream takes them; empty without a container.
  std::vector<std::string> streamPaths() const;
  int32_t sectorSize() const { return sectorSize_; }
  int32_t miniSectorSize() const { return miniSectorSize_; }
  int64_t miniStreamCutoff() const { return miniStreamCutoff_; }
  // Entries of the allocation tables read.
  int64_t fatCount() const;
  int64_t miniFatCount() const;

  // The units of a stream entry, in order, and the unit size (mini sectors
  // below the cutoff); what OLEStream reads.
  std::vector<int32_t> unitChain(const OLEDirectoryEntry &entry, bool *mini) const;

 protected:
  ~OLEReader() override;

 private:
  int readHeader();
  int readDirectory();
  void buildTree(const std::vector<OLEDirectoryEntry> &entries);
  bool readSectorInto(int32_t sector, uint8_t *buffer);
  // Follows a table from start: at most limit units, each below unitCount.
  std::vector<int32_t> followChain(int32_t start, const int32_t *table, int64_t tableCount,
                                   int64_t unitCount, int64_t limit) const;
  const int32_t *fat() const;
  const int32_t *miniFat() const;
  int64_t fileSectorCount() const;

  MSP_VKInputStream *container_ = nullptr;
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
