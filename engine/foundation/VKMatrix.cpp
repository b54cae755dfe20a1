/*
 * Resets a matrix by assigning a default one: a and d 1, the rest 0.
 */
#include "engine/foundation/VKMatrix.h"

void VKMatrixSetIdentity(VKMatrix *matrix) { *matrix = VKMatrix{}; }
