#pragma once

// Opening and closing streams. An open stream is the lexer's current input:
// the window is refilled with its decoded blocks. Streams nest; a stack
// keeps what was read before each one, and closing a stream returns to it.

#include <cstdint>

struct VKPDFContext;
struct VKPDFStream;

// Opens the stream whose raw data, length bytes, starts at the file offset:
// pushes it, builds its filter chain and fills the window with its first
// block. With saveWindow the window and the file position are kept for the
// close; without it the close moves the lexer after the stream's
// "endstream", also when length is wrong. 0, or
// kVKStatusMemoryFull when the stack cannot grow (nothing is opened).
int32_t VKPDFOpenStream(VKPDFContext *context, VKPDFStream *stream, int64_t length, int64_t offset,
                        int32_t saveWindow);
// As VKPDFOpenStream with the window saved, but nothing is decoded yet: the
// window is left empty and the first byte read fills it as the open would
// have. A stream whose samples may then be read from its raw bytes instead
// (by a job away from the context) is not decoded in part for nothing.
int32_t VKPDFOpenStreamUnfilled(VKPDFContext *context, VKPDFStream *stream, int64_t length,
                                int64_t offset);
// Frees the stream's filter chain and returns to what was read before it;
// nothing for null.
void VKPDFCloseStream(VKPDFContext *context, VKPDFStream *stream);

// Makes the stream current and positions the file at offset; 0, or
// kVKStatusMemoryFull when the stack cannot grow (nothing changes then).
int32_t VKPDFPushStream(VKPDFContext *context, VKPDFStream *stream, int64_t length, int64_t offset,
                        int32_t saveWindow);
void VKPDFPopStream(VKPDFContext *context);
