// Compares the font records of the sample PDFs with what poppler's pdffonts
// reports for the same font objects: the normalised name, the embedded and
// ToUnicode columns, and the font type after mapping our (font kind, program
// kind) pair to pdffonts' type names.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontLoader.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

// One font row of pdffonts. The number and generation are what the test loads our own record by.
struct ReportedFont {
  std::string name;
  std::string type;
  bool embedded = false;
  bool toUnicode = false;
  int32_t number = 0;
  int32_t generation = 0;
};

bool isNumber(const std::string &token) {
  return !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
}

// The pdffonts rows of a file. A row ends in encoding, emb, sub, uni and the
// object number and generation; the type is one of pdffonts' names before
// them, the name the rest.
std::vector<ReportedFont> reportedFonts(const std::filesystem::path &path) {
  // Searched in order for the first ending that fits, so a name that ends in another one has to
  // come before it. Were "TrueType" ahead of "CID TrueType", the row "Foo CID TrueType" would give
  // the type "TrueType" and the name "Foo CID".
  static const char *const kTypes[] = {"CID Type 0C (OT)", "CID TrueType (OT)",
                                       "Type 1C (OT)",     "TrueType (OT)",
                                       "CID Type 0C",      "CID TrueType",
                                       "CID Type 0",       "Type 1C",
                                       "TrueType",         "Type 1",
                                       "Type 3",           "unknown"};
  std::vector<ReportedFont> fonts;
  std::istringstream lines(ardix::testing::toolOutput("pdffonts '" + path.string() + "'"));
  std::string line;
  int32_t row = 0;
  while (std::getline(lines, line)) {
    // The first two lines are the column titles and the rule of dashes.
    if (++row <= 2) continue;
    std::istringstream words(line);
    std::vector<std::string> tokens{std::istream_iterator<std::string>(words),
                                    std::istream_iterator<std::string>()};
    // Fonts that are direct objects show "[none]" for their object number.
    if (tokens.size() < 8 || !isNumber(tokens.back()) || !isNumber(tokens[tokens.size() - 2]))
      continue;
    ReportedFont font;
    const size_t count = tokens.size();
    // Columns are counted from the end because names and types may contain spaces. In "ABCDEF+Foo
    // Type 1 WinAnsi yes yes no 12 0" there are nine tokens: the last two are generation 0 and
    // number 12, count - 3 is "no" for uni and count - 5 is "yes" for emb.
    font.generation = std::stoi(tokens[count - 1]);
    font.number = std::stoi(tokens[count - 2]);
    font.toUnicode = tokens[count - 3] == "yes";
    font.embedded = tokens[count - 5] == "yes";
    std::string front;
    // Stops before the six closing columns, which leaves "ABCDEF+Foo Type 1" in the example above.
    // Tokens are joined by one space, so runs of spaces in a name shrink to one.
    for (size_t index = 0; index + 6 < count; ++index)
      front += (index > 0 ? " " : "") + tokens[index];
    for (const char *type : kTypes) {
      const std::string suffix = std::string(" ") + type;
      // The strict comparison demands at least one character of name before the type.
      if (front.size() > suffix.size() &&
          front.compare(front.size() - suffix.size(), suffix.size(), suffix) == 0) {
        font.type = type;
        font.name = front.substr(0, front.size() - suffix.size());
        break;
      }
    }
    // A row whose type is not in the list is dropped, not compared as a mismatch.
    if (!font.type.empty()) fonts.push_back(font);
  }
  return fonts;
}

// pdffonts' name with the normalisations of our font names applied: subset
// prefix, spaces, commas, the "-Identity-H" ending and the vendor prefix.
std::string normalisedName(std::string name) {
  // A subset prefix is six capitals and a plus with something after it, so "ABCDEF+Arial,Bold"
  // goes on as "Arial,Bold" and ends as "Arial-Bold", while "Abcdef+Arial" keeps its start here.
  bool subset = name.size() > 7 && name[6] == '+';
  for (size_t index = 0; subset && index < 6; ++index)
    subset = name[index] >= 'A' && name[index] <= 'Z';
  if (subset) name.erase(0, 7);
  std::string cleaned;
  for (char byte : name) {
    if (byte == ' ') continue;
    // A plus that is still there ends the name: "Abcdef+Arial" becomes "Abcdef".
    if (byte == '+') break;
    cleaned.push_back(byte == ',' ? '-' : byte);
  }
  // A name that is nothing but the prefix stays, so that it does not become empty.
  if (cleaned.size() > 12 && cleaned.rfind("AdobeCorpID-", 0) == 0) cleaned.erase(0, 12);
  // Runs after commas have become hyphens, so ",Identity-H" is removed as well.
  for (const std::string ending : {"-Identity-H", "-Identity-V"}) {
    if (cleaned.size() >= ending.size() &&
        cleaned.compare(cleaned.size() - ending.size(), ending.size(), ending) == 0) {
      cleaned.erase(cleaned.size() - ending.size());
    }
  }
  return cleaned;
}

