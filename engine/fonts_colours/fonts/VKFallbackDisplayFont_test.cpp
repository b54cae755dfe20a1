/*
 * Checks that the search ends at a usable font for each combination of script flags and style
 * class, whichever fonts the machine has. It therefore tests the file, size and name of the
 * result, not a particular face.
 */
#include "engine/fonts_colours/fonts/VKFallbackDisplayFont.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/model/VKDocumentData.h"
#include "platform/text/InstalledFonts.h"

namespace {

TEST(VKFallbackDisplayFont, EndsAtAnInstalledFontOfTheClass) {
  // The last resort of the search is this same font service, so without a default sans font there
  // is nothing to find.
  if (!ardix::platform::DefaultSansFont(false, false)) GTEST_SKIP() << "no fonts installed";
  VKDocumentData *document = new VKDocumentData();
  // The last value sets both script bits at once.
  for (uint32_t flags : {0u, 0x100000u, 0x800000u, 0x900000u}) {
    document->record()->documentFlags = flags;
    for (int styleClass = 0; styleClass < 4; ++styleClass) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << " class " << styleClass);
      std::unique_ptr<ardix::platform::Font> font =
          VKFallbackDisplayFont(document->record(), styleClass, 11);
      ASSERT_NE(font, nullptr);
      EXPECT_TRUE(std::filesystem::exists(font->descriptor().path));
      EXPECT_EQ(font->pointSize(), 11);
      EXPECT_FALSE(font->descriptor().postScriptName.empty());
    }
  }
  std::unique_ptr<ardix::platform::Font> regular = VKFallbackDisplayFont(document->record(), 0, 9);
  std::unique_ptr<ardix::platform::Font> outside = VKFallbackDisplayFont(document->record(), 7, 9);
  // Class 7 is out of range and must give the same face as class 0.
  EXPECT_EQ(outside->descriptor().postScriptName, regular->descriptor().postScriptName);
  EXPECT_NE(VKFallbackDisplayFont(nullptr, 1, 9), nullptr);
  document->release();
}

}  // namespace
