/*
 * Builds colours from packed values, components, swatch records or other colours, and derives the
 * platform colour that drawing uses. The factories fill colorData first and end in finish, which
 * sets the argument flag and, for solid colours, caches the platform colour. The setters change
 * colorData alone, so a platform colour cached earlier keeps the old value after them.
 */
#include "engine/fonts_colours/colours/VKColor.h"

#include <initializer_list>

#include "engine/foundation/strings/VKCString.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/swatches/VKColorNames.h"

namespace {

constexpr int64_t kNameCapacity = 64;
constexpr int64_t kNameGrowStep = 64;

// Fills the leading components and leaves the others as they were. The count is stored as given,
// not taken from the list, so the two must agree.
void setProcessValue(VKColorSpec *spec, int32_t space, int32_t count,
                     std::initializer_list<double> components) {
  spec->model = kVKColorModelProcess;
  spec->space = space;
  spec->componentCount = count;
  int index = 0;
  for (double component : components) spec->components[index++] = component;
}

// Record bits that setFromColorRecord takes over (no colour, paper, black,
// registration, spot-ink alias, gradient); in the colour's flag word they sit
// two bits higher.
constexpr uint32_t kRecordFlagsTaken =
    (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7) | (1u << 13) | (1u << 14);
// Record bit 1 thus becomes flag bit 3, and record bit 14 becomes flag bit 16.
constexpr int kRecordFlagShift = 2;

// A record's tint or alpha percentage as a colour keeps it: 0..1, with an
// unset (negative) value taken as the full value.
double fractionOfPercent(double percent) {
  // 40 gives 0.4, -1 gives 1 and 0 stays 0. There is no upper limit: 150 gives 1.5.
  if (percent > 0.0) return percent / 100.0;
  if (percent < 0.0) return 1.0;
  return 0.0;
}

}  // namespace

// Only the lowest bit of flag counts, so 2 acts like 0. This must run after colorData is complete,
// because makeNSColor reads the value, tint and alpha from it.
VKColor *VKColor::finish(int32_t flag, bool makePlatformColor) {
  colorData.flags = (colorData.flags & ~kVKColorFlagArgument) |
                    ((static_cast<uint32_t>(flag) & 1u) ? kVKColorFlagArgument : 0u);
  if (makePlatformColor) nsColor_ = makeNSColor();
  return this;
}

VKColor *VKColor::createPacked(int32_t packedRGB, double alpha, int32_t flag) {
  auto *color = new VKColor();
  const auto packed = static_cast<uint32_t>(packedRGB);
  // 0x336699 splits into 51, 102 and 153, giving 0.2, 0.4 and 0.6.
  setProcessValue(
      &color->colorData, kVKColorSpaceRGB, 3,
      {((packed >> 16) & 0xFF) / 255.0, ((packed >> 8) & 0xFF) / 255.0, (packed & 0xFF) / 255.0});
  color->colorData.alpha = alpha;
  return color->finish(flag, true);
}

VKColor *VKColor::createGrey(double grey, double alpha, int32_t flag) {
  return createRGB(grey, grey, grey, alpha, flag);
}

VKColor *VKColor::createRGB(double red, double green, double blue, double alpha, int32_t flag) {
  auto *color = new VKColor();
  setProcessValue(&color->colorData, kVKColorSpaceRGB, 3, {red, green, blue});
  color->colorData.alpha = alpha;
  return color->finish(flag, true);
}

VKColor *VKColor::createCMYK(double cyan, double magenta, double yellow, double black, double alpha,
                             int32_t flag) {
  auto *color = new VKColor();
  setProcessValue(&color->colorData, kVKColorSpaceCMYK, 4, {cyan, magenta, yellow, black});
  color->colorData.alpha = alpha;
  return color->finish(flag, true);
}

VKColor *VKColor::createLab(double lightness, double a, double b, double alpha, double tint,
                            int32_t flag) {
  auto *color = new VKColor();
  // Lab components are stored unscaled, so lightness stays on its 0..100 range, as makeNSColor
  // expects.
  setProcessValue(&color->colorData, kVKColorSpaceLab, 3, {lightness, a, b});
  color->colorData.alpha = alpha;
  color->colorData.tint = tint;
  return color->finish(flag, true);
}

VKColor *VKColor::createCopy(const VKColor *other, int32_t flag) {
  // The other colour must not be null. Its argument flag is not inherited: finish replaces it with
  // the one passed here.
  return createFromSpec(other->colorData, flag);
}

VKColor *VKColor::createFromSpec(const VKColorSpec &spec, int32_t flag) {
  auto *color = new VKColor();
  color->setColorData(spec);
  return color->finish(flag, true);
}

VKColor *VKColor::createFromRecord(const VKColorDataRec &record, int32_t flag) {
  auto *color = new VKColor();
  color->setFromColorRecord(record);
  return color->finish(flag, true);
}

