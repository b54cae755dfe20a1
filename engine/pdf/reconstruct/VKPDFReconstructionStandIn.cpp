#include "engine/pdf/reconstruct/VKPDFReconstructionStandIn.h"

#include "engine/pdf/content/objects/VKPDFPropertyList.h"

void VKPDFConvertPage(VKPDFContext *, VKPDFPage *) {}

int32_t VKPDFSetUpDocument(VKPDFContext *) { return 0; }

int32_t VKPDFPageRangeHook() { return 0; }

int32_t VKMatchStandardPageSize(double, double) { return 0; }

void VKPDFLayerForProperties(VKPDFContext *, VKPDFProperties *properties) {
  if (properties->layerId == 0) properties->layerId = properties->header.objectRef.number;
}
