#pragma once

#include <cstdint>

#include "engine/fonts_colours/colours/VKColor.h"

class VKColorData;
struct VKColorDataRec;
struct VKDocumentDataRec;

// Shared operations on a document's colour swatches: the VKColorData
// records in the document's swatches dictionary (keyed by colour id) and the
// inks in its inks dictionary.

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

// The swatch stored under the id (not retained); null when the document has no
// swatches, for the None swatch's id, -1 and -3.
VKColorData *VKFindColorByID(const VKDocumentDataRec *document, int32_t colorID);
// The first swatch, in storage order, whose name equals the text byte for
// byte; null for an empty text or when there is none. Unnamed swatches are
// passed over.
VKColorData *VKFindColorByName(const VKDocumentDataRec *document, const char *name);

// True when the record's swatch creator id is one of the spot-colour
// libraries' ids; the readers keep the answers in record flag bits 11 and 12.
bool VKIsBuiltInSwatchID(const VKColorDataRec *record);
bool VKIsBuiltInSwatchIDAlt(const VKColorDataRec *record);

// Completes a tint swatch from its base colour: the tint name ("[Black] 25%")
// and the base's colour values. Nothing happens without a named base colour.
void VKSetupTintColor(const VKDocumentDataRec *document, VKColorDataRec *record);

// Works out a mixed ink's colour as RGB 0..255: the average over its inks of
// each ink's RGB equivalent scaled by the ink's tint (inks that cannot be
// found count as black), capped at 255. Acts only on an unresolved mixed ink
// (model 3, no base colour) of at least two inks in a document with inks.
void VKResolveMixedInkColor(const VKDocumentDataRec *document, VKColorDataRec *record);

// Writes a colour's value into a swatch record with the attributes a new
// swatch gets; paper, special, black and registration colours become the
// matching special swatches.
void VKColorRecordFromColor(VKColorDataRec *record, const VKColorSpec &color);

// A new gradient colour (owned by the caller) of a gradient swatch (kind 5)
// with one stop per gradient stop whose colour the document holds; null for
// any other swatch.
VKColor *VKMakeGradientColor(const VKDocumentDataRec *document, const VKColorDataRec *record);
