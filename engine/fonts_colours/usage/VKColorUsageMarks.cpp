/*
 * Records colour uses as bits on swatches and blend-mode uses as bits on page items. A use enters
 * through VKMarkColorUsage, which finds the colour, stops when that use is already recorded,
 * collects the colour in usedColors and sets the bits that the tables below give for the
 * attribute. From there it passes the use on to gradient stops or to swatches named like the inks
 * of a mixed ink. The transparency functions resolve the settings first, then send the colour of
 * each active effect back through VKMarkColorUsage and put the blend modes on the item. Marks are
 * ORed in and nothing here clears them, so repeated marking adds up.
 */
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"

#include <initializer_list>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSwatchParts.h"

namespace {

constexpr int32_t kColorModelMixedInk = 3;
// Mode 15 lands on bit 8 + 15 = 23, the last bit of the blend-mode range; a higher mode must not
// be shifted in and is recorded by bit 8 alone.
constexpr int32_t kMaximumModeWithOwnBit = 15;
constexpr uint64_t kItemFlagPictureContainer = 1ull << 4;
constexpr uint64_t kItemFlagNotAPicture = 1ull << 5;
constexpr uint64_t kItemFlagHoldsText = 1ull << 20;
constexpr uint64_t kItemFlagImageListEntry = 1ull << 37;
constexpr uint32_t kPictureFlagStandIn = 1u << 23;
constexpr int32_t kEmbeddedDataWord = 4;  // index in VKPicBoxRec::values

// One row of the colour-use table: the bits an attribute sets and the bit it
// adds with overprint. Text rows also need the text bit.
struct ColorUseRow {
  int32_t attributeId;
  int32_t bits[2];  // 0 ends the list early
  int32_t overprintBit;
  bool text;
};

// A gap row repeats the first bit of its plain row: marking an underline gap sets 22 and 24, so a
// later underline use without overprint already reads as recorded. Cell rows likewise reuse bits 2
// to 5 of fill and stroke and add 34 or 35 to tell that a cell was involved. The six edge and
// inner stroke rows set the same bits and cannot be told apart afterwards.
constexpr ColorUseRow kColorUseRows[] = {
    {kVKUseTextFillColor, {14, 0}, 15, true},
    {kVKUseTextStrokeColor, {18, 0}, 19, true},
    {kVKUseUnderlineColor, {22, 0}, 23, true},
    {kVKUseUnderlineGapColor, {22, 24}, 25, true},
    {kVKUseStrikeThroughColor, {26, 0}, 27, true},
    {kVKUseStrikeThroughGapColor, {26, 28}, 29, true},
    {kVKUseRuleAboveColor, {36, 0}, 37, true},
    {kVKUseRuleAboveGapColor, {36, 38}, 39, true},
    {kVKUseRuleBelowColor, {40, 0}, 41, true},
    {kVKUseRuleBelowGapColor, {40, 42}, 43, true},
    {kVKUseParagraphShadingColor, {44, 0}, 45, true},
    {kVKUseParagraphBorderColor, {46, 0}, 47, true},
    {kVKUseParagraphBorderGapColor, {46, 48}, 49, true},
    {kFillColorID, {2, 0}, 3, false},
    {kStrokeColorID, {4, 0}, 5, false},
    {kVKUseCellFillColor, {34, 2}, 3, false},
    {kVKUseLeftEdgeStrokeColor, {35, 4}, 5, false},
    {kVKUseTopEdgeStrokeColor, {35, 4}, 5, false},
    {kVKUseRightEdgeStrokeColor, {35, 4}, 5, false},
    {kVKUseBottomEdgeStrokeColor, {35, 4}, 5, false},
    {kVKUseInnerRowStrokeColor, {35, 4}, 5, false},
    {kVKUseInnerColumnStrokeColor, {35, 4}, 5, false},
};

// The effects whose colours are marked, each with its attribute id and usage
// bit per transparency target (object, stroke, fill, content). The object's
// drop shadow has no bit of its own (0).
enum class Effect { DropShadow, InnerShadow, OuterGlow, InnerGlow, Satin, Highlight, Shadow };

// Both arrays are indexed by the transparency target, in the same order as
// VKTransparencySettings::groups and kBlendModeAttributes; a new target needs a value in each.
struct EffectColorRow {
  Effect effect;
  int32_t attributeIds[kVKTransparencyGroupCount];
  int32_t bits[kVKTransparencyGroupCount];
};

// The numbers run over the word limits of VKColorUsage: bit 63 is the last in the first word, 64
// to 79 go to the second and 80 to 82 to the third. They must therefore be set and read through
// VKColorUsageSetBit and VKColorUsageHasBit.
constexpr EffectColorRow kEffectColorRows[] = {
    {Effect::DropShadow, {67639, 67741, 67812, 125748}, {0, 56, 57, 58}},
    {Effect::InnerShadow, {67662, 67750, 67821, 125757}, {59, 60, 61, 62}},
    {Effect::OuterGlow, {67675, 67763, 67834, 125770}, {63, 64, 65, 66}},
    {Effect::InnerGlow, {67683, 67771, 125698, 125778}, {67, 68, 69, 70}},
    {Effect::Satin, {67705, 67793, 125720, 125800}, {71, 72, 73, 74}},
    {Effect::Highlight, {67698, 67786, 125713, 125793}, {75, 77, 79, 81}},
    {Effect::Shadow, {67701, 67789, 125716, 125796}, {76, 78, 80, 82}},
};

// BlendMode attribute ids of the four targets.
constexpr int32_t kBlendModeAttributes[kVKTransparencyGroupCount] = {67607, 67730, 67801, 125737};

// Null means that the attribute is no fill, stroke, text or cell colour; VKSetColorUsageBits then
// tries the effect table.
const ColorUseRow *colorUseRow(int32_t attributeId) {
  for (const ColorUseRow &row : kColorUseRows) {
    if (row.attributeId == attributeId) return &row;
  }
  return nullptr;
}

// The usage bit of an effect colour attribute; -1 when it is none, 0 for the
// object's drop shadow.
int32_t effectColorBit(int32_t attributeId) {
  for (const EffectColorRow &row : kEffectColorRows) {
    for (int32_t target = 0; target < kVKTransparencyGroupCount; ++target) {
      if (row.attributeIds[target] == attributeId) return row.bits[target];
    }
  }
  return -1;
}

// Bit 8 for any mode other than Normal, and bit 8 + mode for modes 1-15.
uint32_t blendModeBits(int32_t blendMode) {
  if (blendMode == 0) return 0;
  uint32_t bits = kVKBlendModeUsed;
  // Mode 3 gives bits 8 and 11. A negative mode, or one such as 16, keeps bit 8 alone.
  if (blendMode > 0 && blendMode <= kMaximumModeWithOwnBit) bits |= 1u << (8 + blendMode);
  return bits;
}

// A swatch that the gradient and mixed-ink marks pass on to: listed and not
// the None colour.
VKColorData *listedSwatch(const VKDocumentDataRec *document, int32_t colorId) {
  auto *color = static_cast<VKColorData *>(document->swatches->objectForKey(colorId));
  if (color == nullptr) return nullptr;
  const uint32_t flags = color->record.flags;
  // Both tests are needed: a colour can be visible and still be the None colour.
  if ((flags & kVKColorRecordNoColor) != 0 || (flags & kVKColorRecordVisible) == 0) return nullptr;
  return color;
}

// Follows one level only: the stop's colour and that colour's base, not the base of the base. The
// marked swatches get their bits directly, without the already-recorded check and without entering
// usedColors.
void markGradientStops(VKDocumentDataRec *document, VKColorDataRec *gradient, int32_t attributeId,
                       int32_t overprint, int32_t blendMode) {
  // The caller has checked that the stops exist; a null array would be dereferenced here.
  VKArray *stops = gradient->gradientStops.get();
  for (int64_t index = 0; index < stops->count(); ++index) {
    auto *stop = static_cast<VKGradientStop *>(stops->objectAtIndex(index));
    if (stop == nullptr) continue;
    VKColorData *stopColor = listedSwatch(document, stop->record.colorID);
    // An unlisted stop colour also keeps its base colour from being marked, even if the base is
    // listed.
    if (stopColor == nullptr) continue;
    VKColorData *baseColor = stopColor->record.baseColorID != 0
                                 ? listedSwatch(document, stopColor->record.baseColorID)
                                 : nullptr;
    for (VKColorData *marked : {stopColor, baseColor}) {
      if (marked == nullptr) continue;
      // Set inside the loop, so a gradient without a listed stop colour does not get bit 10.
      VKColorUsageSetBit(&gradient->usage, kVKColorGradientBit);
      VKColorUsageSetBit(&marked->record.usage, kVKColorGradientBit);
      // The tint is the swatch's own, not the one of the gradient's use: a stop colour with tint 0
      // gets bit 53 even when the gradient was marked with -1.
      VKSetColorUsageBits(&marked->record.usage, attributeId, overprint, blendMode,
                          marked->record.tint);
    }
  }
}

// Compares by name because an ink and its swatch are separate objects with separate ids. Paper and
// None are refused whatever their name, and a swatch without a name never matches.
bool isInkSwatch(const VKColorData *swatch, const VKString *inkName) {
  const uint32_t flags = swatch->record.flags;
  if ((flags & (kVKColorRecordNoColor | kVKColorRecordPaper)) != 0) return false;
  return swatch->record.Name && swatch->record.Name->isEqualToString(inkName);
}

void markMixedInks(VKDocumentDataRec *document, VKColorDataRec *mixedInk, int32_t attributeId,
                   int32_t overprint, int32_t blendMode) {
  VKArray *components = mixedInk->mixedInks.get();
  // A mixed ink with a single component passes nothing on and does not get bit 11 itself.
  if (components == nullptr || components->count() <= 1) return;
  for (int64_t index = 0; index < components->count(); ++index) {
    auto *component = static_cast<VKMixedInkInfo *>(components->objectAtIndex(index));
    if (component == nullptr) continue;
    const int32_t inkId = component->record.inkID;
    if (inkId == 0 || inkId == kVKNoColorID || inkId == kVKUnsetColorID) continue;
    auto *ink = static_cast<VKInk *>(document->inks->objectForKey(inkId));
    if (ink == nullptr || !ink->record.Name) continue;
    // The search goes on after a match, so all swatches with the ink's name are marked. Unlike
    // gradient stops, they need not be listed.
    for (int64_t swatchIndex = 0; swatchIndex < document->swatches->count(); ++swatchIndex) {
      auto *swatch = dynamic_cast<VKColorData *>(document->swatches->objectAtIndex(swatchIndex));
      if (swatch == nullptr || !isInkSwatch(swatch, ink->record.Name.get())) continue;
      // Reached only on a match: the mixed ink gets bit 11 once one of its inks has a swatch.
      VKColorUsageSetBit(&mixedInk->usage, kVKColorMixedInkBit);
      VKColorUsageSetBit(&swatch->record.usage, kVKColorMixedInkBit);
      VKSetColorUsageBits(&swatch->record.usage, attributeId, overprint, blendMode,
                          swatch->record.tint);
    }
  }
}

void markEffectColor(VKDocumentDataRec *document, VKPageItem *item, const EffectColorRow &row,
                     int32_t target, const VKTransparencyGroup &group) {
  int32_t colorId = 0;
  int32_t blendMode = 0;
  // An effect that is switched off still carries a colour and a blend mode; this flag keeps those
  // from counting as a use.
  bool active = false;
  switch (row.effect) {
    case Effect::DropShadow:
      // The drop shadow is switched on by a nonzero mode, where the other effects have an applied
      // field.
      active = group.dropShadow.mode != 0;
      colorId = group.dropShadow.effectColor;
      blendMode = group.dropShadow.blendMode;
      break;
    case Effect::InnerShadow:
      active = group.innerShadow.applied != 0;
      colorId = group.innerShadow.effectColor;
      blendMode = group.innerShadow.blendMode;
      break;
    case Effect::OuterGlow:
      active = group.outerGlow.applied != 0;
      colorId = group.outerGlow.effectColor;
      blendMode = group.outerGlow.blendMode;
      break;
    case Effect::InnerGlow:
      active = group.innerGlow.applied != 0;
      colorId = group.innerGlow.effectColor;
      blendMode = group.innerGlow.blendMode;
      break;
    case Effect::Satin:
      active = group.satin.applied != 0;
      colorId = group.satin.effectColor;
      blendMode = group.satin.blendMode;
      break;
    // Highlight and Shadow are the two colours of one effect and share its applied field, so they
    // are marked together or not at all.
    case Effect::Highlight:
      active = group.bevelAndEmboss.applied != 0;
      colorId = group.bevelAndEmboss.highlightColor;
      blendMode = group.bevelAndEmboss.highlightBlendMode;
      break;
    case Effect::Shadow:
      active = group.bevelAndEmboss.applied != 0;
      colorId = group.bevelAndEmboss.shadowColor;
      blendMode = group.bevelAndEmboss.shadowBlendMode;
      break;
  }
  // Effect colours go in without overprint and with tint -1, so bit 53 is not set on the colour
  // from here.
  if (active) VKMarkColorUsage(document, item, row.attributeIds[target], colorId, 0, blendMode, -1);
}

}  // namespace

