/*
 * Sends texts of several lengths to the length-prefixed form, through a copy and back, expecting
 * the same text; 255 is the longest the length byte can hold.
 */
#include "engine/foundation/strings/VKPString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VKPString, CStringToPStringAndBackGivesTheTextAgain) {
  for (size_t length : {0u, 1u, 17u, 255u}) {
    std::string text(length, 'q');
    char buffer[300];
    std::copy(text.begin(), text.end(), buffer);
    buffer[length] = 0;

    VKCStrToPStr(buffer);
    EXPECT_EQ(static_cast<unsigned char>(buffer[0]), length);
    unsigned char copied[300];
    VKPStrCopy(copied, reinterpret_cast<unsigned char *>(buffer));
    VKPStrToCStr(copied);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(copied)), text);
  }
}

}  // namespace
