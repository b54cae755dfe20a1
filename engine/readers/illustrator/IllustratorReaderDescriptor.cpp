/*
 * Describes the Illustrator reader to the engine: which signature and file names lead to it, how a
 * reader is made and what runs after reading. The probe accepts any "%PDF" start, plain PDF files
 * included.
 */
#include "engine/readers/illustrator/IllustratorReaderDescriptor.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/illustrator/IllustratorReader.h"

int32_t VKRecognizeIllustrator(VKInputStream *stream, int32_t) {
  return VKStreamStartsWith(stream, "%PDF", 4) ? 0 : -1;
}

const VKReaderDescriptor &VKIllustratorReaderDescriptor() {
  // Built once, on the first call; later callers share it, so the reference stays valid while the
  // program runs.
  static const VKReaderDescriptor descriptor{
      .name = "Illustrator",
      .documentTypes = {kVKDocumentTypeIllustrator},
      .probes = {{kVKDocumentTypeIllustrator, &VKRecognizeIllustrator}},
      // An Illustrator file is a PDF file: its name decides which comes first.
      .namedExtensions = {".ai", ".ait"},
      .precedesWhenNamed = kVKDocumentTypePDF,
      .make = [](const VKReaderArguments &arguments) -> vkReader::VKDocument * {
        return vkReader::IllustratorReader::create(arguments.path, arguments.stream,
                                                   arguments.settings);
      },
      .takesStream = true,
      .documentController = false,
      .afterRead = &VKCollectImagesForBuiltInPreview,
  };
  return descriptor;
}