// The 88 bit numbers are spread over three words: 0 to 63, 64 to 79 and 80 to 87. Bit 70, for
// instance, is bit 6 of moreBits. Numbers outside that range read as not set.
bool VKColorUsageHasBit(const VKColorUsage *usage, int32_t bit) {
  if (bit < 0) return false;
  if (bit < 64) return (usage->bits >> bit) & 1;
  if (bit < 80) return (usage->moreBits >> (bit - 64)) & 1;
  if (bit < 88) return (usage->lastBits >> (bit - 80)) & 1;
  return false;
}

// Uses the same split as VKColorUsageHasBit, and the two must change together. Numbers below 0 or
// above 87 are dropped without a sign.
void VKColorUsageSetBit(VKColorUsage *usage, int32_t bit) {
  if (bit < 0) return;
  if (bit < 64) {
    usage->bits |= 1ull << bit;
  } else if (bit < 80) {
    usage->moreBits = static_cast<uint16_t>(usage->moreBits | (1u << (bit - 64)));
  } else if (bit < 88) {
    usage->lastBits = static_cast<uint8_t>(usage->lastBits | (1u << (bit - 80)));
  }
}

// Tint and blend mode are not compared: a use that differs from a recorded one only in these
// counts as recorded, and VKMarkColorUsage then leaves both unrecorded.
bool VKColorUsageIsMarked(const VKColorUsage *usage, int32_t attributeId, double, int32_t overprint,
                          int32_t) {
  if (!VKColorUsageHasBit(usage, kVKColorUsedBit)) return false;
  const ColorUseRow *row = colorUseRow(attributeId);
  // Cell rows are turned away here although they have bits of their own, so a cell use goes
  // through the full marking each time, which sets the same bits again.
  const bool reportable =
      row != nullptr && (row->text || attributeId == kFillColorID || attributeId == kStrokeColorID);
  if (!reportable) return false;
  if (row->text && !VKColorUsageHasBit(usage, kVKColorTextBit)) return false;
  for (int32_t bit : row->bits) {
    if (bit != 0 && !VKColorUsageHasBit(usage, bit)) return false;
  }
  // A recorded overprinting use covers a later one without overprint, but not the other way round:
  // with bits 1, 13 and 14 set, a text fill with overprint still has to add 15.
  return overprint == 0 || VKColorUsageHasBit(usage, row->overprintBit);
}

