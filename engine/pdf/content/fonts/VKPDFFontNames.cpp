/*
 * Turns the name in a PDF font dictionary into the name fields of the font record, and measures
 * the standard fonts from built-in tables. Reading stores the name token in baseFont, and the
 * derivation then normalises that field in place and splits it into family, style and full name.
 * The italic marking amends the derived style, so it has to run after the derivation and once
 * fontFlags and italicAngle are set. Width lookup also works on the normalised baseFont and falls
 * back on the derived style, so a font whose names were not derived may find no table.
 */
#include "engine/pdf/content/fonts/VKPDFFontNames.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/foundation/io/VKSystemEnvironment.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFStandardFontWidths.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

namespace {

// Six capitals and the "+" after them, as in "ABCDEF+".
constexpr size_t kSubsetPrefixLength = 7;
// Compared after spaces are gone and commas have become hyphens.
constexpr std::u16string_view kVendorPrefix = u"AdobeCorpID-";
// In thousandths of the font size, like the width tables; the font loader divides by 1000.
constexpr int32_t kMonospacedWidth = 600;

// One PostScript name as it stands after normalising, with its style; the family is "Times New
// Roman" for every row.
struct TimesNewRomanName {
  const char *baseFont;
  const char *style;
};

// Matched whole, before the general split is tried. The styles here stay one word ("BoldItalic"),
// while the split gives "Bold Italic" for a name such as "Arial-BoldItalicMT".
constexpr TimesNewRomanName kTimesNewRomanNames[] = {
    {"TimesNewRomanPSMT", "Regular"},         {"TimesNewRomanPS-ItalicMT", "Italic"},
    {"TimesNewRomanPS-BoldMT", "Bold"},       {"TimesNewRomanPS-BoldItalicMT", "BoldItalic"},
    {"TimesNewRomanPS-ObliqueMT", "Oblique"}, {"TimesNewRomanPS-BoldObliqueMT", "BoldOblique"},
};

// The lookup compares names exactly and normalises nothing, so spellings with hyphens and with
// spaces need entries of their own. A repeated entry has no effect on the result.
constexpr const char *kStandardFontNames[] = {
    "Courier",
    "Courier",
    "Courier-Bold",
    "Courier Bold",
    "Courier-Italic",
    "Courier Italic",
    "Courier-Oblique",
    "Courier Oblique",
    "Courier-BoldItalic",
    "Courier Bold Italic",
    "Courier-BoldOblique",
    "Courier Bold Oblique",
    "Helvetica",
    "Helvetica-Bold",
    "Helvetica Bold",
    "Helvetica-Italic",
    "Helvetica Italic",
    "Helvetica-Oblique",
    "Helvetica Oblique",
    "Helvetica-Light",
    "Helvetica Light",
    "Helvetica-LightOblique",
    "Helvetica Light Oblique",
    "Helvetica-BoldItalic",
    "Helvetica Bold Italic",
    "Helvetica-BoldOblique",
    "Helvetica Bold Oblique",
    "Times",
    "Times-Roman",
    "Times Roman",
    "Times-Bold",
    "Times Bold",
    "Times-Italic",
    "Times Italic",
    "Times-Oblique",
    "Times Oblique",
    "Times-BoldItalic",
    "Times Bold Italic",
    "Times-BoldOblique",
    "Times Bold Oblique",
    "Times New Roman",
    "TimesNewRoman-Regular",
    "TimesNewRoman-Italic",
    "TimesNewRoman-Oblique",
    "TimesNewRoman-Bold",
    "TimesNewRoman-BoldItalic",
    "TimesNewRoman-BoldOblique",
    "TimesNewRoman",
    "TimesNewRomanPSMT",
    "Times New Roman Italic",
    "TimesNewRomanPS-ItalicMT",
    "Times New Roman Oblique",
    "TimesNewRomanPS-ObliqueMT",
    "Times New Roman Bold",
    "TimesNewRomanPS-BoldMT",
    "Times New Roman Bold Italic",
    "TimesNewRomanPS-BoldItalicMT",
    "Times New Roman Bold Oblique",
    "TimesNewRomanPS-BoldObliqueMT",
    "Symbol",
    "Symbol-Bold",
    "Symbol Bold",
    "Symbol-Italic",
    "Symbol Italic",
    "Symbol-Oblique",
    "Symbol Oblique",
    "Symbol-BoldItalic",
    "Symbol Bold Italic",
    "Symbol-BoldOblique",
    "Symbol Bold Oblique",
    "ZapfDingbats",
    "Zapf Dingbats",
    "ZapfDingbats-Bold",
    "ZapfDingbats Bold",
    "ZapfDingbats-Italic",
    "ZapfDingbats Italic",
    "ZapfDingbats-Oblique",
    "ZapfDingbats Oblique",
    "ZapfDingbats-BoldItalic",
    "ZapfDingbats Bold Italic",
    "ZapfDingbats-BoldOblique",
    "ZapfDingbats Bold Oblique",
    "Zapf Dingbats",
    "ZapfDingbatsITC",
    "Zapf Dingbats Regular",
};

// Which width table a standard name uses; kMonospaced for 600 everywhere.
constexpr int32_t kMonospaced = -1;
// Ties a normalised font name to an index into kVKPDFStandardWidthTables, or to kMonospaced.
struct StandardWidthName {
  const char *name;
  int32_t table;
};

// Names are spelled with hyphens only, because normalising has already removed the spaces. Italic
// and oblique share a table, and all styles of Symbol and of ZapfDingbats share one each. A new
// table that is not in Mac OS Roman order must get an index of kLatinTableCount or above, or its
// codes will be translated.
constexpr StandardWidthName kStandardWidthNames[] = {
    {"Helvetica", 0},
    {"Helvetica-Bold", 1},
    {"Helvetica-Italic", 2},
    {"Helvetica-Oblique", 2},
    {"Helvetica-BoldItalic", 3},
    {"Helvetica-BoldOblique", 3},
    {"Times", 4},
    {"Times-Roman", 4},
    {"Times-Bold", 5},
    {"Times-Italic", 6},
    {"Times-Oblique", 6},
    {"Times-BoldItalic", 7},
    {"Times-BoldOblique", 7},
    {"Monaco", kMonospaced},
    {"Monaco-Bold", kMonospaced},
    {"Monaco-Italic", kMonospaced},
    {"Monaco-Oblique", kMonospaced},
    {"Monaco-BoldItalic", kMonospaced},
    {"Monaco-BoldOblique", kMonospaced},
    {"Courier", kMonospaced},
    {"Courier-Bold", kMonospaced},
    {"Courier-Italic", kMonospaced},
    {"Courier-Oblique", kMonospaced},
    {"Courier-BoldItalic", kMonospaced},
    {"Courier-BoldOblique", kMonospaced},
    {"Symbol", 8},
    {"Symbol-Bold", 8},
    {"Symbol-Italic", 8},
    {"Symbol-Oblique", 8},
    {"Symbol-BoldItalic", 8},
    {"Symbol-BoldOblique", 8},
    {"ZapfDingbats", 9},
    {"ZapfDingbats-Bold", 9},
    {"ZapfDingbats-Italic", 9},
    {"ZapfDingbats-Oblique", 9},
    {"ZapfDingbats-BoldItalic", 9},
    {"ZapfDingbats-BoldOblique", 9},
};

std::u16string unitsOf(const VKUniStr64 &name) { return std::u16string(name.units, name.count); }

// The result is built from a C string, so it ends at the first NUL even if count reaches further.
std::string utf8Of(const VKUniStr64 &name) {
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8Chars(name.units, name.count, text);
  return text;
}

bool isCapital(char16_t unit) { return unit >= u'A' && unit <= u'Z'; }

// Removes the last word of the text when it is one of the words; true when
// it did.
bool dropLastWord(std::string *text, std::initializer_list<std::string_view> words) {
  // Text of a single word is never dropped: without a space there is nothing to cut, so a family
  // cannot become empty here.
  const size_t space = text->rfind(' ');
  if (space == std::string::npos) return false;
  const std::string_view last = std::string_view(*text).substr(space + 1);
  for (std::string_view word : words) {
    if (last != word) continue;
    text->resize(space);
    return true;
  }
  return false;
}

// Family and style as the installed fonts name them. Monotype's fonts for
// Windows carry "PS" and "MT" in their PostScript names only ("ArialMT" is
// the family "Arial", "CourierNewPS-BoldMT" "Courier New" in the style
// "Bold"); a width word of a name without a hyphen belongs to the family
// ("ArialNarrow" is "Arial Narrow", as "ArialNarrow-Bold" is).
void fitInstalledNames(const VKFontNameParts &split, std::string *family, std::string *style) {
  *family = split.familyPart;
  *style = split.stylePart;
  // "Courier New PSMT" becomes "Courier New". A bare "MT" goes only from Arial and Symbol, since
  // in a family such as "Gill Sans MT" it is part of the installed name.
  if (!dropLastWord(family, {"PSMT", "PS"}) && (*family == "Arial MT" || *family == "Symbol MT"))
    dropLastWord(family, {"MT"});
  // A style that is nothing but the mark has no space before it, so dropLastWord would leave it;
  // the next call handles "Bold MT".
  if (*style == "MT" || *style == "PSMT") style->clear();
  dropLastWord(style, {"MT", "PSMT"});
  if (split.hasHyphen == 0 && !style->empty()) {
    for (std::string_view width : {"Narrow", "Condensed", "Compressed", "Extended", "Expanded"}) {
      // The whole style must be the width word; a style of several words stays where it is.
      if (*style != width) continue;
      *family += " " + *style;
      style->clear();
      break;
    }
  }
}

// The tables of Helvetica and Times, laid out by Mac OS Roman code; Symbol
// and ZapfDingbats follow their own encodings.
constexpr int32_t kLatinTableCount = 8;

// The built-in encoding table of an encoding name, or null for Mac OS Roman
// (the Latin tables' own order) and names of no built-in encoding.
const VKPDFGlyphNameRow *encodingTableNamed(std::string_view name) {
  // A font that names no encoding is measured by StandardEncoding, so code 0xC3 then counts as a
  // circumflex.
  if (name.empty() || name == "StandardEncoding")
    return VKPDFStandardEncodingTable(VKPDFStandardEncoding::standard);
  if (name == "WinAnsiEncoding") return VKPDFStandardEncodingTable(VKPDFStandardEncoding::winAnsi);
  if (name == "PDFDocEncoding") return VKPDFStandardEncodingTable(VKPDFStandardEncoding::pdfDoc);
  return nullptr;
}

// The Mac OS Roman code of the glyph a code of the font stands for, so that
// the Latin tables measure a WinAnsi circumflex (0x88) as a circumflex and
// not as the Mac OS Roman agrave at that code. Codes below 128 that no
// /Differences entry renames, and glyphs Mac OS Roman lacks, keep their code.
uint16_t latinTableCode(const VKPDFFont *font, uint16_t code) {
  if (font == nullptr) return code;
  // The code indexes tables of 256 entries here and below; VKPDFStandardGlyphWidth rejects larger
  // codes before they arrive. A name from /Differences comes first, even for codes below 128:
  // "eacute" at 0x41 is measured as eacute, not as A.
  std::string_view glyph(font->codeTable[code].glyphName);
  if (glyph.empty()) {
    if (code < 128) return code;
    const VKPDFGlyphNameRow *encoding = encodingTableNamed(font->encodingName);
    if (encoding == nullptr) return code;
    glyph = encoding[code].name;
  }
  // An empty name or "?" stands for no glyph that could be looked up.
  if (glyph.empty() || glyph == "?") return code;
  const VKPDFGlyphNameRow *macRoman = VKPDFStandardEncodingTable(VKPDFStandardEncoding::macRoman);
  // The code's own row is tried first, so a glyph that sits at the same code in both encodings
  // keeps it without a search.
  if (macRoman[code].name == glyph) return code;
  // WinAnsi 0x88 names circumflex, which is found at 0xF6 in Mac OS Roman, and that index is what
  // the width table needs.
  for (uint16_t index = 0; index < 256; ++index) {
    if (macRoman[index].name == glyph) return index;
  }
  return code;
}

// Returns 0 for a name without a row, which the caller takes as a sign to try another name.
double widthFromTable(const std::string &name, const VKPDFFont *font, uint16_t code) {
  for (const StandardWidthName &entry : kStandardWidthNames) {
    if (name != entry.name) continue;
    if (entry.table == kMonospaced) return kMonospacedWidth;
    // Symbol and ZapfDingbats are indexed by the font's code as it is.
    if (entry.table < kLatinTableCount) code = latinTableCode(font, code);
    return kVKPDFStandardWidthTables[entry.table].widths[code];
  }
  return 0;
}

}  // namespace

