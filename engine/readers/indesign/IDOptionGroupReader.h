#pragma once

// The option groups shared by the document defaults, page items and object
// styles: each reads at the data's position into the group it is given. It
// touches the context's version and, for text wrap contours, the objects and
// path geometry.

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

struct VKBaselineFrameGridRec;

class VKAnimationSetting;
class VKArray;
struct VKAnchoredObjectSettingRec;
struct VKBaselineFrameGridOption;
struct VKColumnRuleRec;
struct VKContourRec;
struct VKGridDataInformationRec;
struct VKObjectExportOptionsRec;
struct VKObjectStyleExportTagMapRec;
struct VKStoryPreferenceRec;
struct VKTextFramePreferenceRec;
struct VKTextWrapRec;

namespace vkReader {

class IDObjectAccess;
class IDPathReader;

class IDOptionGroupReader {
 public:
  IDOptionGroupReader(IDReadContext &context, IDObjectAccess &objects, IDPathReader &paths)
      : context_(context), objects_(objects), paths_(paths) {}
  IDOptionGroupReader(const IDOptionGroupReader &) = delete;
  IDOptionGroupReader &operator=(const IDOptionGroupReader &) = delete;

  // Option groups shared by the document defaults, page items and object
  // styles; each reads at the data's position into the group.
  // A label of one key and value (the caller's), or null when either is
  // empty.
  VKArray *readLabel(VKData *data);
  void readGridDataInformation(VKData *data, VKGridDataInformationRec *group,
                               bool withCountLocation);
  void readBaselineFrameGridOption(VKData *data, VKBaselineFrameGridOption *group);
  void readTextWrapOptions(VKData *data, VKTextWrapRec *group, bool isDocumentDefault);
  void readContourOptions(VKData *data, VKContourRec *group);
  void readStoryOptions(VKData *data, VKStoryPreferenceRec *group, bool shiftOldValues);
  void readAnchoredObjectOptions(VKData *data, VKAnchoredObjectSettingRec *group);
  // frameGrid, when given, takes the frame's own baseline grid, marked
  // present.
  void readTextFrameOptions(VKData *data, VKTextFramePreferenceRec *group,
                            VKBaselineFrameGridRec *frameGrid = nullptr);
  void readTextFrameOptionsExtension(VKData *data, VKTextFramePreferenceRec *group);
  // The column rule reader (readColumnRule) of packet 140870.
  void readColumnRuleOptions(VKData *data, VKColumnRuleRec *group);
  void readObjectExportOptions(VKData *data, VKObjectExportOptionsRec *record);
  void readObjectExportTagMap(VKData *data, VKObjectStyleExportTagMapRec *record);
  // The animation of a page item (the caller's), or null when it has none.
  VKAnimationSetting *readAnimationSetting(VKData *data);

 private:
  IDReadContext &context_;
  IDObjectAccess &objects_;
  IDPathReader &paths_;
};

}  // namespace vkReader
