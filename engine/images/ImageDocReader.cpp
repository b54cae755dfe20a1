/*
 * Opens an image stream as a document and takes the reader to the loaded state, without making a
 * page. openFile wraps the stream in a file manager that retains it, switches it to big-endian
 * reads and rewinds it. prepareToRead then sets the progress total, and read takes two steps
 * towards it, so the calls belong in that order.
 */
#include "engine/images/ImageDocReader.h"

#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocumentData.h"

namespace vkReader {

namespace {

constexpr uint16_t kBigEndian = 0x4D4D;

}  // namespace

ImageDocFileMgr::ImageDocFileMgr(ImageDocReader *reader, VKInputStream *stream, uint32_t imageType)
    : reader_(reader), stream_(VKRef<VKInputStream>::retain(stream)), imageType_(imageType) {
  if (!stream_) return;
  stream_->setByteOrder(kBigEndian);
  fileLength_ = stream_->length();
  stream_->seek(0);
}

ImageDocFileMgr::~ImageDocFileMgr() { stream_ = VKRef<VKInputStream>(); }

ImageDocReader *ImageDocReader::create(VKFilePath *path, VKAppPreferences *preferences,
                                       uint32_t imageType) {
  return new ImageDocReader(path, preferences, imageType);
}

ImageDocReader::ImageDocReader(VKFilePath *path, VKAppPreferences *preferences, uint32_t imageType)
    : VKDocument(path, preferences, imageType), imageType_(imageType) {
  dataRec->singleImage = 1;
}

ImageDocReader::~ImageDocReader() { closeFile(); }

int32_t ImageDocReader::openFile(VKInputStream *stream) {
  // An earlier manager goes first, even when the new stream is null, so a failed open leaves no
  // manager behind.
  closeFile();
  if (stream == nullptr) return -1;
  fileManager_ = new ImageDocFileMgr(this, stream, imageType_);
  openedObject_ = stream;
  return 0;
}

void ImageDocReader::closeFile() { VKReleaseAndNull(&fileManager_); }

int64_t ImageDocReader::prepareToRead() {
  dataRec->progressTotal = 1;
  if (fileManager_ == nullptr) return dataRec->progressTotal;
  openedObject_ = fileManager_->stream();
  dataRec->progressTotal += 2;
  dataRec->progressDone = 0;
  return dataRec->progressTotal;
}

int32_t ImageDocReader::read() {
  startReading(true);
  if (openedObject_ == nullptr) return kVKStatusNoFileManager;
  // A cancel in the first step skips the second, and the document is not marked loaded.
  if (stepProgress() || stepProgress()) return kVKStatusCancelled;
  markLoaded();
  return 0;
}

}  // namespace vkReader
