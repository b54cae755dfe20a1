#pragma once

// Values the model keeps for the positions of a few IDML enumerations that
// the readers and the writer both convert.

#include <cstdint>

// The resolution in dots per inch of an index in table 130 (Ppi72, Ppi96,
// Ppi144, Ppi150, Ppi300); 72 for other indexes.
int32_t VKImageResolutionFromIndex(int32_t index);
// The model's units code of a measurement-units index (Points, Picas, Inches,
// InchesDecimal, Millimeters, Centimeters, Ciceros, Custom, Agates, U, Bai,
// Mils, Pixels, Q, Ha, AmericanPoints). Units the model has no code for give
// millimetres when the user's preferred language is not English, else points.
int32_t VKMeasurementUnitsFromIndex(int32_t index);
