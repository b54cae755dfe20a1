#pragma once

// The page loop: each page of the read range is read (VKPDFReadPage) and
// handed to page reconstruction; every page record is released after its
// turn.

#include <cstdint>

struct VKPDFContext;

// The page loop of a read (VKPDFReadPages).
// 0 when the loop ran (also when it stopped through cancellation or a
// memory error), -2 when the document is encrypted and locked.
int32_t VKPDFPageLoop(VKPDFContext *context);
