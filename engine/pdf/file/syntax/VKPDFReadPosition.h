#pragma once

// Read positions of the PDF input: the logical position of the lexer, going
// back to a saved position, refilling the lexer window, raw reads and seeks.
// Positions are 64-bit.

#include <cstdint>

struct VKPDFContext;

// The raw position of the input (where its next read starts).
void VKPDFGetFilePosition(VKPDFContext *context, int64_t *position);
// The input position of the next byte the lexer delivers.
int64_t VKPDFTell(VKPDFContext *context);
// Returns to a position from VKPDFTell. Does nothing while a filtered stream
// is current; never sets or clears the error code.
void VKPDFSeek(VKPDFContext *context, int64_t position);
// Positions the raw input, clamped to 0 ... length: 0, or -39 when the
// offset lay past the end.
int32_t VKPDFFileSeek(VKPDFContext *context, int64_t offset);
// Reads up to *length bytes at the raw position; *length receives the count
// read. 0 when bytes were read, 217 for a memory input cut at its end, -39
// when nothing was left.
int32_t VKPDFReadBytes(VKPDFContext *context, int64_t *length, uint8_t *buffer);
// Refills the lexer window from the input (or, while a stream is current,
// from its filter chain); the error code becomes -39 when nothing was left.
// 1 when reading moved on to the next content stream of the page, else 0.
int32_t VKPDFFillWindow(VKPDFContext *context);
