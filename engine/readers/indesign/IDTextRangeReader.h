#pragma once

// The text-range chains: where the text an owner key marks starts and how
// long it is. It touches the objects and owns the node tables it loaded.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/IDTextRecords.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;

namespace vkReader {

class IDObjectAccess;

class IDTextRangeReader {
 public:
  IDTextRangeReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDTextRangeReader(const IDTextRangeReader &) = delete;
  IDTextRangeReader &operator=(const IDTextRangeReader &) = delete;

  // Start (-1 when not found) and length of the text an owner key marks,
  // through the node table of the chain starting at chainId (loaded once).
  void textRangePosition(int32_t ownerKey, int32_t chainId, int32_t *start, int32_t *length);
  static void resolveTextRange(int32_t ownerKey, std::vector<IDTextRangeNode> *nodes,
                               int32_t *start, int32_t *length);
  const std::vector<IDTextRangeTable> &tables() const { return textRanges_; }

 private:
  void loadTextRangeChain(int32_t chainId, std::vector<IDTextRangeNode> *nodes);

  IDReadContext &context_;
  IDObjectAccess &objects_;
  std::vector<IDTextRangeTable> textRanges_;
};

}  // namespace vkReader
