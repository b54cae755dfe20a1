#pragma once

// The state and result of turning one image XObject into an image file: the
// file data and name, the output size, resolution and colour mode, the
// window of rows and columns converted, the row and predictor state of the
// sample reading, the clipping path and the colour lookup. The last part of
// every VKPDFXObject record; copied with it byte for byte.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/io/VKFileRef.h"

// Bits of the output's flags.
constexpr uint16_t kVKPDFImageOutputSeparation = 1u << 0;
constexpr uint16_t kVKPDFImageOutputAlpha = 1u << 2;
constexpr uint16_t kVKPDFImageOutputSoftMask = 1u << 3;
constexpr uint16_t kVKPDFImageOutputJoinedStrips = 1u << 5;
constexpr int32_t kVKPDFImageOutputPredictorShift = 6;  // bits 6 ... 9

// Entries of each of the lookup's three colour tables.
constexpr int32_t kVKPDFImageLookupEntries = 256;

// A stencil mask painted with an axial or radial shading: the shading's
// colours at kVKPDFStencilShadeSteps even steps of its parameter t, and how
// t follows from a point (u, v) of the image's unit square, where (0, 0) is
// the image's bottom left (its last row). Axial: t = t0 + u * tu + v * tv.
// Radial: the point in the shading's space is origin + u * uAxis +
// v * vAxis, and t is the largest parameter whose circle, between the two
// circles (x, y, r), passes through it. t is clamped to 0 ... 1, as the
// gradients made from shadings extend.
constexpr int32_t kVKPDFStencilShadeSteps = 256;
struct VKPDFStencilShade {
  bool set = false;
  bool radial = false;
  double t0 = 0;
  double tu = 0;
  double tv = 0;
  double origin[2] = {};
  double uAxis[2] = {};
  double vAxis[2] = {};
  double circles[2][3] = {};
  uint8_t ramp[kVKPDFStencilShadeSteps][3] = {};
};

// The shading's parameter t at (u, v) of the image's unit square, clamped to
// 0 ... 1; false where a radial shading paints nothing (no circle of the
// extended family passes through the point).
bool VKPDFStencilShadeAt(const VKPDFStencilShade &shade, double u, double v, double *t);

struct VKPDFImageOutput {
  // The image file made for the image, owned until a consumer takes it, and
  // where its pixels start.
  VKData *data = nullptr;
  int32_t dataOffset = 0;
  VKFileRef file = {};
  int32_t width = 0;
  int32_t height = 0;
  // Pixels per inch.
  double xResolution = 0;
  double yResolution = 0;
  // Rows and columns converted; bottom and right are exclusive.
  int32_t windowTop = 0;
  int32_t windowLeft = 0;
  int32_t windowBottom = 0;
  int32_t windowRight = 0;
  VKRect bounds = {};
  // The TIFF writer's colour mode: 1 bitmap, 2 gray, 3 RGB, 4 CMYK, 255
  // palette.
  int32_t colorMode = 0;
  int32_t bitsPerSample = 0;
  int32_t predictorColors = 0;
  // The ink colour of a one-ink image and the colour a stencil mask paints,
  // 8-bit values.
  uint16_t separationColor[4] = {};
  uint16_t stencilColor[3] = {};
  VKPDFStencilShade stencilShade;
  uint16_t flags = 0;
  // Bytes of one pixel (at least 1), of one predictor row without its tag
  // byte, and of one source row.
  int32_t bytesPerPixel = 0;
  int32_t predictorRowBytes = 0;
  int32_t rowBytes = 0;
  // The current and the previous source row, rowBytes each (the previous
  // one only with a predictor); owned while the rows are read.
  VKData *row = nullptr;
  VKData *previousRow = nullptr;
  // Bytes consumed from the sample buffer or the stream.
  int64_t sampleIndex = 0;
  // The clipping path (borrowed) and its image resource (owned).
  VKData *clipPaths = nullptr;
  VKData *clipResource = nullptr;
  int32_t clipResourceLength = 0;
  double flatness = 0;
  // Red, green and blue tables of kVKPDFImageLookupEntries 16-bit values
  // each (owned), and the colour family of their base.
  VKData *lookup = nullptr;
  int32_t lookupBase = 0;
};

// Frees what the output owns (file data, row buffers, clipping resource,
// lookup) and leaves the pointers null.
void VKPDFImageOutputRelease(VKPDFImageOutput *output);
