#pragma once

// The typed chunks of a Quill contents stream. The stream starts with a chunk
// directory: at 20 the stream's total length (it must equal the stream's
// length), from 24 a chain of directory blocks, each {int16 unused, int16
// entry count, int32 next block offset (-1: none)} followed by 24-byte
// entries {int16, 4-byte type, int16 index, int16, int16, 4 bytes, int32
// chunk offset, int32 chunk length}. The walk is capped and never visits a
// block twice; chunks are cut at the stream's end.

#include <cstdint>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"

// A chunk: a cursor over its bytes (in the stream's order) and where they
// start in the stream. An absent chunk is empty.
struct QuillChunk {
  VKByteCursor bytes;
  int64_t start = 0;
};

// A chunk stands in for a Quill chunk stream (QuillStream) and the list of
// every chunk of a type for a stream array (QuillStreamArray, whose streamAt
// is the list's index; a Quill stream that fails the length test gives an
// empty chunk and an empty list).
//
// With lastIndex: the first chunk of the type whose index is above
// *lastIndex, which then receives that index. Without: the first chunk of the
// type with exactly that index. The stream (null: none) is not moved.
QuillChunk findQuillChunk(const VKByteCursor *quill, const char *type, int index, int *lastIndex);
// Every chunk of the type, in directory order.
std::vector<QuillChunk> quillChunks(const VKByteCursor *quill, const char *type);
