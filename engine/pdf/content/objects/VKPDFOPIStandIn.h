#pragma once

// Stand-in for the OPI record and its reader until they exist: the record
// keeps only its flag word, and the reader passes an inline dictionary over.

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;

// Bits of the OPI flag word.
constexpr uint32_t kVKPDFOPIHasOPI = 1u << 0;
constexpr uint32_t kVKPDFOPIKnownColor = 1u << 4;

struct VKPDFOPIInfo {
  uint32_t flags = 0;
};

// Reads one OPI dictionary (null ref: inline at the current "<<"); data: the
// VKPDFOPIInfo. The callback form of VKPDFForEachReference.
void VKPDFReadOPI(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
