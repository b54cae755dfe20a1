#include "engine/readers/quark/VKQuarkPicturePreview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKData.h"

namespace {

using vkReader::VKQuarkParsePicturePreview;
using vkReader::VKQuarkPictureParse;
using vkReader::VKQuarkPicturePreview;
using vkReader::VKQuarkPreviewRequest;

// Stored picture data: the header's integers little-endian at their
// offsets, the descriptor at 72 (no bitmap mark), its record kind at 100
// and the records from 104 on.
class StoredPicture {
 public:
  explicit StoredPicture(size_t size) : bytes_(size, 0) { put(16, 0); }
  void put(size_t offset, int32_t value) { std::memcpy(&bytes_[offset], &value, sizeof value); }
  void putBytes(size_t offset, const char *text) {
    std::memcpy(&bytes_[offset], text, std::strlen(text));
  }
  // The bitmap records after a record kind of kind bytes: one skipped
  // record of four bytes, then the size of the bitmap records.
  void bitmapAfter(size_t start, int32_t bitmapSize) {
    put(start, 1);
    put(start + 4, 4);
    put(start + 16, bitmapSize);
  }
  VKRef<VKData> data() const {
    return VKRef<VKData>::adopt(new VKData(bytes_.data(), static_cast<int64_t>(bytes_.size())));
  }

 private:
  std::vector<uint8_t> bytes_;
};

// What one parse decided.
struct Parsed {
  int32_t result = 0;
  int32_t recordKind = 0;
  int32_t skippedRecords = 0;
  int32_t bitmapSize = 0;
  uint8_t flags = 0;
};

Parsed parse(const StoredPicture &picture, int32_t version) {
  VKRef<VKData> data = picture.data();
  VKQuarkPreviewRequest request;
  request.formatVersion = version;
  request.previewData = data.get();
  VKQuarkPictureParse state;
  state.request = &request;
  state.converter.request = &request;
  state.converter.dataLength = data->length();
  state.converter.dataStart = data->bytes();
  state.converter.dataEnd = data->bytes() + data->length();
  Parsed parsed;
  parsed.result = VKQuarkParsePicturePreview(&state);
  parsed.recordKind = state.recordKind;
  parsed.skippedRecords = state.skippedRecords;
  parsed.bitmapSize = state.bitmapSize;
  parsed.flags = request.flags;
  return parsed;
}

TEST(VKQuarkPicturePreview, HeaderValuesOutsideTheDataGiveNoPreview) {
  StoredPicture picture(256);
  picture.put(16, 257);  // declared length beyond the data
  EXPECT_EQ(parse(picture, 2900).result, 0);
  picture.put(16, -1);
  EXPECT_EQ(parse(picture, 2900).result, 0);

  // A descriptor whose record kind leads past the end.
  StoredPicture outside(256);
  outside.put(100, 1000);
  EXPECT_EQ(parse(outside, 2900).result, 0);

  VKQuarkPreviewRequest empty;
  EXPECT_EQ(VKQuarkPicturePreview(&empty), 0);
  EXPECT_EQ(VKQuarkPicturePreview(nullptr), 0);
}

TEST(VKQuarkPicturePreview, TheVersionAndRecordKindChooseVectorOrBitmap) {
  struct Case {
    int32_t version;
    int32_t recordKind;
    bool bitmap;
  };
  // Versions between 11.0 and 12.0 never hold vector pictures.
  for (const Case &test :
       {Case{2900, 30, true}, Case{2816, 30, false}, Case{2816, 22, true}, Case{3071, 40, true}}) {
    SCOPED_TRACE(test.version * 100 + test.recordKind);
    StoredPicture picture(512);
    picture.put(100, test.recordKind);
    picture.bitmapAfter(104 + static_cast<size_t>(test.recordKind), 0);
    const Parsed parsed = parse(picture, test.version);
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.recordKind, test.recordKind);
    // The bitmap road skips the records before the bitmap records.
    EXPECT_EQ(parsed.skippedRecords, test.bitmap ? 1 : 0);
    EXPECT_EQ(parsed.flags, 0);
  }
}

TEST(VKQuarkPicturePreview, RecordKind26IsNotReadAgain) {
  // From 12.0 the record kind is read again at the records' start, unless
  // it is 26 or the records start with "MI".
  StoredPicture kept(512);
  kept.put(100, 26);
  kept.put(104, 40);
  const Parsed twentySix = parse(kept, 3072);
  EXPECT_EQ(twentySix.recordKind, 26);

  StoredPicture reread(512);
  reread.put(100, 12);
  reread.put(104, 8);
  reread.bitmapAfter(108 + 8, 0);
  const Parsed again = parse(reread, 3072);
  EXPECT_EQ(again.recordKind, 8);
  EXPECT_EQ(again.skippedRecords, 1);

  StoredPicture marked(512);
  marked.put(100, 12);
  marked.putBytes(104, "MI");
  EXPECT_EQ(parse(marked, 3072).recordKind, 12);
}

TEST(VKQuarkPicturePreview, ABitmapTheConverterCannotReadLeavesTheFlags) {
  StoredPicture picture(512);
  picture.put(100, 4);
  picture.bitmapAfter(108, 64);  // 64 bytes of zeros as bitmap records
  const Parsed parsed = parse(picture, 2900);
  EXPECT_EQ(parsed.result, 0);
  EXPECT_EQ(parsed.bitmapSize, 64);
  EXPECT_EQ(parsed.flags, 0);
}

}  // namespace
