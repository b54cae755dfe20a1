#include "engine/model/classes/VKPageItem.h"

VKPageItem::VKPageItem(VKDocumentDataRec *document) : document(document) {
  record.self = &record;
}
