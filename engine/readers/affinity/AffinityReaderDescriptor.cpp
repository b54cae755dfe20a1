/*
 * Describes the Affinity Publisher reader: its document type, the probe that recognises it and the
 * function that makes it. The static is built once, on the first call.
 */
#include "engine/readers/affinity/AffinityReaderDescriptor.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/VKAFPRecognize.h"

const VKReaderDescriptor &VKAffinityReaderDescriptor() {
  static const VKReaderDescriptor descriptor{
      .name = "Affinity Publisher",
      .documentTypes = {kVKDocumentTypeAffinityPublisher},
      .probes = {{kVKDocumentTypeAffinityPublisher, &VKRecognizeAffinityPublisher}},
      .make = &VKMakePathReader<vkReader::AFPReader>,
  };
  return descriptor;
}
