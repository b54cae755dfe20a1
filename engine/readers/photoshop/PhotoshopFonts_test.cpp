// The font set of a type layer registered as document font families, on
// the sample file's type layer.

#include "engine/readers/photoshop/PhotoshopFonts.h"

#include <gtest/gtest.h>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/images/PhotoshopText.h"
#include "engine/model/VKDocumentData.h"
#include "engine/readers/photoshop/testing/PhotoshopTestSupport.h"
#include "testing/ToolOutput.h"

namespace {

using namespace ardix::testing;

TEST(PhotoshopFonts, TypeLayerFontSetBecomesFamilies) {
  const auto path = photoshopCorpus() / "psd-tools-type-layer.psd";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no Photoshop samples";
  auto read = readPhotoshopBytes(readFileBytes(path), true);
  ASSERT_EQ(read.status, 0);
  ASSERT_EQ(read.info().layers.size(), 1u);
  // Not const, because registration writes the family ID and names back into these entries.
  PhotoshopTextRec &text = read.reader->docInfo().layers[0]->textRec;
  ASSERT_EQ(text.fontSet.size(), 4u);
  for (const PhotoshopFontEntry &font : text.fontSet) {
    const std::string name = PhotoshopUTF8(font.postScriptName);
    // Any output means the font is installed. The names could then come from the font itself
    // instead of from splitting its PostScript name, which the checks below expect, so the test
    // skips.
    if (!toolOutput("fc-list -f '%{file}\\n' ':postscriptname=" + name + "'").empty()) {
      GTEST_SKIP() << name << " is installed";
    }
  }

  VKDocumentDataRec *document = read.reader->dataRec;
  // Each style run registers every font of the layer at its size.
  for (const PhotoshopStyleRun &run : text.styleRuns) {
    // Taken by reference so that the results land in text.fontSet, where the later loop reads
    // them.
    for (PhotoshopFontEntry &font : text.fontSet) {
      PhotoshopRegisterTextRunFont(document, &font, run.properties.fontSize);
    }
  }
  // With no style runs the loop above would register nothing.
  ASSERT_FALSE(text.styleRuns.empty());
  const double size = text.styleRuns[0].properties.fontSize;
  ASSERT_GT(size, 0);
  ASSERT_NE(document->fontFamilies, nullptr);
  // Four entries less AdobeInvisFont, which is never registered, leave three families, however
  // many runs repeated the registration.
  EXPECT_EQ(document->fontFamilies->count(), 3);
  for (const PhotoshopFontEntry &font : text.fontSet) {
    const std::string name = PhotoshopUTF8(font.postScriptName);
    SCOPED_TRACE(name);
    if (name == "AdobeInvisFont") {
      EXPECT_EQ(font.familyID, 0);
      continue;
    }
    auto postScriptName = VKRef<VKString>::adopt(new VKString(name.c_str()));
    VKFontNameParts parts;
    // Derives the expected family and style from the PostScript name alone.
    VKSplitFontName(postScriptName.get(), nullptr, &parts);
    EXPECT_EQ(font.familyName, parts.familyPart);
    EXPECT_EQ(font.styleName, parts.stylePart);
    ASSERT_NE(font.familyID, 0);
    const auto *used = static_cast<VKUsedFonts *>(document->usedFonts->objectForKey(font.familyID));
    ASSERT_NE(used, nullptr);
    // Smallest and largest both equal the first run's size, so this holds only while all style
    // runs of the sample share one size.
    EXPECT_EQ(used->smallestSize, size);
    EXPECT_EQ(used->largestSize, size);
  }
}

}  // namespace
