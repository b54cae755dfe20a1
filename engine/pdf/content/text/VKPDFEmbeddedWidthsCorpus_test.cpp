// Activates the embedded programs of the simple fonts in the sample PDFs and
// compares each code's glyph advance with the font's /Widths entry: they
// should agree within 1/1000 em for almost every code.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDescriptor.h"
#include "engine/pdf/content/fonts/VKPDFFontLoader.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "platform/text/Font.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

// Files with embedded simple fonts read, the first of the sample list: a
// fixed sample, so that every run checks the same fonts.
constexpr size_t kMaxFiles = 24;

// Object numbers of the embedded simple fonts (Type 1, Type 1C, TrueType)
// that pdffonts lists for the file.
std::vector<int32_t> embeddedSimpleFonts(const std::filesystem::path &path) {
  std::vector<int32_t> numbers;
  std::istringstream lines(ardix::testing::toolOutput("pdffonts '" + path.string() + "'"));
  std::string line;
  for (int32_t row = 0; std::getline(lines, line); ++row) {
    // The first two rows of the listing are the column titles and the dashes below them.
    if (row < 2) continue;
    std::istringstream words(line);
    const std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
    if (tokens.size() < 8) continue;
    // Columns are counted from the end, because the type can be one word or several. In
    // "ABCDEF+Foo Type 1C WinAnsi yes yes no 12 0" there are 9 tokens: index 4 is the embedded
    // column and index 7 the object number.
    const size_t count = tokens.size();
    if (tokens[count - 5] != "yes") continue;
    const bool simple = line.find(" Type 1 ") != std::string::npos ||
                        line.find(" Type 1C ") != std::string::npos ||
                        line.find(" TrueType ") != std::string::npos;
    // The CID test is needed as well, since " TrueType " is also found in "CID TrueType", whose
    // codes are not single bytes.
    if (!simple || line.find(" CID ") != std::string::npos) continue;
    // std::stoi throws on a token that is not a number, so such rows are left out first.
    if (tokens[count - 2].find_first_not_of("0123456789") != std::string::npos) continue;
    numbers.push_back(std::stoi(tokens[count - 2]));
  }
  return numbers;
}

// The glyph of a code the way a PDF viewer picks it for a simple font.
std::optional<uint32_t> glyphOfCode(const VKPDFFont &font, const ardix::platform::Font &program,
                                    uint16_t code) {
  // The name in the font's own code table wins; the table of the named encoding is asked only for
  // codes without one.
  const char *name = font.codeTable[code].glyphName;
  if (name[0] == '\0') {
    const std::string_view encoding = font.encodingName;
    const VKPDFGlyphNameRow *table = nullptr;
    if (encoding == "WinAnsiEncoding") {
      table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::winAnsi);
    } else if (encoding == "MacRomanEncoding") {
      table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::macRoman);
    } else if (encoding == "StandardEncoding") {
      table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::standard);
    }
    // A "?" row counts as no name, so the code falls through to the lookup by code at the end.
    if (table != nullptr && std::string_view(table[code].name) != "?") name = table[code].name;
  }
  const bool trueType = font.fontKind == kVKFontKindTrueType;
  // A TrueType program is asked by character first, then by glyph name like the other kinds.
  if (trueType && name[0] != '\0') {
    VKPDFUnicodeValue value = {};
    if (VKPDFCharCodeToUnicode(nullptr, &font, code, &value)) {
      if (std::optional<uint32_t> glyph = program.glyphForCharacter(value.units[0])) return glyph;
    }
  }
  if (name[0] != '\0') {
    if (std::optional<uint32_t> glyph = program.glyphForName(name)) return glyph;
  }
  // Reached when the code has no name or the program knows neither its character nor its name.
  return program.glyphForCode(code);
}

// Totals over all files. Codes that are skipped count in neither field, so they do not move the
// ratio.
struct Tally {
  int64_t compared = 0;
  int64_t agreed = 0;
};

