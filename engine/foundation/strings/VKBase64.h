#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKData.h"

// Base64 in the standard alphabet with "=" padding and no line breaks.

// A new byte buffer (owned by the caller) with the Base64 text of the bytes;
// null for null bytes, a length of 0 or less, or when memory runs out.
VKData *VKBase64Encode(const void *bytes, int64_t length);

// A new byte buffer (owned by the caller) with the bytes of the Base64 text.
// Lenient: bytes outside the alphabet are skipped, the first "=" ends the
// text, and an unfinished group without a pad is dropped. Null for null text,
// a length of 0 or less, or when nothing was decoded.
VKData *VKBase64Decode(const void *text, int64_t length);
