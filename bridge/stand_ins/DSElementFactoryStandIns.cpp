// The element facades whose classes are not built yet answer as plain
// facades with their id and type.

#include "bridge/facade/DSElementFactories.h"
#include "bridge/stand_ins/DSElementObject.h"

namespace {

VKRef<DSObject> makeElement(uint32_t id, int32_t type, int32_t index = 0) {
  return VKRef<DSObject>::adopt(new DSElementObject(id, type, index));
}

}  // namespace

VKRef<DSObject> DSMakeFontObject(uint32_t familyId, int32_t styleIndex, DSDocumentObject *) {
  return makeElement(familyId, DSObjectTypeFont, styleIndex);
}