// Sets the bits unconditionally and touches no other swatch; the checks and the passing on belong
// to VKMarkColorUsage. An attribute found in neither table still sets bit 1.
void VKSetColorUsageBits(VKColorUsage *usage, int32_t attributeId, int32_t overprint,
                         int32_t blendMode, double tint) {
  VKColorUsageSetBit(usage, kVKColorUsedBit);
  // Only an exact 0 counts; -1 stands for a tint that was not given.
  if (tint == 0) VKColorUsageSetBit(usage, kVKColorZeroTintBit);
  if (const ColorUseRow *row = colorUseRow(attributeId)) {
    if (row->text) VKColorUsageSetBit(usage, kVKColorTextBit);
    for (int32_t bit : row->bits) {
      if (bit != 0) VKColorUsageSetBit(usage, bit);
    }
    if (overprint != 0) VKColorUsageSetBit(usage, row->overprintBit);
  } else {
    const int32_t bit = effectColorBit(attributeId);
    // 0 has to pass this test: the object's drop shadow still gets the general effect bit 55, and
    // only its missing own bit is left out below.
    if (bit >= 0) {
      VKColorUsageSetBit(usage, kVKColorEffectBit);
      if (bit != 0) VKColorUsageSetBit(usage, bit);
    }
  }
  usage->blendModes |= blendModeBits(blendMode);
}

