#pragma once

// The list readers the parser's section and page readers share.

#include <algorithm>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSPubReader.h"

template <typename ReadElement>
int32_t MSPubFieldReader::readList(int64_t count, ReadElement readElement) {
  VKByteCursor *contents = reader_.stream();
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

template <typename OnList, typename ReadElement>
void MSPubFieldReader::readCountedListSection(OnList onList, ReadElement readElement) {
  VKByteCursor *contents = reader_.stream();
  const auto length = static_cast<int32_t>(contents->next32());
  int64_t left = int64_t{length} - 4;
  int32_t count = 0;
  while (left > 0 && !atEnd(contents)) {
    int32_t id = 0;
    const int16_t type = readTag(&id);
    left -= 2;
    if (id == vkPublisherSectionField::kList && isBlockType(type)) {
      onList();
      left -= readList(count, readElement);
    } else {
      int32_t value = 0;
      left -= skipField(type, nullptr, &value);
      if (id == vkPublisherSectionField::kCount) count = value;
    }
  }
}
