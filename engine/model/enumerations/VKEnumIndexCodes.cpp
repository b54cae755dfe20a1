#include "engine/model/enumerations/VKEnumIndexCodes.h"

#include <iterator>

#include "engine/foundation/io/VKSystemEnvironment.h"

int32_t VKImageResolutionFromIndex(int32_t index) {
  switch (index) {
    case 1:
      return 96;
    case 2:
      return 144;
    case 3:
      return 150;
    case 4:
      return 300;
    default:
      return 72;
  }
}

int32_t VKMeasurementUnitsFromIndex(int32_t index) {
  // Points, Picas, Inches, InchesDecimal, Millimeters, Centimeters, Ciceros,
  // Custom, Agates; then U, Bai, Mils, Pixels, Q, Ha, AmericanPoints.
  constexpr int32_t kCodes[] = {4609, 4610, 4611, 4612, 4613, 4614, 4615, 4620,
                                4618, 0,    0,    0,    4609, 0,    0,    0};
  if (index >= 0 && index < static_cast<int32_t>(std::size(kCodes)) && kCodes[index] != 0) {
    return kCodes[index];
  }
  return VKSystemLanguageType() != 0 ? 4613 : 4609;
}
