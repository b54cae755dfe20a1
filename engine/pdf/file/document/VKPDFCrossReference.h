#pragma once

// The cross-reference data of an opened PDF: the classic sections in the
// order read (newest first), the cross-reference streams, and the table of
// object headers that a recovery scan of the whole file found.

#include <cstdint>
#include <unordered_map>
#include <vector>

struct VKPDFXRefEntry {
  int64_t offset = 0;  // as stated in the file
  int32_t generation = 0;
  int32_t inUse = 0;  // 1 for "n", 0 for "f"
};

// One classic subsection.
struct VKPDFXRefSection {
  // The file revision it belongs to: 0 for the newest, counting back
  // through /Prev. A newer revision's entry wins.
  int32_t revision = 0;
  int32_t firstObject = 0;
  int32_t count = 0;
  std::vector<VKPDFXRefEntry> entries;
};

enum VKPDFXRefRowType : int32_t {
  kVKPDFXRefRowFree = 0,
  kVKPDFXRefRowInFile = 1,
  kVKPDFXRefRowCompressed = 2,
};

// One row of a cross-reference stream.
struct VKPDFXRefStreamRow {
  int32_t objectNumber = 0;
  int32_t type = 0;
  int64_t field2 = 0;  // offset (type 1) or object-stream number (type 2)
  int64_t field3 = 0;  // generation (type 1) or index in the object stream (type 2)
};

struct VKPDFXRefStreamSection {
  int32_t revision = 0;  // as for classic sections; a stream wins at equal revision
  int32_t firstObject = 0;
  int32_t size = 0;  // lookups accept 0 ... size - 1
  int64_t rowCount = 0;
  int32_t widths[3] = {};
  int32_t rowWidth = 0;
  int32_t predictor = 0;
  std::unordered_map<int32_t, VKPDFXRefStreamRow> objects;
};

// Where the recovery scan met "number generation obj".
struct VKPDFScannedObjects {
  bool done = false;
  // key: object number << 32 | generation; value: offset of the header's
  // first byte in the file (the header offset already included).
  std::unordered_map<uint64_t, int64_t> offsets;
};
