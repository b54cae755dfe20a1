#pragma once

// Document metadata from an XMP packet, XML tags (IDML XMLTag) and map
// entries, and the profile records read with InDesign swatches.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKMetadataRec {
  int32_t values[4] = {};
  uint64_t times[2] = {};
  VKRef<VKObject> members[2];
};

class VKMetadata : public VKModelObject<VKMetadataRec> {
 protected:
  ~VKMetadata() override = default;
};

struct VKXMLTagRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  int32_t TagColor = 0;
  int32_t values[2] = {};
};

class VKXMLTag : public VKModelObject<VKXMLTagRec> {
 protected:
  ~VKXMLTag() override = default;
};

struct VKXMLMapRec {
  int32_t Self = 0;
  int32_t tagID = 0;
  int32_t mappedID = 0;
  int32_t value = 0;
};

class VKXMLMap : public VKModelObject<VKXMLMapRec> {
 protected:
  ~VKXMLMap() override = default;
};

struct VKProfileRec {
  int32_t value = 0;
  VKRef<VKObject> members[2];
};

class VKProfile : public VKModelObject<VKProfileRec> {
 protected:
  ~VKProfile() override = default;
};