void VKPDFSetFontName(VKUniStr64 *name, const char *text) {
  // Decoding into the larger buffer first lets the cut to the field's size count UTF-16 units and
  // not UTF-8 bytes.
  VKUniStr1024 decoded;
  VKUTF8ToUniStr(text, &decoded);
  VKUniStrFromNSString(std::u16string_view(decoded.units, decoded.count), name);
}

void VKPDFReadBaseFontName(VKPDFContext *context, VKPDFFont *font) {
  // Shared by the direct and the referenced name: copies the current token into baseFont and
  // derives the other names at once.
  auto take = [font](VKPDFContext *reading) {
    const VKUniStr1024 &token = reading->token;
    VKUniStrFromNSString(std::u16string_view(token.units, token.count), &font->baseFont);
    VKPDFDeriveFontNames(reading, font);
  };
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context)) {
    take(context);
    return;
  }
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  // The name is the first token of the referenced object. If the visit does not run the callback,
  // the name fields stay as they were.
  VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
    VKPDFNextToken(visiting);
    take(visiting);
  });
}

void VKPDFNormalizeFontName(VKUniStr64 *name) {
  std::u16string text = unitsOf(*name);
  if (!text.empty() && text[0] == u'/') text.erase(0, 1);
  // This has to come before the loop below, which stops at "+" and would reduce "ABCDEF+Garamond"
  // to "ABCDEF". Requiring more than seven units keeps a name that is only a prefix from becoming
  // empty: "ABCDEF+" ends as "ABCDEF".
  if (text.size() > kSubsetPrefixLength && text[6] == u'+') {
    bool prefix = true;
    for (size_t index = 0; index < 6; ++index) prefix = prefix && isCapital(text[index]);
    if (prefix) text.erase(0, kSubsetPrefixLength);
  }
  std::u16string cleaned;
  for (char16_t unit : text) {
    if (unit == u' ') continue;
    // A "+" that did not follow six capitals ends the name: "ABCDE+Foo" becomes "ABCDE".
    if (unit == u'+') break;
    // "Arial,BoldItalic" becomes "Arial-BoldItalic", the form that the name tables and the style
    // split expect.
    cleaned.push_back(unit == u',' ? u'-' : unit);
  }
  // A name that consists of the prefix alone is kept, so it does not end up empty.
  if (cleaned.size() > kVendorPrefix.size() &&
      cleaned.compare(0, kVendorPrefix.size(), kVendorPrefix) == 0) {
    cleaned.erase(0, kVendorPrefix.size());
  }
  VKUniStrFromNSString(cleaned, name);
}