VKColor *VKColor::createGradient(VKArray *stops, int32_t flag, double alphaFactor) {
  auto *color = new VKColor();
  color->colorData.flags |= kVKColorFlagGradient;
  // The stop array is shared with the caller, not duplicated, so later changes to it show in this
  // colour.
  color->gradient_ = VKRef<VKArray>::retain(stops);
  color->gradientAlphaFactor_ = alphaFactor;
  return color->finish(flag, false);
}

void VKColor::setColorData(const VKColorSpec &spec) {
  colorData = spec;
  if (colorData.flags & kVKColorFlagNoColor) colorData.alpha = 0.0;
  // The name needs its own string because setName edits the existing one in place; a shared string
  // would rename the source colour too.
  if (spec.name) colorData.name = VKRef<VKString>::adopt(new VKString(spec.name.get()));
}

void VKColor::setFromColorRecord(const VKColorDataRec &record) {
  colorData.colorID = record.colorID;
  colorData.baseColorID = record.baseColorID;
  colorData.model = record.Model;
  colorData.space = record.Space;
  colorData.componentCount = record.colorValueCount;
  // The space decides how many values are read and their divisor: a CMYK value of 40 becomes 0.4,
  // an RGB value of 255 becomes 1.
  const VKColorRecordScale scale = VKColorRecordScaleOfSpace(record.Space);
  for (int index = 0; index < scale.count; ++index) {
    colorData.components[index] = record.ColorValue[index] / scale.scale;
  }
  colorData.tint = fractionOfPercent(record.tint);
  colorData.alpha = fractionOfPercent(record.alpha);
  colorData.extraValue = record.extraValue;

  const uint32_t taken = kRecordFlagsTaken << kRecordFlagShift;
  // The bits taken over are cleared before the record's are merged in, so none linger from an
  // earlier value. Flags outside these two groups survive.
  colorData.flags = (colorData.flags & ~(taken | kVKColorFlagModeBitsMask)) |
                    ((record.flags & kRecordFlagsTaken) << kRecordFlagShift) |
                    ((record.modeBits & 3u) << kVKColorFlagModeBitsShift);
  // This has to follow both the alpha and the flag steps, or the record's alpha would make a
  // no-colour entry visible again.
  if (colorData.flags & kVKColorFlagNoColor) colorData.alpha = 0.0;

  // Dropped first, so a record without a name does not leave the previous one behind.
  colorData.name = VKRef<VKString>();
  if (record.Name) {
    // The percentage is the record's own, so a 29 % tint is named 29 %.
    const double tintPercent = record.tint < 0.0 ? 100.0 : record.tint;
    char name[kVKCStringBufferSize];
    VKTintedColorName(name, record.Name->cString(), record.baseColorID != 0, tintPercent);
    colorData.name = VKRef<VKString>::adopt(new VKString(name));
  }
}

// Replaces the whole name, reusing the string if there is one. The units must not come from this
// colour's own name, which is cleared before they are read.
void VKColor::setName(const char16_t *units, int64_t count) {
  if (colorData.name) {
    colorData.name->clear();
  } else {
    colorData.name = VKRef<VKString>::adopt(new VKString(0, kNameCapacity, kNameGrowStep));
  }
  colorData.name->appendUniChars(units, count);
}

VKPlatformColor VKColor::makeNSColor() const {
  const double tint = colorData.tint;
  const double *value = colorData.components;
  if (colorData.space == kVKColorSpaceCMYK) {
    // An ink of 0.8 at tint 0.5 becomes 0.4. Alpha is passed on apart from the tint.
    return VKPlatformColor::deviceCMYK(value[0] * tint, value[1] * tint, value[2] * tint,
                                       value[3] * tint, colorData.alpha);
  }
  if (colorData.space == kVKColorSpaceLab) {
    // L 40 at tint 0.5 becomes 60 * 0.5 + 40 = 70, while a and b are halved.
    return VKPlatformColor::lab((100.0 - value[0]) * (1.0 - tint) + value[0], value[1] * tint,
                                value[2] * tint, colorData.alpha);
  }
  // A component of 0.2 at tint 0.5 becomes 1 - 0.8 * 0.5 = 0.6; tint 1 changes nothing and tint 0
  // gives white.
  auto towardWhite = [tint](double component) { return 1.0 - (1.0 - component) * tint; };
  return VKPlatformColor::calibratedRGB(towardWhite(value[0]), towardWhite(value[1]),
                                        towardWhite(value[2]), colorData.alpha);
}

// Afterwards nsColor() and gradient() return null, while colorData stays usable.
void VKColor::releaseCachedObjects() {
  nsColor_.reset();
  gradient_ = VKRef<VKArray>();
}

// The platform colour is computed anew from the value, and the gradient factor and type return to
// their defaults.
VKColor *VKColor::copy() const { return createFromSpec(colorData, 0); }
