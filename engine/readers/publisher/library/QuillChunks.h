#pragma once

// Windows onto the typed chunks of a Quill contents stream. The stream
// starts with a chunk directory: at 20 the stream's total length (it must
// equal the parent's length), from 24 a chain of directory blocks, each
// {int16 unused, int16 entry count, int32 next block offset (-1: none)}
// followed by 24-byte entries {int16, 4-byte type, int16 index, int16,
// int16, 4 bytes, int32 chunk offset, int32 chunk length}. The walk is
// capped and never visits a block twice; chunk windows are cut at the
// parent's end.

#include <cstdint>

#include "engine/readers/publisher/library/MSP_VKInputStream.h"

class VKArray;

class QuillStream : public MSP_VKInputStream {
 public:
  // With lastIndex: the first chunk of the type whose index is above
  // *lastIndex, which then receives that index. Without: the first chunk of
  // the type with exactly that index. No chunk: an empty stream (reads
  // answer -1).
  QuillStream(MSP_VKInputStream *parent, const char *type, int index, int *lastIndex);
  // A window onto [start, end) of the parent.
  QuillStream(MSP_VKInputStream *parent, int64_t start, int64_t end);
};

class QuillStreamArray : public MSP_VKInputStream {
 public:
  // Every chunk of the type, in directory order.
  QuillStreamArray(MSP_VKInputStream *parent, const char *type);

  int64_t count() const;
  // Lent; null outside 0 to count - 1.
  QuillStream *streamAt(int64_t i) const;

 protected:
  ~QuillStreamArray() override;

 private:
  VKArray *streams_ = nullptr;
};
