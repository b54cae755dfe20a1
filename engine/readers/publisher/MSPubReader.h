#pragma once

// The Publisher parser: reads the "Contents" stream of a Publisher file and
// the streams beside it into a reader delegate. Its field primitives read
// tagged fields (a 16-bit tag: 5-bit type, 11-bit id) from the current
// stream, or from a stream passed in.

#include <cstdint>

#include "engine/readers/publisher/library/MSP_VKReader.h"

class MSP_VKInputStream;
class MSP_VKUniString;

class MSPubReader : public MSP_VKReader {
 public:
  MSPubReader() = default;

  // Reads a field tag; stores the field id when asked and returns the type.
  int16_t readTag(int32_t *fieldId);
  // Consumes the payload of a field whose tag was read; the bytes consumed.
  // The value receives the field's integer (minus the length for blocks).
  int32_t skipField(int16_t type, MSP_VKInputStream *stream, int32_t *value);
  // A length-prefixed UTF-16 string (the length counts its own 4 bytes),
  // owned by the caller; the length is stored when asked.
  MSP_VKUniString *readUniString(int32_t *length, MSP_VKInputStream *stream);

 protected:
  ~MSPubReader() override = default;
};
