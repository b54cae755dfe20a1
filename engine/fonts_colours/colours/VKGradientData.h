#pragma once

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/foundation/containers/VKObject.h"

// One stop of a gradient colour: its colour and its location along the
// gradient, as stored in the document's gradient stop. Gradient colours keep
// their stops as a VKArray of these, in stop order.
class VKGradientData : public VKObject {
 public:
  // A stop holding (and retaining) the colour.
  static VKGradientData *create(VKColor *color, double location) {
    auto *stop = new VKGradientData();
    stop->color = VKRef<VKColor>::retain(color);
    stop->location = location;
    return stop;
  }

  VKRef<VKColor> color;
  double location = 0.0;

 protected:
  ~VKGradientData() override = default;

 private:
  VKGradientData() = default;
};
