#pragma once

#include <cstdint>

// Tolerance tests, snapping and rounding of coordinates, angles and
// percentages. A NaN argument makes every comparison false.

// True when -tolerance <= a - b <= tolerance. Inline: page reconstruction
// compares positions, sizes and tints this way hundreds of thousands of
// times a document.
inline bool VKDifferenceWithin(double a, double b, double tolerance) {
  const double difference = a - b;
  return -tolerance <= difference && difference <= tolerance;
}
// The same test under the name the geometry code uses.
bool VKNearlyEqual(double a, double b, double tolerance);

// 0 when -0.025 <= value <= 0.025, else the value.
double VKSnapNearZero(double value);
// 0 when -tolerance <= value <= tolerance, else the value.
double VKSnapToZero(double value, double tolerance);
// The floor or else the ceiling of the value when it lies closer than
// tolerance, else the value.
double VKSnapToWhole(double value, double tolerance);

// Rounds half away from zero to three decimals; whole values stay as they
// are.
double VKRoundTo3Decimals(double value);
// Rounds half away from zero to one decimal.
double VKRoundTo1Decimal(double value);
// The whole number next further from zero (the value itself when whole).
double VKRoundAwayFromZero(double value);
// True when both round away from zero to the same whole number
// (VKSameWholeValue).
bool VKSameWholeNumber(double a, double b);

double VKDegreesToRadians(double degrees);

// Brings an angle into (-180, 180], snapping it to 0, 90, 180 or -90 when it
// lies closer than tolerance to one of them (270 comes out as -90).
double VKNormalizeAngle(double degrees, double tolerance);

// A value strictly between -0.001 and 0.001 becomes 0; one strictly between
// 99.001 and 100.001 becomes 100; others stay.
void VKSnapPercent(double *value);
