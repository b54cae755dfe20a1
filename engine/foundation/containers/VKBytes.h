#pragma once

#include <cstdint>

// Byte-level helpers shared by the buffers, the streams and the readers.

// Copies length bytes from source to destination, correct for overlapping
// ranges. A negative length copies -length bytes that end at the two pointers
// (source and destination then point just past their ranges). Nothing happens
// when either pointer is null or the length is 0.
void VKMoveBytes(const void *source, void *destination, int64_t length);

// VKMoveBytes when both pointers are non-null.
void VKCopyBytes(const void *source, void *destination, int64_t length);

// Reverse the bytes of a value in place.
void VKSwap16(void *value);
void VKSwap32(void *value);
// A double that compares equal to 0.0 (either sign) is left as it is.
void VKSwapDouble(double *value);

// Sets count bytes to the low byte of value; nothing for a null pointer.
void VKFillBytes(void *pointer, int64_t count, int value);
// Sets count 16-bit units to value; nothing for a null pointer or count <= 0.
void VKFillShorts(void *pointer, int64_t count, uint16_t value);
