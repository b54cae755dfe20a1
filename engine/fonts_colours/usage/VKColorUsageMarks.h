#pragma once

// Marks how the document's colours are used (text, graphic, cell, rule,
// effect colours, gradients, mixed inks, pictures, overprint, 0 % tint and
// blend modes) in each swatch's VKColorUsage, collects the used colours in
// the document's usedColors dictionary, and marks on page items which
// transparency targets use a blend mode.

#include <cstdint>

#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKColorData.h"

struct VKDocumentDataRec;
struct VKPageItemRec;
class VKPageItem;

// Bits of VKPageItemRec::blendUsage; bits 8-23 hold the blend modes used, as
// in the blend-mode word of VKColorUsage.
enum VKItemBlendUsage : uint32_t {
  kVKItemBlendAny = 1u << 1,
  kVKItemBlendObject = 1u << 2,
  kVKItemBlendStroke = 1u << 3,
  kVKItemBlendFill = 1u << 4,
  kVKItemBlendText = 1u << 5,
  kVKItemBlendPicture = 1u << 6,
  kVKItemBlendContent = 1u << 7,
  kVKBlendModeUsed = 1u << 8,
};

// Usage bit numbers with a meaning of their own.
enum VKColorUsageBit : int32_t {
  kVKColorUsedBit = 1,
  kVKColorGradientBit = 10,
  kVKColorMixedInkBit = 11,
  kVKColorPictureBit = 12,
  kVKColorTextBit = 13,
  kVKColorZeroTintBit = 53,
  kVKColorEffectBit = 55,
};

bool VKColorUsageHasBit(const VKColorUsage *usage, int32_t bit);
void VKColorUsageSetBit(VKColorUsage *usage, int32_t bit);

// Marks one use of a colour: tint in percent, -1 when not given. The item is
// not used. Nothing for the None swatch, ids <= 0, unknown ids and the None
// colour; a use already recorded changes nothing. A gradient also marks its
// stop colours (and their base colours), a mixed ink the swatches named like
// its inks; only the colour itself enters usedColors.
void VKMarkColorUsage(VKDocumentDataRec *document, VKPageItem *item, int32_t attributeId,
                      int32_t colorId, int32_t overprint, int32_t blendMode, double tint);

// True when this use is already recorded; cell, effect and unknown
// attributes are never reported as recorded.
bool VKColorUsageIsMarked(const VKColorUsage *usage, int32_t attributeId, double tint,
                          int32_t overprint, int32_t blendMode);

void VKSetColorUsageBits(VKColorUsage *usage, int32_t attributeId, int32_t overprint,
                         int32_t blendMode, double tint);

// Marks the effect colours of the item's own transparency (ofPicture 0) or of
// its picture's (ofPicture 1). This and VKMarkBlendModesUsage are the single
// steps; the usage scan takes all three at once through
// VKMarkTransparencyUsage below, which gives the same marks.
void VKMarkEffectColorsUsage(VKDocumentDataRec *document, VKPageItem *item, int32_t ofPicture);

// Records on the item which transparency targets of it and its picture use a
// blend mode; the picture keeps its resolved object blend mode and opacity.
void VKMarkBlendModesUsage(VKDocumentDataRec *document, VKPageItem *item);

// VKMarkEffectColorsUsage of the item, then of its picture, then
// VKMarkBlendModesUsage, with each transparency resolved once. The usage
// scan marks every item through this one call: the two steps would resolve
// the item's and the picture's settings twice over, and resolving walks the
// object styles; the marks are the same.
void VKMarkTransparencyUsage(VKDocumentDataRec *document, VKPageItem *item);

void VKSetItemBlendUsageBits(VKPageItemRec *item, int32_t blendAttributeId, int32_t blendMode,
                             int32_t ofPicture);

// Gives usage bit 12 to the listed spot-ink aliases that are neither
// gradients nor removable.
void VKMarkPictureSwatches(VKDocumentDataRec *document);

// True when the item holds a real placed picture: a picture container (flag
// bit 4, bits 5 and 37 clear) whose picture is neither empty nor an unlinked
// stand-in without embedded data.
bool VKItemHoldsPlacedPicture(const VKPageItemRec *item);

// True when the item is a text frame or carries text.
bool VKItemHoldsText(const VKPageItemRec *item);
