// The used fonts of a read PDF against pdffonts: a page set in installed
// DejaVu faces is drawn with cairo, read, and the used families and styles
// must be the fonts pdffonts lists, named as fontconfig names them.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/ToolOutput.h"

namespace {

using FontNames = std::set<std::pair<std::string, std::string>>;

struct Face {
  const char *family;
  cairo_font_slant_t slant;
  cairo_font_weight_t weight;
  const char *text;
};

// One line of text per face on one page.
void drawFixture(const std::string &path) {
  // Three different faces, so that the PDF lists three fonts; two share a family and differ only
  // in style, which a comparison by family alone would miss.
  const Face faces[] = {
      {"DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL, "Plain sans text"},
      {"DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD, "Bold sans text"},
      {"DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL, "Italic serif text"},
  };
  cairo_surface_t *surface = cairo_pdf_surface_create(path.c_str(), 400, 300);
  cairo_t *cr = cairo_create(surface);
  // Baselines fall at 60, 100 and 140 points, well inside the 300-point page height.
  double y = 60;
  for (const Face &face : faces) {
    cairo_select_font_face(cr, face.family, face.slant, face.weight);
    cairo_set_font_size(cr, 14);
    cairo_move_to(cr, 40, y);
    cairo_show_text(cr, face.text);
    y += 40;
  }
  cairo_destroy(cr);
  // Finishing the surface writes the rest of the PDF, so the file is complete before pdffonts and
  // the test read it.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

std::string utf8(const VKString *string) {
  return string != nullptr ? std::string(string->cString()) : std::string();
}

// pdffonts' fonts without subset prefixes, as fontconfig's first family
// name and style of the installed face of that PostScript name.
FontNames pdffontsNames(const std::string &path) {
  FontNames names;
  std::istringstream lines(ardix::testing::toolOutput("pdffonts '" + path + "'"));
  std::string line;
  // The first two lines are the column titles and the rule under them. With no output at all the
  // loop stops early and the result is an empty set.
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    // The name ends at the first space, and a subset prefix goes up to its plus sign:
    // "ABCDEF+DejaVuSans-Bold" becomes "DejaVuSans-Bold".
    std::string name = line.substr(0, line.find(' '));
    if (const size_t plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
    const std::string installed = ardix::testing::toolOutput("fc-list ':postscriptname=" + name +
                                                             "' family style | head -n 1");
    const size_t colon = installed.find(':');
    // A font that fontconfig does not know gives no colon and is left out, which the test then
    // notices as a set smaller than three.
    if (colon == std::string::npos) continue;
    // For example, "DejaVu Sans:style=Bold" gives the family "DejaVu Sans" and the style "Bold".
    // Either part may be a comma-separated list of names, of which the first is kept.
    std::string family = installed.substr(0, colon);
    family = family.substr(0, family.find(','));
    std::string style = installed.substr(colon + 1);
    if (style.rfind("style=", 0) == 0) style.erase(0, 6);
    style = style.substr(0, style.find_first_of(",\n"));
    names.insert({family, style});
  }
  return names;
}

FontNames usedNames(const VKDocumentDataRec *document) {
  FontNames names;
  const VKBinaryDict *used = document->usedFonts;
  // A document without a used-font dictionary gives an empty set, as the null check is part of the
  // loop condition.
  for (int64_t index = 0; used != nullptr && index < used->count(); ++index) {
    const auto *entry = static_cast<const VKUsedFonts *>(used->objectAtIndex(index));
    if (entry == nullptr || entry->family == nullptr || !entry->styles) continue;
    const std::string family = utf8(entry->family->record.Name.get());
    for (int64_t style = 0; style < entry->styles->count(); ++style) {
      const auto *font = static_cast<const VKFontStyle *>(entry->styles->objectAtIndex(style));
      // FontStyleName is preferred and Name is the fallback; a style with neither comes out as an
      // empty string, which would fail the comparison rather than crash.
      names.insert({family, utf8(font->record.FontStyleName ? font->record.FontStyleName.get()
                                                            : font->record.Name.get())});
    }
  }
  return names;
}

TEST(VKPDFUsedFonts, UsedFontsAreThoseThatPdffontsLists) {
  if (ardix::testing::toolOutput("command -v pdffonts").empty() ||
      ardix::testing::toolOutput("fc-list 'DejaVu Sans' family").empty()) {
    GTEST_SKIP() << "pdffonts or the DejaVu fonts are not installed";
  }
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ardix-used-fonts-" + std::to_string(getpid()) + ".pdf"))
                               .string();
  drawFixture(path);
  const FontNames expected = pdffontsNames(path);
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Both readers of the file are done by now: pdffonts has run and the bytes are in memory.
  // Removing it before the assertions means a failing test leaves no file behind.
  std::filesystem::remove(path);
  // Guards the comparison below: without it, two empty sets would count as a match.
  ASSERT_EQ(expected.size(), 3u);

  ardix::testing::OpenedDocument opened(bytes);
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const FontNames found = usedNames(opened.document->dataRec);
  for (const auto &[family, style] : found)
    std::printf("used: %s / %s\n", family.c_str(), style.c_str());
  // Both sides are sets, so neither the order of the fonts nor repeated entries matter, but an
  // extra font fails just as a missing one does.
  EXPECT_EQ(found, expected);
}

}  // namespace