void VKPDFDeriveFontNames(VKPDFContext *, VKPDFFont *font) {
  if (font->baseFont.count == 0) return;
  std::u16string raw = unitsOf(font->baseFont);
  if (!raw.empty() && raw[0] == u'/') raw.erase(0, 1);
  // Keeps the subset prefix and the spaces that normalising removes next. Deriving a second time
  // from the same record would overwrite this with the normalised name.
  VKUniStrFromNSString(raw, &font->rawBaseFont);
  VKPDFNormalizeFontName(&font->baseFont);
  VKUniStrFromNSString(u"", &font->fullName);
  VKUniStrFromNSString(u"", &font->family);
  VKUniStrFromNSString(u"", &font->style);

  std::u16string base = unitsOf(font->baseFont);
  for (std::u16string_view ending :
       {std::u16string_view(u"-Identity-H"), std::u16string_view(u"-Identity-V")}) {
    // The writing-mode ending is cut before the split, or its words would take part in family and
    // style: "MSMincho-Identity-H" goes on as "MSMincho". At most one ending is removed.
    if (base.size() >= ending.size() &&
        base.compare(base.size() - ending.size(), ending.size(), ending) == 0) {
      base.erase(base.size() - ending.size());
      VKUniStrFromNSString(base, &font->baseFont);
      break;
    }
  }

  const std::string baseText = utf8Of(font->baseFont);
  bool inTable = false;
  for (const TimesNewRomanName &entry : kTimesNewRomanNames) {
    if (baseText != entry.baseFont) continue;
    VKPDFSetFontName(&font->family, "Times New Roman");
    VKPDFSetFontName(&font->style, entry.style);
    inTable = true;
    break;
  }
  if (!inTable) {
    // The reference adopts the new string and releases it at the end of this block.
    VKRef<VKString> fontName = VKRef<VKString>::adopt(new VKString(baseText.c_str()));
    VKFontNameParts parts;
    VKSplitFontName(fontName.get(), nullptr, &parts);
    std::string family;
    std::string style;
    fitInstalledNames(parts, &family, &style);
    VKPDFSetFontName(&font->family, family.c_str());
    VKPDFSetFontName(&font->style, style.c_str());
  }

  // These copies hold what the names yielded; VKPDFMarkDescriptorItalic updates derivedStyle
  // together with style.
  font->derivedFamily = font->family;
  font->derivedStyle = font->style;
  std::u16string full = unitsOf(font->family);
  // Without a style the full name is the family alone, with no trailing space.
  if (font->style.count > 0) full.append(1, u' ').append(unitsOf(font->style));
  VKUniStrFromNSString(full, &font->fullName);
  // Taken last, so both copies lack the subset prefix and the Identity ending.
  font->baseFontCopy = font->baseFont;
  font->postScriptName = font->baseFont;
}

