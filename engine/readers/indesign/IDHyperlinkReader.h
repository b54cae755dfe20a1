#pragma once

// Hyperlinks, their destinations and appearances, bookmarks and
// cross-reference formats, into the data record. It touches the objects,
// links and text ranges.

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

class IDLinkReader;
class IDObjectAccess;
class IDTextRangeReader;

class IDHyperlinkReader {
 public:
  IDHyperlinkReader(IDReadContext &context, IDLinkReader &links, IDObjectAccess &objects,
                    IDTextRangeReader &textRanges)
      : context_(context), links_(links), objects_(objects), textRanges_(textRanges) {}
  IDHyperlinkReader(const IDHyperlinkReader &) = delete;
  IDHyperlinkReader &operator=(const IDHyperlinkReader &) = delete;

  void readHyperlinks();
  // Distinct text objects the hyperlink sources loaded.
  int32_t textObjectLoads() const { return textObjectLoads_; }

 private:
  VKString *linkedPath(IDPacket *packet);
  void readHyperlinkDestinations(VKData *data);
  void readHyperlinkAppearances(VKData *data);
  void readBookmarks(VKData *data);
  void readCrossReferenceFormats(VKData *data);

  IDReadContext &context_;
  IDLinkReader &links_;
  IDObjectAccess &objects_;
  IDTextRangeReader &textRanges_;
  int32_t textObjectLoads_ = 0;
};

}  // namespace vkReader