void VKMarkColorUsage(VKDocumentDataRec *document, VKPageItem *, int32_t attributeId,
                      int32_t colorId, int32_t overprint, int32_t blendMode, double tint) {
  if (document == nullptr || document->swatches == nullptr) return;
  if (colorId <= 0 || colorId == document->noneSwatchID) return;
  VKColorData *color = VKFindColorByID(document, colorId);
  if (color == nullptr) return;
  VKColorDataRec &record = color->record;
  if ((record.flags & kVKColorRecordNoColor) != 0) return;
  // Has to come before the bits are set, or each use would look recorded. Leaving here also skips
  // the stops and inks, which were handled when the use was first marked.
  if (VKColorUsageIsMarked(&record.usage, attributeId, tint, overprint, blendMode)) return;

  // The dictionary is made on the first accepted use, so it stays null in a document where no
  // colour was marked.
  if (document->usedColors == nullptr) document->usedColors = new VKBinaryDict();
  if (document->usedColors->objectForKey(record.colorID) == nullptr) {
    document->usedColors->setObjectForKey(color, record.colorID, 0, 0);
  }
  VKSetColorUsageBits(&record.usage, attributeId, overprint, blendMode, tint);

  if (record.swatchKind == kVKSwatchKindGradient && record.gradientStops) {
    markGradientStops(document, &record, attributeId, overprint, blendMode);
    // A gradient ends here and is not looked at as a mixed ink as well.
    return;
  }
  if (record.Model == kColorModelMixedInk && document->inks != nullptr &&
      (record.flags & kVKColorRecordMixedInkResolved) == 0 && record.baseColorID == 0) {
    markMixedInks(document, &record, attributeId, overprint, blendMode);
  }
}

