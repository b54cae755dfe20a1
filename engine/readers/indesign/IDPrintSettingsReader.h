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
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDHyperlinkReader.h"
#include "engine/readers/indesign/IDIndexReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/IDSettingsReader.h"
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

class IDPrintSettingsReader {
 public:
  IDPrintSettingsReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDPrintSettingsReader(const IDPrintSettingsReader &) = delete;
  IDPrintSettingsReader &operator=(const IDPrintSettingsReader &) = delete;

  // Print settings: packet 2636 (print) or 2802 (booklet) is kept and
  // parsed into the document's print preference of that kind.
  void readPrintPreferenceRecord(int32_t tag);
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
