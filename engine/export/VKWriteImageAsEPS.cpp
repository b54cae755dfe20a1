/*
 * Turns encoded image data into binary EPS, either in a file or in a byte vector. Both entry
 * points first decode the data to a bitmap, then share one helper that describes that bitmap to
 * EPSWriter and runs it on the given stream. They differ in the stream and in the clean-up: a
 * failed file is removed, a failed vector is emptied.
 */
#include "engine/export/VKWriteImageAsEPS.h"

#include "engine/export/EPSWriter.h"
#include "engine/export/VKImageFileWriters.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"

namespace {

constexpr int32_t kCannotWrite = -3;

// An output stream that appends what is written to a byte vector.
class ByteVectorStream : public VKOutputStream {
 public:
  // The vector is borrowed and must outlive the stream.
  explicit ByteVectorStream(std::vector<uint8_t> *bytes) : bytes_(bytes) {}
  int write(const void *bytes, int64_t n) override {
    // A null pointer is accepted for zero bytes, which appends nothing.
    if (n < 0 || (bytes == nullptr && n > 0)) return finishWith(1);
    const auto *begin = static_cast<const uint8_t *>(bytes);
    bytes_->insert(bytes_->end(), begin, begin + n);
    return finishWith(0);
  }
  int close() override { return finishWith(0); }

 private:
  std::vector<uint8_t> *bytes_;
};

// Writes the decoded image as binary EPS into stream: EPSWriter's status.
int32_t writeEPS(const VKFilePath *namedFor, const VKTIFFWriterState &bitmap,
                 VKOutputStream *stream) {
  EPSImageDescription description;
  description.path = namedFor;
  // The pixels are borrowed from the bitmap's output buffer, so the bitmap must stay alive until
  // the writer returns.
  description.pixels = bitmap.output->bytes() + bitmap.imageOffset;
  description.width = bitmap.width;
  description.height = bitmap.height;
  description.imageByteCount = bitmap.imageByteCount;
  description.colorMode = bitmap.colorMode;
  description.bitsPerSample = bitmap.bitsPerSample;
  description.bytesPerPixel = bitmap.bytesPerPixel;
  description.rowBytes = bitmap.rowBytes;
  description.alpha = bitmap.extraSamples != 0 ? 1 : 0;
  auto writer = VKRef<EPSWriter>::adopt(EPSWriter::create(stream, description));
  return writer->write(kEPSBinary);
}

}  // namespace

int32_t VKWriteImageAsEPS(VKFilePath *destination, VKData *imageData) {
  if (destination == nullptr || imageData == nullptr) return kCannotWrite;
  VKTIFFWriterState bitmap;
  // Decoding comes before opening, so data that cannot be decoded leaves the destination
  // untouched.
  if (VKDecodeImageToBitmap(imageData, &bitmap) == 0 || !bitmap.output) return kCannotWrite;
  auto stream = VKRef<VKOutputStream>::adopt(destination->openOutputStream());
  if (!stream || stream->fileHandle() == nullptr) return kCannotWrite;
  int32_t status = writeEPS(destination, bitmap, stream.get());
  // The stream is closed even after a failed write, and a failing close turns a successful write
  // into a failure.
  if (stream->close() != 0) status = kCannotWrite;
  // A file left short (a full disk) is no EPS: it goes, and the caller falls
  // back to the image's own format.
  if (status != 0) {
    destination->removeFile();
    return kCannotWrite;
  }
  return 0;
}

int32_t VKEncodeImageAsEPS(const VKFilePath *namedFor, VKData *imageData,
                           std::vector<uint8_t> *encoded) {
  if (encoded == nullptr) return kCannotWrite;
  // Cleared before the remaining checks, so that a null or undecodable image also leaves it empty.
  encoded->clear();
  if (imageData == nullptr) return kCannotWrite;
  VKTIFFWriterState bitmap;
  if (VKDecodeImageToBitmap(imageData, &bitmap) == 0 || !bitmap.output) return kCannotWrite;
  auto stream = VKRef<ByteVectorStream>::adopt(new ByteVectorStream(encoded));
  // No close is needed here: the vector stream appends at once and holds nothing back.
  if (writeEPS(namedFor, bitmap, stream.get()) != 0) {
    encoded->clear();
    return kCannotWrite;
  }
  return 0;
}
