#include "engine/pdf/content/objects/VKPDFImageLookup.h"

#include <algorithm>
#include <cstring>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"

namespace {

constexpr uint16_t kFull = 65535;

// The gray ramp: entry i is 257 i in every table.
void fillGrayRamp(uint16_t *tables) {
  for (int32_t index = 0; index < kVKPDFColorMapEntries; ++index) {
    for (int32_t table = 0; table < 3; ++table) {
      tables[table * kVKPDFColorMapEntries + index] = static_cast<uint16_t>(257 * index);
    }
  }
}

void setEntry(uint16_t *tables, int32_t index, const uint16_t rgb[3]) {
  for (int32_t table = 0; table < 3; ++table)
    tables[table * kVKPDFColorMapEntries + index] = rgb[table];
}

// The family the Indexed lookup's entries are given in.
int32_t lookupBaseFamily(const VKPDFColorSpace &space) {
  if (space.color.sourceModel != 0) return space.color.sourceModel;
  if (space.family == kVKPDFFamilyIndexed && space.innerFamily != 0 &&
      space.innerFamily != kVKPDFFamilySeparation && space.innerFamily != kVKPDFFamilyDeviceN &&
      space.innerFamily != kVKPDFFamilyICCBased) {
    return space.innerFamily;
  }
  return space.color.model;
}

// One lookup entry as RGB by its base family. Gray bases hold black ink
// in the fourth slot.
void entryToRGB(const VKPDFSample &sample, int32_t base, uint16_t rgb[3]) {
  if (base == kVKPDFFamilyCalGray || base == kVKPDFModelGray) {
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint16_t>(kFull - sample.slots[3]);
  } else if (base == kVKPDFModelCMYK || base == kVKPDFModelDeviceN) {
    VKCMYK16ToRGB16(sample.slots, rgb);
  } else {
    // Unit by unit: a copy call for three units, 256 times per image, cost
    // more than the map's other work.
    rgb[0] = sample.slots[0];
    rgb[1] = sample.slots[1];
    rgb[2] = sample.slots[2];
  }
}

// The Indexed lookup through entryToRGB; entries above the highest index
// repeat the last one. False without a lookup. A two-entry lookup of a
// one-bit image that is not of the indexed kind (an image mask given an
// Indexed space) is mapped like any other, with no white first entry: such
// an image is written in the palette mode, whose pixels are indexes into
// the file's colour map, and that map paints a mask white and in its spot
// colour (VKPDFBuildTIFFColorMap); none of its lookup colours is drawn.
bool fillFromIndexedLookup(uint16_t *tables, const VKPDFXObject &xobject, int32_t base) {
  const VKData *samples = xobject.colorSpace.function.samples;
  if (samples == nullptr || samples->count() == 0) return false;
  const auto *entries = reinterpret_cast<const VKPDFSample *>(samples->bytes());
  const int64_t highest = std::min<int64_t>(xobject.colorSpace.function.size, samples->count() - 1);
  for (int32_t index = 0; index < kVKPDFColorMapEntries; ++index) {
    uint16_t rgb[3] = {};
    entryToRGB(entries[std::min<int64_t>(index, highest)], base, rgb);
    setEntry(tables, index, rgb);
  }
  return true;
}

void fillBlackAndWhite(uint16_t *tables) {
  const uint16_t black[3] = {0, 0, 0};
  const uint16_t white[3] = {kFull, kFull, kFull};
  setEntry(tables, 0, black);
  setEntry(tables, 1, white);
}

// The spot colour of an image painted in it, as RGB at full tint.
void fullSpotColorRGB(const VKPDFXObject &xobject, uint16_t rgb[3]) {
  const VKPDFColorEntry &spot = xobject.spotColor;
  const double *whitePoint = xobject.colorSpace.whitePoint;
  // The source values hold the colour's own components as the entry
  // keeps them: Lab doubles, or 16-bit RGB or CMYK.
  if (spot.sourceModel == kVKPDFModelLab) {
    double lab[3];
    memcpy(lab, spot.sourceValues, sizeof lab);
    VKLabToRGB16(lab, whitePoint, rgb);
    return;
  }
  if (spot.sourceModel == kVKPDFModelRGB) {
    memcpy(rgb, spot.sourceValues, 3 * sizeof(uint16_t));
    return;
  }
  if (spot.sourceModel != 0) {
    uint16_t cmyk[4];
    memcpy(cmyk, spot.sourceValues, sizeof cmyk);
    VKCMYK16ToRGB16(cmyk, rgb);
    return;
  }
  switch (spot.model) {
    case kVKPDFModelLab:
      VKLabToRGB16(spot.lab, whitePoint, rgb);
      break;
    case kVKPDFFamilyCalGray:
    case kVKPDFModelGray:
      rgb[0] = rgb[1] = rgb[2] = static_cast<uint16_t>(kFull - spot.cmyk[3]);
      break;
    case kVKPDFModelCMYK:
      VKCMYK16ToRGB16(spot.cmyk, rgb);
      break;
    default:
      std::copy(spot.rgb, spot.rgb + 3, rgb);
      break;
  }
}

// The spot colour at its tint (an unset tint of 0 counts as full).
void spotColorRGB(const VKPDFXObject &xobject, uint16_t rgb[3]) {
  fullSpotColorRGB(xobject, rgb);
  const double tint = xobject.spotColor.tint;
  if (tint > 0 && tint < 1) VKTintRGB16(rgb, tint);
}

}  // namespace

void VKPDFBuildImageLookup(VKPDFXObject *xobject) {
  VKPDFImageOutput &output = xobject->output;
  if (output.colorMode != kVKPDFImageIndexed && xobject->imageKind != kVKPDFImageIndexed) return;
  VKReleaseAndNull(&output.lookup);
  output.lookup = new VKData(sizeof(uint16_t) * 3 * kVKPDFImageLookupEntries, 1, 0, 0, true);
  if (output.lookup->bytes() == nullptr) {
    VKReleaseAndNull(&output.lookup);
    return;
  }
  auto *tables = reinterpret_cast<uint16_t *>(output.lookup->bytes());
  fillGrayRamp(tables);
  const int32_t base = lookupBaseFamily(xobject->colorSpace);
  if (!fillFromIndexedLookup(tables, *xobject, base) && xobject->imageKind == kVKPDFImageBitmap) {
    fillBlackAndWhite(tables);
  }
  output.lookupBase = base;
}

void VKPDFBuildTIFFColorMap(uint16_t *colorMap, const VKPDFXObject *xobject) {
  fillGrayRamp(colorMap);
  const bool mask = (xobject->flags & kVKPDFXObjectImageMask) != 0;
  if (xobject->imageKind == kVKPDFImageBitmap &&
      (mask || (xobject->flags & kVKPDFXObjectSpotPainted) != 0)) {
    const uint16_t white[3] = {kFull, kFull, kFull};
    uint16_t spot[3];
    spotColorRGB(*xobject, spot);
    setEntry(colorMap, 0, white);
    setEntry(colorMap, 1, spot);
    return;
  }
  if (!fillFromIndexedLookup(colorMap, *xobject, lookupBaseFamily(xobject->colorSpace)) &&
      xobject->imageKind == kVKPDFImageBitmap) {
    fillBlackAndWhite(colorMap);
  }
}
