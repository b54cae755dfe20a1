#include "engine/foundation/strings/VKFourCharCode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VKFourCharCode, BytesInMemorySpellTheCode) {
  const uint32_t code = VKFourCharCode("PnCo");
  char bytes[4] = {};
  std::memcpy(bytes, &code, sizeof code);
  EXPECT_EQ(std::memcmp(bytes, "PnCo", 4), 0);
  EXPECT_NE(VKFourCharCode("PNCO"), code);
}

}  // namespace
