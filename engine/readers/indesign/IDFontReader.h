#pragma once

// Font families and composite fonts, into the data record. It owns the
// family ids of the composite font entries it read.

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
class VKCompositeFontEntry;
class VKFontFamily;

namespace vkReader {

class IDObjectAccess;

class IDFontReader {
 public:
  IDFontReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDFontReader(const IDFontReader &) = delete;
  IDFontReader &operator=(const IDFontReader &) = delete;

  // Font families and composite fonts. A font name's "<XXXX>" groups are
  // hexadecimal UTF-16 units; a name without one is answered as read.
  VKString *readFontName(VKData *data);
  void readCompositeFonts();
  void readFontFamilies();
  void markCompositeFontFamilies();
  // The font family id of a composite font entry; 0 when not read. Kept by
  // the reader: the model's entry names its font by AppliedFont, and only
  // the marking of the families composite fonts use asks for the id.
  // Entries themselves are the model's list in the order the composite font
  // names them, which the package writer walks.
  int32_t compositeEntryFamily(int32_t entryId) const {
    const auto found = compositeEntryFamilies_.find(entryId);
    return found != compositeEntryFamilies_.end() ? found->second : 0;
  }

 private:
  void readFontFamilyPacket(VKData *data, VKFontFamily *family);
  void readCompositeFontEntry(VKData *data, VKCompositeFontEntry *entry);

  IDReadContext &context_;
  IDObjectAccess &objects_;
  std::unordered_map<int32_t, int32_t> compositeEntryFamilies_;
};

}  // namespace vkReader
