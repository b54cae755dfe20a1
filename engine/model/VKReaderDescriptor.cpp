/*
 * Collects the document's images only when both preview flags are set; returns 0 either way.
 */
#include "engine/model/VKReaderDescriptor.h"

#include "engine/model/VKDocument.h"

int64_t VKCollectImagesForBuiltInPreview(vkReader::VKDocument *document,
                                         const VKAfterReadContext &context) {
  if (context.preview && context.builtInPreview) document->collectImages();
  return 0;
}
