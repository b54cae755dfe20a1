#pragma once

// One style of a document (character, paragraph, table, cell or object
// style), or one style-group object of a family. Kept in its family's
// VKStylesGroup under its id.

#include <bitset>
#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/classes/VKPageItemSetup.h"
#include "engine/model/classes/VKWrapAndContour.h"

// Families of styles, as VKStyleRec::kind and VKStylesGroupRec::kind.
enum VKStyleKind : int32_t {
  kVKStyleCharacter = 0,
  kVKStyleParagraph = 1,
  kVKStyleTable = 2,
  kVKStyleCell = 3,
  kVKStyleObject = 4,
};

// objectTypeCode of a style-group object.
constexpr int32_t kVKStyleGroupObjectType = 6;

// Number of the object style category switches written as Enable...
// attributes.
constexpr int kVKObjectStyleEnableFlagCount = 78;

// Bits of VKStyleRec::exportFlags.
enum VKStyleExportFlag : uint16_t {
  kVKStyleSplitDocument = 0x4,
  kVKStyleEmitCss = 0x8,
  kVKStyleEmptyNestedStyles = 0x10,
  kVKStyleEmptyLineStyles = 0x20,
  kVKStyleEmptyGrepStyles = 0x40,
  kVKStyleIncludeClass = 0x80,
};

// A list of style ids: the members of a style-group object, or the group
// a member style belongs to.
struct VKStyleIDList {
  int32_t ownerID = 0;
  int32_t value = 0;
  int32_t count = 0;
  VKRef<VKData> ids;  // int32 style ids
};

// The transform attributes an object style applies to its items; X, Y,
// width and height count only where their set flag is non-zero.
struct VKTransformAttributeOption {
  int32_t leftReference = 0;  // 0 page edge, 1 page margin
  int32_t topReference = 0;
  int16_t xSet = 0;
  int16_t ySet = 0;
  int16_t heightSet = 0;
  int16_t widthSet = 0;
  double x = 0;
  double y = 0;
  double height = 0;
  double width = 0;
  int32_t anchorPoint = 0;  // 0 top left ... 8 bottom right
};

// The settings of an object style.
struct VKObjectStyleSettings {
  int32_t value = 0;
  int32_t appliedParagraphStyle = 0;  // paragraph style id
  int32_t namedGrid = 0;              // named grid id; 0 for none
  std::bitset<kVKObjectStyleEnableFlagCount> enableFlags;
  VKRef<VKBinaryDict> graphicAttributes;
  VKRef<VKBinaryDict> secondAttributes;
  VKTransparencySettings transparency;
  VKRef<VKBinaryDict> frameFittingAttributes;
  VKRef<VKObject> textFrameOptions;  // a VKTextFrameOptions
  // The baseline frame grid of the style's text frame options; value 0
  // until a source gives one (the document's grid stands in then).
  VKBaselineFrameGridRec baselineGrid;
  VKRef<VKObject> storyPreference;        // a VKStoryPreference
  VKRef<VKObject> anchoredObjectSetting;  // a VKAnchoredObjectSetting
  // Text wrap and contour that items of the style inherit (enable bits 56
  // and 57); each counts only when its first field is non-zero.
  VKTextWrapRec textWrap;
  VKContourRec contour;
  VKTransformAttributeOption transformOption;
  VKRef<VKObject> exportOptions;  // a VKObjectExportOptions, or none
  VKRef<VKObject> readerObjects[2];
  VKRef<VKObject> lastObject;
};

struct VKStyleRec {
  int32_t kind = 0;      // a VKStyleKind
  int32_t isRoot = 0;    // 1 on the family's style without formatting
  int32_t isNormal = 0;  // 1 on the built-in normal styles
  int32_t Self = 0;
  int32_t values[2] = {};
  VKRef<VKString> Name;
  // Paragraph styles: the next style's name when the source named it; the
  // IDML writer prefers it to NextStyle's id.
  VKRef<VKString> nextStyleName;
  int32_t BasedOn = 0;  // id of the style this one is based on; 0 for none
  VKRef<VKString> basedOnName;
  VKRef<VKString> basedOnReference;  // the based-on reference as read
  int32_t NextStyle = 0;
  // The user-interface colour that marks the style in style lists: a stock
  // colour id (VKStockColor), 0 for none.
  int32_t previewColor = 0;
  int32_t shortcutValues[3] = {};
  int32_t KeyboardShortcut[2] = {};  // written as the second, a blank and the first
  int32_t Imported = 0;
  uint64_t readerWord = 0;
  int32_t readerValue = 0;
  uint32_t readerFlags = 0;
  VKRef<VKString> StyleUniqueId;
  int32_t objectTypeCode = 0;  // kVKStyleGroupObjectType on a style-group object
  int32_t classCode = 0;       // element class of a style-group object
  int32_t value = 0;
  // The style's text, table or cell attributes under attribute ids.
  VKRef<VKBinaryDict> attributes;
  VKRef<VKBinaryDict> secondAttributes;
  VKRef<VKString> thirdName;
  VKStyleIDList childList;  // on a style-group object: the ids of its members
  VKStyleIDList secondList;
  VKStyleIDList parentLink;  // on a member style: the style-group object's id
  VKRef<VKArray> list;
  int32_t listValue = 0;
  uint16_t exportFlags = 0;  // VKStyleExportFlag bits
  uint32_t usageFlags = 0;   // bit 0: applied to text (set by the usage scan)
  VKObjectStyleSettings objectStyle;
  VKRef<VKObject> lastObject;
};

class VKStyle : public VKModelObject<VKStyleRec> {
 protected:
  ~VKStyle() override = default;
};

// The style of a family stored under id, or null.
VKStyle *VKStyleByID(const VKBinaryDict *styles, int32_t id);

// The styles that style is based on, nearest first, found in styles. The
// walk follows BasedOn and stops at 0, at a style based on itself, at a
// missing style and at a style already met, so a cycle ends it.
std::vector<VKStyle *> VKBasedOnChain(const VKBinaryDict *styles, const VKStyle *style);
