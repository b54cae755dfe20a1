#pragma once

// The reader of single image files (TIFF, JPEG and its variants, PNG, GIF,
// BMP) as documents of one page. read sets up an empty document;
// VKReadSingleImageDocument then builds the page and its one picture from
// the bytes that openFile was given.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/model/VKDocument.h"

class VKAppPreferences;
class VKFilePath;
class VKInputStream;

namespace vkReader {

class ImageDocReader;

// The open image file of an image document reader: it holds the stream
// (big-endian reads) from openFile to closeFile.
class ImageDocFileMgr final : public VKObject {
 public:
  ImageDocFileMgr(ImageDocReader *reader, VKInputStream *stream, uint32_t imageType);

  ImageDocReader *reader() const { return reader_; }
  VKInputStream *stream() const { return stream_.get(); }
  uint32_t imageType() const { return imageType_; }
  uint16_t byteOrder() const { return byteOrder_; }
  int64_t fileLength() const { return fileLength_; }

 protected:
  ~ImageDocFileMgr() override;

 private:
  ImageDocReader *reader_ = nullptr;  // not retained: the reader owns this manager
  VKRef<VKInputStream> stream_;
  uint32_t imageType_ = 0;
  uint16_t byteOrder_ = 0x4D4D;
  int64_t fileLength_ = 0;
};

class ImageDocReader : public VKDocument {
 public:
  // A reader of the image document type (kVKDocumentTypeTIFF ...
  // kVKDocumentTypeBMP); the path and preferences may be null.
  static ImageDocReader *create(VKFilePath *path, VKAppPreferences *preferences,
                                uint32_t imageType);

  // 0; -1 when no file manager could be made (no stream).
  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override { return fileManager_; }
  void adjustDefaults() override {}
  // The progress total: 1 without an open file, else 3 (two steps of read,
  // one of the single-image build).
  int64_t prepareToRead() override;
  // The new-document set-up and two progress steps: 0; -8 when openFile was
  // never given a stream; -2 when cancelled. Builds no page.
  int32_t read() override;

  // The stream openFile was given (not owned), replaced by the file
  // manager's stream in prepareToRead.
  VKInputStream *openedObject() const { return openedObject_; }
  uint32_t imageType() const { return imageType_; }

 protected:
  ImageDocReader(VKFilePath *path, VKAppPreferences *preferences, uint32_t imageType);
  ~ImageDocReader() override;

 private:
  ImageDocFileMgr *fileManager_ = nullptr;  // owned
  VKInputStream *openedObject_ = nullptr;   // borrowed
  uint32_t imageType_ = 0;
};

}  // namespace vkReader
