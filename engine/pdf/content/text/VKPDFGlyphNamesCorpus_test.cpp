// Fonts of the sample PDFs without ToUnicode maps, one per kind of font
// program, give their named glyphs the characters pdftotext shows: a Type 1
// program's built-in encoding, a CFF program's built-in encoding, a CID
// TrueType program's own character map, and a CFF subset whose blank glyph
// carries no name any table knows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontLoader.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"
#include "engine/pdf/reconstruct/reading/testing/VKPDFSamplePagesTesting.h"
#include "testing/SharedFiles.h"

namespace {

std::string bytesOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string fontName(const VKPDFFont *font) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&font->baseFont, buffer, sizeof buffer);
  return buffer;
}

// The text each font of the page shows, code by code as the text runs map
// it: the code-to-Unicode mapping, then the embedded program's glyph
// lookup, "~" for a code neither answers.
std::map<std::string, std::u16string> textByFont(const std::filesystem::path &pdf, int32_t number) {
  std::map<std::string, std::u16string> texts;
  ardix::testing::OpenedDocument opened(bytesOf(pdf));
  VKPDFContext *context = opened.document->context();
  // The import defaults switch the glyph checks on, as a conversion does.
  VKPDFApplyImportDefaults(context);
  if (context->errorCode != 0 || VKPDFBuildPageRecords(context) < number) return texts;
  context->firstPage = context->lastPage = number;
  VKPDFPage *page = &context->pages[static_cast<size_t>(number - 1)];
  page->number = number;
  VKPDFReadPage(context, page);
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    const VKPDFPageObject &record = records[index];
    if (record.kind != kVKPDFObjectText || record.text.glyphs == nullptr) continue;
    const VKPDFFont *font = VKPDFCachedFontOfTextObject(context, &record.text.state);
    if (font == nullptr) continue;
    std::u16string &text = texts[fontName(font)];
    const auto *characters =
        reinterpret_cast<const VKPDFCharacterRecord *>(record.text.glyphs->bytes());
    for (int64_t slot = 0; slot < record.text.glyphs->count(); ++slot) {
      VKPDFUnicodeValue value = {};
      if (!VKPDFCharCodeToUnicode(context, font, characters[slot].code, &value) &&
          VKPDFFontGlyphInfo(context, font, characters[slot].code, &value) == 0) {
        value = {};
        value.units[0] = u'~';
      }
      // A no-break space (the subset of Arial Unicode MS maps its space
      // glyph there) reads as a space.
      for (int32_t unit = 0; unit < kVKPDFUnicodeValueUnits && value.units[unit] != 0; ++unit)
        text.push_back(value.units[unit] == u'\u00A0' ? u' ' : value.units[unit]);
    }
    text.push_back(u' ');
  }
  VKPDFReleasePageAnalysis(context, page);
  return texts;
}

// The text for failure messages: characters above U+007F as U+XXXX.
std::string printable(const std::u16string &text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      char code[16];
      snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(unit));
      out += code;
    }
  }
  return out;
}

std::filesystem::path sample(const char *name) {
  return ardix::testing::corpusFile(std::string("pdf/") + name);
}

TEST(VKPDFGlyphNamesCorpus, TypeOneBuiltInEncodingNamesItsGlyphs) {
  ARDIX_REQUIRE_SHARED(sample("sample-files-latex-multicolumn.pdf"));
  ardix::testing::OpenedContext opened(bytesOf(sample("sample-files-latex-multicolumn.pdf")));
  ASSERT_EQ(opened.status, 0);
  // NYYIGP+CMR10: no /Encoding, its program's encoding array lists
  // "dup 12 /fi put" among the letters.
  VKPDFObjectRef ref;
  ref.number = 7;
  auto font = std::make_unique<VKPDFFont>();
  VKPDFLoadFontRecord(&opened.context, "F0", &ref, font.get());
  ASSERT_NE(font->programFlags & kVKPDFProgramOwnEncoding, 0);
  const struct {
    uint16_t code;
    char16_t character;
  } cases[] = {{12, u'\uFB01'}, {65, u'A'}, {44, u','}, {122, u'z'}};
  for (const auto &test : cases) {
    VKPDFUnicodeValue value = {};
    EXPECT_TRUE(VKPDFCharCodeToUnicode(&opened.context, font.get(), test.code, &value));
    EXPECT_EQ(value.units[0], test.character) << test.code;
  }
  VKPDFFontRelease(font.get());
}

