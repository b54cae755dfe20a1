#include "engine/export/VKWriteImageAsEPS.h"

#include "engine/export/EPSWriter.h"
#include "engine/export/VKImageFileWriters.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"

namespace {
constexpr int32_t kCannotWrite = -3;
}  // namespace

int32_t VKWriteImageAsEPS(VKFilePath *destination, VKData *imageData) {
  if (destination == nullptr || imageData == nullptr) return kCannotWrite;
  VKTIFFWriterState bitmap;
  if (VKDecodeImageToBitmap(imageData, &bitmap) == 0 || !bitmap.output) return kCannotWrite;
  auto stream = VKRef<VKOutputStream>::adopt(destination->openOutputStream());
  if (!stream || stream->fileHandle() == nullptr) return kCannotWrite;

  EPSImageDescription description;
  description.path = destination;
  description.pixels = bitmap.output->bytes() + bitmap.imageOffset;
  description.width = bitmap.width;
  description.height = bitmap.height;
  description.imageByteCount = bitmap.imageByteCount;
  description.colorMode = bitmap.colorMode;
  description.bitsPerSample = bitmap.bitsPerSample;
  description.bytesPerPixel = bitmap.bytesPerPixel;
  description.rowBytes = bitmap.rowBytes;
  description.alpha = bitmap.extraSamples != 0 ? 1 : 0;
  auto writer = VKRef<EPSWriter>::adopt(EPSWriter::create(stream.get(), description));
  int32_t status = writer->write(kEPSBinary);
  if (stream->close() != 0) status = kCannotWrite;
  // A file left short (a full disk) is no EPS: it goes, and the caller falls
  // back to the image's own format.
  if (status != 0) {
    destination->removeFile();
    return kCannotWrite;
  }
  return 0;
}
