#pragma once

// The facade of one colour swatch of a read document (an entry of the
// document's swatches, keyed by its colour id): its names, its
// classification (model, space, swatch library, Pantone, gradient), where
// it is used (its usage part), its components and total ink (its
// components part), and its display colours: the colour itself, its RGB and
// CMYK forms, a gradient swatch's gradient and the gradient as CSS text.
//
// A tint fades every colour toward white: CMYK inks and Lab a and b scale
// by the tint, L moves toward 100 and RGB components c become
// 1 - t (1 - c). RGB fades as the other spaces do because a tint is less
// of the colour on white paper, which is how the page views and every
// exporter show it; scaling the RGB components instead would show a 50 %
// tint of red as a dark red that appears nowhere on the page.
//
// Display colours are made on first success and kept. Without the swatch
// every answer is neutral: "?" for names, -1 for numbers and modes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSColorComponents.h"
#include "bridge/facade/DSColorUsage.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSObject.h"
#include "platform/canvas/VKPlatformColor.h"

struct VKColorDataRec;

// A gradient of display colours at locations 0 ... 1, in device RGB.
struct DSGradient {
  std::vector<VKPlatformColor> colors;
  std::vector<double> locations;
};

class DSColorObject : public DSObject {
 public:
  static VKRef<DSColorObject> create(uint32_t colorId, DSDocumentObject *document);

  std::optional<std::string> title() const override { return unifiedName(); }
  bool isUsed() const override;
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  // The swatch record, found by id on first use; null once the document's
  // data is gone.
  VKColorDataRec *vkColorDataRec() const;

  std::string name() const;
  // The name, in square brackets for the built-in kinds.
  std::string unifiedName() const;
  // 0 spot, 1 process, 2 registration, 3 mixed ink, 4 gradient, -1 other.
  int32_t colorType() const;
  // 1 RGB, 2 CMYK, 3 Lab, -1 other.
  int64_t space() const;
  int32_t swatchCreator() const;
  bool colorIsPantone() const;
  // 0 HSB, 1 RGB, 2 Lab, 3 CMYK, 4 gradient, 5 mixed ink, 6-33 swatch
  // libraries, -1 none.
  int32_t colorMode() const;
  bool isGradient() const;
  int64_t gradientType() const;
  int32_t angleType() const;

  // The swatch's parts, as long-lived as the facade.
  const DSColorUsage &usage() const { return usage_; }
  const DSColorComponents &components() const { return components_; }

  // The display colour of a swatch record.
  static VKPlatformColor colorFor(const VKColorDataRec &record);
  // The swatch's colour (its own values, also for a gradient swatch, whose
  // gradient is made at the same time).
  std::optional<VKPlatformColor> color();
  // None for gradient swatches.
  std::optional<VKPlatformColor> colorAsRGB();
  std::optional<VKPlatformColor> colorAsCMYK();
  // Made by color(); none before.
  const std::optional<DSGradient> &gradientColor() const;
  // Whole percentages of the CMYK form, 0-255 values of the RGB form; -1
  // without one.
  int64_t cyan();
  int64_t magenta();
  int64_t yellow();
  int64_t black();
  int64_t red();
  int64_t green();
  int64_t blue();
  // "linear-gradient(to right, #RRGGBB P%, ...)" or "radial-gradient(circle,
  // ...)"; "" without stops; none without the document's swatches.
  std::optional<std::string> gradientHexStr() const;

 protected:
  DSColorObject(uint32_t colorId, DSDocumentObject *document);
  ~DSColorObject() override = default;

 private:
  int64_t cmykComponent(int index);
  int64_t rgbComponent(int index);

  std::shared_ptr<DSDocumentLink> link_;
  mutable VKColorDataRec *record_ = nullptr;  // borrowed
  std::optional<VKPlatformColor> nsColor_;
  std::optional<VKPlatformColor> nsColorAsRGB_;
  std::optional<VKPlatformColor> nsColorAsCMYK_;
  std::optional<DSGradient> nsGradientColor_;
  std::optional<DSGradient> noGradient_;
  DSColorUsage usage_{*this};
  DSColorComponents components_{*this};
};
