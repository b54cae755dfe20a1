#include "engine/model/enumerations/VKEnumIndexCodes.h"

#include "engine/foundation/io/VKSystemEnvironment.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"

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
  // Custom, Agates; then U, Bai, Mils, Pixels, Q, Ha, AmericanPoints. The
  // first nine and Pixels (which the model counts in points) have a units
  // code; the region argument matters only for the others, which the
  // user's language decides here instead.
  constexpr int32_t kLastCodedIndex = 8;
  constexpr int32_t kPixelsIndex = 12;
  if ((index >= 0 && index <= kLastCodedIndex) || index == kPixelsIndex) {
    return VKMeasurementUnitsEnumID(index, 0);
  }
  return VKSystemLanguageType() != 0 ? 4613 : 4609;
}
