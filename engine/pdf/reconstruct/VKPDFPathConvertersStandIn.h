#pragma once

// Stand-ins for the blend recogniser until it exists: no object starts a
// blend series.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPageObject;

// The number of objects after the object that form one blend with it,
// converted at once when rewrite is not 0. 0.
int32_t VKPDFRecognizeBlend(VKPDFContext *context, VKPDFPageObject *object, int32_t rewrite);
