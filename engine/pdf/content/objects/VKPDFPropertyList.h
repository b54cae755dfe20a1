#pragma once

// A property list of marked content (/Properties resources named by BDC):
// optional-content groups and membership dictionaries, plain property lists,
// metadata streams, and the producers' private keys (a drop-shadow /Style).

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/objects/VKPDFResourceRecord.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;

// Values of propertiesKind (/Type).
constexpr int32_t kVKPDFPropertiesMetadata = 1;
constexpr int32_t kVKPDFPropertiesPropertyList = 2;
constexpr int32_t kVKPDFPropertiesOCG = 3;
constexpr int32_t kVKPDFPropertiesOCMD = 4;

struct VKPDFProperties {
  VKPDFResourceRecordHeader header = {};  // with the list's own /Resources

  VKUniStr1024 title = {};
  VKUniStr1024 creator = {};
  VKUniStr1024 author = {};
  int32_t propertiesKind = 0;
  int32_t xmlSubtype = 0;       // 1 for /Subtype /XML
  VKUniStr1024 groupName = {};  // the optional-content group's /Name
  int32_t mcid = 0;
  // Written by marked-content handling on its copy.
  int32_t layerId = 0;
  int32_t visibility = 0;
  // A drop-shadow /Style.
  int32_t shadow = 0;
  int32_t styleColorCount = 0;
  uint16_t styleColor[4] = {};
  double styleOffsetX = 0;
  double styleOffsetY = 0;
  double styleRadius = 0;
  VKPDFColorSpace styleColorSpace = {};
  int32_t streamLength = 0;  // of a metadata stream
};

// Reads one property-list dictionary (or the dictionary of a metadata
// stream, whose data is not read) into the record; null ref: inline at the
// current "<<".
void VKPDFReadProperties(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFProperties *properties);
// Frees what the record owns (its resources and style colour space) and
// clears it.
void VKPDFPropertiesRelease(VKPDFProperties *properties);
