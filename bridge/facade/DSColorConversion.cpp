// The colour facade's display colours: a swatch record's colour, its RGB and
// CMYK forms, the gradient of a gradient swatch and its CSS text.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bridge/facade/DSColorObject.h"
#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"

namespace {

// The tint as a fraction; an unset (negative) tint is the full colour.
double tintFraction(const VKColorDataRec &record) {
  return record.tint < 0 ? 1.0 : record.tint / 100;
}

double alphaFraction(const VKColorDataRec &record) {
  return record.alpha < 0 ? 1.0 : record.alpha / 100;
}

// An RGB component (0 ... 1) faded toward white by the tint. A tint is ink on
// paper, so a 50 % tint of red shows as pink, not dark red: scaling the
// components toward black would make RGB swatches the one kind that darkens,
// unlike the CMYK and Lab forms here, the engine colours and the page views,
// which all fade toward paper white. These colours only feed display (the
// swatch facade, inspectors), so the RGB swatch follows the same rule.
double faded(double component, double tint) { return 1 - tint * (1 - component); }

uint16_t to16(double fraction) {
  return static_cast<uint16_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535));
}

const VKBinaryDict *swatchesOf(const DSDocumentObject *document) {
  const VKDocumentDataRec *data = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  return data != nullptr ? data->swatches : nullptr;
}

const VKColorDataRec *swatch(const VKBinaryDict *swatches, int32_t id) {
  const auto *color = dynamic_cast<const VKColorData *>(swatches->objectForKey(id));
  return color != nullptr ? &color->record : nullptr;
}

// A platform colour in device RGB (alpha kept).
std::optional<VKPlatformColor> toRGB(const VKPlatformColor &color) {
  const double alpha = color.component(color.numberOfComponents() - 1);
  switch (color.colorSpace()) {
    case VKPlatformColorSpace::calibratedRGB:
      return color;
    case VKPlatformColorSpace::deviceWhite:
      return VKPlatformColor::calibratedRGB(color.component(0), color.component(0),
                                            color.component(0), alpha);
    case VKPlatformColorSpace::deviceCMYK: {
      const uint16_t cmyk[4] = {to16(color.component(0)), to16(color.component(1)),
                                to16(color.component(2)), to16(color.component(3))};
      uint16_t rgb[3] = {};
      VKCMYK16ToRGB16(cmyk, rgb);
      return VKPlatformColor::calibratedRGB(rgb[0] / 65535.0, rgb[1] / 65535.0, rgb[2] / 65535.0,
                                            alpha);
    }
    case VKPlatformColorSpace::custom: {
      const double lab[3] = {color.component(0), color.component(1), color.component(2)};
      uint16_t rgb[3] = {};
      VKLabToRGB16(lab, nullptr, rgb);
      return VKPlatformColor::calibratedRGB(rgb[0] / 65535.0, rgb[1] / 65535.0, rgb[2] / 65535.0,
                                            alpha);
    }
  }
  return std::nullopt;
}

std::optional<VKPlatformColor> toCMYK(const VKPlatformColor &color) {
  if (color.colorSpace() == VKPlatformColorSpace::deviceCMYK) return color;
  const std::optional<VKPlatformColor> rgb = toRGB(color);
  if (!rgb) return std::nullopt;
  double cyan = 0, magenta = 0, yellow = 0, black = 0, alpha = 1;
  VKCMYKFromNSColor(nullptr, &*rgb, &cyan, &magenta, &yellow, &black, &alpha);
  return VKPlatformColor::deviceCMYK(cyan, magenta, yellow, black, alpha);
}

}  // namespace

VKPlatformColor DSColorObject::colorFor(const VKColorDataRec &record) {
  const double tint = tintFraction(record);
  const double alpha = alphaFraction(record);
  const double *values = record.ColorValue;
  switch (record.Space) {
    case 1:
      return VKPlatformColor::deviceCMYK(values[0] / 100 * tint, values[1] / 100 * tint,
                                         values[2] / 100 * tint, values[3] / 100 * tint, alpha);
    case 2:
      // Lab (D50 white) moves toward L 100, a 0, b 0.
      return VKPlatformColor::lab((100 - values[0]) * (1 - tint) + values[0], values[1] * tint,
                                  values[2] * tint, alpha);
    default:
      return VKPlatformColor::calibratedRGB(faded(values[0] / 255, tint),
                                            faded(values[1] / 255, tint),
                                            faded(values[2] / 255, tint), alpha);
  }
}

std::optional<VKPlatformColor> DSColorObject::color() {
  if (nsColor_) return nsColor_;
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr) return std::nullopt;
  if (record->gradientStops) {
    const VKBinaryDict *swatches = swatchesOf(documentObject());
    if (swatches == nullptr) return std::nullopt;
    DSGradient gradient;
    for (int64_t index = 0; index < record->gradientStops->count(); ++index) {
      const auto *stop =
          dynamic_cast<const VKGradientStop *>(record->gradientStops->objectAtIndex(index));
      const VKColorDataRec *stopColor =
          stop != nullptr ? swatch(swatches, stop->record.colorID) : nullptr;
      if (stopColor == nullptr) continue;
      gradient.colors.push_back(*toRGB(colorFor(*stopColor)));
      gradient.locations.push_back(stop->record.Location);
    }
    nsGradientColor_ = std::move(gradient);
  }
  nsColor_ = colorFor(*record);
  return nsColor_;
}

