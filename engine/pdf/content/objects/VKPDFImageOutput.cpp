#include "engine/pdf/content/objects/VKPDFImageOutput.h"

void VKPDFImageOutputRelease(VKPDFImageOutput *output) {
  VKReleaseAndNull(&output->data);
  VKReleaseAndNull(&output->row);
  VKReleaseAndNull(&output->previousRow);
  VKReleaseAndNull(&output->clipResource);
  VKReleaseAndNull(&output->lookup);
}
