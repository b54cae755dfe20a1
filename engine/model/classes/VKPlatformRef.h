#pragma once

// Owner of one platform object (a drawing path or image that the page view
// caches in a model object). Releasing it hands the object to VKObjCRelease.

#include <memory>

#include "engine/foundation/containers/VKObject.h"

struct VKPlatformObjectRelease {
  void operator()(VKPlatformObject *object) const { VKObjCRelease(object); }
};

using VKPlatformRef = std::unique_ptr<VKPlatformObject, VKPlatformObjectRelease>;
