#include "engine/pdf/reconstruct/text/VKPDFVerticalColumns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::OpenedDocument;

constexpr int32_t kVerticalStory = 2;

struct Frame {
  std::u16string text;
  int32_t orientation = 0;
  VKRect bounds{};
  VKMatrix transform{};
};

// The text frames of the document with their stories, without returns.
std::vector<Frame> textFrames(const VKDocumentDataRec *data) {
  std::vector<Frame> frames;
  for (VKSpread *spread : ardix::testing::documentSpreads(data)) {
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get();
      for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
        const VKPageItemRec &item = static_cast<VKPageItem *>(items->objectAtIndex(index))->record;
        const VKStoryRec *story = item.storyLink->story;
        if (story == nullptr || !story->text) continue;
        const auto *units = reinterpret_cast<const char16_t *>(story->text->bytes());
        Frame frame;
        for (int64_t at = 0; at < story->text->count(); ++at) {
          if (units[at] != u'\r') frame.text += units[at];
        }
        frame.orientation = story->storyPreference.StoryOrientation;
        frame.bounds = item.geometricBounds;
        frame.transform = item.ItemTransform;
        frames.push_back(frame);
      }
    }
  }
  return frames;
}

// A page whose font F1 shows two-byte codes 1 to 8 as the ideographs and
// kana of kText, an em wide, without an embedded program.
constexpr char16_t kText[] = u"\u65E5\u672C\u8A9E\u3067\u66F8\u304F\u7E26\u66F8";
std::string ideographPdf(const std::string &content) {
  std::ostringstream map;
  map << "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def "
         "1 begincodespacerange <0000> <FFFF> endcodespacerange 8 beginbfchar ";
  for (int code = 1; code <= 8; ++code) {
    char line[64];
    std::snprintf(line, sizeof line, "<%04X> <%04X> ", code,
                  static_cast<unsigned>(kText[code - 1]));
    map << line;
  }
  map << "endbfchar endcmap end end";
  const std::string cmap = map.str();
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << "
                    "/F1 5 0 R >> >> /Contents 4 0 R >>");
  builder.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                           "\nendstream");
  builder.addObject(5,
                    "<< /Type /Font /Subtype /Type0 /BaseFont /WenQuanYiMicroHei /Encoding "
                    "/Identity-H /DescendantFonts [6 0 R] /ToUnicode 7 0 R >>");
  builder.addObject(6,
                    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /WenQuanYiMicroHei "
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                    "/DW 1000 >>");
  builder.addObject(
      7, "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream");
  builder.addObject(8, "<< /Producer (cairo 1.16.0 \\(https://cairographics.org\\)) >>");
  builder.endRevision(" /Info 8 0 R");
  return builder.text();
}

// Columns set glyph by glyph as cairo sets Pango's vertical text: each
// upright glyph a string of its own at its place, one em below the one
// before (give or take its own vertical origin), the second column 30
// points left of the first. They make one vertical story in an upright
// frame around the columns, read column by column from the right.
TEST(VKPDFVerticalColumns, GlyphsStackedInColumnsMakeAVerticalStory) {
  std::ostringstream content;
  content << "BT /F1 20 Tf ";
  const double jitter[] = {0, -3, 2, 0};
  for (int column = 0; column < 2; ++column) {
    for (int row = 0; row < 4; ++row) {
      const double x = 300 - 30 * column;
      const double y = 350 - 20 * row + jitter[row];
      char glyph[80];
      std::snprintf(glyph, sizeof glyph, "1 0 0 1 %g %g Tm <%04X> Tj ", x, y, column * 4 + row + 1);
      content << glyph;
    }
  }
  content << "ET";
  OpenedDocument opened(ideographPdf(content.str()));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<Frame> frames = textFrames(opened.document->dataRec);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].text, std::u16string(kText));
  EXPECT_EQ(frames[0].orientation, kVerticalStory);
  // Upright: the transform only moves the frame onto its page.
  EXPECT_EQ(frames[0].transform.a, 1);
  EXPECT_EQ(frames[0].transform.b, 0);
  EXPECT_EQ(frames[0].transform.c, 0);
  EXPECT_EQ(frames[0].transform.d, 1);
  // Around both columns: from x 270 to 320, and some 80 points down from
  // the first glyphs' tops (page y 400 - 350 - an em's ascent).
  const VKRect &bounds = frames[0].bounds;
  EXPECT_LT(bounds.left, 271);
  EXPECT_GT(bounds.right, 319);
  EXPECT_LT(bounds.right - bounds.left, 62);
  EXPECT_GT(bounds.bottom - bounds.top, 75);
}

// Fewer than three glyphs on top of each other stay lines of text.
TEST(VKPDFVerticalColumns, TwoStackedGlyphsStayHorizontal) {
  OpenedDocument opened(
      ideographPdf("BT /F1 20 Tf 1 0 0 1 300 350 Tm <0001> Tj 1 0 0 1 300 330 Tm <0002> Tj ET"));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  for (const Frame &frame : textFrames(opened.document->dataRec))
    EXPECT_NE(frame.orientation, kVerticalStory);
}

// dvipdfmx writes Japanese vertically with an Identity-V font: its two
// columns make one vertical story in an upright frame where they stand
// (pdftotext puts them at x 218.3 to 243.1, y 12.8 down to 58.8).
TEST(VKPDFVerticalColumnsCorpus, AFontThatWritesVerticallyMakesAVerticalStory) {
  const std::filesystem::path file = ardix::testing::corpusFile("pdf/pdfjs-vertical.pdf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
  std::ifstream stream(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  OpenedDocument opened(bytes);
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<Frame> frames = textFrames(opened.document->dataRec);
  ASSERT_FALSE(frames.empty());
  const Frame &frame = frames[0];
  EXPECT_EQ(frame.text, u"\u3042\u3044\u3046\u3048\u304A\u65E5\u672C\u8A9E");
  EXPECT_EQ(frame.orientation, kVerticalStory);
  EXPECT_EQ(frame.transform.b, 0);
  EXPECT_EQ(frame.transform.c, 0);
  EXPECT_NEAR(frame.bounds.left, 218.3, 3);
  EXPECT_NEAR(frame.bounds.right, 243.1, 3);
}

}  // namespace
