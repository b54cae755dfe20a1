// The tinted, rounded components of a colour facade's swatch and its total
// ink.

#include "bridge/facade/DSColorComponents.h"

#include <cmath>

#include "bridge/facade/DSColorObject.h"
#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"

namespace {

// Bits of the swatch record's flag word read here.
constexpr uint32_t kLeftOut = 1u << 14;
constexpr uint32_t kVisible = 1u << 20;

// Halves go away from zero, so 12.5 becomes 13 and a Lab value of -12.5 becomes -13.
double nearest(double value) { return std::round(value); }

// A name that is present but empty counts as unnamed, the same as a null one.
bool named(const VKColorDataRec &record) { return record.Name && record.Name->length() > 0; }

double tintOf(const VKColorDataRec &record) { return record.tint; }

}  // namespace

// The tint is a percentage, so a cyan of 80 at tint 50 gives 40. Rounding comes last, after the
// tint, so only the final figure loses its decimals. The red and L accessors forward here, which
// means the unit of the result follows the swatch's space.
double DSColorComponents::cyanComponent() const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  return record != nullptr ? nearest(record->ColorValue[0] * tintOf(*record) / 100) : -1;
}

double DSColorComponents::magentaComponent() const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  return record != nullptr ? nearest(record->ColorValue[1] * tintOf(*record) / 100) : -1;
}

double DSColorComponents::blueComponent() const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  return record != nullptr ? nearest(record->ColorValue[2] * tintOf(*record) / 100) : -1;
}

// Rounded like its sisters, to a whole percent: a yellow kept to two
// decimals (33.3 beside a cyan of 33) would be the one ink of a swatch that
// the inspector shows differently, which is a slip, not a feature.
double DSColorComponents::yellowComponent() const { return blueComponent(); }

double DSColorComponents::blackComponent() const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  return record != nullptr ? nearest(record->ColorValue[3] * tintOf(*record) / 100) : -1;
}

double DSColorComponents::alphaComponent() const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  return record != nullptr ? nearest(record->alpha * tintOf(*record) / 100) : -1;
}

// Without the swatch this gives zeros rather than -1, which a caller can't tell from black.
DSHSBValues DSColorComponents::hsbColorVals() const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  if (record == nullptr) return {};
  double hsb[3] = {};
  VKRGBToHSB(record->ColorValue[0], record->ColorValue[1], record->ColorValue[2], hsb);
  return {hsb[0], hsb[1], hsb[2]};
}

double DSColorComponents::hueComponent() const {
  if (color_.vkColorDataRec() == nullptr) return -1;
  return nearest(360 * hsbColorVals().hue) / 100;
}

// The record is tested here first because hsbColorVals() would answer 0 for a missing swatch.
// Multiplying by 100, rounding and dividing again keeps two decimals: 0.456 becomes 0.46.
double DSColorComponents::saturationComponent() const {
  if (color_.vkColorDataRec() == nullptr) return -1;
  return nearest(100 * hsbColorVals().saturation) / 100;
}

double DSColorComponents::brightnessComponent() const {
  if (color_.vkColorDataRec() == nullptr) return -1;
  return nearest(100 * hsbColorVals().brightness) / 100;
}

// The result is kept in the swatch record, so it is shared by all facades of that swatch. In the
// cache 0 means not yet computed and -1 means computed, with no sum to show. Nothing here resets
// it, so code that changes the inks, tint or flags has to set it back to 0 to get a new sum.
int64_t DSColorComponents::colorSum() const {
  VKColorDataRec *record = color_.vkColorDataRec();
  DSDocumentObject *document = color_.documentObject();
  if (document == nullptr || record == nullptr) return -1;
  if (record->colorSumCache != 0) return static_cast<int64_t>(record->colorSumCache);
  // Mode 3 is CMYK, which colorMode() gives only to swatches of its two space-based creators; a
  // library swatch therefore ends here with -1, whatever its inks are.
  if (!color_.usage().isAllowedColor() || color_.colorMode() != 3) {
    record->colorSumCache = -1;
    return -1;
  }
  const VKDocumentDataRec *data = document->vkDocumentDataRecPtr();
  if (data == nullptr) return -1;
  const uint32_t excluded = (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7) | kLeftOut;
  // Any one of these rules a swatch out: an excluded flag bit, being the document's none swatch, a
  // missing visible bit, no creator, or having neither a name nor a base colour. An unnamed tint
  // of another swatch passes the last test through its baseColorID.
  if ((record->flags & excluded) != 0 || record->colorID == data->noneSwatchID ||
      (record->flags & kVisible) == 0 || record->SwatchCreatorID == 0 ||
      (!named(*record) && record->baseColorID == 0)) {
    record->colorSumCache = -1;
    return -1;
  }
  // Each ink is rounded before adding, so the sum agrees with the whole percentages: 33.4 + 33.4
  // counts as 66, not 67. The tint is applied to that total, and at 50 gives 33.
  const double sum = nearest(record->ColorValue[0]) + nearest(record->ColorValue[1]) +
                     nearest(record->ColorValue[2]) + nearest(record->ColorValue[3]);
  record->colorSumCache = nearest(sum * tintOf(*record) / 100);
  // A total of 0 is stored as -1, since 0 in the cache would mean not computed and the work would
  // be repeated on every call.
  if (record->colorSumCache == 0) record->colorSumCache = -1;
  return static_cast<int64_t>(record->colorSumCache);
}
