#pragma once

// The print settings: the print and booklet packets, kept as read in the
// context's list extras and parsed into the document's print preferences.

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
class VKPrintPreference;

namespace vkReader {

class IDObjectAccess;

class IDPrintSettingsReader {
 public:
  IDPrintSettingsReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDPrintSettingsReader(const IDPrintSettingsReader &) = delete;
  IDPrintSettingsReader &operator=(const IDPrintSettingsReader &) = delete;

  // Print settings: packet 2636 (print) or 2802 (booklet) is kept and
  // parsed into the document's print preference of that kind.
  void readPrintPreferenceRecord(int32_t packetTag);
  void parsePrintPreference(bool isBooklet);
  // The preset of a print packet at the data's position into preference,
  // whose preset offset and wrapper bits the caller set.
  void readPrintPreset(VKData *data, VKPrintPreference *preference);
  void readPrintBookletOption();

 private:
  IDReadContext &context_;
  IDObjectAccess &objects_;
};

}  // namespace vkReader