void VKPDFMarkDescriptorItalic(VKPDFFont *font) {
  constexpr uint32_t kSymbolicFlag = 1u << 2;
  constexpr uint32_t kItalicFlag = 1u << 6;
  if (font->baseFont.count == 0) return;
  // The italic flag says it; an angle alone only for a text font (the
  // symbol and math fonts of TeX slant their symbols).
  const bool slanted = (font->fontFlags & kItalicFlag) != 0 ||
                       (font->italicAngle != 0 && (font->fontFlags & kSymbolicFlag) == 0);
  if (!slanted) return;
  // The words of the style and of the name, lower case: a slant named in
  // either leaves the style as it is.
  std::string words = " " + utf8Of(font->style) + " " + utf8Of(font->baseFont) + " ";
  // Separators become spaces so that the short words "it" and "ital" can be matched whole; the
  // padding at both ends does the same for the first and last word. "MinionPro-BoldIt" is
  // recognised through its split style "Bold It".
  for (char &letter : words) {
    const auto byte = static_cast<unsigned char>(letter);
    letter = (letter == '-' || letter == ',' || letter == '_')
                 ? ' '
                 : static_cast<char>(std::tolower(byte));
  }
  for (std::string_view slanted :
       {"italic", "oblique", "slant", "kursiv", "inclined", " it ", " ital "}) {
    // The longer words match anywhere, so "bolditalic" counts as slanted too.
    if (words.find(slanted) != std::string::npos) return;
  }
  const std::string style = utf8Of(font->style);
  const std::string marked = style.empty() ? "Italic" : style + " Italic";
  VKPDFSetFontName(&font->style, marked.c_str());
  // Style, its derived copy and the full name change together. baseFont and postScriptName stay,
  // since they identify the exact face.
  font->derivedStyle = font->style;
  std::u16string full = unitsOf(font->family);
  full.append(1, u' ').append(unitsOf(font->style));
  VKUniStrFromNSString(full, &font->fullName);
}