// The pdffonts type name of a font record: the dictionary's kind decides
// simple, Type 3 and composite fonts; the embedded program's kind (from its
// stream's /Subtype or its signature) decides the flavour. Composite fonts
// without a program compare as "CID".
std::string typeName(const VKPDFFont &font) {
  // Goes by the stream the font points to, not by whether its bytes were loaded.
  const bool embedded = font.programStream != nullptr;
  const int32_t program = font.programKind;
  switch (font.fontKind) {
    case kVKFontKindType3:
      return "Type 3";
    case kVKFontKindType0:
      if (!embedded) return "CID";
      // The same OpenType program kind gives three names, chosen by the dictionary's kind: "CID
      // Type 0C (OT)" here, "TrueType (OT)" for a TrueType font and "Type 1C (OT)" for a Type 1 or
      // MM font.
      if (program == kVKFontKindOpenTypeTT) return "CID Type 0C (OT)";
      if (program == kVKFontKindCIDType0C || program == kVKFontKindType1C) return "CID Type 0C";
      if (program == kVKFontKindType1 || program == kVKFontKindPS) return "CID Type 0";
      // Takes every program kind not named above, so a new CFF or PostScript kind needs its own
      // line before this one.
      return "CID TrueType";
    case kVKFontKindTrueType:
      return program == kVKFontKindOpenTypeTT ? "TrueType (OT)" : "TrueType";
    case kVKFontKindType1:
    case kVKFontKindMM:
      if (program == kVKFontKindType1C) return "Type 1C";
      if (program == kVKFontKindOpenTypeTT) return "Type 1C (OT)";
      return "Type 1";
    default:
      return "unknown";
  }
}

// Folds the composite types of fonts that are not embedded into "CID", the answer typeName gives
// without a program. "CID TrueType" with emb "no" becomes "CID"; with "yes" it stays.
std::string reportedType(const ReportedFont &font) {
  if (!font.embedded && font.type.rfind("CID", 0) == 0) return "CID";
  return font.type;
}

std::string nameOf(const VKUniStr64 &name) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&name, buffer, sizeof buffer);
  return buffer;
}

struct Tally {
  int32_t compared = 0;
  int32_t agreed = 0;
  void count(bool agrees) {
    ++compared;
    if (agrees) ++agreed;
  }
  // An empty tally counts as full agreement, which avoids a division by zero. The test therefore
  // checks the number of compared fonts separately.
  double share() const { return compared == 0 ? 1.0 : static_cast<double>(agreed) / compared; }
};

TEST(VKPDFFontsCorpus, FontRecordsAgreeWithPdffonts) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  // The shell prints nothing for a command it cannot find, so a machine without the tool skips the
  // test instead of failing it.
  if (ardix::testing::toolOutput("command -v pdffonts").empty())
    GTEST_SKIP() << "pdffonts is not installed";
  Tally names, embedded, toUnicode, types;
  for (const std::filesystem::path &path : ardix::testing::soundSamplePDFs()) {
    const std::vector<ReportedFont> reported = reportedFonts(path);
    if (reported.empty()) continue;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ardix::testing::OpenedContext opened(bytes);
    // A file our reader does not open adds nothing to the tallies.
    if (opened.status != 0) continue;
    for (const ReportedFont &expected : reported) {
      VKPDFObjectRef ref;
      ref.number = expected.number;
      ref.generation = expected.generation;
      auto font = std::make_unique<VKPDFFont>();
      VKPDFLoadFontRecord(&opened.context, "F0", &ref, font.get());
      // Clears an error left by this font so that it does not carry over to the next one, which is
      // read with the same context.
      opened.context.errorCode = 0;
      const std::string where =
          path.filename().string() + " object " + std::to_string(expected.number) + ": ";
      // A font without a name is left out of the name tally only; its other columns are still
      // compared.
      if (expected.name != "[none]") {
        const std::string ours = nameOf(font->baseFont);
        names.count(ours == normalisedName(expected.name));
        if (ours != normalisedName(expected.name))
          std::cout << where << "name " << ours << " / " << expected.name << "\n";
      }
      // A Type 3 font has no program stream, but its glyphs are drawn by procedures in the PDF
      // itself, so it counts as embedded.
      const bool ownEmbedded = font->programStream != nullptr || font->fontKind == kVKFontKindType3;
      embedded.count(ownEmbedded == expected.embedded);
      if (ownEmbedded != expected.embedded)
        std::cout << where << "embedded " << ownEmbedded << "\n";
      const bool ownToUnicode = (font->stateFlags & kVKPDFFontHasToUnicode) != 0;
      toUnicode.count(ownToUnicode == expected.toUnicode);
      if (ownToUnicode != expected.toUnicode)
        std::cout << where << "ToUnicode " << ownToUnicode << "\n";
      types.count(typeName(*font) == reportedType(expected));
      if (typeName(*font) != reportedType(expected)) {
        std::cout << where << "type " << typeName(*font) << " / " << expected.type << "\n";
      }
      // Has to come before the end of the turn, when the unique_ptr frees the record itself.
      VKPDFFontRelease(font.get());
    }
  }
  std::cout << "fonts compared: " << types.compared << "\n";
  // Guards the shares below, which would pass with nothing compared. With 101 fonts, 96 must agree
  // to reach 0.95, since 95 of 101 is about 0.941.
  EXPECT_GT(types.compared, 100);
  EXPECT_GE(names.share(), 0.95) << names.agreed << " of " << names.compared;
  EXPECT_GE(embedded.share(), 0.95) << embedded.agreed << " of " << embedded.compared;
  EXPECT_GE(toUnicode.share(), 0.95) << toUnicode.agreed << " of " << toUnicode.compared;
  EXPECT_GE(types.share(), 0.95) << types.agreed << " of " << types.compared;
}

}  // namespace
