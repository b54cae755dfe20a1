#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKArray;
struct VKDocumentDataRec;

// One user-interface colour of layers, guides and grids: either one of the 37
// named stock colours (ids 24 to 60) or an extra colour registered by its RGB.
class VKStockColor : public VKObject {
 public:
  static constexpr int kNameCapacity = 32;

  VKStockColor() = default;

  int32_t stockID = 0;
  int32_t reservedID = 0;  // -1 on every colour in a document's list
  char name[kNameCapacity] = {};
  uint16_t rgb[3] = {};

 protected:
  ~VKStockColor() override = default;
};

// One row of the built-in stock colour table; components run 0..1.
struct VKStockColorTableRow {
  const char *name;
  double red;
  double green;
  double blue;
};

inline constexpr int32_t kVKFirstStockColorID = 24;
inline constexpr int32_t kVKStockColorCount = 37;
// Ids of colours added to a list are this base plus the list's count after
// the addition.
inline constexpr int32_t kVKAddedStockColorIDBase = 2048;

// The 37 named colours in id order: row n has id 24 + n.
extern const VKStockColorTableRow VKStockColorTable[kVKStockColorCount];

// The functions below work on a document's stock colour list (its
// stockColors member), passed as the address of the list variable: null
// there means the document has no list yet.

// Releases an existing list and makes a new one holding the 37 named colours.
void VKBuildStockColors(VKArray **stockColors);
// 1 and the colour's RGB when a colour with the id is in the list (built first
// when there is none). For any other id, 0 and a colour derived from the id,
// so that unknown layer colours stay distinct and repeatable: the named
// colour at position (id - 24) modulo 37.
int32_t VKGetStockColorRGB(VKArray **stockColors, int32_t stockID, uint16_t rgb[3]);
// The id of the first added colour (never one of the 37 named ones) with
// exactly this RGB; 0 when there is no list or no such colour.
int32_t VKFindStockColorByRGB(VKArray *const *stockColors, const uint16_t rgb[3]);
// The id of an added colour with this RGB, appending one when there is none
// (and building the list first when there is none).
int32_t VKAddStockColor(VKArray **stockColors, const uint16_t rgb[3]);

// The same on a document's list (its stockColors member).
void VKBuildStockColors(VKDocumentDataRec *document);
int32_t VKGetStockColorRGB(VKDocumentDataRec *document, int32_t stockID, uint16_t rgb[3]);
int32_t VKFindStockColorByRGB(const VKDocumentDataRec *document, const uint16_t rgb[3]);
int32_t VKAddStockColor(VKDocumentDataRec *document, const uint16_t rgb[3]);
