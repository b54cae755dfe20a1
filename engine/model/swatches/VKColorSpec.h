#pragma once

// A colour's value as the readers and the document's swatch records exchange
// it: model, space, components, tint and alpha. The colour library builds its
// colours on it; the model fills swatch records from it.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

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
