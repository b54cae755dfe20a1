#pragma once

#include <array>

// A ready-made display colour, the stand-in for the toolkit colour object an
// engine colour caches. It keeps the colour in the space it was made in, with
// its components followed by alpha, as the toolkit colour does; turning it into
// screen RGB is the drawing code's business.

enum class VKPlatformColorSpace {
  calibratedRGB,  // red, green, blue, alpha
  deviceCMYK,     // cyan, magenta, yellow, black, alpha
  deviceWhite,    // white level, alpha
  custom,         // a colour in a space made by the caller: here CIE Lab L, a, b, alpha
};

class VKPlatformColor {
 public:
  static constexpr int kMaximumComponents = 5;

  static VKPlatformColor calibratedRGB(double red, double green, double blue, double alpha) {
    return VKPlatformColor(VKPlatformColorSpace::calibratedRGB, {red, green, blue, alpha}, 4);
  }
  static VKPlatformColor deviceCMYK(double cyan, double magenta, double yellow, double black,
                                    double alpha) {
    return VKPlatformColor(VKPlatformColorSpace::deviceCMYK, {cyan, magenta, yellow, black, alpha},
                           5);
  }
  static VKPlatformColor deviceWhite(double white, double alpha) {
    return VKPlatformColor(VKPlatformColorSpace::deviceWhite, {white, alpha}, 2);
  }
  static VKPlatformColor lab(double lightness, double a, double b, double alpha) {
    return VKPlatformColor(VKPlatformColorSpace::custom, {lightness, a, b, alpha}, 4);
  }

  VKPlatformColorSpace colorSpace() const { return space_; }
  int numberOfComponents() const { return count_; }
  // The component at index (0 .. numberOfComponents() - 1; alpha is last), 0
  // outside that range.
  double component(int index) const {
    return index >= 0 && index < count_ ? components_[index] : 0.0;
  }

 private:
  using Components = std::array<double, kMaximumComponents>;
  VKPlatformColor(VKPlatformColorSpace space, Components components, int count)
      : space_(space), count_(count), components_(components) {}

  VKPlatformColorSpace space_;
  int count_;
  Components components_;
};
