// Reads arbitrary bytes as the text of an Illustrator document: the header
// comments (thumbnail included), then the sections with their document
// data, text documents, data blocks, palettes, gradients and art layers
// (their vector art too).

#include <cstddef>
#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFPieceInfo.h"
#include "engine/readers/illustrator/IllustratorReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vkReader::IllustratorReader *reader = vkReader::IllustratorReader::create(nullptr, nullptr, nullptr);
  reader->readAIThumbnail = 1;
  reader->privateData->vectorArtEnabled = 1;
  reader->bodyText = new VKData(data, static_cast<int64_t>(size));
  reader->currentText = reader->bodyText;
  reader->totalBytes = static_cast<int64_t>(size);
  if (reader->readHeaderComments() == 0) reader->readSections();
  reader->release();
  return 0;
}
