#pragma once

// Reading PDF functions into the VKPDFFunction of a colour space: the tint
// transform of a Separation or DeviceN space (its colour at full tint, the
// samples of a sampled function, the compiled program of a calculator
// function), the function of a shading (its end colours c0 and c1), and the
// /C0 and /C1 end colours of exponential functions.

#include <cstdint>

struct VKPDFContext;
struct VKPDFColorSpace;
struct VKPDFObjectRef;

// Sub-functions of a stitching function kept at most.
constexpr int32_t kVKPDFMaxSubFunctions = 16;
// Samples of a tint transform kept at most.
constexpr int32_t kVKPDFMaxFunctionSamples = 65536;
// The document warning of a calculator program that cannot be used: "Corrupt
// Data" with this text.
constexpr const char *kVKPDFCalculatorWarningText = "PostScript Calculator Function";

// The array after a /C0 or /C1 key (the current token) into c0 or c1.
void VKPDFReadEndpointColor(VKPDFContext *context, VKPDFColorSpace *space);
// A shading's /Function value (a reference, or an inline dictionary at "<<"
// for a null reference).
void VKPDFReadShadingFunction(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space);
// The tint transform of a Separation or DeviceN space; sets the space's
// colour at full tint.
void VKPDFReadTintTransform(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space);

// While one lives, the shading functions read form one reading: a function
// object met again (a reference chain or array that comes back to it) is
// not read again; its own values as first read are used instead. Scopes
// nest; the outermost one starts and ends the reading.
class VKPDFFunctionReadingScope {
 public:
  VKPDFFunctionReadingScope();
  ~VKPDFFunctionReadingScope();
  VKPDFFunctionReadingScope(const VKPDFFunctionReadingScope &) = delete;
  VKPDFFunctionReadingScope &operator=(const VKPDFFunctionReadingScope &) = delete;
};

// Callbacks for VKPDFForEachReference whose data is the VKPDFColorSpace.
void VKPDFReadShadingFunctionCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space);
void VKPDFReadTintTransformCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space);
