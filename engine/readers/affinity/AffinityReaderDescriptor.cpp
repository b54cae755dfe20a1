#include "engine/readers/affinity/AffinityReaderDescriptor.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/VKAFPRecognize.h"

const VKReaderDescriptor &VKAffinityReaderDescriptor() {
  static const VKReaderDescriptor descriptor = [] {
    VKReaderDescriptor d;
    d.name = "Affinity Publisher";
    d.documentTypes = {kVKDocumentTypeAffinityPublisher};
    d.probes = {{kVKDocumentTypeAffinityPublisher, &VKRecognizeAffinityPublisher}};
    d.make = &VKMakePathReader<vkReader::AFPReader>;
    return d;
  }();
  return descriptor;
}