int32_t VKPDFIsStandardFontName(const char *name) {
  if (name == nullptr) return 0;
  for (const char *entry : kStandardFontNames) {
    if (std::strcmp(name, entry) == 0) return 1;
  }
  return 0;
}

void VKPDFCompactStyleName(char *name) {
  if (name == nullptr) return;
  bool hasLower = false;
  // Settled once before any editing, because removing characters must not change which rule
  // applies to the rest.
  for (const char *at = name; *at != 0; ++at) hasLower = hasLower || (*at >= 'a' && *at <= 'z');
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  size_t length = std::strlen(name);
  size_t index = 0;
  while (index < length) {
    const char c = name[index];
    if (c == '-' || c == ' ' || c == '_') {
      // The count includes the terminating NUL, so the string stays terminated after each removal.
      std::memmove(name + index, name + index + 1, length - index);
      --length;
    } else if (hasLower && upper(c) && index + 1 < length && upper(name[index + 1])) {
      // A run of capitals in a mixed-case name is a vendor mark ("MT", "PS").
      std::memmove(name + index, name + index + 2, length - index - 1);
      length -= 2;
      // One step back, because the removal can bring two capitals together: "xA-BCD" loses the
      // hyphen, then "BC", and the "AD" left behind is seen only from the earlier position. An odd
      // capital remains, as in "BoldABC", which becomes "BoldC".
      index = index > 0 ? index - 1 : 0;
    } else {
      ++index;
    }
  }
}

double VKPDFStandardGlyphWidth(VKPDFContext *, const VKPDFFont *font, uint16_t code) {
  // The limit protects the code table, the encoding tables and the width tables, which are indexed
  // without further checks.
  if (font == nullptr || code >= 256) return 0;
  const std::string name = utf8Of(font->baseFont);
  const double width = widthFromTable(name, font, code);
  if (width != 0) return width;
  // "HelveticaNeue-Bold" with the style "Bold" is tried as "Helvetica-Bold".
  size_t cut = std::string::npos;
  // Starts at 1 so that the leading capital is not taken for the second word.
  for (size_t index = 1; index < name.size(); ++index) {
    if (name[index] == '-' || (name[index] >= 'A' && name[index] <= 'Z')) {
      cut = index;
      break;
    }
  }
  if (cut == std::string::npos) return 0;
  std::string second = name.substr(0, cut);
  // "HelveticaNeue-Bold" is cut at the "N", and its style makes it "Helvetica-Bold", so code 65
  // measures 722. A name with no second capital or hyphen, such as "Arial", has already returned
  // 0.
  if (font->style.count > 0) second.append(1, '-').append(utf8Of(font->style));
  return widthFromTable(second, font, code);
}
