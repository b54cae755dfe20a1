#pragma once

// Conversion of records written as C structures between two field layouts,
// described by a field-layout string such as "1w,1b,14b" or "2b,3b,1W":
//   b, w, l   a bit field of count bits (the letter only names the container)
//   B, C, N   count bytes copied as they are
//   A         count bytes taken as one number (reversed between byte orders)
//   W, L      count 2-byte or 4-byte numbers (each reversed between byte orders)
//   n( ... )  the fields inside repeated n times in all (groups do not nest)
// A missing or zero count means 1; any other character only separates.
//
// Layout flags: bit 4 (0x10) little-endian layout (bit fields numbered from
// each byte's least significant bit, numbers least significant byte first),
// else big-endian; bits 0-1 the alignment of W, L and A units: 0 none, 1 even
// offsets, 2 and 3 multiples of 4 (2-byte units even), 3 with a special
// rounding of the record size. Bit fields never cross a 16-bit boundary
// unless they start on one.

#include <cstdint>

constexpr int32_t kVKQuarkLayoutBigEndian = 1;
constexpr int32_t kVKQuarkLayoutLittleEndian = 16;

// Converts the record at source (fromFlags) into destination (toFlags); both
// must hold VKRecordLayoutSize bytes of their layout. Destination bits no
// field covers are left as they are.
void VKConvertRecordLayout(const void *source, void *destination, int32_t fromFlags,
                           int32_t toFlags, const char *layout);

// The record's size in bytes under flags.
int32_t VKRecordLayoutSize(int32_t flags, const char *layout);

// Byte-swaps the first min(count, 1024) 16-bit values when doSwap is set.
void VKSwap16Array(uint16_t *values, int32_t count, int32_t doSwap);
