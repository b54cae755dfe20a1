// Stand-ins for the Publisher parser's field primitives: no field is read.

#include "engine/readers/publisher/MSPubReader.h"

int16_t MSPubReader::readTag(int32_t *fieldId) {
  if (fieldId != nullptr) *fieldId = 0;
  return 0;
}

int32_t MSPubReader::skipField(int16_t, MSP_VKInputStream *, int32_t *value) {
  if (value != nullptr) *value = 0;
  return 0;
}

MSP_VKUniString *MSPubReader::readUniString(int32_t *length, MSP_VKInputStream *) {
  if (length != nullptr) *length = 0;
  return nullptr;
}
