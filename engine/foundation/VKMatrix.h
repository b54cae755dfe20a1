#pragma once

// An affine matrix. A point maps as x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct VKMatrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;
};

void VKMatrixSetIdentity(VKMatrix *matrix);
