#pragma once

// Dashed and dotted lines that a producer drew as separate pieces (dash,
// dot and solid segments) become one stroked path with a dash kind.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPageObject;

// The stroke-segment merge (VKPDFMergeStrokeSegments): sets the dash kind of
// a dashed or dotted stroked object and joins the pieces after it into its
// path, marking them consumed (kind 0). Always 0.
int32_t VKPDFJoinDashedStrokes(VKPDFContext *context, VKPDFPageObject *object);
