#include "engine/pdf/reconstruct/text/VKPDFRunJoining.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftTesting.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::rightToLeftText;

std::vector<std::u16string> readStories(const std::string &content) {
  OpenedDocument opened(ardix::testing::rightToLeftPdf(content));
  opened.document->prepareToRead();
  EXPECT_EQ(opened.document->read(), 0);
  return ardix::testing::sortedStoryTexts(opened.document->dataRec);
}

// Each glyph drawn as a string of its own, moved to its place as cairo does
// with Pango's Hebrew and Arabic: the letters joined leftwards, a point
// drawn below its letter and the pen back on the line after it. The word
// reads as written, the point after its letter, no gap inside.
TEST(VKPDFRunJoining, AWordDrawnAGlyphAtATimeIsOneWord) {
  std::ostringstream content;
  content << "BT /F1 10 Tf ";
  const struct {
    char code;
    double x;
    double y;
  } glyphs[] = {{'A', 394.5, 700}, {'w', 396, 697}, {'B', 389, 700}, {'C', 383.5, 700}};
  for (const auto &glyph : glyphs)
    content << "1 0 0 1 " << glyph.x << ' ' << glyph.y << " Tm (" << glyph.code << ") Tj ";
  content << "ET";
  const std::vector<std::u16string> expected{rightToLeftText("AwBC")};
  EXPECT_EQ(readStories(content.str()), expected);
}

// Pango lays a right-to-left line out in runs of one direction and cairo
// draws them from left to right, the glyphs of each right-to-left run
// leftwards in reading order: "ABC 12 DE" (a number between two runs of
// Hebrew) comes as " DE" from its right end, "12", then "ABC " from the
// line's right end. The story reads the line in its order.
TEST(VKPDFRunJoining, RunsOfARightToLeftLineDrawnFromLeftToRightAreReadFromRightToLeft) {
  // Right end 400; "ABC " from 394.5 down to its space at 380.72; "12"
  // (Helvetica digits, 5.56 points) before it from 369.6; " DE" from its
  // space at 366.82 down to E at 355.82.
  const std::string content = "BT /F1 10 Tf 1 0 0 1 366.82 700 Tm " +
                              ardix::testing::leftwardsArray("@DE") +
                              " /F2 10 Tf 1 0 0 1 369.6 700 Tm (12) Tj /F1 10 Tf 1 0 0 1 394.5 "
                              "700 Tm " +
                              ardix::testing::leftwardsArray("ABC@") + " ET";
  const std::vector<std::u16string> expected{rightToLeftText("ABC@12@DE")};
  EXPECT_EQ(readStories(content), expected);
}

}  // namespace