bool VKItemHoldsPlacedPicture(const VKPageItemRec *item) {
  const VKPicBox *picture = item->graphicContent.get();
  if (picture == nullptr) return false;
  if ((item->itemFlags & kItemFlagPictureContainer) == 0) return false;
  if ((item->itemFlags & (kItemFlagNotAPicture | kItemFlagImageListEntry)) != 0) return false;
  const VKPicBoxRec &record = picture->record;
  if (record.Self == 0) return false;
  const bool standIn = (record.flags & kPictureFlagStandIn) != 0 && !record.link &&
                       record.values[kEmbeddedDataWord] == 0;
  return !standIn;
}

bool VKItemHoldsText(const VKPageItemRec *item) {
  return item->itemKind == kVKPageItemTextFrame || item->secondTextLink.read().textPathCount > 0 ||
         (item->itemFlags & kItemFlagHoldsText) != 0;
}

namespace {

// Goes through 7 effects on 4 targets, 28 pairs; markEffectColor drops those that are switched
// off.
void markEffectColors(VKDocumentDataRec *document, VKPageItem *item,
                      const VKTransparencySettings &settings) {
  for (int32_t target = 0; target < kVKTransparencyGroupCount; ++target) {
    for (const EffectColorRow &row : kEffectColorRows) {
      markEffectColor(document, item, row, target, settings.groups[target]);
    }
  }
}

// The blend-mode bits of the item and its picture from their resolved
// settings (pictureSettings is null when the item holds no picture).
void markBlendModes(VKPageItem *item, const VKTransparencySettings &settings,
                    const VKTransparencySettings *pictureSettings) {
  VKPageItemRec &record = item->record;
  for (int32_t target = 0; target < kVKTransparencyGroupCount; ++target) {
    const int32_t mode = settings.groups[target].blending.blendMode;
    // Normal must be left out here, because VKSetItemBlendUsageBits sets kVKItemBlendAny whatever
    // the mode is.
    if (mode != 0) VKSetItemBlendUsageBits(&record, kBlendModeAttributes[target], mode, 0);
  }
  VKPicBox *picture = record.graphicContent.get();
  if (picture == nullptr || pictureSettings == nullptr) return;
  // Written even when the mode is Normal, so the picture's fields follow the resolved settings on
  // each pass instead of adding up like the usage bits.
  picture->record.blendMode = pictureSettings->groups[kVKTransparencyObject].blending.blendMode;
  picture->record.opacity = pictureSettings->groups[kVKTransparencyObject].blending.opacity;
  for (int32_t target = 0; target < kVKTransparencyGroupCount; ++target) {
    const int32_t mode = pictureSettings->groups[target].blending.blendMode;
    // The picture's modes go to the same target bits of the item as its own; kVKItemBlendPicture
    // is what shows that a picture took part.
    if (mode != 0) VKSetItemBlendUsageBits(&record, kBlendModeAttributes[target], mode, 1);
  }
}

}  // namespace

void VKMarkEffectColorsUsage(VKDocumentDataRec *document, VKPageItem *item, int32_t ofPicture) {
  if (document == nullptr || item == nullptr) return;
  VKTransparencySettings settings;
  if (ofPicture != 0) {
    // This check also guards the dereference below, since it fails for an item without
    // graphicContent.
    if (!VKItemHoldsPlacedPicture(&item->record)) return;
    VKResolvePictureTransparency(document, &item->record.graphicContent->record, &settings);
  } else {
    VKResolveItemTransparency(document, &item->record, &settings);
  }
  markEffectColors(document, item, settings);
}

