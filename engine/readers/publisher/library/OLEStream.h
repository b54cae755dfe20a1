#pragma once

// A stream of a compound file, read through a cache of one sector or mini
// sector. Its length is the entry's size, cut to what its unit chain holds;
// a unit that cannot be read fails the read (-1).

#include <cstdint>
#include <vector>

#include "engine/readers/publisher/library/MSP_VKInputStream.h"
#include "engine/readers/publisher/library/OLECatalog.h"

class OLEReader;

class OLEStream : public MSP_VKInputStream {
 public:
  OLEStream(OLEReader *reader, const OLEDirectoryEntry &entry);

  // Sibling streams of the same file, through the reader.
  MSP_VKInputStream *openStream(const char *path) override;
  int64_t streamSize(const char *path) override;
  int readAt(void *buffer, int64_t position, int64_t count, int64_t *got) override;

  const OLEDirectoryEntry &entry() const { return entry_; }
  int64_t unitSize() const { return unitSize_; }
  bool usesMiniSectors() const { return mini_; }

 protected:
  ~OLEStream() override;

 private:
  OLEReader *reader_ = nullptr;
  OLEDirectoryEntry entry_;
  int64_t unitSize_ = 512;
  std::vector<uint8_t> unit_;
  std::vector<int32_t> chain_;
  bool mini_ = false;
  // Stream positions the unit buffer holds.
  int64_t cachedStart_ = 0;
  int64_t cachedEnd_ = 0;
};

// The outer stream over the engine's input stream (not retained): a
// compound file's container.
class VKInputStream;

class OLEInputStream : public MSP_VKInputStream {
 public:
  explicit OLEInputStream(VKInputStream *engineStream);
};
