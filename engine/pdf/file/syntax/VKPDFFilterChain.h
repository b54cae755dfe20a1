#pragma once

// The filter chain of an open stream: the raw source, then one decoder per
// filter, each reading the stage before it. The lexer's window refill asks
// the chain for one block at a time.

#include <cstdint>
#include <memory>

#include "engine/pdf/file/syntax/VKPDFStream.h"

// Appends an entry without decoder for kind to the stream's chain.
void VKPDFStreamAddFilterNode(VKPDFStream *stream, int32_t kind);

// Builds the chain over source (the raw bytes of the stream, held by the
// stream from now on) for the stream's filter kinds, delivering blocks of
// blockSize bytes into window. 0; kVKPDFDecoderError when the stream or the
// source is null or a decoder cannot be made (the chain then delivers what
// the decoders made before it give).
int32_t VKPDFOpenFilterChain(VKPDFStream *stream, std::unique_ptr<VKPDFByteSource> source,
                             uint8_t *window, int64_t blockSize, int64_t *windowPosition,
                             int64_t length);

// Builds the chain of a source whose bytes are already decoded (bytes an
// earlier reading of the stream kept): no decoders, the same delivery.
int32_t VKPDFOpenKeptChain(VKPDFStream *stream, std::unique_ptr<VKPDFByteSource> source,
                           uint8_t *window, int64_t blockSize, int64_t *windowPosition,
                           int64_t length);

// Fills the window with the next decoded block, right-aligned so that its
// last byte is at blockSize - 1, and sets the window position to its first
// byte. 0; -1 at the end of the data (the stream's end bit is then set);
// -39 without stream or window. Decoding stops at the stream's decoded-size
// limit, which sets kVKPDFStreamLimitReached.
int32_t VKPDFReadFilteredBlock(VKPDFStream *stream);

// Frees every decoder, last first, then resets the chain.
void VKPDFFreeFilterChain(VKPDFStream *stream);
// Releases the decrypted copy and the chain with its source, leaving the
// stream unopened with its filter kinds and parameters.
void VKPDFResetFilterChain(VKPDFStream *stream);
