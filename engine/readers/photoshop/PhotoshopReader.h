#pragma once

// The reader of Photoshop documents (psd, file version 1, and psb, file
// version 2). read fills a PhotoshopDocInfo: header values, the image
// resources the model needs, the layer records with their pixels and the
// composite image, both as TIFF files in memory. It builds no pages; the
// model builder does that from the record. The section and layer
// operations are public: other readers drive them on streams that hold only
// parts of a Photoshop file.
//
// Statuses: 0 done, -2 cancelled, -8 not readable (no stream, a wrong
// signature or version, a section that cannot be located).

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/photoshop/PhotoshopRecords.h"

class VKAppPreferences;
class VKFilePath;

// Largest composite or layer image, in pixels: a psb may be 300,000 pixels
// on each side, but its pixels are decoded into memory as 8-bit samples.
// A process may lower or raise it before it reads.
extern int64_t gPhotoshopMaxPixels;

namespace vkReader {

class PhotoshopReader;

// The stream of a Photoshop reader with the byte order of its reads:
// big-endian ("MM") unless set otherwise for data inside a little-endian
// TIFF file.
class PhotoshopFileMgr final : public VKObject {
 public:
  PhotoshopFileMgr(PhotoshopReader *owner, VKInputStream *stream);

  void setByteOrder(uint16_t order) { byteOrder_ = order; }
  uint16_t byteOrder() const { return byteOrder_; }
  VKInputStream *stream() const { return stream_.get(); }
  PhotoshopReader *owner() const { return owner_; }
  int64_t streamLength() const { return streamLength_; }

  uint8_t readByte() { return stream_->readByte(); }
  int16_t readInt16() { return stream_->readUInt16WithOrder(byteOrder_); }
  uint16_t readUInt16() { return static_cast<uint16_t>(readInt16()); }
  uint32_t readUInt32() { return stream_->readUInt32WithOrder(byteOrder_); }
  int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
  int64_t readInt64() { return stream_->readInt64WithOrder(byteOrder_); }
  double readDouble();
  // A length of the file version: 64-bit when wide, else 32-bit unsigned.
  int64_t readLength(bool wide) { return wide ? readInt64() : static_cast<int64_t>(readUInt32()); }
  int64_t position() { return stream_->position(); }
  // A position outside the stream leaves the stream at its end.
  void seek(int64_t offset) { stream_->seek(offset); }
  void skip(int64_t delta) { stream_->seek(stream_->position() + delta); }
  bool atEnd() { return stream_->position() >= streamLength_; }
  int64_t remaining() { return streamLength_ - stream_->position(); }

 protected:
  ~PhotoshopFileMgr() override = default;

 private:
  PhotoshopReader *owner_ = nullptr;  // not retained
  uint16_t byteOrder_ = 0x4D4D;
  VKRef<VKInputStream> stream_;
  int64_t streamLength_ = 0;
};

class PhotoshopReader : public VKDocument {
 public:
  static PhotoshopReader *create(VKFilePath *path, VKAppPreferences *preferences);

  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override { return fileMgr_; }
  void adjustDefaults() override {}
  int64_t prepareToRead() override;
  int32_t read() override;
  // The document's image list: one entry, the whole file as a placed
  // picture (its composite image while the reader holds it).
  int32_t collectImages() override;

  // read without the new-document set-up (fonts, defaults, styles): the
  // sections from the header to the composite image, with the progress
  // steps and the layer groups.
  int32_t readSections();

  PhotoshopDocInfo &docInfo() { return info_; }
  const PhotoshopDocInfo &docInfo() const { return info_; }
  PhotoshopFileMgr *photoshopFileManager() const { return fileMgr_; }

  // File sections.
  int32_t locateSections();
  int32_t readHeader();
  int32_t readColorModeData();
  int32_t readDuotoneData();
  // Image resources.
  int32_t readImageResources();
  int32_t parseImageResources(int64_t length);
  // A length byte and that many Mac Roman bytes, as UTF-8.
  std::string readPascalString();
  // Layer and mask information.
  int32_t readLayerAndMaskInfo(bool readRecords);
  int32_t readLayerRecord();
  int32_t readLayerImages();
  // Gives every layer the names of the groups around it, outermost first,
  // walking from the top of the stack: a section divider of type 1 or 2
  // opens a group, one of type 3 (the group's end marker) closes it. The
  // divider's type, not the name source "lset" and the marker's name
  // "</Layer group>", tells them apart: other programs leave the name
  // source out and name the end marker as they like.
  void assignLayerGroups();
  // A 32-bit count and that many UTF-16 units, at most 1,024 kept; gives the
  // count as read.
  uint32_t readUnicodeString(VKUniStr1024 *destination);
  PhotoshopLayerRec *findLayerByUniqueID(const std::string &uniqueID);
  // Descriptors, linked files, generative fill.
  int32_t parseDescriptor(PhotoshopLayerRec *layer, int64_t length);
  int32_t readTransformList(PhotoshopLayerRec *layer, int64_t length, uint32_t keyCode,
                            const std::string &keyText);
  int32_t readGlobalLayerInfo();
  std::unique_ptr<std::u16string> readGenerativePrompt(int64_t length);
  // Pixels: a whole TIFF file of interleaved 8-bit samples, or null. A
  // layer's channels go to the samples their channel ids name (transparency,
  // id -1, to the last), not by their order in the layer: the order is the
  // file's, and masks (ids -2 and -3) have no sample. 16-bit samples are
  // divided by 257 and 32-bit ones, which hold floating-point values from 0
  // to 1, scaled to 255, in the composite as in layers, before ink samples
  // are inverted and Lab a and b made signed; raw bytes of deeper samples
  // would otherwise land in the picture as noise. Zip data (with and without
  // prediction) is decoded too.
  VKData *readImageData(int32_t width, int32_t height, PhotoshopLayerRec *layer);
  int64_t unpackBits(uint8_t *destination, int64_t count, int64_t planeSize, int32_t code,
                     int32_t stride, int32_t sample);
  // Type layers.
  int32_t readTypeLayer(PhotoshopLayerRec *layer, int64_t length);
  int32_t parseTextEngineData(PhotoshopLayerRec *layer);

 protected:
  PhotoshopReader(VKFilePath *path, VKAppPreferences *preferences);
  ~PhotoshopReader() override;

 private:
  bool isLarge() const { return info_.version == 2; }
  int32_t parseDescriptorAt(PhotoshopLayerRec *layer, int64_t length, int depth);
  int32_t readTransformListAt(PhotoshopLayerRec *layer, int64_t length, uint32_t keyCode,
                              const std::string &keyText, int depth);
  void readLayerMask(PhotoshopLayerRec *layer);
  void readLinkedFileEntries(int64_t blockEnd);

  PhotoshopDocInfo info_;
  VKFilePath *sourcePath_ = nullptr;     // not retained; the base keeps the path
  PhotoshopFileMgr *fileMgr_ = nullptr;  // owned
  VKInputStream *stream_ = nullptr;      // borrowed from the file manager
};

}  // namespace vkReader
