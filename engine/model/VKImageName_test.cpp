/*
 * Checks that one record's counter runs on through successive calls, whatever page each name is
 * for.
 */
#include "engine/model/VKImageName.h"

#include <gtest/gtest.h>

#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocumentData.h"

namespace {

TEST(ImageName, CountsPerDocumentWithTwoDigitsAndThePage) {
  VKDocumentDataRec rec;
  char name[kVKCStringBufferSize];
  VKMakeImageName(&rec, name, 0);
  EXPECT_STREQ(name, "Image01");
  VKMakeImageName(&rec, name, 3);
  EXPECT_STREQ(name, "Image02-p03");
  // Two digits are a minimum width, so the step from 99 must give 100 uncut.
  rec.imageNameCounter = 99;
  VKMakeImageName(&rec, name, 123);
  EXPECT_STREQ(name, "Image100-p123");
  VKMakeImageName(&rec, name, -4);
  EXPECT_STREQ(name, "Image101");
}

}  // namespace
