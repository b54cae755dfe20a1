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
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDHyperlinkReader.h"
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
