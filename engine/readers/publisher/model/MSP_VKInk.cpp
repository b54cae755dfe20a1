#include "engine/readers/publisher/model/MSP_VKInk.h"

MSPubInk::MSPubInk(int16_t index, const MSP_VKString *name) : MSP_VKInk(index) {
  if (name != nullptr) appendString(name);
}

MSPubInk::~MSPubInk() { MSP_ReleaseAndNull(secondName_); }

void MSPubInk::setSecondName(MSP_VKString *name) {
  MSP_VKString *old = secondName_;
  secondName_ = MSP_Retain(name);
  if (old != nullptr) old->release();
}
