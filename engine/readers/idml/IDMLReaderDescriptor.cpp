/*
 * Hands out one function-local static record, built on the first call, that ties the IDML document
 * type to its probe and its path-based factory.
 */
#include "engine/readers/idml/IDMLReaderDescriptor.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/VKRecognizeIDML.h"

const VKReaderDescriptor &VKIDMLReaderDescriptor() {
  static const VKReaderDescriptor descriptor{
      .name = "IDML",
      .documentTypes = {kVKDocumentTypeIDML},
      .probes = {{kVKDocumentTypeIDML, &VKRecognizeIDML}},
      .make = &VKMakePathReader<vkReader::IDMLReader>,
  };
  return descriptor;
}
