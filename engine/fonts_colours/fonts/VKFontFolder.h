#pragma once

// One entry of a document's font search list: a font location with its
// folder path and its font files.

#include <cstdint>
#include <unordered_map>
#include <vector>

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

// What matching a document's font family to an entry's files last walked:
// how many of the files, and the family's parts the match reads and ties as
// they stood after it (held, so that no address is reused for another
// object while the record lives).
struct VKFontFolderMatch {
  VKRef<VKObject> family;
  int64_t fileCount = 0;
  std::vector<VKRef<VKObject>> state;
};

class VKFontFolder : public VKObject {
 public:
  VKFontFolder() = default;

  int32_t sharesLists = 0;  // 1: path and files are borrowed
  uint32_t locationFlags = 0;
  VKString *path = nullptr;  // null for the document-fonts entry
  VKArray *files = nullptr;  // VKFontFile objects
  // The matches of the document's families to the files, by family; kept
  // by VKMatchFamiliesToFolderFonts under the font locations' lock.
  std::unordered_map<const VKObject *, VKFontFolderMatch> matches;

 protected:
  ~VKFontFolder() override;
};
