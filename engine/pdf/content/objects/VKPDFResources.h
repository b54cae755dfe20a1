#pragma once

// The resources of one content holder (a page, form XObject, tiling pattern,
// Type 3 font, annotation appearance or the page-tree root): its content
// streams, its procedure sets and one name map per resource category.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDictionary.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;

// Resource categories; the map index is the category minus one.
enum VKPDFResourceCategory : int32_t {
  kVKPDFResourceFont = 1,
  kVKPDFResourceColorSpace = 2,
  kVKPDFResourceXObject = 3,
  kVKPDFResourceExtGState = 4,
  kVKPDFResourceProperties = 5,
  kVKPDFResourceShading = 6,
  kVKPDFResourcePattern = 7
};
constexpr int32_t kVKPDFResourceCategoryCount = 7;

// Procedure-set bits.
constexpr uint8_t kVKPDFProcSetPDF = 1;
constexpr uint8_t kVKPDFProcSetText = 2;
constexpr uint8_t kVKPDFProcSetImageB = 4;
constexpr uint8_t kVKPDFProcSetImageC = 8;
constexpr uint8_t kVKPDFProcSetImageI = 16;

// Bytes of a resource name: at most 65 UTF-8 bytes and a terminating 0.
constexpr int32_t kVKPDFResourceNameSize = 66;

// One named resource: its name without "/" and its object.
class VKPDFResourceEntry : public VKObject {
 public:
  char name[kVKPDFResourceNameSize] = {};
  VKPDFObjectRef objectRef;

 protected:
  ~VKPDFResourceEntry() override = default;
};

// The names of one category, by name and by object number.
struct VKPDFResourceMap {
  VKDictionary *byName = nullptr;    // owned: name -> entry
  VKBinaryDict *byNumber = nullptr;  // owned: object number -> entry
};

class VKPDFResources : public VKObject {
 public:
  VKData *contents = nullptr;  // owned: VKPDFObjectRef of its content streams
  uint8_t procSets = 0;
  VKPDFResourceMap maps[kVKPDFResourceCategoryCount];

  // The map of a category (1 ... 7).
  VKPDFResourceMap *map(int32_t category) { return &maps[category - 1]; }

 protected:
  ~VKPDFResources() override;
};

// The category of a key ("/Font" ... "/Pattern"); 0 for any other token.
int32_t VKPDFResourceCategoryForToken(const VKPDFContext *context);

// Reads the value of a "/Resources" key into *slot (made when empty); a
// reference is followed. Several calls add to the same record.
void VKPDFReadPageObjectDictionary(VKPDFContext *context, VKPDFResources **slot);
// With a category key or "/Contents" as the token: reads its value into
// *slot (made when empty) and answers 1; otherwise 0 and nothing is read.
int32_t VKPDFReadResourceEntry(VKPDFContext *context, VKPDFResources **slot);
// Reads one category dictionary into the map.
void VKPDFReadResourceMap(VKPDFContext *context, VKPDFResourceMap *map, int32_t category);
// Reads a /ProcSet value into the flags.
void VKPDFReadProcSet(VKPDFContext *context, uint8_t *flags);
// The entry a name maps to, or null.
VKPDFResourceEntry *VKPDFResourceNamed(VKPDFResourceMap *map, const char *name);
// The token without its slash as UTF-8 text, cut to a whole character that
// fits the name field (kVKPDFResourceNameSize bytes with the 0).
void VKPDFTokenToResourceName(const VKPDFContext *context, char *name);
