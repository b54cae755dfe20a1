#include "engine/model/classes/VKPicBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(VKPicBox, ImageBytesReadTheSameWhereverTheyWait) {
  const uint8_t bytes[] = {'I', 'I', 42, 0, 9};
  VKPicBoxRec picture;
  EXPECT_FALSE(VKPictureHasImageData(picture));
  EXPECT_FALSE(VKPictureImageData(picture));
  picture.imageData = VKRef<VKData>::adopt(new VKData(bytes, sizeof bytes));
  VKData *held = picture.imageData.get();
  EXPECT_TRUE(VKPictureHasImageData(picture));
  EXPECT_EQ(VKPictureImageData(picture).get(), held);

  // The bytes move to a block of the scratch file, as the reader leaves a
  // large picture's.
  VKRef<VKSpillFile> file;
  ASSERT_TRUE(VKReserveSpilledBytes(&file, held->length(), &picture.spilledImageData));
  ASSERT_TRUE(file->fill(picture.spilledImageData.offset, held->bytes(), held->length()));
  picture.imageData = VKRef<VKData>();
  EXPECT_TRUE(VKPictureHasImageData(picture));
  // A copy of the record reads the same bytes.
  VKPicBoxRec copy = picture;
  for (const VKPicBoxRec *record : {&picture, &copy}) {
    VKRef<VKData> read = VKPictureImageData(*record);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->length(), static_cast<int64_t>(sizeof bytes));
    EXPECT_EQ(memcmp(read->bytes(), bytes, sizeof bytes), 0);
  }
}

// Bytes a reader left to be made are asked for on a read, not before, by
// every copy of the record, and read as spilled bytes are.
TEST(VKPicBox, PendingImageBytesAreMadeWhenRead) {
  class Pending final : public VKPendingImageData {
   public:
    VKSpilledBytes complete() override {
      ++asked;
      if (spilled.empty()) VKSpillBytes(&file, bytes.get(), &spilled);
      return spilled;
    }
    VKRef<VKData> bytes;
    VKRef<VKSpillFile> file;
    VKSpilledBytes spilled;
    int asked = 0;
  };
  const uint8_t bytes[] = {'I', 'I', 42, 0, 7, 7};
  auto pending = std::make_shared<Pending>();
  pending->bytes = VKRef<VKData>::adopt(new VKData(bytes, sizeof bytes));
  VKPicBoxRec picture;
  picture.pendingImageData = pending;
  EXPECT_TRUE(VKPictureHasImageData(picture));
  EXPECT_EQ(pending->asked, 0) << "asking whether there are bytes makes none";
  VKPicBoxRec copy = picture;
  for (const VKPicBoxRec *record : {&picture, &copy}) {
    VKRef<VKData> read = VKPictureImageData(*record);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->length(), static_cast<int64_t>(sizeof bytes));
    EXPECT_EQ(memcmp(read->bytes(), bytes, sizeof bytes), 0);
  }
  EXPECT_EQ(pending->asked, 2);
  // Bytes held in memory are read without asking.
  picture.imageData = VKRef<VKData>::adopt(new VKData(bytes, 2));
  EXPECT_EQ(VKPictureImageData(picture)->length(), 2);
  EXPECT_EQ(pending->asked, 2);
}

}  // namespace
