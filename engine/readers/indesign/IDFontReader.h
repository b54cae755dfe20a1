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
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDHyperlinkReader.h"
#include "engine/readers/indesign/IDIndexReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDPrintSettingsReader.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/IDSwatchReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKAnimationSetting;
class VKArray;
class VKColorData;
class VKCompositeFontEntry;
class VKFontFamily;
class VKInk;
class VKLinkFileInfo;
class VKPrintPreference;
class VKPageItem;
class VKShape;
class VKSpread;
class VKStyle;
class VKStory;
class VKStylesGroup;
class VKTable;
class VKTextIndexAnchor;
struct VKTOCStyleRec;
struct VKTableCellRec;
struct VKAnchoredObjectSettingRec;
struct VKDynamicTargetRec;
struct VKFlattenerSettingsRec;
struct VKGuideRec;
struct VKPageItemRec;
struct VKPicBoxRec;
struct VKSpreadRec;
struct VKBaselineFrameGridOption;
struct VKColumnRuleRec;
struct VKContourRec;
struct VKFileRec;
struct VKGridDataInformationRec;
struct VKObjectExportOptionsRec;
struct VKObjectStyleExportTagMapRec;
struct VKStoryPreferenceRec;
struct VKTextFramePreferenceRec;
struct VKTextWrapRec;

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
  // The font family id of a composite font entry; 0 when not read.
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
