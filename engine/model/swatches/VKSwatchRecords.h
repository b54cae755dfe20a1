#pragma once

// Filling a document's swatch records: a colour value written into a record
// and the colour of a mixed ink worked out from the document's inks.

#include <cstdint>

#include "engine/model/swatches/VKColorSpec.h"

struct VKColorDataRec;
struct VKDocumentDataRec;

// Record flag bits of the special swatches that get swatch kind 15.
inline constexpr uint32_t kVKSpecialSwatchFlags =
    (1u << 3) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 10);

// Swatch kinds and sub-kinds VKColorRecordFromColor gives special swatches.
enum VKSwatchKind : int32_t {
  kVKSwatchKindGradient = 5,
  kVKSwatchKindBlackOrRegistration = 10,
  kVKSwatchKindPaper = 14,
  kVKSwatchKindSpecial = 15,
};

// Colour ids that stand for no swatch; never looked up.
inline constexpr int32_t kVKNoColorID = -1;
inline constexpr int32_t kVKUnsetColorID = -3;

// Works out a mixed ink's colour as RGB 0..255: the average over its inks of
// each ink's RGB equivalent scaled by the ink's tint (inks that cannot be
// found count as black), capped at 255. Acts only on an unresolved mixed ink
// (model 3, no base colour) of at least two inks in a document with inks.
void VKResolveMixedInkColor(const VKDocumentDataRec *document, VKColorDataRec *record);

// Writes a colour's value into a swatch record with the attributes a new
// swatch gets; paper, special, black and registration colours become the
// matching special swatches.
void VKColorRecordFromColor(VKColorDataRec *record, const VKColorSpec &color);
