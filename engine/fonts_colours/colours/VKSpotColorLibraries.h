#pragma once

#include <cstdint>

#include "engine/foundation/strings/VKNameMatching.h"

// Commercial spot-colour libraries (PANTONE books, TOYO, DIC, TRUMATCH,
// FOCOLTONE, ANPA, HKS, web colours) and the matching of swatch names against
// them.
//
// Each library comes in two variants: variant 1 is identified by a swatch
// creator id, variant 2 by a four-character library code. The built-in table
// carries every library's identity but no colour lists: the colour data is
// licensed and not shipped, so without installed data every lookup finds
// nothing. Data in the same layout can be installed with
// VKInstallSpotColorLibraryData.

// One colour of a library list. Values: CMYK each 0..65535; Lab as
// L x 65535 / 100 and (a + 128) x 65535 / 256, (b + 128) x 65535 / 256; RGB
// each 0..65535. A list ends with an entry whose name is null or empty.
struct VKSpotColorEntry {
  const char *name;
  const char *shortCode;  // six characters in variant-1 lists, empty in variant 2
  uint16_t values[4];
};

// One library row; null colour lists mean the variant has no list. The table
// ends with a row whose tag is 0.
struct VKSpotColorLibrary {
  uint32_t tag;
  int32_t libraryNumber;
  const VKSpotColorEntry *variant2Colors;
  uint32_t variant2Code;
  uint32_t variant2Space;
  int32_t variant2Version;
  const VKSpotColorEntry *variant1Colors;
  int32_t variant1CreatorID;
  uint32_t variant1Space;
  int32_t variant1Version;
};

// A full colour name rebuilt from a library code and a colour key: prefix +
// key + suffix. The table ends with code 0.
struct VKSpotLibraryPrefix {
  uint32_t code;
  const char *prefix;
  const char *suffix;
};

inline constexpr int kVKSpotColorLibraryCount = 52;
inline constexpr int kVKSpotLibraryPrefixCount = 51;

extern const VKSpotColorLibrary VKSpotColorLibraries[kVKSpotColorLibraryCount + 1];
extern const VKSpotLibraryPrefix VKSpotLibraryPrefixes[kVKSpotLibraryPrefixCount + 1];
// TOYO names in their two variants: pair i is name i of the TOYO variant-2
// list beside name i of its variant-1 list (empty without library data).
extern const VKNamePair VKTOYONamePairs[];
// DIC names whose other-variant form is not a plain p/s swap.
extern const VKNamePair VKDICNameAliases[];

// The library data that lookups use.
struct VKSpotColorLibraryData {
  const VKSpotColorLibrary *libraries;
  const VKNamePair *toyoNamePairs;
};

// Makes lookups use the given data (kept by pointer, so it must outlive its
// use); null returns to the built-in table. Process-wide: install before any
// document is read.
void VKInstallSpotColorLibraryData(const VKSpotColorLibraryData *data);

// Library filters of VKSpotColorLibraryName.
enum VKSpotLibraryKind : int32_t {
  kVKSpotLibraryAny = -1,
  kVKSpotLibraryPantone = 3,
  kVKSpotLibraryTOYO = 4,
  kVKSpotLibraryDIC = 5,
  kVKSpotLibraryTrumatch = 6,
  kVKSpotLibraryFocoltone = 7,
  kVKSpotLibraryANPA = 11,
  kVKSpotLibraryMunsell = 15,
  kVKSpotLibraryWebColors = 23,
};

// What a name lookup found. Texts are always terminated within their field;
// longer texts are cut to fit.
struct VKSpotColorMatch {
  int32_t variantFound;    // the variant whose list held the colour
  int32_t libraryVersion;  // of the requested variant
  char canonicalName[64];  // the rewritten full name, when the library rewrites names
  int32_t creatorID;       // swatch creator id (variant 1) or library code (variant 2)
  uint32_t spaceTag;       // CMYK, LABC, RGBC (Munsell: QCMK)
  uint16_t values[4];
  char colorKey[32];  // "NAM=" followed by the colour's key within its library
  char shortCode[32];
  int32_t libraryNumber;
};

// Looks name up in the first library with the tag: the requested variant's
// list first, then the other's. Names compare without regard to ASCII case.
// In digits-only mode both sides are cut at their first non-digit, and a match
// replaces name (a buffer of kVKCStringBufferSize bytes) with the entry's
// full name. 1 and the match filled in when found, else 0.
int32_t VKSpotLibLookup(uint32_t tag, char *name, int32_t variant, VKSpotColorMatch *match,
                        bool digitsOnly);

// Finds the library colour a swatch name stands for. name (a buffer of
// kVKCStringBufferSize bytes) may be rewritten in the library's form; the
// match is zeroed first. filter is kVKSpotLibraryAny or one library kind. 1
// when a library colour was found.
int32_t VKSpotColorLibraryName(char *name, int32_t variant, VKSpotColorMatch *match,
                               int32_t filter);

// The full colour name for a stored library code and colour key ("NAM="
// followed by the key): the code's prefix, the key and the code's suffix,
// written to name (kVKCStringBufferSize bytes). False, and name untouched,
// for an unknown code or a key shorter than "NAM=".
bool VKSpotColorNameFromLibraryKey(uint32_t libraryCode, const char *colorKey, char *name);
