#pragma once

// The index: topics, options, sort options, header setting and instances.
// It writes the data record's index and the context's list extras.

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
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;

namespace vkReader {

class IDObjectAccess;

class IDIndexReader {
 public:
  IDIndexReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDIndexReader(const IDIndexReader &) = delete;
  IDIndexReader &operator=(const IDIndexReader &) = delete;

  // The index: topics, options, sort options, header setting, instances.
  void readTopics();
  void readIndexOptions();
  void readIndexingSortOptions();
  void readIndexHeaderSetting();
  void readIndexInstances();
  // count header groups at the data's position (the caller's), or null for
  // a count of 0 or a damaged list.
  VKArray *readIndexHeaderGroups(VKData *data, int64_t count);

 private:
  IDReadContext &context_;
  IDObjectAccess &objects_;
};

}  // namespace vkReader
