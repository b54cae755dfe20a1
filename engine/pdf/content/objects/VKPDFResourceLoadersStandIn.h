#pragma once

// Stand-ins for the resource cache loaders until they exist: nothing is
// loaded into the caches yet.

#include <cstdint>

struct VKPDFContext;
struct VKPDFResourceMap;
class VKPDFResources;

// Loads every category of a resource record into the context's caches.
void VKPDFLoadResources(VKPDFContext *context, VKPDFResources *resources);
// Loads the resources of one category; called at once for an inline
// resource, which the loader reads at its place.
void VKPDFLoadResourceMap(VKPDFContext *context, VKPDFResourceMap *map, int32_t category);
