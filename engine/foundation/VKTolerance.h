#pragma once

// Tolerance tests, snapping and rounding of coordinates and percentages.

// A value strictly between -0.001 and 0.001 becomes 0; one strictly between
// 99.001 and 100.001 becomes 100; others stay.
void VKSnapPercent(double *value);
