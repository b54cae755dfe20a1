#pragma once

// The preview's finishing steps of Photoshop and one-image documents, which
// the image-document work builds: until then they do nothing and answer 0.

#include <cstdint>

namespace vkReader {
class VKDocument;
}

// Turns a read Photoshop document into the model.
int32_t VKBuildImageDocumentModel(vkReader::VKDocument *document, int32_t options);
// Runs the image reader's build on what openFile was given.
int32_t VKReadSingleImageDocument(vkReader::VKDocument *document);
