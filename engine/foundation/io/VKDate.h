#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

// The calendar fields of a moment in the user's calendar and local time zone.
class VKDate : public VKObject {
 public:
  // Holds the present moment.
  VKDate();

  // Fills the fields from the present moment, each cut to 16 bits.
  void setCurrentDate();

  int16_t year = 0;
  int16_t month = 0;    // 1 ... 12
  int16_t day = 0;      // 1 ... 31
  int16_t hour = 0;     // 0 ... 23
  int16_t minute = 0;   // 0 ... 59
  int16_t second = 0;   // 0 ... 59
  int16_t weekday = 0;  // 1 Sunday ... 7 Saturday

 protected:
  ~VKDate() override = default;
};
