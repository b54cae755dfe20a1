/*
 * Takes a property list's object number as its layer id unless one is set.
 */
#include "engine/pdf/reconstruct/VKPDFReconstructionStandIn.h"

#include "engine/pdf/content/objects/VKPDFPropertyList.h"

void VKPDFLayerForProperties(VKPDFContext *, VKPDFProperties *properties) {
  if (properties->layerId == 0) properties->layerId = properties->header.objectRef.number;
}
