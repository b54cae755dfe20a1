#include "bridge/facade/VKReaderTable.h"

#include <algorithm>
#include <vector>

#include "engine/images/ImageReaderDescriptor.h"
#include "engine/pdf/reconstruct/reading/VKPDFReaderDescriptor.h"
#include "engine/readers/affinity/AffinityReaderDescriptor.h"
#include "engine/readers/idml/IDMLReaderDescriptor.h"
#include "engine/readers/illustrator/IllustratorReaderDescriptor.h"
#include "engine/readers/indesign/InDesignReaderDescriptor.h"
#include "engine/readers/photoshop/PhotoshopReaderDescriptor.h"
#include "engine/readers/photoshop/PhotoshopTIFF.h"
#include "engine/readers/publisher/PublisherReaderDescriptor.h"
#include "engine/readers/quark/QuarkReaderDescriptor.h"

std::span<const VKReaderDescriptor *const> VKReaderDescriptors() {
  // One row per format, in probe order.
  static const std::vector<const VKReaderDescriptor *> table = {
      &VKInDesignReaderDescriptor(),  &VKQuarkReaderDescriptor(),
      &VKPDFReaderDescriptor(),       &VKIllustratorReaderDescriptor(),
      &VKPhotoshopReaderDescriptor(), &VKImageReaderDescriptor(&VKReadTIFFPhotoshopLayers),
      &VKIDMLReaderDescriptor(),      &VKAffinityReaderDescriptor(),
      &VKPublisherReaderDescriptor(),
  };
  return table;
}

const VKReaderDescriptor *VKReaderDescriptorFor(uint32_t documentType) {
  for (const VKReaderDescriptor *descriptor : VKReaderDescriptors()) {
    const auto &types = descriptor->documentTypes;
    if (std::find(types.begin(), types.end(), documentType) != types.end()) return descriptor;
  }
  return nullptr;
}
