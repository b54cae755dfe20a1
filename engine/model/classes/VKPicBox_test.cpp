#include "engine/model/classes/VKPicBox.h"

#include <gtest/gtest.h>

#include <cstring>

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

  VKRef<VKSpillFile> file;
  ASSERT_TRUE(VKSpillPictureImageData(&picture, &file));
  EXPECT_FALSE(picture.imageData);
  EXPECT_TRUE(VKPictureHasImageData(picture));
  // A copy of the record reads the same bytes.
  VKPicBoxRec copy = picture;
  for (const VKPicBoxRec *record : {&picture, &copy}) {
    VKRef<VKData> read = VKPictureImageData(*record);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->length(), static_cast<int64_t>(sizeof bytes));
    EXPECT_EQ(memcmp(read->bytes(), bytes, sizeof bytes), 0);
  }
  // Nothing held: nothing to move.
  EXPECT_FALSE(VKSpillPictureImageData(&picture, &file));
}

}  // namespace
