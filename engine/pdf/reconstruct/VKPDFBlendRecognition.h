#pragma once

// Colour blends that a producer drew as series of shapes (nested outlines,
// adjoining strips, parallel lines of slowly changing colour) become one
// gradient-filled object.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPageObject;

// The number of records after the object that belong to one blend series
// with it (0 when there is none). With rewrite not 0 and a series found,
// the series has been converted into one page item and the object and
// those records are consumed (kind 0).
int32_t VKPDFRecognizeBlend(VKPDFContext *context, VKPDFPageObject *object, int32_t rewrite);