const std::optional<DSGradient> &DSColorObject::gradientColor() const {
  return isGradient() ? nsGradientColor_ : noGradient_;
}

std::optional<VKPlatformColor> DSColorObject::colorAsRGB() {
  if (nsColorAsRGB_) return nsColorAsRGB_;
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr || isGradient()) return std::nullopt;
  const std::optional<VKPlatformColor> own = color();
  if (!own) return std::nullopt;
  nsColorAsRGB_ = record->Space == 1 || record->Space == 2 ? toRGB(*own) : own;
  return nsColorAsRGB_;
}

std::optional<VKPlatformColor> DSColorObject::colorAsCMYK() {
  if (nsColorAsCMYK_) return nsColorAsCMYK_;
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr || isGradient()) return std::nullopt;
  const std::optional<VKPlatformColor> own = color();
  if (!own) return std::nullopt;
  nsColorAsCMYK_ = record->Space == 1 ? own : toCMYK(*own);
  return nsColorAsCMYK_;
}

// A pattern colour has no components, so the toolkit answers -1 for one; the
// platform colours here are never patterns (VKPlatformColorSpace has only
// RGB, CMYK, white and Lab), so a missing CMYK form is the only -1.
int64_t DSColorObject::cmykComponent(int index) {
  const std::optional<VKPlatformColor> cmyk = colorAsCMYK();
  if (!cmyk) return -1;
  return static_cast<int64_t>(std::trunc(std::round(cmyk->component(index) * 10000) / 100));
}

int64_t DSColorObject::rgbComponent(int index) {
  const std::optional<VKPlatformColor> rgb = colorAsRGB();
  if (!rgb) return -1;
  return static_cast<int64_t>(std::round(rgb->component(index) * 255));
}

int64_t DSColorObject::cyan() { return cmykComponent(0); }
int64_t DSColorObject::magenta() { return cmykComponent(1); }
int64_t DSColorObject::yellow() { return cmykComponent(2); }
int64_t DSColorObject::black() { return cmykComponent(3); }
int64_t DSColorObject::red() { return rgbComponent(0); }
int64_t DSColorObject::green() { return rgbComponent(1); }
int64_t DSColorObject::blue() { return rgbComponent(2); }

std::optional<std::string> DSColorObject::gradientHexStr() const {
  const VKBinaryDict *swatches = swatchesOf(documentObject());
  if (swatches == nullptr) return std::nullopt;
  const VKColorDataRec *record = vkColorDataRec();
  std::string text;
  if (record != nullptr && record->gradientStops) {
    for (int64_t index = 0; index < record->gradientStops->count(); ++index) {
      const auto *stop =
          dynamic_cast<const VKGradientStop *>(record->gradientStops->objectAtIndex(index));
      const VKColorDataRec *stopColor =
          stop != nullptr ? swatch(swatches, stop->record.colorID) : nullptr;
      if (stopColor == nullptr) continue;
      const auto percent = static_cast<int64_t>(stop->record.Location * 100 + 0.5);
      const double tint = tintFraction(*stopColor);
      const double *values = stopColor->ColorValue;
      // The stop's bytes at full strength (0 ... 255), then faded by its tint.
      double bytes[3] = {};
      if (stopColor->Space == 1 || stopColor->Space == 2) {
        uint16_t rgb[3] = {};
        if (stopColor->Space == 1) {
          uint16_t cmyk[4];
          for (int ink = 0; ink < 4; ++ink)
            cmyk[ink] =
                static_cast<uint16_t>(std::clamp(values[ink], 0.0, 100.0) / 100 * 65535 + 0.5);
          VKCMYK16ToRGB16(cmyk, rgb);
        } else {
          VKLabToRGB16(values, nullptr, rgb);
        }
        for (int channel = 0; channel < 3; ++channel) bytes[channel] = rgb[channel] / 257.0;
      } else {
        for (int channel = 0; channel < 3; ++channel)
          bytes[channel] = std::clamp(values[channel], 0.0, 255.0);
      }
      // Faded toward white by the stop's tint, for every colour space, so the
      // CSS gradient matches the stop colours drawn on the page (see faded()).
      char hex[8];
      int shown[3];
      for (int channel = 0; channel < 3; ++channel)
        shown[channel] = static_cast<int>(255 - tint * (255 - bytes[channel]) + 0.5);
      std::snprintf(hex, sizeof hex, "#%02X%02X%02X", std::clamp(shown[0], 0, 255),
                    std::clamp(shown[1], 0, 255), std::clamp(shown[2], 0, 255));
      if (text.empty()) {
        text = record->Type == 2 ? "radial-gradient(circle, " : "linear-gradient(to right, ";
      } else {
        text += ", ";
      }
      text += std::string(hex) + " " + std::to_string(percent) + "%";
    }
  }
  if (!text.empty()) text += ")";
  return text;
}
