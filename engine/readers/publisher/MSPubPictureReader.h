#pragma once

// The pictures of a Publisher file's picture store: their bytes, inflated
// when compressed, their extensions and their names.

#include <cstdint>

class MSP_VKImage;
class VKData;
class PubText;
class MSPubReader;

class MSPubPictureReader {
 public:
  explicit MSPubPictureReader(MSPubReader &reader) : reader_(reader) {}

  // The picture of a 1-based picture-store index (lent: the store entry
  // keeps it); null when there is none.
  MSP_VKImage *readPicture(int32_t index);
  // Names a frame's picture from its file name, unique in the document.
  void namePicture(MSP_VKImage *picture, const PubText *fileName);
  // The extension of a picture type and its first bytes.
  static const char *extensionFor(int32_t pictureType, const uint8_t *bytes, int64_t length);
  // Inflated zlib data (owned by the caller). The output is sized by the
  // declared size, but never above 256 MiB nor 1032 times the compressed size
  // (deflate's best ratio), so a hostile size cannot claim the memory; it
  // keeps the bytes produced, none when nothing inflates, rather than a block
  // of the declared size whose zero tail would pass for picture data.
  static VKData *inflatedData(const uint8_t *compressed, int64_t compressedSize,
                              int64_t declaredSize);
  static constexpr int64_t kMaximumInflatedBytes = int64_t{256} << 20;
  static constexpr int64_t kMaximumInflateRatio = 1032;

 private:
  MSPubReader &reader_;
};
