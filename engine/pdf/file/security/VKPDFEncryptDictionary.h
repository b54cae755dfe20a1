#pragma once

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;

// Reads the encryption dictionary and unlocks the document when it can; 0,
// or an error status left in the context.
int32_t VKPDFReadEncryptDictionary(VKPDFContext *context, VKPDFObjectRef *ref);
