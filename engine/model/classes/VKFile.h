#pragma once

// A file reference read by the InDesign reader while it reads a link; the
// same record is embedded twice in a picture box.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKFileRec {
  void *source = nullptr;    // borrowed
  VKRef<VKString> location;  // the link's resolved location
  VKRef<VKString> names[5];
  int32_t value = 0;
  VKRef<VKString> seventhName;
};

// Releases the seven strings of a file record in field order.
void VKReleaseFileRecord(VKFileRec *record);

class VKFile : public VKModelObject<VKFileRec> {
 protected:
  ~VKFile() override = default;
};