// The flags take bits 1 to 7 and the blend modes bits 8 to 23, so both fit in one word. Object
// attribute 67607 with mode 2 on an item without text gives bits 1, 2, 8 and 10.
void VKSetItemBlendUsageBits(VKPageItemRec *item, int32_t blendAttributeId, int32_t blendMode,
                             int32_t ofPicture) {
  uint32_t bits = kVKItemBlendAny;
  const bool objectOrContent = blendAttributeId == kBlendModeAttributes[kVKTransparencyObject] ||
                               blendAttributeId == kBlendModeAttributes[kVKTransparencyContent];
  if (blendAttributeId == kBlendModeAttributes[kVKTransparencyObject]) bits |= kVKItemBlendObject;
  if (blendAttributeId == kBlendModeAttributes[kVKTransparencyStroke]) bits |= kVKItemBlendStroke;
  if (blendAttributeId == kBlendModeAttributes[kVKTransparencyFill]) bits |= kVKItemBlendFill;
  if (blendAttributeId == kBlendModeAttributes[kVKTransparencyContent]) bits |= kVKItemBlendContent;
  // Stroke and fill modes say nothing about text or picture; only the object and content targets
  // cover them.
  if (objectOrContent) {
    if (ofPicture == 0 && VKItemHoldsText(item)) bits |= kVKItemBlendText;
    if (ofPicture != 0 && item->graphicContent) bits |= kVKItemBlendPicture;
  }
  item->blendUsage |= bits | blendModeBits(blendMode);
}

void VKMarkBlendModesUsage(VKDocumentDataRec *document, VKPageItem *item) {
  if (document == nullptr || item == nullptr) return;
  VKTransparencySettings settings;
  VKResolveItemTransparency(document, &item->record, &settings);
  VKTransparencySettings pictureSettings;
  const VKPicBox *picture = item->record.graphicContent.get();
  // The picture only has to exist here, while effect colours ask for a placed one.
  if (picture != nullptr)
    VKResolvePictureTransparency(document, &picture->record, &pictureSettings);
  markBlendModes(item, settings, picture != nullptr ? &pictureSettings : nullptr);
}

void VKMarkTransparencyUsage(VKDocumentDataRec *document, VKPageItem *item) {
  if (document == nullptr || item == nullptr) return;
  // Resolving reads only attributes and styles, which marking leaves alone:
  // each setting is resolved once for all three steps.
  VKTransparencySettings settings;
  VKResolveItemTransparency(document, &item->record, &settings);
  markEffectColors(document, item, settings);
  const VKPicBox *picture = item->record.graphicContent.get();
  // The settings are large: a picture's are made only for an item that
  // has one, as most have not.
  if (picture == nullptr) {
    markBlendModes(item, settings, nullptr);
    return;
  }
  VKTransparencySettings pictureSettings;
  VKResolvePictureTransparency(document, &picture->record, &pictureSettings);
  // Keeps the two conditions of the single steps apart: effect colours need a placed picture, the
  // blend modes below any picture.
  if (VKItemHoldsPlacedPicture(&item->record)) markEffectColors(document, item, pictureSettings);
  markBlendModes(item, settings, &pictureSettings);
}

void VKMarkPictureSwatches(VKDocumentDataRec *document) {
  if (document == nullptr || document->swatches == nullptr) return;
  constexpr uint32_t kRequired = kVKColorRecordVisible | kVKColorRecordSpotInkAlias;
  constexpr uint32_t kExcluded = kVKColorRecordGradient | kVKColorRecordColorRemovable;
  for (int64_t index = 0; index < document->swatches->count(); ++index) {
    auto *swatch = dynamic_cast<VKColorData *>(document->swatches->objectAtIndex(index));
    if (swatch == nullptr) continue;
    const uint32_t flags = swatch->record.flags;
    // The first test needs both required flags at once; a plain "not zero" would let in each
    // visible swatch.
    if ((flags & kRequired) == kRequired && (flags & kExcluded) == 0) {
      // Sets bit 12 alone: the swatch does not become used (bit 1) and does not enter usedColors.
      VKColorUsageSetBit(&swatch->record.usage, kVKColorPictureBit);
    }
  }
}
