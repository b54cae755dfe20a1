/*
 * Forwards both calls: the type test goes to the model's document types, the finishing read to the
 * document helper with the source stream in its context.
 */
#include "bridge/conversion/DSSingleImageRead.h"

#include "bridge/facade/DSDocumentHelper.h"
#include "engine/model/VKDocumentTypes.h"

bool DSIsSingleImageType(uint32_t documentType) {
  return VKIsSingleImageDocumentType(documentType);
}

int64_t DSFinishSingleImageRead(uint32_t documentType, vkReader::VKDocument *reader,
                                VKInputStream *stream) {
  VKAfterReadContext context;
  context.stream = stream;
  return DSDocumentHelper::afterRead(documentType, reader, context);
}
