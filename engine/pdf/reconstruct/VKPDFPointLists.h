#pragma once

// The finished point lists of the document's shapes, one copy of each:
// documents repeat the same outline on many pages (rules, logos, page
// furniture), and a path whose points equal an earlier path's takes that
// path's list instead of keeping its own. A shared list is never changed in
// place: code that edits a path's points first gives it a list of its own.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKShape.h"

class VKPDFPointListTable {
 public:
  VKPDFPointListTable() = default;
  VKPDFPointListTable(const VKPDFPointListTable &) = delete;
  VKPDFPointListTable &operator=(const VKPDFPointListTable &) = delete;
  ~VKPDFPointListTable() { clear(); }

  // Gives the path the listed copy of its points when one is equal to them,
  // else lists its points (which then must not change in place).
  void share(VKPath *path);
  void clear();
  int64_t count() const { return used_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    VKData *list = nullptr;  // one reference; null for an empty slot
  };
  void grow();
  void insert(uint64_t hash, VKData *list);

  std::vector<Slot> slots_;  // open addressing; a power of two in size
  int64_t used_ = 0;
};

// Makes the path's point list its own before the caller changes it in
// place: a list other holders share is replaced by a copy. False when
// memory runs out (the list is then left as it was).
bool VKPDFOwnPathPoints(VKPath *path);
