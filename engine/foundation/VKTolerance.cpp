/*
 * Snaps a percentage in place; NaN fails both range tests and stays.
 */
#include "engine/foundation/VKTolerance.h"

void VKSnapPercent(double *value) {
  if (*value > -0.001 && *value < 0.001) {
    *value = 0;
  } else if (*value > 99.001 && *value < 100.001) {
    *value = 100;
  }
}