TEST(VKPDFGlyphNamesCorpus, ProgramsOwnMapsNameTheGlyphs) {
  const struct {
    const char *file;
    int32_t page;
    const char *font;
    std::u16string shown;
  } cases[] = {
      // A CFF program with a built-in encoding and no /Encoding.
      {"pdfjs-noembed-identity.pdf", 1, "CMR10", u"ABC"},
      // CID TrueType, Identity-H, no ToUnicode: the program's own cmap.
      {"pdfjs-arial_unicode_en_cidfont.pdf", 1, "ArialUnicodeMS", u"This is an Arial Unicode PDF"},
      // A CFF subset whose space glyph is named g3: a blank glyph is a space.
      {"pdfjs-TAMReview.pdf", 2, "Cambria-Bold", u"Overview of the Technology Acceptance Model"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.file);
    const std::filesystem::path pdf = sample(test.file);
    ARDIX_REQUIRE_SHARED(pdf);
    const std::map<std::string, std::u16string> texts = textByFont(pdf, test.page);
    const auto found = texts.find(test.font);
    ASSERT_NE(found, texts.end());
    EXPECT_NE(found->second.find(test.shown), std::u16string::npos) << printable(found->second);
  }
}

TEST(VKPDFGlyphNamesCorpus, TeXMathFontsGiveTheMathCharacters) {
  const std::filesystem::path pdf = sample("pdfjs-tracemonkey.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  // The CMMI and CMSY subsets carry neither ToUnicode nor /Differences for
  // these codes: their programs' encodings name asteriskmath, alpha, phi
  // and minus. The counts are those of `pdftotext -f N -l N` on each page;
  // "phi" is TeX's stroked phi, U+03D5 in the TeX names' table, which NFKC
  // folds to the U+03C6 pdftotext takes from the standard glyph list.
  const struct {
    int32_t page;
    char16_t character;
    size_t count;
  } cases[] = {{1, u'\u2217', 11}, {6, u'\u03B1', 4}, {8, u'\u03D5', 1}, {8, u'\u2212', 1}};
  std::map<int32_t, std::u16string> mathText;
  for (const auto &test : cases) {
    if (mathText.count(test.page) != 0) continue;
    for (const auto &[font, text] : textByFont(pdf, test.page)) {
      if (font.rfind("CMMI", 0) == 0 || font.rfind("CMSY", 0) == 0) mathText[test.page] += text;
    }
  }
  for (const auto &test : cases) {
    const std::u16string &text = mathText[test.page];
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), test.character)), test.count)
        << "page " << test.page << ": " << printable(text);
  }
}

TEST(VKPDFGlyphNamesCorpus, UnknownGlyphNamesDoNotBorrowStandardEncoding) {
  const std::filesystem::path pdf = sample("pdfjs-TAMReview.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  // EMMOLK+Cambria names its glyphs g18, g152 ... after the glyph ids of a
  // program the file does not hold: nothing knows their characters, and
  // the codes' StandardEncoding letters would be other glyphs'.
  const std::map<std::string, std::u16string> texts = textByFont(pdf, 2);
  const auto found = texts.find("Cambria");
  ASSERT_NE(found, texts.end());
  ASSERT_FALSE(found->second.empty());
  for (char16_t unit : found->second) {
    EXPECT_TRUE(unit == u'~' || unit == u' ') << static_cast<int>(unit);
  }
}

}  // namespace
