#pragma once

// Small look-ups shared by the writers of styles and of the text that refers
// to them.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

inline const VKStylesGroup *VKStyleFamily(const VKObject *group) {
  return static_cast<const VKStylesGroup *>(group);
}

// The styles dictionary of a family; null without family or dictionary.
inline const VKBinaryDict *VKFamilyStyles(const VKObject *group) {
  return group ? VKStyleFamily(group)->record.styles.get() : nullptr;
}

// A style-group object (root or nested) rather than a style.
inline bool VKIsStyleGroupObject(const VKStyle *style) {
  return style->record.objectTypeCode == kVKStyleGroupObjectType ||
         static_cast<bool>(style->record.childList.ids);
}

// The style of the family under id when it is one with a non-zero id that is
// not the family's style without formatting.
inline const VKStyle *VKResolvedStyle(const VKObject *group, int32_t id) {
  const VKStyle *style = VKStyleByID(VKFamilyStyles(group), id);
  if (style == nullptr || style->record.Self == 0 || style->record.isRoot != 0) return nullptr;
  return style;
}
