/*
 * Fits a type code's format name into a buffer of any capacity by way of a full-size local,
 * cutting it to capacity - 1 characters.
 */
#include "engine/model/VKFormatNameForFileType.h"

#include <cstring>

#include "engine/model/VKFileTypes.h"

int32_t VKFormatNameForFileType(uint32_t type, char *buffer, size_t capacity) {
  char name[kVKFileTypeTextSize];
  const int32_t found = VKFormatNameForFileType(type, name);
  if (found != 0 && buffer != nullptr && capacity > 0) {
    std::strncpy(buffer, name, capacity - 1);
    buffer[capacity - 1] = '\0';
  }
  return found;
}
