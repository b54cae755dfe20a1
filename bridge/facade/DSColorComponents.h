#pragma once

// The components of a colour facade's swatch, tinted and rounded: its
// CMYK, RGB or Lab values (by the swatch's space), alpha, the hue,
// saturation and brightness of its RGB values, and the total ink ("colour
// sum", kept in the swatch record). -1 without the swatch. Part of its
// colour facade, which it reaches for the swatch record and the document.

#include <cstdint>

class DSColorObject;

// Hue (0 ... 100, a full turn), saturation and brightness (percent).
struct DSHSBValues {
  double hue = 0;
  double saturation = 0;
  double brightness = 0;
};

class DSColorComponents {
 public:
  explicit DSColorComponents(const DSColorObject &color) : color_(color) {}
  DSColorComponents(const DSColorComponents &) = delete;
  DSColorComponents &operator=(const DSColorComponents &) = delete;

  double cyanComponent() const;
  double magentaComponent() const;
  double yellowComponent() const;
  double blackComponent() const;
  double redComponent() const { return cyanComponent(); }
  double greenComponent() const { return magentaComponent(); }
  double blueComponent() const;
  double LComponent() const { return cyanComponent(); }
  double aComponent() const { return magentaComponent(); }
  double bComponent() const { return blueComponent(); }
  double alphaComponent() const;
  DSHSBValues hsbColorVals() const;
  double hueComponent() const;
  double saturationComponent() const;
  double brightnessComponent() const;
  int64_t colorSum() const;

 private:
  const DSColorObject &color_;
};
