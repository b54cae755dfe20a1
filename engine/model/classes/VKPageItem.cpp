#include "engine/model/classes/VKPageItem.h"

#include "engine/foundation/containers/VKArray.h"

VKPageItem::VKPageItem(VKDocumentDataRec *document) : document(document) {
  record.self = &record;
}

VKArray *VKBehaviorsForEvent(VKPageItemRec *record, int32_t event) {
  if (!record->behaviorLists) record->behaviorLists = VKRef<VKArray>::adopt(new VKArray());
  VKArray *lists = record->behaviorLists.get();
  for (int64_t index = 0; index < lists->count(); ++index) {
    auto *list = dynamic_cast<VKBehaviorList *>(lists->objectAtIndex(index));
    if (list != nullptr && list->record.event == event) {
      if (!list->record.behaviors) list->record.behaviors = VKRef<VKObject>::adopt(new VKArray());
      if (auto *behaviors = dynamic_cast<VKArray *>(list->record.behaviors.get())) return behaviors;
    }
  }
  auto made = VKRef<VKBehaviorList>::adopt(new VKBehaviorList());
  made->record.event = event;
  auto behaviors = VKRef<VKArray>::adopt(new VKArray());
  made->record.behaviors = VKRef<VKObject>::retain(behaviors.get());
  lists->addObject(made.get());
  return behaviors.get();
}
