#include "engine/readers/idml/IDMLReaderDescriptor.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/VKRecognizeIDML.h"

const VKReaderDescriptor &VKIDMLReaderDescriptor() {
  static const VKReaderDescriptor descriptor = [] {
    VKReaderDescriptor d;
    d.name = "IDML";
    d.documentTypes = {kVKDocumentTypeIDML};
    d.probes = {{kVKDocumentTypeIDML, &VKRecognizeIDML}};
    d.make = &VKMakePathReader<vkReader::IDMLReader>;
    return d;
  }();
  return descriptor;
}
