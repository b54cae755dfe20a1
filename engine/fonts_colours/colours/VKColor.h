#pragma once

#include <cstdint>
#include <optional>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/swatches/VKColorSpec.h"
#include "platform/canvas/VKPlatformColor.h"

struct VKColorDataRec;

// The engine's colour: one colour in RGB, CMYK or CIE Lab with a tint and an
// alpha, or a gradient made of colour stops. Every solid colour carries its
// platform colour ready-made (tint applied); gradients carry their stops.
//
// Each colour owns its name string: colours made from another colour or from
// a value record get their own copy of the text.
class VKColor : public VKObject {
 public:
  // A 24-bit RGB value (red in bits 16-23); higher bits are ignored.
  static VKColor *createPacked(int32_t packedRGB, double alpha, int32_t flag);
  // An RGB colour whose three components equal the grey level.
  static VKColor *createGrey(double grey, double alpha, int32_t flag);
  static VKColor *createRGB(double red, double green, double blue, double alpha, int32_t flag);
  static VKColor *createCMYK(double cyan, double magenta, double yellow, double black, double alpha,
                             int32_t flag);
  static VKColor *createLab(double lightness, double a, double b, double alpha, double tint,
                            int32_t flag);
  static VKColor *createCopy(const VKColor *other, int32_t flag);
  static VKColor *createFromSpec(const VKColorSpec &spec, int32_t flag);
  // A colour filled from a document swatch record (see setFromColorRecord).
  static VKColor *createFromRecord(const VKColorDataRec &record, int32_t flag);
  // A gradient colour keeping (and retaining) the stop array, an array of
  // VKGradientData. It has no platform colour; the alpha factor scales
  // the stops' alpha where the gradient is drawn. No drawing gradient is
  // kept here: the page views build it from the stops when they paint.
  static VKColor *createGradient(VKArray *stops, int32_t flag, double alphaFactor);

  // Copies the whole record, with a new string for its name; alpha becomes 0
  // when the record's no-colour flag is set. The platform colour is not
  // rebuilt.
  void setColorData(const VKColorSpec &spec);
  // Takes ids, model, space, values, tint, alpha, the record's flag bits and
  // name from a document swatch record. Record values are scaled to 0..1
  // (CMYK from percent, RGB and any other space from 0..255; Lab as it is);
  // a tint or alpha below 0 (unset) becomes 1. A tint of a base colour is
  // named with its percentage: "Spot A 40%". The platform colour is not
  // rebuilt.
  void setFromColorRecord(const VKColorDataRec &record);
  // Sets the name from UTF-16 units.
  void setName(const char16_t *units, int64_t count);

  // The platform colour of the value with its tint applied: CMYK inks scaled
  // toward 0, RGB moved toward white, Lab moved toward L 100, a 0, b 0.
  VKPlatformColor makeNSColor() const;
  // Drops the platform colour and the gradient stops; the destructor's
  // first step.
  void releaseCachedObjects();

  // The cached platform colour, made with the colour (the accessor every
  // drawing step calls; cachedNSColor is the same); null for gradient colours.
  const VKPlatformColor *nsColor() const { return nsColor_ ? &*nsColor_ : nullptr; }
  const VKPlatformColor *cachedNSColor() const { return nsColor(); }
  // The gradient stops, not retained; null for solid colours.
  VKArray *gradient() const { return gradient_.get(); }
  double gradientAlphaFactor() const { return gradientAlphaFactor_; }
  // The gradient's type as the swatch stores it: 2 radial, else linear.
  int32_t gradientType() const { return gradientType_; }
  void setGradientType(int32_t type) { gradientType_ = type; }

  // A new solid colour with this value and flag 0 (gradient stops are not
  // carried over).
  VKColor *copy() const override;

  VKColorSpec colorData;

 protected:
  ~VKColor() override { releaseCachedObjects(); }

 private:
  // A fresh colour is already cleared: VKColorSpec's defaults are the
  // cleared value (tint and alpha 1, all else 0) and the cached members
  // start empty, so no separate clearing step (clearColorData) runs.
  VKColor() = default;
  // The steps every constructor ends with.
  VKColor *finish(int32_t flag, bool makePlatformColor);

  std::optional<VKPlatformColor> nsColor_;
  VKRef<VKArray> gradient_;
  double gradientAlphaFactor_ = 1.0;
  int32_t gradientType_ = 0;
};
