#pragma once

#include <cstdint>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/model/swatches/VKSwatchRecords.h"

class VKColorData;
struct VKColorDataRec;
struct VKDocumentDataRec;

// Shared operations on a document's colour swatches: the VKColorData
// records in the document's swatches dictionary (keyed by colour id) and the
// inks in its inks dictionary.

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

// A new gradient colour (owned by the caller) of a gradient swatch (kind 5)
// with one stop per gradient stop whose colour the document holds; null for
// any other swatch.
VKColor *VKMakeGradientColor(const VKDocumentDataRec *document, const VKColorDataRec *record);
