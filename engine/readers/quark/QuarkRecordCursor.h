#pragma once

// Bounded reads over the bytes of one data record, in the file's byte order
// ("II" little-endian, anything else big-endian). A read that does not fit in
// what is left of the record reads nothing and answers false, so that lists
// and names end at their record's end.

#include <cstdint>
#include <cstring>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/readers/quark/VKQuarkHeader.h"

namespace vkReader {

class QuarkRecordCursor : public VKByteCursor {
 public:
  QuarkRecordCursor(const uint8_t *bytes, int64_t length, uint16_t byteOrder)
      : VKByteCursor(bytes, length, VKByteOrderFromMark(byteOrder)) {}

  // A name field: in "MM" files a length byte N and N bytes, otherwise the
  // bytes up to a NUL (N of them, the NUL consumed). *text points at the N
  // bytes. False when the field does not fit in the record. The record is
  // read, not changed: where the format turns an "MM" name into a
  // terminated string in place (VKPStrToCStr), the N bytes are taken as
  // they stand, which gives the same text and leaves the record whole for
  // the fields read after it.
  bool readNameField(const uint8_t **text, int64_t *count) {
    if (!isLittleEndian()) {
      uint8_t n = 0;
      if (!load8At(position(), &n) || !has(1 + int64_t{n})) return false;
      *text = current() + 1;
      *count = n;
      return skip(1 + int64_t{n});
    }
    if (atEnd()) return false;
    const auto *end =
        static_cast<const uint8_t *>(std::memchr(current(), 0, static_cast<size_t>(remaining())));
    if (end == nullptr) return false;
    *text = current();
    *count = end - current();
    return skip(*count + 1);
  }
};

}  // namespace vkReader
