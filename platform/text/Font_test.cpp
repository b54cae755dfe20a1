#include "platform/text/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/text/FontFallback.h"
#include "platform/text/LayoutManager.h"
#include "testing/SfntTestFont.h"

namespace ardix::platform {
namespace {

std::vector<uint8_t> readFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Font, MadeByNameFamilyAndSize) {
  std::unique_ptr<Font> serif = Font::WithPostScriptName("LiberationSerif-Bold", 10);
  ASSERT_TRUE(serif) << "fonts-liberation is not installed";
  EXPECT_EQ(serif->postScriptName(), "LiberationSerif-Bold");
  EXPECT_TRUE(serif->isBold());
  EXPECT_FALSE(serif->isItalic());
  EXPECT_FALSE(Font::WithPostScriptName("LiberationSerif-Bol", 10)) << "exact names only";

  std::unique_ptr<Font> boldItalic = Font::WithFamily("DejaVu Sans", true, true, 10);
  ASSERT_TRUE(boldItalic);
  EXPECT_TRUE(boldItalic->isBold() && boldItalic->isItalic());
  // A family without italic faces answers with its regular face.
  std::unique_ptr<Font> cjk = Font::WithFamily("WenQuanYi Micro Hei", false, true, 10);
  ASSERT_TRUE(cjk);
  EXPECT_FALSE(cjk->isItalic());
  EXPECT_FALSE(Font::WithFamily("No Such Family Anywhere", false, false, 10));

  std::unique_ptr<Font> larger = serif->withSize(20);
  ASSERT_TRUE(larger);
  EXPECT_TRUE(larger->isSameFace(*serif));
  EXPECT_EQ(larger->postScriptName(), serif->postScriptName());
  EXPECT_DOUBLE_EQ(larger->ascender(), 2 * serif->ascender());
  EXPECT_DOUBLE_EQ(larger->defaultLineHeight(), 2 * serif->defaultLineHeight());
}

TEST(Font, MetricsGlyphsAndOutlines) {
  std::unique_ptr<Font> font = Font::WithFamily("DejaVu Sans", false, false, 20);
  ASSERT_TRUE(font);
  // DejaVu Sans: 2048 units per em, ascent 1901, descent -483, no line gap.
  EXPECT_NEAR(font->ascender(), 1901 * 20.0 / 2048, 1e-9);
  EXPECT_NEAR(font->descender(), -483 * 20.0 / 2048, 1e-9);
  EXPECT_NEAR(font->leading(), 0, 1e-9);
  EXPECT_GT(font->capHeight(), font->xHeight());
  EXPECT_LT(font->underlinePosition(), 0);
  EXPECT_GT(font->strikethroughPosition(), 0);
  const CanvasRect box = font->boundingBox();
  EXPECT_LT(box.y, 0);
  EXPECT_GT(box.height, font->ascender());
  EXPECT_GT(font->glyphCount(), 1000);
  std::optional<uint32_t> glyph = font->glyphForCharacter('o');
  ASSERT_TRUE(glyph);
  EXPECT_NEAR(font->advanceOfGlyph(*glyph), font->advanceOfCharacter('o'), 1e-9);
  // "o" is two closed contours above the baseline (y downwards).
  CanvasPath outline = font->glyphPath(*glyph);
  int contours = 0;
  for (const CanvasPath::Element &element : outline.elements()) {
    if (element.kind == CanvasPath::Kind::moveTo) ++contours;
    if (element.kind != CanvasPath::Kind::close) {
      EXPECT_LE(element.points[0].y, 0.5);
    }
  }
  EXPECT_EQ(contours, 2);
  EXPECT_TRUE(font->glyphPath(3).isEmpty()) << "the space has no outline";
  EXPECT_TRUE(font->glyphPath(9999999).isEmpty());
  EXPECT_EQ(font->advanceOfGlyph(9999999), 0);
}

// Fonts share one FreeType library: fonts opened, drawn, shaped and closed
// on several threads at once, from files and from memory, each give what a
// font opened alone gives.
TEST(Font, FontsOnSeveralThreadsAtOnce) {
  std::unique_ptr<Font> reference = Font::WithFamily("DejaVu Sans", false, false, 12);
  ASSERT_TRUE(reference);
  const FontDescriptor descriptor = reference->descriptor();
  const std::vector<uint8_t> program = readFile(descriptor.path);
  const uint32_t glyph = reference->glyphForCharacter('g').value_or(0);
  ASSERT_NE(glyph, 0u);
  const double advance = reference->advanceOfGlyph(glyph);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&, thread] {
      for (int round = 0; round < 25; ++round) {
        std::unique_ptr<Font> font = thread % 2 == 0 ? Font::FromDescriptor(descriptor, 12)
                                                     : Font::FromData(program, 24)->withSize(12);
        std::vector<uint8_t> pixels(32 * 32, 255);
        GreyPixels target{pixels.data(), 32, 32, 32, 0, 0, 32, 32};
        if (!font || font->advanceOfGlyph(glyph) != advance ||
            !font->drawGlyph(glyph, 20, 4, 8, true, false, target) ||
            std::count(pixels.begin(), pixels.end(), 255) == 32 * 32 ||
            font->harfBuzzFont() == nullptr) {
          ++mismatches;
        }
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// The fonts of one face at every size share the face: each still answers as
// a font of its own would, with the character map it last chose, while the
// others work on other threads.
TEST(Font, FontsOfOneFaceAtManySizesAnswerAsTheirOwn) {
  std::unique_ptr<Font> reference = Font::WithPostScriptName("LiberationSans", 10);
  ASSERT_TRUE(reference);
  const FontDescriptor descriptor = reference->descriptor();
  // U+00A5 is the yen sign in the Unicode map and code 0xA5 the bullet in
  // the Macintosh map, which a look-up by code leaves chosen.
  const double yen = reference->advanceOfCharacter(0xA5);
  std::unique_ptr<Font> other = reference->withSize(20);
  ASSERT_TRUE(other && other->glyphForCode(0xA5));
  const double bullet = other->advanceOfCharacter(0xA5) / 2;
  ASSERT_NE(yen, bullet) << "the maps differ at 0xA5";
  EXPECT_EQ(reference->advanceOfCharacter(0xA5), yen) << "the other size chose its map only";
  EXPECT_TRUE(reference->isSameFace(*other));

  const uint32_t glyph = reference->glyphForCharacter('g').value_or(0);
  ASSERT_NE(glyph, 0u);
  const size_t elements = reference->glyphPath(glyph).elements().size();
  auto drawn = [&](const Font &font) {
    std::vector<uint8_t> pixels(32 * 32, 255);
    GreyPixels target{pixels.data(), 32, 32, 32, 0, 0, 32, 32};
    if (!font.drawGlyph(glyph, 20, 4, 8, true, false, target)) pixels.clear();
    return pixels;
  };
  const std::vector<uint8_t> pixels = drawn(*reference);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&, thread] {
      for (int round = 0; round < 20; ++round) {
        const double size = 6 + (thread * 20 + round) % 17;
        std::unique_ptr<Font> font =
            round % 2 == 0 ? Font::FromDescriptor(descriptor, size) : reference->withSize(size);
        if (!font) {
          ++mismatches;
          continue;
        }
        const bool byCode = thread % 2 == 1;
        if (byCode && !font->glyphForCode(0xA5)) ++mismatches;
        const double expected = (byCode ? bullet : yen) * size / 10;
        if (std::abs(font->advanceOfCharacter(0xA5) - expected) > 1e-9 ||
            font->glyphPath(glyph).elements().size() != elements ||
            font->glyphForCharacter('g') != glyph || drawn(*font) != pixels ||
            font->harfBuzzFont() == nullptr || font->cairoFontFace() == nullptr)
          ++mismatches;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(Font, ProgramsFromDocumentsAreChecked) {
  std::unique_ptr<Font> installed = Font::WithFamily("DejaVu Sans", false, false, 12);
  ASSERT_TRUE(installed);
  std::vector<uint8_t> program = readFile(installed->descriptor().path);
  ASSERT_FALSE(program.empty());
  std::unique_ptr<Font> embedded = Font::FromData(program, 12);
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->postScriptName(), "DejaVuSans");
  EXPECT_EQ(embedded->displayName(), "DejaVu Sans");
  EXPECT_NEAR(embedded->ascender(), installed->ascender(), 1e-9);
  std::unique_ptr<Font> resized = embedded->withSize(24);
  ASSERT_TRUE(resized);
  EXPECT_TRUE(resized->isSameFace(*embedded));
  EXPECT_FALSE(resized->isSameFace(*installed)) << "another program, though equal";

  const std::vector<std::vector<uint8_t>> broken = {
      {},
      {0, 1, 0, 0},
      std::vector<uint8_t>(program.begin(), program.begin() + 12),
      std::vector<uint8_t>(program.begin(), program.begin() + 400),
      std::vector<uint8_t>(4096, 0xFF),
  };
  for (const std::vector<uint8_t> &bytes : broken) {
    std::unique_ptr<Font> font = Font::FromData(bytes, 12);
    if (font) {
      // Whatever FreeType accepts must answer without reading out of bounds.
      font->glyphPath(1);
      font->harfBuzzFont();
      font->ascender();
    }
    std::unique_ptr<Font> fallback = Font::FromDataOrFallback(bytes, 12);
    ASSERT_TRUE(fallback) << bytes.size();
    EXPECT_DOUBLE_EQ(fallback->pointSize(), 12);
  }
}

TEST(Font, MissingCharactersComeFromTheFallbackFace) {
  std::shared_ptr<const Font> font(Font::WithFamily("DejaVu Sans", false, false, 12));
  ASSERT_TRUE(font);
  EXPECT_EQ(FontForCharacter(font, 'A'), font);
  std::shared_ptr<const Font> chinese = FontForCharacter(font, 0x4E2D);
  ASSERT_TRUE(chinese) << "no installed face has U+4E2D";
  EXPECT_NE(chinese->familyName(), "DejaVu Sans");
  EXPECT_TRUE(chinese->glyphForCharacter(0x4E2D));
  EXPECT_DOUBLE_EQ(chinese->pointSize(), 12);
  EXPECT_EQ(FontForCharacter(font, 0x4E2D), chinese) << "cached";
  EXPECT_FALSE(FontForCharacter(nullptr, 'A'));

  // Shaped text uses it for that character only.
  AttributedString text(u"a\u4E2Db", {{std::string(NSFontAttributeName), font}});
  ShapedParagraph shaped = ShapeParagraph(text, {0, 3}, WritingDirection::natural);
  ASSERT_EQ(shaped.glyphs.size(), 3u);
  EXPECT_EQ(shaped.glyphs[0].font, font);
  EXPECT_EQ(shaped.glyphs[1].font, chinese);
  EXPECT_EQ(shaped.glyphs[2].font, font);
  EXPECT_NE(shaped.glyphs[1].glyph, 0u);
}

// A TeX font has letters and spacing accents but no accented letters: an
// accented letter is drawn from its letter and its accent in that font,
// the accent centred on the letter, not from another face.
TEST(Font, AccentedLettersAFontLacksAreDrawnFromItsLetterAndAccent) {
  const std::string path = "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";
  std::vector<uint8_t> program = readFile(path);
  if (program.empty()) GTEST_SKIP() << "no " << path;
  std::shared_ptr<const Font> font(Font::FromData(program, 10));
  ASSERT_TRUE(font);
  ASSERT_FALSE(font->glyphForCharacter(0x00EA));
  ASSERT_TRUE(font->glyphForCharacter('e'));
  ASSERT_TRUE(font->glyphForCharacter(0x02C6));
  AttributedString text(u"t\u00EAte", {{std::string(NSFontAttributeName), font}});
  ShapedParagraph shaped = ShapeParagraph(text, {0, 4}, WritingDirection::natural);
  ASSERT_EQ(shaped.glyphs.size(), 5u);
  const ShapedGlyph &letter = shaped.glyphs[1];
  const ShapedGlyph &accent = shaped.glyphs[2];
  EXPECT_EQ(letter.font, font);
  EXPECT_EQ(accent.font, font);
  EXPECT_EQ(letter.glyph, *font->glyphForCharacter('e'));
  EXPECT_EQ(accent.glyph, *font->glyphForCharacter(0x02C6));
  EXPECT_EQ(letter.character, 1u);
  EXPECT_EQ(accent.character, 1u);
  EXPECT_DOUBLE_EQ(accent.advance, 0);
  const double accentWidth = font->advanceOfGlyph(accent.glyph);
  EXPECT_NEAR(accent.offsetX, -(letter.advance + accentWidth) / 2, 1e-9);
  // The i takes its dotless form under a diaeresis.
  AttributedString naive(u"na\u00EFve", {{std::string(NSFontAttributeName), font}});
  ShapedParagraph parts = ShapeParagraph(naive, {0, 5}, WritingDirection::natural);
  ASSERT_EQ(parts.glyphs.size(), 6u);
  EXPECT_EQ(parts.glyphs[2].glyph, *font->glyphForCharacter(0x0131));
  EXPECT_EQ(parts.glyphs[3].glyph, *font->glyphForCharacter(0x00A8));
}

// A glyph name leads to the first glyph that bears it, whether the face
// searches its names or has made its index of them (after a few names), in
// each kind of program that has names; a name no glyph bears leads nowhere.
TEST(Font, GlyphNamesLeadToTheFirstGlyphThatBearsThem) {
  const char *paths[] = {
      "/usr/share/fonts/type1/urw-base35/P052-Roman.t1",
      "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  int checked = 0;
  for (const char *path : paths) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> program = readFile(path);
    if (program.empty()) continue;
    std::shared_ptr<const Font> font(Font::FromData(program, 10));
    ASSERT_TRUE(font);
    std::map<std::string, uint32_t> first;
    for (uint32_t glyph = 0; glyph < static_cast<uint32_t>(font->glyphCount()); ++glyph) {
      const std::string name = font->glyphName(glyph);
      if (!name.empty()) first.emplace(name, glyph);
    }
    ASSERT_GT(first.size(), 100u);
    EXPECT_FALSE(font->glyphForName("no-such-glyph-name"));
    for (const auto &[name, glyph] : first) {
      EXPECT_EQ(font->glyphForName(name.c_str()), std::optional<uint32_t>(glyph)) << name;
    }
    EXPECT_FALSE(font->glyphForName("no-such-glyph-name"));
    EXPECT_FALSE(font->glyphForName(""));
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "none of the fonts is installed";
}

// Hebrew, Arabic with its vowel marks and Japanese set in a font without
// them (a Latin serif and a font that is not installed) draw no missing
// glyph where an installed face has the character.
TEST(Font, NoScriptDrawsMissingGlyphsWhereAFaceHasIt) {
  const char16_t *texts[] = {u"\u05DE\u05D5\u05E6\u05E8 12",
                             u"\u0645\u064E\u0642\u064E\u0627\u0644\u064E\u0629\u064C",
                             u"\u7E26\u66F8\u304D\u3001\u30AB\u30CA"};
  for (const char *family : {"Liberation Serif", "Times New Roman"}) {
    std::shared_ptr<const Font> font(Font::WithFamily(family, false, false, 12));
    if (!font) font = Font::FallbackFont(12);
    ASSERT_TRUE(font);
    for (const char16_t *units : texts) {
      const std::u16string string(units);
      AttributedString text(string, {{std::string(NSFontAttributeName), font}});
      ShapedParagraph shaped = ShapeParagraph(text, {0, string.size()}, WritingDirection::natural);
      ASSERT_FALSE(shaped.glyphs.empty());
      for (const ShapedGlyph &glyph : shaped.glyphs) {
        const char32_t character = string[glyph.shownCharacter];
        if (!FontForCharacter(font, character)) continue;  // no installed face has it
        EXPECT_NE(glyph.glyph, 0u) << family << " U+" << std::hex << int(character);
      }
    }
  }
}

TEST(Font, ProgramsWithoutOpenTypeTablesShape) {
  std::unique_ptr<Font> type1 = Font::WithPostScriptName("NimbusSans-Regular", 10);
  if (!type1 || type1->format() != FontFormat::postScript) {
    GTEST_SKIP() << "the Type 1 NimbusSans-Regular is not installed";
  }
  std::shared_ptr<const Font> font(std::move(type1));
  AttributedString text(u"AVo", {{std::string(NSFontAttributeName), font}});
  ShapedParagraph shaped = ShapeParagraph(text, {0, 3}, WritingDirection::natural);
  ASSERT_EQ(shaped.glyphs.size(), 3u);
  EXPECT_EQ(shaped.glyphs[2].glyph, font->glyphForCharacter('o').value_or(0));
  EXPECT_NEAR(shaped.glyphs[2].advance, font->advanceOfCharacter('o'), 0.01);
}

// A Type 1 program, which has no sfnt map to extend, draws glyphs through
// characters added to the font: they are shaped and measured with the
// program's glyphs, resized copies keep them, and the program's own map
// answers first.
TEST(Font, ProgramsWithoutCharacterMapsDrawAddedCharacters) {
  const std::string path = "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";
  std::vector<uint8_t> program = readFile(path);
  if (program.empty()) GTEST_SKIP() << "no " << path;
  std::unique_ptr<Font> plain = Font::FromData(program, 10);
  ASSERT_TRUE(plain);
  const uint32_t a = plain->glyphForCharacter('a').value_or(0);
  const uint32_t z = plain->glyphForCharacter('z').value_or(0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(z, 0u);
  ASSERT_FALSE(plain->glyphForCharacter(0xE100));
  EXPECT_FALSE(plain->isCIDKeyed());
  std::unique_ptr<Font> added =
      plain->withAddedCharacters({{0xE100, a}, {'z', a}, {0xE101, 0}, {0xE102, 1u << 30}});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->glyphForCharacter(0xE100), a);
  EXPECT_EQ(added->glyphForCharacter('z'), z);
  EXPECT_FALSE(added->glyphForCharacter(0xE101));
  EXPECT_FALSE(added->glyphForCharacter(0xE102));
  EXPECT_DOUBLE_EQ(added->advanceOfCharacter(0xE100), added->advanceOfCharacter('a'));
  std::shared_ptr<const Font> resized(added->withSize(20));
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->glyphForCharacter(0xE100), a);
  AttributedString text(u"z\uE100", {{std::string(NSFontAttributeName), resized}});
  ShapedParagraph shaped = ShapeParagraph(text, {0, 2}, WritingDirection::natural);
  ASSERT_EQ(shaped.glyphs.size(), 2u);
  EXPECT_EQ(shaped.glyphs[0].glyph, z);
  EXPECT_EQ(shaped.glyphs[1].glyph, a);
  EXPECT_EQ(shaped.glyphs[1].font, resized);
  EXPECT_NEAR(shaped.glyphs[1].advance, resized->advanceOfGlyph(a), 0.01);
  EXPECT_FALSE(plain->glyphForCharacter(0xE100));
}

// A Type 1 program takes its ascent and descent from its font box; given
// metrics stand in for them in points and font units, at every size, and
// leave the original font as it was.
TEST(Font, GivenVerticalMetricsReplaceTheProgramsOwn) {
  const std::string path = "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";
  std::vector<uint8_t> program = readFile(path);
  if (program.empty()) GTEST_SKIP() << "no " << path;
  std::unique_ptr<Font> plain = Font::FromData(program, 10);
  ASSERT_TRUE(plain);
  const FontUnitMetrics own = plain->unitMetrics();
  ASSERT_EQ(own.unitsPerEm, 1000);
  std::unique_ptr<Font> given = plain->withVerticalMetrics(700, -200, 50);
  ASSERT_TRUE(given);
  EXPECT_DOUBLE_EQ(given->ascender(), 7.0);
  EXPECT_DOUBLE_EQ(given->descender(), -2.0);
  EXPECT_DOUBLE_EQ(given->leading(), 0.5);
  const FontUnitMetrics units = given->unitMetrics();
  EXPECT_EQ(units.ascent, 700);
  EXPECT_EQ(units.descent, -200);
  EXPECT_EQ(units.leading, 50);
  EXPECT_EQ(units.yMax, own.yMax);
  std::unique_ptr<Font> resized = given->withSize(20);
  ASSERT_TRUE(resized);
  EXPECT_DOUBLE_EQ(resized->ascender(), 14.0);
  EXPECT_DOUBLE_EQ(resized->withAddedCharacters({{0xE100, 1}})->descender(), -4.0);
  EXPECT_EQ(plain->unitMetrics().ascent, own.ascent);
}

// The program with its character map replaced by a Macintosh Roman map
// (platform 1, encoding 0, format 0) of the printable ASCII codes and of é
// to the glyphs the original maps them to: the map of font subsets that Quartz
// and other producers embed.
std::vector<uint8_t> withMacintoshMapOnly(const std::vector<uint8_t> &program, const Font &original,
                                          bool glyphNames = true) {
  using ardix::testing::put16;
  std::vector<ardix::testing::Table> tables;
  const auto read16 = [&](size_t at) {
    return static_cast<uint32_t>(program[at] << 8 | program[at + 1]);
  };
  const auto read32 = [&](size_t at) { return read16(at) << 16 | read16(at + 2); };
  std::vector<std::string> tags;  // complete before the tables point into it
  const uint32_t count = read16(4);
  for (uint32_t index = 0; index < count; ++index)
    tags.emplace_back(program.begin() + 12 + 16 * index, program.begin() + 16 + 16 * index);
  for (uint32_t index = 0; index < count; ++index) {
    const size_t entry = 12 + 16 * index;
    ardix::testing::Table table{tags[index].c_str(), {}};
    if (tags[index] == "cmap") {
      put16(&table.data, 0);
      put16(&table.data, 1);
      put16(&table.data, 1);
      put16(&table.data, 0);
      ardix::testing::put32(&table.data, 12);
      put16(&table.data, 0);
      put16(&table.data, 262);
      put16(&table.data, 0);
      for (uint32_t code = 0; code < 256; ++code) {
        const uint32_t character = code == 0x8E ? 0xE9 : code;  // é
        const uint32_t glyph = (code >= 0x20 && code < 0x7F) || code == 0x8E
                                   ? original.glyphForCharacter(character).value_or(0)
                                   : 0;
        table.data.push_back(static_cast<uint8_t>(glyph < 256 ? glyph : 0));
      }
    } else if (tags[index] == "post" && !glyphNames) {
      const size_t offset = read32(entry + 8);
      table.data.assign(program.begin() + offset, program.begin() + offset + 32);
      table.data[1] = 3;  // version 3: no glyph names
    } else {
      const size_t offset = read32(entry + 8);
      table.data.assign(program.begin() + offset, program.begin() + offset + read32(entry + 12));
    }
    tables.push_back(std::move(table));
  }
  return ardix::testing::sfnt(read32(0), tables);
}

// HarfBuzz reads no Macintosh map: the characters go through the Unicode
// map FreeType makes from the glyph names, so that the text shows its
// glyphs and advances instead of missing-glyph boxes. (A Macintosh map's
// codes are not read as Macintosh Roman characters: subsets number their
// glyphs with codes of their own.)
TEST(Font, ProgramsWithOnlyAMacintoshMapShapeTheirGlyphs) {
  std::unique_ptr<Font> installed = Font::WithPostScriptName("LiberationSans", 10);
  ASSERT_TRUE(installed) << "fonts-liberation is not installed";
  std::unique_ptr<Font> made =
      Font::FromData(withMacintoshMapOnly(readFile(installed->descriptor().path), *installed), 10);
  ASSERT_TRUE(made);
  std::shared_ptr<const Font> font(std::move(made));
  ASSERT_TRUE(font->glyphForCharacter('A'));
  // Shaped as the program with its Unicode map is: the same glyphs, the
  // same advances with the same kerning.
  std::shared_ptr<const Font> original(std::move(installed));
  const auto shape = [](const std::shared_ptr<const Font> &with) {
    AttributedString text(u"A7,1\u00e9", {{std::string(NSFontAttributeName), with}});
    return ShapeParagraph(text, {0, 5}, WritingDirection::natural);
  };
  const ShapedParagraph shaped = shape(font);
  const ShapedParagraph expected = shape(original);
  ASSERT_EQ(shaped.glyphs.size(), 5u);
  ASSERT_EQ(expected.glyphs.size(), 5u);
  for (size_t index = 0; index < 5; ++index) {
    EXPECT_EQ(shaped.glyphs[index].font, font) << index;
    EXPECT_NE(shaped.glyphs[index].glyph, 0u) << index;
    EXPECT_EQ(shaped.glyphs[index].glyph, expected.glyphs[index].glyph) << index;
    EXPECT_NEAR(shaped.glyphs[index].advance, expected.glyphs[index].advance, 1e-6) << index;
  }

  // Without glyph names nothing tells the characters: the text takes the
  // fallback face.
  std::unique_ptr<Font> unnamed = Font::FromData(
      withMacintoshMapOnly(readFile(original->descriptor().path), *original, false), 10);
  ASSERT_TRUE(unnamed);
  EXPECT_FALSE(unnamed->glyphForCharacter('A'));
}

// Parts of a text shaped with the stretches kept from shaping it whole (as
// the lines of a paragraph are) come out glyph for glyph as parts shaped
// afresh, whether the part's glyphs are cut from a kept stretch or the
// stretch is shaped again (a cut through kerning, a ligature, a mark, a
// right-to-left word, another font or kern). A changed text is shaped
// afresh too.
TEST(Font, PartsShapedWithKeptStretchesMatchPartsShapedAfresh) {
  std::shared_ptr<const Font> sans(Font::WithFamily("DejaVu Sans", false, false, 12));
  std::shared_ptr<const Font> serif(Font::WithFamily("DejaVu Serif", false, false, 9));
  ASSERT_TRUE(sans);
  ASSERT_TRUE(serif);
  auto same = [](const ShapedParagraph &a, const ShapedParagraph &b) {
    if (a.glyphs.size() != b.glyphs.size() || a.levels != b.levels) return false;
    for (size_t index = 0; index < a.glyphs.size(); ++index) {
      const ShapedGlyph &x = a.glyphs[index];
      const ShapedGlyph &y = b.glyphs[index];
      if (x.glyph != y.glyph || x.font != y.font || x.character != y.character ||
          x.shownCharacter != y.shownCharacter || x.advance != y.advance ||
          x.offsetX != y.offsetX || x.offsetY != y.offsetY || x.level != y.level ||
          x.isControl != y.isControl || x.upright != y.upright)
        return false;
    }
    return true;
  };
  struct Case {
    std::u16string text;
    bool vertical;
  };
  const Case cases[] = {
      {u"AVAWAY To office e\u0301te\u0301 \u05E9\u05DC\u05D5\u05DD fin", false},
      // Long stretches of one font, cut everywhere: kerned pairs, ligatures
      // and marks inside them.
      {u"Wave To AVAWAY office ffle e\u0301te\u0301 Typo fin. Yes, LAVA Ta fluffy", false},
      {u"\u0645\u0631\u062D\u0628\u0627 abc \u0645\u0631\u062D\u0628\u0627", false},
      {u"\u65E5\u672C\u8A9Eabc\u3002\u6587", true},
  };
  for (const Case &test : cases) {
    AttributedString text(test.text, {{std::string(NSFontAttributeName), sans}});
    const size_t length = text.length();
    text.addAttribute(NSFontAttributeName, serif, {length / 3, 4});
    text.addAttribute(NSKernAttributeName, 1.5, {length / 2, 3});
    text.addAttribute(NSBaselineOffsetAttributeName, 2.0, {length - 3, 2});
    for (WritingDirection direction : {WritingDirection::leftToRight, WritingDirection::natural,
                                       WritingDirection::rightToLeft}) {
      ShapedSegments segments;
      const ShapedParagraph whole =
          ShapeParagraph(text, {0, length}, direction, test.vertical, &segments);
      EXPECT_TRUE(same(whole, ShapeParagraph(text, {0, length}, direction, test.vertical)));
      for (size_t start = 0; start < length; ++start) {
        for (size_t end = start + 1; end <= length; ++end) {
          const ShapedParagraph kept =
              ShapeParagraph(text, {start, end - start}, direction, test.vertical, &segments);
          const ShapedParagraph fresh =
              ShapeParagraph(text, {start, end - start}, direction, test.vertical);
          EXPECT_TRUE(same(kept, fresh)) << "[" << start << ", " << end << ")";
        }
      }
      // The text changes: nothing kept for it is used.
      AttributedString changed = text;
      ShapeParagraph(changed, {0, length}, direction, test.vertical, &segments);
      changed.addAttribute(NSFontAttributeName, serif, {0, length});
      EXPECT_TRUE(
          same(ShapeParagraph(changed, {1, length - 1}, direction, test.vertical, &segments),
               ShapeParagraph(changed, {1, length - 1}, direction, test.vertical)));
    }
  }
}

}  // namespace
}  // namespace ardix::platform
