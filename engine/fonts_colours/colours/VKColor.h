#pragma once

#include <cstdint>
#include <optional>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "platform/canvas/VKPlatformColor.h"

struct VKColorDataRec;

// Bits of a colour's flag word (VKColorSpec::flags). Bits 3 to 16 are bits 1
// to 14 of a document colour record's flag word, moved up by two.
enum VKColorFlags : uint32_t {
  // The low bit of the flag argument every constructor takes; kept, not
  // interpreted here.
  kVKColorFlagArgument = 0x2,
  // No colour (the None swatch): alpha is forced to 0.
  kVKColorFlagNoColor = 0x8,
  kVKColorFlagGradient = 0x10000,
  // A two-bit value kept for the document record (for gradients, 2 = radial).
  kVKColorFlagModeBitsMask = 0x60000,
};
inline constexpr int kVKColorFlagModeBitsShift = 17;

// Colour spaces of VKColorSpec::space. Any other value is treated as RGB.
enum VKColorSpace : int32_t {
  kVKColorSpaceRGB = 0,
  kVKColorSpaceCMYK = 1,
  kVKColorSpaceLab = 2,
  kVKColorSpaceMixedInk = 3,
};

// Colour models of VKColorSpec::model, numbered as in the document model.
enum VKColorModel : int32_t {
  kVKColorModelSpot = 0,
  kVKColorModelProcess = 1,
  kVKColorModelRegistration = 2,
  kVKColorModelMixedInk = 3,
};

// How a document swatch record keeps the components of a space: a record
// value is the component times the scale (CMYK in percent, Lab as it is, RGB
// and any other space in 0..255), for the first count components.
struct VKColorRecordScale {
  double scale;
  int count;
};
VKColorRecordScale VKColorRecordScaleOfSpace(int32_t space);

// The value of a colour, copied as a whole between colours. A default record
// is the cleared value: everything 0 except tint and alpha, which are 1.
struct VKColorSpec {
  VKRef<VKString> name;
  int32_t colorID = 0;      // the document colour this value came from, 0 for none
  int32_t baseColorID = 0;  // the base colour of a tint, else 0
  int32_t model = 0;        // VKColorModel
  int32_t space = 0;        // VKColorSpace
  int32_t componentCount = 0;
  // RGB and CMYK 0..1; Lab as L 0..100 and a, b -128..128.
  double components[4] = {};
  double tint = 1.0;        // 0..1, 1 is the full colour
  double alpha = 1.0;       // 0..1
  double extraValue = 0.0;  // carried to and from the document record unchanged
  uint32_t flags = 0;       // VKColorFlags
};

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
  // the stops' alpha where the gradient is drawn.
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
  // Drops the platform colour and the gradient stops.
  void releaseCachedObjects();

  // Null for gradient colours.
  const VKPlatformColor *nsColor() const { return nsColor_ ? &*nsColor_ : nullptr; }
  // The gradient stops, not retained; null for solid colours.
  VKArray *gradient() const { return gradient_.get(); }
  double gradientAlphaFactor() const { return gradientAlphaFactor_; }

  // A new solid colour with this value and flag 0 (gradient stops are not
  // carried over).
  VKColor *copy() const override;

  VKColorSpec colorData;

 protected:
  ~VKColor() override = default;

 private:
  VKColor() = default;
  // The steps every constructor ends with.
  VKColor *finish(int32_t flag, bool makePlatformColor);

  std::optional<VKPlatformColor> nsColor_;
  VKRef<VKArray> gradient_;
  double gradientAlphaFactor_ = 1.0;
};
