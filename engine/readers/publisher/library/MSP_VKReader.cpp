/*
 * Gives the base behaviour: both texts start empty and belong to the reader, open matches nothing
 * and parse fails.
 */
#include "engine/readers/publisher/library/MSP_VKReader.h"

#include "engine/foundation/strings/VKString.h"

MSP_VKReader::MSP_VKReader() : name_(new VKString("")), versionText_(new VKString("")) {}

MSP_VKReader::~MSP_VKReader() {
  VKReleaseAndNull(&name_);
  VKReleaseAndNull(&versionText_);
}

int MSP_VKReader::open(VKData *, VKByteOrder) { return 0; }

int MSP_VKReader::parse(void *) { return -1; }
