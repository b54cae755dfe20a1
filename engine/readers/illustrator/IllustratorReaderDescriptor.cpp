#include "engine/readers/illustrator/IllustratorReaderDescriptor.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/illustrator/IllustratorReader.h"

int32_t VKRecognizeIllustrator(VKInputStream *stream, int32_t) {
  return VKStreamStartsWith(stream, "%PDF", 4) ? 0 : -1;
}

const VKReaderDescriptor &VKIllustratorReaderDescriptor() {
  static const VKReaderDescriptor descriptor = [] {
    VKReaderDescriptor d;
    d.name = "Illustrator";
    d.documentTypes = {kVKDocumentTypeIllustrator};
    d.probes = {{kVKDocumentTypeIllustrator, &VKRecognizeIllustrator}};
    // An Illustrator file is a PDF file: its name decides which comes first.
    d.namedExtensions = {".ai", ".ait"};
    d.precedesWhenNamed = kVKDocumentTypePDF;
    d.make = [](const VKReaderArguments &arguments) -> vkReader::VKDocument * {
      return vkReader::IllustratorReader::create(arguments.path, arguments.stream, arguments.settings);
    };
    d.takesStream = true;
    d.documentController = false;
    d.afterRead = [](vkReader::VKDocument *document, const VKAfterReadContext &context) -> int64_t {
      if (context.preview && context.builtInPreview) document->collectImages();
      return 0;
    };
    return d;
  }();
  return descriptor;
}
