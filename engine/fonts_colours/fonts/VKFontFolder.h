#pragma once

// One entry of a document's font search list: a font location with its
// folder path and its font files.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKArray;
class VKString;

// Where a font lives; a folder carries one flag, a font file the flag of its
// path.
enum VKFontLocation : uint32_t {
  kVKFontLocationDocument = 1,
  kVKFontLocationCloud = 4,
  kVKFontLocationUser = 8,
  kVKFontLocationComputer = 16,
  kVKFontLocationNetwork = 32,
  kVKFontLocationSystem = 64,
  kVKFontLocationSupplemental = 128,
  kVKFontLocationInDesign = 256,
  kVKFontLocationInDesignRequired = 512,
  kVKFontLocationAdobeFonts = 1024,
  kVKFontLocationVault = 2048,
  kVKFontLocationElsewhere = 4096,
  // A font file that exists but lies in none of the places tested by name.
  kVKFontLocationOther = 6384,
  // The flags of a folder the user located.
  kVKFontLocationUserLocated = 0xFFFFFFFF,
};

class VKFontFolder : public VKObject {
 public:
  VKFontFolder() = default;

  int32_t sharesLists = 0;  // 1: path and files are borrowed
  uint32_t locationFlags = 0;
  VKString *path = nullptr;  // null for the document-fonts entry
  VKArray *files = nullptr;  // VKFontFile objects

 protected:
  ~VKFontFolder() override;
};