void compareWidths(VKPDFContext *context, VKPDFFont *font, Tally *tally, const std::string &where) {
  // Widths are indexed from the first character, so both bounds must have been read for an entry
  // to belong to a known code.
  const uint16_t bothBounds = kVKPDFProgramFirstChar | kVKPDFProgramLastChar;
  if ((font->programFlags & bothBounds) != bothBounds) return;
  // A multiple master font's widths belong to one instance of its designs.
  if (font->dictKind == kVKFontKindMM || font->fontKind == kVKFontKindMM) return;
  // The data has to be on the record before activation, which makes the platform font from it.
  if (VKPDFLoadFontProgramData(context, font) == 0) return;
  // Set by hand, as the font is never added to a document here.
  font->fontID = 1;
  if (VKPDFActivateEmbeddedFont(context, font) == 0) return;
  const ardix::platform::Font &program = *font->cgFont;
  const int32_t unitsPerEm = program.unitsPerEm();
  if (unitsPerEm <= 0) return;
  int64_t disagreed = 0;
  // Keeps the code within one byte and the index within the widths array. With firstChar 32, code
  // 65 reads widths[33].
  for (int32_t code = std::max(font->firstChar, 0);
       code <= std::min(font->lastChar, 255) && code - font->firstChar < kVKPDFWidthCount; ++code) {
    const double width = font->widths[code - font->firstChar];
    if (width <= 0) continue;
    const std::optional<uint32_t> glyph = glyphOfCode(*font, program, static_cast<uint16_t>(code));
    // Glyph 0 is the missing-glyph shape, whose advance says nothing about the code's width.
    if (!glyph || *glyph == 0) continue;
    const std::optional<int32_t> advance = program.glyphAdvance(*glyph);
    if (!advance) continue;
    // Scaled to thousandths of an em, the unit of the widths: 1401 units of 2048 give 684.08,
    // which agrees with a width of 684.
    const double programWidth = *advance * 1000.0 / unitsPerEm;
    ++tally->compared;
    if (std::fabs(programWidth - width) <= 1.0) {
      ++tally->agreed;
    } else {
      ++disagreed;
    }
  }
  if (disagreed > 0) std::cout << where << ": " << disagreed << " codes differ\n";
}

TEST(VKPDFEmbeddedWidthsCorpus, ProgramAdvancesMatchWidths) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (ardix::testing::toolOutput("command -v pdffonts").empty()) {
    GTEST_SKIP() << "pdffonts is not installed";
  }
  Tally tally;
  size_t files = 0;
  for (const std::filesystem::path &path : ardix::testing::soundSamplePDFs()) {
    if (files >= kMaxFiles) break;
    const std::vector<int32_t> numbers = embeddedSimpleFonts(path);
    if (numbers.empty()) continue;
    // Counted before the file is opened, so a file that fails to open still uses up one of the
    // places.
    ++files;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ardix::testing::OpenedContext opened(bytes);
    if (opened.status != 0) continue;
    for (int32_t number : numbers) {
      VKPDFObjectRef ref;
      ref.number = number;
      auto font = std::make_unique<VKPDFFont>();
      VKPDFLoadFontRecord(&opened.context, "F0", &ref, font.get());
      // Cleared here and again after the comparison, so an error from one font does not carry over
      // to the next.
      opened.context.errorCode = 0;
      compareWidths(&opened.context, font.get(), &tally,
                    path.filename().string() + " object " + std::to_string(number));
      opened.context.errorCode = 0;
      // The unique_ptr frees only the record, so what the record holds is released first.
      VKPDFFontRelease(font.get());
    }
  }
  std::cout << "codes compared: " << tally.compared << " in " << files << " files\n";
  // Without this floor the ratio below would pass with nothing compared, as 0 >= 0 holds.
  EXPECT_GT(tally.compared, 1000);
  // Of 2000 codes compared, for example, at least 1980 must agree.
  EXPECT_GE(static_cast<double>(tally.agreed), 0.99 * static_cast<double>(tally.compared))
      << tally.agreed << " of " << tally.compared;
}

}  // namespace
