#pragma once

// Text encodings of classic Mac OS and Windows documents, which name the
// script of their text by a classic Mac OS region code. Encodings are the
// platform's text-encoding numbers (platform/TextEncodings.h).

#include <cstdint>

class VKString;

// The byte-order mark of files written on Mac OS ("MM").
constexpr uint16_t kVKMacByteOrder = 0x4D4D;

// The encoding of a region code: a Mac encoding for files in "MM" order, a
// Windows or DOS code page for any other order; Mac Roman or Windows Latin 1
// for regions without one of their own. The result is always available
// (VKEnsureAvailableEncoding).
uint32_t VKTextEncodingForLanguageCode(uint16_t byteOrder, int32_t regionCode);

// The region code of an encoding, read for the byte order as above; 0 when
// the encoding has none.
int32_t VKLanguageCodeForTextEncoding(uint16_t byteOrder, uint32_t encoding);

// Keeps *encoding when the platform can convert it; otherwise replaces it by
// the nearest Mac encoding the platform can convert (the best, else the
// alternate one), else by the system encoding.
void VKEnsureAvailableEncoding(uint32_t *encoding);

// A new string (count 1) of the bytes in encoding, made available first. When
// the bytes do not convert, every available encoding is tried in the
// platform's order and the first that converts is used. Null for no bytes
// (null or a length of 0 or less) and when nothing converts.
VKString *VKStringFromEncodedBytes(const uint8_t *bytes, int64_t length, uint32_t encoding);
