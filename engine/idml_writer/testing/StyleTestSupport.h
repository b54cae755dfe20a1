#pragma once

// Test helper: builds styles and style groups in a family's dictionary the
// way the readers leave them, linked into their container's child list.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace ardix::testing {

// Adds a style (or a style group when isGroup) with the id and name under the
// container; a container that is a group lists the new id among its children.
inline VKStyle *addStyle(VKObject *family, int32_t id, const char *name, int32_t container,
                         bool isGroup = false) {
  auto *group = static_cast<VKStylesGroup *>(family);
  auto style = VKRef<VKStyle>::adopt(new VKStyle());
  style->record.kind = group->record.kind;
  style->record.Self = id;
  if (name) style->record.Name = VKRef<VKString>::adopt(new VKString(name));
  style->record.parentLink.ownerID = container;
  if (isGroup) {
    style->record.objectTypeCode = kVKStyleGroupObjectType;
    style->record.childList.ids = VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 0, 4, true));
  }
  group->record.styles->setObjectForKey(style.get(), id, 0, 0);
  if (const VKStyle *owner = VKStyleByID(group->record.styles.get(), container);
      owner && owner->record.childList.ids) {
    *static_cast<int32_t *>(owner->record.childList.ids->appendElements(1, true)) = id;
  }
  return style.get();
}

}  // namespace ardix::testing
