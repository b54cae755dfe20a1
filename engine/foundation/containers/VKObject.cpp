/*
 * Base defaults: compare gives 0 for any pair, and copy carries over neither kind nor status.
 */
#include "engine/foundation/containers/VKObject.h"

int VKObject::compare(const VKObject *, int64_t) const { return 0; }

VKObject *VKObject::copy() const { return new VKObject(); }

void VKObjCRelease(VKPlatformObject *object) { delete object; }
