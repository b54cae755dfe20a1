#pragma once

// One named entry of a compound file's directory (storage or stream) with
// its children under their names. Names are the entry's UTF-16 units up to
// the first 0 unit (at most 32), each cut to its low byte, and are compared
// byte for byte.

#include <array>
#include <cstdint>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKObject.h"

class VKArray;
class VKString;

// A 128-byte directory entry and the fields the reader uses (little-endian).
struct OLEDirectoryEntry {
  static constexpr uint8_t kStorage = 1;
  static constexpr uint8_t kStream = 2;
  static constexpr uint8_t kRoot = 5;

  std::array<uint8_t, 128> bytes{};

  uint8_t type() const { return bytes[66]; }
  int32_t leftSibling() const { return int32At(68); }
  int32_t rightSibling() const { return int32At(72); }
  int32_t child() const { return int32At(76); }
  int32_t startSector() const { return int32At(116); }
  // The low 32 bits of the size, unsigned (the high word is not used).
  int64_t streamSize() const { return static_cast<uint32_t>(int32At(120)); }
  // The units up to the first 0 (at most 32), low bytes; false when empty.
  int nameLength() const;
  void nameBytes(char out[33]) const;

 private:
  int32_t int32At(int offset) const {
    return static_cast<int32_t>(VKLoadLE32(bytes.data() + offset));
  }
};

class OLECatalog : public VKObject {
 public:
  explicit OLECatalog(const OLEDirectoryEntry &entry);
  // The entry's name as 8-bit text (new, owned by the caller): its units up
  // to the first 0 or 32 units, each reduced to its low byte.
  static VKString *entryName(const OLEDirectoryEntry &entry);

  const VKString *name() const { return name_; }
  const OLEDirectoryEntry &entry() const { return entry_; }
  bool isStream() const { return entry_.type() == OLEDirectoryEntry::kStream; }

  // Adds a child under its name unless one of that name is there; true when
  // added.
  bool addChild(OLECatalog *child);
  int64_t childCount() const;
  // Lent, in the order they were added.
  OLECatalog *childAt(int64_t i) const;
  // The entry at a "/"-separated path below this one, lent; null when absent
  // (an empty component, as in "a//b" or "a/", finds nothing).
  OLECatalog *find(const char *path) const;

 protected:
  ~OLECatalog() override;

 private:
  // The child of that name (its first length bytes), lent; null when absent.
  // The catalog's children by name stand in for its dictionary, and this is
  // its lookup by string (objectForString).
  OLECatalog *childNamed(const char *name, int64_t length) const;

  VKString *name_ = nullptr;
  OLEDirectoryEntry entry_;
  VKArray *children_ = nullptr;
};
