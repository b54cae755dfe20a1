#pragma once

// Stand-ins for the layers of page reconstruction until they exist.

#include <cstdint>

struct VKPDFContext;
struct VKPDFProperties;

// Finds or makes the document layer of an optional-content property list
// and stores its id in the list; the stand-in takes the list's object
// number as the layer id.
void VKPDFLayerForProperties(VKPDFContext *context, VKPDFProperties *properties);
