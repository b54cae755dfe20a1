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
