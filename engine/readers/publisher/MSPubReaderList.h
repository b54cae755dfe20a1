#pragma once

// The list reader the parser's section and page readers share.

#include <algorithm>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/readers/publisher/MSPubReader.h"

template <typename ReadElement>
int32_t MSPubReader::readList(int64_t count, ReadElement readElement) {
  VKByteCursor *contents = stream();
  const int64_t start = contents->position();
  const auto length = static_cast<int32_t>(contents->next32());
  const int64_t end = std::min(start + blockBytes(length), contents->length());
  // Every element takes its 2-byte tag at least.
  count = std::min(count, (end - contents->position()) / 2);
  for (int64_t i = 0; i < count && contents->position() < end; ++i) readElement();
  // Elements that overran the list do not move the fields after it.
  contents->moveTo(start + blockBytes(length));
  return blockBytes(length);
}
