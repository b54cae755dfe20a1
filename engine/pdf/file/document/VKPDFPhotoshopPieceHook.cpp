/*
 * Holds one process-wide reader pointer in an atomic, so that installing a reader and running it
 * may happen on different threads.
 */
#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"

#include <atomic>

namespace {

std::atomic<VKPDFPhotoshopPieceReader> gPieceReader{nullptr};

}  // namespace

VKPDFPhotoshopPieceReader VKPDFSetPhotoshopPieceReader(VKPDFPhotoshopPieceReader reader) {
  return gPieceReader.exchange(reader);
}

void VKPDFRunPhotoshopPieceReader(VKPDFContext *context) {
  if (VKPDFPhotoshopPieceReader reader = gPieceReader.load()) reader(context);
}
