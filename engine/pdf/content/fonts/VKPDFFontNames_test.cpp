#include "engine/pdf/content/fonts/VKPDFFontNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"

namespace {

std::string text(const VKUniStr64 &name) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&name, buffer, sizeof buffer);
  return buffer;
}

struct DerivedNames {
  std::string raw;
  std::string base;
  std::string family;
  std::string style;
  std::string full;
};

DerivedNames derive(const char *baseFont) {
  VKPDFFont font;
  VKPDFFontInit(&font);
  VKPDFSetFontName(&font.baseFont, baseFont);
  VKPDFDeriveFontNames(nullptr, &font);
  return {text(font.rawBaseFont), text(font.baseFont), text(font.family), text(font.style),
          text(font.fullName)};
}

// Names become UTF-8 cut to the field's size, never inside a character, and
// end at the first NUL unit or at the record's room, whatever count the
// record claims.
TEST(VKPDFFontNames, NamesNarrowToUTF8WithinTheField) {
  struct Case {
    std::u16string units;
    int32_t size;
    std::string expected;
    uint32_t count = 0;  // the count the record claims; 0: the units' own
  };
  const std::u16string full(std::size(VKUniStr64{}.units), u'A');
  std::u16string fullAccented = full;
  fullAccented[0] = u'\u00e9';
  const Case cases[] = {
      {u"Helvetica-Bold", 64, "Helvetica-Bold"},
      {u"Helvetica-Bold", 6, "Helve"},
      {u"Helvetica-Bold", 1, ""},
      {std::u16string(u"Times\0Roman", 11), 64, "Times"},
      {u"Caf\u00e9Sans", 64, "Caf\xc3\xa9Sans"},
      {u"Caf\u00e9Sans", 5, "Caf"},
      {u"Caf\u00e9Sans", 6, "Caf\xc3\xa9"},
      {u"\u6587\u9ed2", 64, "\xe6\x96\x87\xe9\xbb\x92"},
      {u"", 64, ""},
      {full, 128, std::string(full.size(), 'A'), 1000},
      {fullAccented, 128, "\xc3\xa9" + std::string(full.size() - 1, 'A'), 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    VKUniStr64 name{};
    name.count = c.count != 0 ? c.count : static_cast<uint32_t>(c.units.size());
    std::copy(c.units.begin(), c.units.end(), name.units);
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    VKPDFFontNameUTF8(&name, buffer, c.size);
    EXPECT_EQ(std::string(buffer), c.expected);
  }
}

TEST(VKPDFFontNames, NormalisesSubsetPrefixesCommasSpacesAndVendorPrefixes) {
  struct Case {
    const char *input;
    const char *normalised;
  };
  const Case cases[] = {
      {"/ABCDEF+Garamond-Bold", "Garamond-Bold"},
      {"ABCDE+Foo", "ABCDE"},
      {"Arial,BoldItalic", "Arial-BoldItalic"},
      {"Times New Roman", "TimesNewRoman"},
      {"AdobeCorpID-MinionRg", "MinionRg"},
      {"AdobeCorpID-", "AdobeCorpID-"},
      {"abcdef+Lower", "abcdef"},
      {"", ""},
  };
  for (const Case &entry : cases) {
    VKUniStr64 name;
    VKPDFSetFontName(&name, entry.input);
    VKPDFNormalizeFontName(&name);
    EXPECT_EQ(text(name), entry.normalised) << entry.input;
  }
}

TEST(VKPDFFontNames, DerivesFamilyAndStyle) {
  const DerivedNames subset = derive("/ABCDEF+Garamond-Bold");
  EXPECT_EQ(subset.raw, "ABCDEF+Garamond-Bold");
  EXPECT_EQ(subset.base, "Garamond-Bold");
  EXPECT_EQ(subset.family, "Garamond");
  EXPECT_EQ(subset.style, "Bold");
  EXPECT_EQ(subset.full, "Garamond Bold");

  const DerivedNames times = derive("TimesNewRomanPS-BoldItalicMT");
  EXPECT_EQ(times.family, "Times New Roman");
  EXPECT_EQ(times.style, "BoldItalic");
  EXPECT_EQ(times.full, "Times New Roman BoldItalic");

  EXPECT_EQ(derive("KozMinPr6N-Regular-Identity-H").base, "KozMinPr6N-Regular");
  EXPECT_EQ(derive("MSMincho-Identity-H").base, "MSMincho");
}

// The families and styles the installed fonts go by, so that the page views
// find the face (or fontconfig's metric-compatible stand-in) by family:
// "Arial MT" is known to no font configuration, "Arial" is.
TEST(VKPDFFontNames, FamiliesAreTheInstalledFontsNames) {
  struct Case {
    const char *baseFont;
    const char *family;
    const char *style;
  };
  const Case cases[] = {
      {"FCIWHJ+ArialMT", "Arial", ""},
      {"Arial-BoldMT", "Arial", "Bold"},
      {"Arial-BoldItalicMT", "Arial", "Bold Italic"},
      {"SymbolMT", "Symbol", ""},
      {"CourierNewPSMT", "Courier New", ""},
      {"CourierNewPS-BoldMT", "Courier New", "Bold"},
      {"ArialNarrow", "Arial Narrow", ""},
      {"ArialNarrow-Bold", "Arial Narrow", "Bold"},
      {"HelveticaCondensed", "Helvetica Condensed", ""},
      // "MT" belongs to these families; a width word after a hyphen is a style.
      {"GillSansMT", "Gill Sans MT", ""},
      {"Helvetica-Condensed", "Helvetica", "Condensed"},
      {"ArialBold", "Arial", "Bold"},
  };
  for (const Case &entry : cases) {
    SCOPED_TRACE(entry.baseFont);
    const DerivedNames names = derive(entry.baseFont);
    EXPECT_EQ(names.family, entry.family);
    EXPECT_EQ(names.style, entry.style);
  }
}

TEST(VKPDFFontNames, DescriptorsSlantStylesTheNameLeavesUpright) {
  constexpr uint32_t kItalicFlag = 1u << 6;
  const struct {
    const char *baseFont;
    uint32_t flags;
    double angle;
    const char *style;
    const char *full;
  } cases[] = {
      {"CMTI10", kItalicFlag, -14.04, "Italic", "CMT I10 Italic"},
      {"Garamond-Bold", 0, -12, "Bold Italic", "Garamond Bold Italic"},
      {"Garamond-Bold", 0, 0, "Bold", "Garamond Bold"},
      // A symbolic font's angle alone does not make it italic.
      {"CMSY10", 1u << 2, -14.04, "", "CMS Y10"},
      {"MinionPro-BoldIt", kItalicFlag, -12, "Bold It", "Minion Pro Bold It"},
      {"Helvetica-Oblique", kItalicFlag, -12, "Oblique", "Helvetica Oblique"},
      {"Arial,Italic", kItalicFlag, 0, "Italic", "Arial Italic"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.baseFont);
    VKPDFFont font;
    VKPDFFontInit(&font);
    VKPDFSetFontName(&font.baseFont, test.baseFont);
    VKPDFDeriveFontNames(nullptr, &font);
    font.fontFlags = test.flags;
    font.italicAngle = test.angle;
    VKPDFMarkDescriptorItalic(&font);
    EXPECT_EQ(text(font.style), test.style);
    EXPECT_EQ(text(font.fullName), test.full);
  }
}

TEST(VKPDFFontNames, StandardWidthsFallBackThroughTheFamilyName) {
  VKPDFFont font;
  VKPDFFontInit(&font);
  auto width = [&](const char *name, uint16_t code) {
    VKPDFSetFontName(&font.baseFont, name);
    VKPDFDeriveFontNames(nullptr, &font);
    return VKPDFStandardGlyphWidth(nullptr, &font, code);
  };
  EXPECT_EQ(width("Helvetica-Oblique", 65), 667);
  EXPECT_EQ(width("Helvetica", 32), 278);
  EXPECT_EQ(width("Helvetica", 128), 667);
  EXPECT_EQ(width("Times-Roman", 32), 250);
  EXPECT_EQ(width("Times-Italic", 65), 611);
  EXPECT_EQ(width("Helvetica-Bold", 65), 722);
  EXPECT_EQ(width("Courier-Bold", 65), 600);
  EXPECT_EQ(width("Arial", 65), 0);
  EXPECT_EQ(width("Helvetica", 300), 0);
  EXPECT_EQ(width("HelveticaNeue-Bold", 65), 722);
}

// The Latin tables are by Mac OS Roman code: other encodings are measured by
// the glyph their code stands for.
TEST(VKPDFFontNames, StandardWidthsFollowTheFontsEncoding) {
  struct Case {
    const char *encoding;
    const char *differenceName;  // at the code, or null
    uint16_t code;
    double width;
  };
  const Case cases[] = {
      {"WinAnsiEncoding", nullptr, 0x88, 333},   // circumflex, not agrave
      {"WinAnsiEncoding", nullptr, 0xB8, 333},   // cedilla, not the Mac product sign
      {"WinAnsiEncoding", nullptr, 0xE9, 556},   // eacute, not Egrave
      {"WinAnsiEncoding", nullptr, 0x41, 667},   // A
      {"MacRomanEncoding", nullptr, 0x88, 556},  // agrave
      {"", nullptr, 0xC3, 333},                  // StandardEncoding's circumflex
      {"WinAnsiEncoding", "eacute", 0x41, 556},  // renamed by /Differences
  };
  for (const Case &test : cases) {
    VKPDFFont font;
    VKPDFFontInit(&font);
    VKPDFSetFontName(&font.baseFont, "Helvetica");
    VKPDFDeriveFontNames(nullptr, &font);
    std::snprintf(font.encodingName, sizeof font.encodingName, "%s", test.encoding);
    if (test.differenceName != nullptr) {
      std::snprintf(font.codeTable[test.code].glyphName, sizeof font.codeTable[test.code].glyphName,
                    "%s", test.differenceName);
    }
    EXPECT_EQ(VKPDFStandardGlyphWidth(nullptr, &font, test.code), test.width)
        << test.encoding << " " << test.code;
  }
}

TEST(VKPDFFontNames, StandardNamesAndStyleClasses) {
  EXPECT_EQ(VKPDFIsStandardFontName("Courier-BoldItalic"), 1);
  EXPECT_EQ(VKPDFIsStandardFontName("ZapfDingbats Bold Italic"), 1);
  EXPECT_EQ(VKPDFIsStandardFontName("Courier-BoldItaic"), 0);
  EXPECT_EQ(VKPDFIsStandardFontName("Arial"), 0);

  // Style words of PDF font names, classified by the font layer's tables.
  EXPECT_EQ(VKFontStyleClassOfWord("Oblique", 0), 2);
  EXPECT_EQ(VKFontStyleClassOfWord("Bold Italic", 1), 3);
  EXPECT_EQ(VKFontStyleClassOfWord("NoSuchStyleWord", 0), -1);

  // Compact style names: separators go, capital pairs go from mixed-case
  // names (the scan steps back after each pair), capitals-only names stay.
  const std::pair<const char *, const char *> compact[] = {
      {"Bold-ItalicMT", "BoldItalic"},
      {"Semi Bold_Italic", "SemiBoldItalic"},
      {"BOLD-ITALIC", "BOLDITALIC"},
      {"MTBold", "Bold"},
      {"BoldABC", "BoldC"},
      {"", ""},
  };
  for (const auto &[name, expected] : compact) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    VKPDFCompactStyleName(buffer);
    EXPECT_STREQ(buffer, expected) << name;
  }
  const int styleOfCompact = [] {
    char buffer[] = "Bold-ItalicMT";
    VKPDFCompactStyleName(buffer);
    return VKFontStyleClassOfWord(buffer, 0);
  }();
  EXPECT_EQ(styleOfCompact, 3);
}

}  // namespace
