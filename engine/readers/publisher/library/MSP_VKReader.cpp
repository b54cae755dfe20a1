#include "engine/readers/publisher/library/MSP_VKReader.h"

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/library/MSP_VKInputStream.h"

MSP_VKReader::MSP_VKReader() : name_(new VKString("")), versionText_(new VKString("")) {}

MSP_VKReader::~MSP_VKReader() {
  VKReleaseAndNull(&stream_);
  VKReleaseAndNull(&name_);
  VKReleaseAndNull(&versionText_);
}

int MSP_VKReader::open(MSP_VKInputStream *) { return 0; }

int MSP_VKReader::parse(void *) { return -1; }

void MSP_VKReader::setStream(MSP_VKInputStream *stream) {
  MSP_VKInputStream *old = stream_;
  stream_ = stream;
  if (stream_ != nullptr) stream_->retain();
  if (old != nullptr) old->release();
}
