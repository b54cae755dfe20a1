#include "engine/pdf/reconstruct/text/VKPDFSpacingAccents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLineTesting.h"

namespace {

using ardix::testing::lineText;
using ardix::testing::textChar;

struct Glyph {
  char16_t code;
  double advance;  // the natural advance is 5
};

std::u16string attached(const std::vector<Glyph> &glyphs) {
  VKPDFTextLine line{};
  line.characters = new VKData(sizeof(VKPDFTextChar), 0, 16, 16, true);
  for (const Glyph &glyph : glyphs) {
    VKPDFTextChar character = textChar(glyph.code, 5);
    character.advance = glyph.advance;
    *static_cast<VKPDFTextChar *>(line.characters->appendElements(1, true)) = character;
  }
  VKPDFAttachSpacingAccents(&line);
  std::u16string text = lineText(line);
  line.characters->release();
  return text;
}

// Each spacing accent has its mark; the characters next to the first, the
// second and the last accent's codes, and the ASCII circumflex and tilde,
// have none.
TEST(SpacingAccents, CombiningMarkOfEachAccent) {
  const struct {
    uint16_t code;
    uint16_t mark;
  } cases[] = {
      {0x0060, 0x0300}, {0x00A8, 0x0308}, {0x00AF, 0x0304}, {0x00B4, 0x0301}, {0x00B8, 0x0327},
      {0x02C6, 0x0302}, {0x02C7, 0x030C}, {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x02DA, 0x030A},
      {0x02DB, 0x0328}, {0x02DC, 0x0303}, {0x02DD, 0x030B}, {0x005F, 0},      {0x0061, 0},
      {0x00A7, 0},      {0x00A9, 0},      {0x02C5, 0},      {0x02DE, 0},      {0x005E, 0},
      {0x007E, 0},      {0x0000, 0},      {0xFFFF, 0},      {0x0300, 0},
  };
  for (const auto &sample : cases)
    EXPECT_EQ(VKPDFCombiningAccent(sample.code), sample.mark) << std::hex << sample.code;
}

TEST(SpacingAccents, AccentsDrawnOverALetterBecomeItsCombiningMark) {
  const struct {
    const char *name;
    std::vector<Glyph> glyphs;
    std::u16string expected;
  } cases[] = {
      // The diaeresis drawn first, the dotless i under it.
      {"accent before",
       {{u'a', 5}, {u'\u00A8', 0.25}, {u'\u0131', 5}, {u'v', 5}},
       u"a\u0131\u0308v"},
      // The letter first, the acute accent moved back over it.
      {"accent after", {{u'e', 1}, {u'\u00B4', 4}, {u't', 5}}, u"e\u0301t"},
      // An accent standing on its own keeps its place and form.
      {"spaced accent", {{u'a', 5}, {u'\u00B4', 5}, {u'b', 5}}, u"a\u00B4b"},
      {"accent over a space", {{u'\u00A8', 0.25}, {u' ', 5}}, u"\u00A8 "},
      {"circumflex is a character", {{u'^', 0.25}, {u'a', 5}}, u"^a"},
  };
  for (const auto &test : cases) {
    EXPECT_EQ(attached(test.glyphs), test.expected) << test.name;
  }
}

}  // namespace
