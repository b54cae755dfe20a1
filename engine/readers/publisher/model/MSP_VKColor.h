#pragma once

// A colour of the Publisher object model: RGB or CMYK components (0 to 1)
// with an opacity, a tint and a name, and, for a gradient fill, its stop
// colours. Equality looks at the model, the ink and PANTONE flags, the
// components of the model and the gradient stops only.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKArray;
class VKString;

// The packed RGB value of a system colour by its index. Publisher files name
// no platform palette here, so every index answers 0xFF0000.
int32_t MSP_SystemColor(int32_t index);

class MSP_VKColor : public VKObject {
 public:
  enum Model : int32_t { kRGB = 0, kCMYK = 1 };

  // RGB black, opaque, tint 1, no name.
  MSP_VKColor();
  // A model other than 0 takes c1 to c4 as cyan, magenta, yellow and black;
  // model 0 takes c1 to c3 as red, green and blue.
  MSP_VKColor(int32_t model, double c1, double c2, double c3, double c4, double opacity);
  // Red in bits 16-23, green in 8-15, blue in 0-7; alpha 0 to 255.
  MSP_VKColor(int32_t packed, int32_t alpha);

  int32_t model() const { return model_; }
  double red() const { return red_; }
  double green() const { return green_; }
  double blue() const { return blue_; }
  double cyan() const { return cyan_; }
  double magenta() const { return magenta_; }
  double yellow() const { return yellow_; }
  double black() const { return black_; }
  double opacity() const { return opacity_; }
  // The packed RGB value; model RGB, opaque.
  void setPacked(int32_t packed);

  // Lent; never null.
  const VKString *name() const { return name_; }
  void setName(const char *text);

  int32_t documentNumber() const { return documentNumber_; }
  void setDocumentNumber(int32_t number) { documentNumber_ = number; }
  int32_t inkNumber() const { return inkNumber_; }
  void setInkNumber(int32_t number) { inkNumber_ = number; }
  double tint() const { return tint_; }
  void setTint(double tint) { tint_ = tint; }
  // Set when a style sheet's style takes this colour for its text; kept
  // with the colour, though no later step reads it.
  void markFlag() { usedByStyleSheet_ = 1; }
  bool isInkColour() const { return inkColour_; }
  void setInkColour(bool flag) { inkColour_ = flag; }
  bool isPantone() const { return pantone_; }
  void setPantone(bool flag) { pantone_ = flag; }
  bool isNoColour() const { return noColour_; }
  void setNoColour(bool flag) { noColour_ = flag; }
  // The engine swatch id the conversion gave the colour (0: none).
  int32_t swatchId() const { return swatchId_; }
  void setSwatchId(int32_t id) { swatchId_ = id; }
  // Not retained: the colour a tint is made from.
  MSP_VKColor *baseColour() const { return baseColour_; }
  void setBaseColour(MSP_VKColor *colour) { baseColour_ = colour; }

  int32_t gradientKind() const { return gradientKind_; }
  void setGradientKind(int32_t kind) { gradientKind_ = kind; }
  // The four gradient numbers by index: gradientNumber(0) is gradientNumber1,
  // gradientNumber(3) gradientNumber4.
  double gradientNumber(int index) const { return index >= 0 && index < 4 ? gradient_[index] : 0; }
  void setGradientNumber(int index, double value) {
    if (index >= 0 && index < 4) gradient_[index] = value;
  }
  void addGradientStop(MSP_VKColor *colour);
  int64_t gradientStopCount() const;
  // Lent; null outside the list.
  MSP_VKColor *gradientStopAt(int64_t index) const;

  // C + M + Y + K for CMYK colours, R + G + B otherwise.
  double componentSum() const;
  // CMYK: K is 1; otherwise R, G and B are all 0.
  bool isBlack() const;
  // Makes the colour CMYK from its RGB components on 0-255 (cut toward 0)
  // by the engine's RGB to CMYK conversion (inverted channels, black 0),
  // not with black as the least of C, M and Y: a Publisher colour used as
  // CMYK then gets the values the engine gives the same RGB colour wherever
  // else it converts one, so one document's conversions agree.
  void convertToCMYK();
  // A new colour (count 1) with the model, components, opacity and flags;
  // no name, tint 1, no gradient.
  MSP_VKColor *copyColour() const;
  bool isEqualColour(const MSP_VKColor *other) const;

  bool isEqual(const VKObject *other) const override;

 protected:
  ~MSP_VKColor() override;

 private:
  double red_ = 0;
  double green_ = 0;
  double blue_ = 0;
  double cyan_ = 0;
  double magenta_ = 0;
  double yellow_ = 0;
  double black_ = 0;
  double opacity_ = 1;
  VKString *name_ = nullptr;
  int32_t documentNumber_ = 0;
  int32_t model_ = kRGB;
  int32_t inkNumber_ = 0;
  double tint_ = 1;
  uint8_t usedByStyleSheet_ = 0;
  bool inkColour_ = false;
  bool pantone_ = false;
  bool noColour_ = false;
  double gradient_[4] = {};
  int32_t gradientKind_ = 0;
  VKArray *stops_ = nullptr;
  MSP_VKColor *baseColour_ = nullptr;
  int32_t swatchId_ = 0;
};
