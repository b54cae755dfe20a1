/*
 * Keeps a colour as separate RGB and CMYK components, with model_ telling which set counts.
 * Constructors and setPacked fill one set and leave the other alone; convertToCMYK derives the
 * second from the first. Gradient stops are colours themselves, held in a list made on first use,
 * so comparing two gradients recurses into their stops.
 */
#include "engine/readers/publisher/model/MSP_VKColor.h"

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"

int32_t MSP_SystemColor(int32_t) { return 0xFF0000; }

MSP_VKColor::MSP_VKColor() : name_(new VKString("")) {}

MSP_VKColor::MSP_VKColor(int32_t model, double c1, double c2, double c3, double c4, double opacity)
    : opacity_(opacity), name_(new VKString("")), model_(model) {
  if (model != kRGB) {
    cyan_ = c1;
    magenta_ = c2;
    yellow_ = c3;
    black_ = c4;
  } else {
    red_ = c1;
    green_ = c2;
    blue_ = c3;
  }
}

MSP_VKColor::MSP_VKColor(int32_t packed, int32_t alpha) : name_(new VKString("")) {
  setPacked(packed);
  // Must follow setPacked, which resets the opacity to 1. Alpha 51 gives 0.2.
  opacity_ = alpha / 255.0;
}

MSP_VKColor::~MSP_VKColor() {
  VKReleaseAndNull(&stops_);
  VKReleaseAndNull(&name_);
  // Only cleared, not released, because the colour never retained it.
  baseColour_ = nullptr;
}

void MSP_VKColor::setPacked(int32_t packed) {
  // Unsigned, so the shifts bring in no sign bits. The top byte is ignored: 0x336699 gives 0.2,
  // 0.4 and 0.6.
  const auto bits = static_cast<uint32_t>(packed);
  red_ = ((bits >> 16) & 0xFF) / 255.0;
  green_ = ((bits >> 8) & 0xFF) / 255.0;
  blue_ = (bits & 0xFF) / 255.0;
  model_ = kRGB;
  opacity_ = 1;
}

void MSP_VKColor::setName(const char *text) {
  name_->clear();
  if (text != nullptr) name_->appendCString(text);
}

void MSP_VKColor::addGradientStop(MSP_VKColor *colour) {
  if (colour == nullptr) return;
  if (stops_ == nullptr) stops_ = new VKArray();
  stops_->addObject(colour);
}

int64_t MSP_VKColor::gradientStopCount() const { return stops_ != nullptr ? stops_->count() : 0; }

MSP_VKColor *MSP_VKColor::gradientStopAt(int64_t index) const {
  return stops_ != nullptr ? static_cast<MSP_VKColor *>(stops_->objectAtIndex(index)) : nullptr;
}

double MSP_VKColor::componentSum() const {
  if (model_ != kRGB) return cyan_ + magenta_ + yellow_ + black_;
  return red_ + green_ + blue_;
}

bool MSP_VKColor::isBlack() const {
  if (model_ == kCMYK) return black_ == 1;
  return red_ == 0 && green_ == 0 && blue_ == 0;
}

// Reads the RGB fields whatever the model was, so they must hold the colour's value before the
// call. They keep it afterwards, but comparisons and sums then use the CMYK set.
void MSP_VKColor::convertToCMYK() {
  model_ = kCMYK;
  const auto channel16 = [](double value) -> uint16_t {
    const double scaled = 255 * value;
    // Not-a-number and out-of-range components end on the channel's limits.
    if (!(scaled > 0)) return 0;
    // Multiplying by 257 spreads 0-255 over the full 16 bits, 255 becoming 65535. A component of
    // 0.5 scales to 127.5, is cut to 127 and gives 32639.
    return static_cast<uint16_t>(257 * (scaled >= 255 ? 255 : static_cast<int>(scaled)));
  };
  const uint16_t rgb[3] = {channel16(red_), channel16(green_), channel16(blue_)};
  uint16_t cmyk[4] = {};
  VKRGB16ToCMYK16(rgb, cmyk);
  cyan_ = cmyk[0] / 65535.0;
  magenta_ = cmyk[1] / 65535.0;
  yellow_ = cmyk[2] / 65535.0;
  black_ = cmyk[3] / 65535.0;
}

// Since stops are left out, the copy of a gradient does not compare equal to its original.
MSP_VKColor *MSP_VKColor::copyColour() const {
  auto *copy = model_ != kRGB ? new MSP_VKColor(model_, cyan_, magenta_, yellow_, black_, opacity_)
                              : new MSP_VKColor(kRGB, red_, green_, blue_, 0, opacity_);
  copy->inkColour_ = inkColour_;
  copy->pantone_ = pantone_;
  copy->noColour_ = noColour_;
  return copy;
}

bool MSP_VKColor::isEqualColour(const MSP_VKColor *other) const {
  if (other == nullptr) return false;
  if (model_ != other->model_) return false;
  if (inkColour_ != other->inkColour_ || pantone_ != other->pantone_) return false;
  // A component that is not a number compares unequal by itself.
  if (model_ == kCMYK) {
    if (cyan_ != other->cyan_ || magenta_ != other->magenta_ || yellow_ != other->yellow_ ||
        black_ != other->black_)
      return false;
  } else if (red_ != other->red_ || green_ != other->green_ || blue_ != other->blue_) {
    return false;
  }
  const int64_t stops = gradientStopCount();
  if (stops != other->gradientStopCount()) return false;
  // Without stops the gradient kind and numbers play no part, so leftovers of them cannot make two
  // plain colours differ.
  if (stops == 0) return true;
  if (gradient_[0] != other->gradient_[0] || gradientKind_ != other->gradientKind_ ||
      gradient_[3] != other->gradient_[3])
    return false;
  // Stops are compared pairwise in order: the same colours in another order are a different
  // gradient.
  for (int64_t i = 0; i < stops; ++i) {
    const MSP_VKColor *stop = gradientStopAt(i);
    if (stop == nullptr || !stop->isEqualColour(other->gradientStopAt(i))) return false;
  }
  return true;
}

bool MSP_VKColor::isEqual(const VKObject *other) const {
  // The cast gives null for an object of another class, which isEqualColour answers with false.
  return isEqualColour(dynamic_cast<const MSP_VKColor *>(other)) ? 1 : 0;
}
