// Draws PDFs made here with the platform's PDF canvas through dsrender at 72
// dpi and compares each shape's centre with what pdftoppm draws of the same
// file; draws corpus projects and packages made here from corpus files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/content/glyphs/testing/VKGlyphTestFixture.h"
#include "engine/readers/idml/testing/IDMLTestPackages.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/text/Font.h"
#include "platform/text/LayoutManager.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/TestShapesPage.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::platform::BitmapImage;
using ardix::platform::CanvasBlendMode;
using ardix::platform::CanvasColor;
using ardix::platform::PDFCanvas;

struct Probe {
  const char *name;
  double x, y;  // page points
};

// The shapes of the test page and a point inside each.
const Probe kProbes[] = {
    {"filled rectangle", 110, 90},
    {"stroked rectangle's fill", 310, 90},
    {"stroked rectangle's left edge", 250, 90},
    {"oval", 490, 95},
    {"image, red quarter", 80, 230},
    {"image, green quarter", 140, 230},
    {"image, blue quarter", 80, 290},
    {"image, yellow quarter", 140, 290},
    {"half-opaque fill", 310, 260},
    {"multiply, first alone", 440, 220},
    {"multiply, overlap", 495, 275},
    {"multiply, second alone", 550, 330},
    {"rotated rectangle", 150, 500},
    {"empty page", 400, 650},
};

bool makeTestPDF(const std::string &path) {
  auto canvas = PDFCanvas::CreateFile(path);
  if (!canvas || !canvas->beginPage(612, 792)) return false;
  ardix::testing::drawTestShapes(*canvas);
  canvas->setFillColor({0, 0, 1, 0.5});
  canvas->fillRect({250, 200, 120, 120});
  canvas->setFillColor({1, 1, 0, 1});
  canvas->fillRect({420, 200, 100, 100});
  canvas->saveState();
  canvas->setBlendMode(CanvasBlendMode::multiply);
  canvas->setFillColor({0, 1, 1, 1});
  canvas->fillRect({470, 250, 100, 100});
  canvas->restoreState();
  canvas->saveState();
  canvas->translate(150, 500);
  canvas->rotate(M_PI / 6);
  canvas->setFillColor({0.5, 0.1, 0.6, 1});
  canvas->fillRect({-60, -30, 120, 60});
  canvas->restoreState();
  return canvas->finish();
}

using ardix::testing::meanAt;
using ardix::testing::readPNG;

TEST(DSRender, ShapesMatchPoppler) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftoppm is not installed";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dsrender_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string pdf = (folder / "shapes.pdf").string();
  ASSERT_TRUE(makeTestPDF(pdf));
  const std::string ours = (folder / "ours.png").string();
  const std::string theirs = (folder / "poppler").string();
  ASSERT_EQ(std::system((std::string(DSRENDER_PATH) + " '" + pdf + "' --dpi 72 -o '" + ours +
                         "' 2>/dev/null")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + theirs + "'").c_str()),
            0);
  BitmapImage mine, reference;
  ASSERT_TRUE(readPNG(ours, &mine));
  ASSERT_TRUE(readPNG(theirs + ".png", &reference));
  ASSERT_EQ(mine.width, reference.width);
  ASSERT_EQ(mine.height, reference.height);
  for (const Probe &probe : kProbes) {
    const std::vector<double> a = meanAt(mine, probe.x, probe.y);
    const std::vector<double> b = meanAt(reference, probe.x, probe.y);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(a[channel], b[channel], 10) << probe.name << ", channel " << channel;
    }
  }
  const std::vector<double> blank = meanAt(mine, 400, 650);
  for (double value : blank) EXPECT_GE(value, 250) << "the page is white";
  // Kept for a look when the test failed.
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// Ragged-right paragraphs in DejaVu Sans 11 drawn with the platform's text
// drawing (cairo's text API): one column across the page and three columns
// below it. False when the font is not installed.
//
// The reader makes a frame reach a space width and 1.075 points past the end
// of its widest line (trailing space included), and a frame's text room is a
// point wider than the frame, so a source break whose next word would have
// fitted within that allowance is not kept; tightBreaks counts such breaks,
// which the page must not have.
struct TextPage {
  double columnTop = 0;
  std::vector<std::pair<double, double>> gutters;  // x ranges between the columns
  int tightBreaks = 0;
};
bool makeTextPDF(const std::string &path, TextPage *page) {
  std::shared_ptr<const ardix::platform::Font> font =
      ardix::platform::Font::WithPostScriptName("DejaVuSans", 11);
  if (!font) return false;
  ardix::platform::TextAttributes attributes;
  attributes[std::string(ardix::platform::NSFontAttributeName)] = font;
  const std::u16string words[] = {
      u"Every column of this page is set ragged right so that the lines end where the words end, "
      u"and the",
      u"reader has to find the same breaks again. Tranquil harbours keep their boats moored until "
      u"the tide",
      u"turns and the wind rises over the grey water; whereupon the sails are raised and the fleet "
      u"goes out.",
  };
  auto canvas = PDFCanvas::CreateFile(path);
  if (!canvas || !canvas->beginPage(612, 792)) return false;
  canvas->setFillColor({0, 0, 0, 1});
  const double space = font->advanceOfCharacter(U' ');
  auto setText = [&](const std::u16string &text, double x, double y, double width) {
    const ardix::platform::AttributedString string(text, attributes);
    const auto lines = ardix::platform::LayOutTextInRect(string, width, 300);
    double widest = 0;
    for (const auto &line : lines) {
      const bool endsInSpace =
          line.characters.length > 0 && text[line.characters.end() - 1] == u' ';
      widest = std::max(widest, line.width + (endsInSpace ? space : 0));
    }
    for (size_t index = 0; index + 1 < lines.size(); ++index) {
      const size_t start = lines[index].characters.location;
      size_t end = lines[index + 1].characters.location;
      while (end < text.size() && text[end] != u' ') ++end;
      const ardix::platform::AttributedString joined(text.substr(start, end - start), attributes);
      if (ardix::platform::SizeOfAttributedString(joined).width <= widest + space + 1.075 + 1)
        ++page->tightBreaks;
    }
    for (const auto &line : lines) {
      ardix::platform::DrawAttributedString(string.attributedSubstring(line.characters),
                                            {x + line.origin.x, y + line.origin.y - line.ascent},
                                            *canvas);
    }
  };
  setText(words[0] + u" " + words[1] + u" " + words[2], 72, 72, 468);
  page->columnTop = 300;
  for (int column = 0; column < 3; ++column) {
    const double x = 72 + column * (140 + 24);
    setText(words[column], x, page->columnTop, 140);
    if (column > 0) page->gutters.push_back({x - 24, x});
  }
  return canvas->finish();
}

std::string commandOutput(const std::string &command) {
  std::string output;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    pclose(pipe);
  }
  return output;
}

// Per block of pdftotext -bbox-layout, the bottoms of its lines.
std::vector<std::vector<double>> lineBottoms(const std::string &pdf) {
  const std::string xml = commandOutput("pdftotext -bbox-layout '" + pdf + "' - 2>/dev/null");
  std::vector<std::vector<double>> blocks;
  const std::regex tag(
      R"re(<(block|line) xMin="[^"]+" yMin="[^"]+" xMax="[^"]+" yMax="([^"]+)")re");
  for (auto match = std::sregex_iterator(xml.begin(), xml.end(), tag);
       match != std::sregex_iterator(); ++match) {
    if ((*match)[1] == "block") {
      blocks.emplace_back();
    } else if (!blocks.empty()) {
      blocks.back().push_back(std::stod((*match)[2]));
    }
  }
  return blocks;
}

std::vector<std::string> wordsOf(const std::string &pdf) {
  std::istringstream text(commandOutput("pdftotext -raw '" + pdf + "' - 2>/dev/null"));
  std::vector<std::string> words;
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

TEST(DSRender, TextColumnsKeepTheirLines) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext is not installed";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dsrender_text_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "columns.pdf").string();
  TextPage page;
  if (!makeTextPDF(source, &page)) GTEST_SKIP() << "DejaVu Sans is not installed";
  ASSERT_EQ(page.tightBreaks, 0)
      << "the source page has breaks the reader's frame allowance takes up";
  const std::string ours = (folder / "ours.pdf").string();
  const std::string png = (folder / "ours.png").string();
  ASSERT_EQ(
      std::system(
          (std::string(DSRENDER_PATH) + " '" + source + "' -o '" + ours + "' 2>/dev/null").c_str()),
      0);
  ASSERT_EQ(std::system((std::string(DSRENDER_PATH) + " '" + source + "' --dpi 72 -o '" + png +
                         "' 2>/dev/null")
                            .c_str()),
            0);

  // Each block keeps the source's lines: as many of them, each on its
  // source baseline (the bottoms of the same font's lines stand for them).
  const auto expected = lineBottoms(source);
  const auto drawn = lineBottoms(ours);
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t block = 0; block < expected.size(); ++block) {
    ASSERT_GE(expected[block].size(), 2u) << "block " << block;
    ASSERT_EQ(drawn[block].size(), expected[block].size()) << "block " << block;
    for (size_t line = 0; line < expected[block].size(); ++line) {
      EXPECT_NEAR(drawn[block][line], expected[block][line], 1.5)
          << "block " << block << ", line " << line;
    }
  }
  EXPECT_EQ(wordsOf(ours), wordsOf(source));

  // No ink in the gutters between the columns.
  BitmapImage image;
  ASSERT_TRUE(readPNG(png, &image));
  for (const auto &[left, right] : page.gutters) {
    for (int y = static_cast<int>(page.columnTop); y < static_cast<int>(page.columnTop) + 120;
         ++y) {
      for (int x = static_cast<int>(left) + 1; x < static_cast<int>(right) - 1; ++x) {
        const uint8_t *pixel = image.row(y) + 4 * x;
        ASSERT_FALSE(pixel[3] > 128 && pixel[0] < 160) << "ink at " << x << ", " << y;
      }
    }
  }
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// A QuarkXPress project's layout is built after its read: the first page of
// each corpus project draws.
// A glyph that nothing gives a character (an embedded subset renamed so that
// no installed font matches it, without /ToUnicode, with glyph names nobody
// knows and a symbol map in its program) is drawn with its own picture: the
// page looks as it does drawn from the same file with its characters known.
TEST(DSRender, GlyphsWithoutCharactersKeepTheirPictures) {
  namespace fixture = ardix::testing::glyphs;
  if (!fixture::toolsPresent()) GTEST_SKIP() << "qpdf, fix-qdf or pdftotext is missing";
  fixture::ScratchFolder folder;
  const std::string source = folder.file("source.pdf");
  if (!fixture::writeFixturePDF(source, {"cat c\u00e0t \u00e9t\u00e9"}, 1))
    GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::string edited = folder.file("edited.pdf");
  ASSERT_TRUE(fixture::editPDF(source, edited, [](const std::string &text) {
    return fixture::withUnknownFontNames(fixture::withSymbolCharacterMaps(
        fixture::withUnknownGlyphNames(fixture::withoutToUnicode(text))));
  }));
  BitmapImage known, unknown;
  for (const auto &[pdf, image] : {std::pair{source, &known}, std::pair{edited, &unknown}}) {
    const std::string png = pdf + ".png";
    ASSERT_EQ(std::system((std::string(DSRENDER_PATH) + " '" + pdf + "' --dpi 100 -o '" + png +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    ASSERT_TRUE(readPNG(png, image));
  }
  ASSERT_EQ(known.width, unknown.width);
  ASSERT_EQ(known.height, unknown.height);
  // The line's band, 40 to 66 points down and 30 to 160 points across.
  const double scale = 100.0 / 72.0;
  int inked = 0;
  int differing = 0;
  for (auto y = static_cast<int32_t>(40 * scale); y < static_cast<int32_t>(66 * scale); ++y) {
    for (auto x = static_cast<int32_t>(30 * scale); x < static_cast<int32_t>(160 * scale); ++x) {
      const uint8_t *a = known.row(y) + 4 * x;
      const uint8_t *b = unknown.row(y) + 4 * x;
      if (a[0] < 128) ++inked;
      if (std::abs(a[0] - b[0]) > 32) ++differing;
    }
  }
  EXPECT_GT(inked, 100) << "the line is drawn";
  EXPECT_LE(differing, inked / 50) << "of " << inked << " inked pixels";
}

TEST(DSRender, QuarkXPressProjectsDrawTheirFirstPage) {
  const std::filesystem::path folder = ardix::testing::corpusFile("qxp");
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  // A folder of its own, so that runs side by side never share the page.
  const ardix::testing::TemporaryDirectory folderOfRun;
  const std::filesystem::path &out = folderOfRun.path();
  ASSERT_FALSE(out.empty());
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    const std::string source = entry.path().string();
    const std::string output = (out / "page.png").string();
    std::filesystem::remove(output);
    const std::string command = std::string(DSRENDER_PATH) + " '" + source + "' --dpi 18 -o '" +
                                output + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << source;
    BitmapImage image;
    EXPECT_TRUE(readPNG(output, &image)) << source;
    EXPECT_GT(image.width, 0) << source;
  }
}

// A 2 x 2 table in the middle of an IDML paragraph: the reader keeps the
// cell texts in the story after its own text; the page shows each once, in
// its cell, and the paragraph's text before and after the table on lines of
// its own, in order.
// An IDML cell's text: one paragraph of one run.
std::string idmlCell(const std::string &name, const std::string &text, int rowSpan = 1,
                     int columnSpan = 1) {
  return "<Cell Name=\"" + name + "\" RowSpan=\"" + std::to_string(rowSpan) + "\" ColumnSpan=\"" +
         std::to_string(columnSpan) + "\"><ParagraphStyleRange><CharacterStyleRange><Content>" +
         text + "</Content></CharacterStyleRange></ParagraphStyleRange></Cell>";
}

// Writes to path the corpus's plain IDML package with its one story's text
// replaced by content (a table among other things); false when the story's
// text is not where it was.
bool writeIDMLStory(const std::filesystem::path &sample, const std::string &content,
                    const std::string &path) {
  using ardix::testing::toolOutput;
  std::vector<ardix::testing::ZipTestEntry> entries;
  std::istringstream names(toolOutput("unzip -Z1 '" + sample.string() + "'"));
  bool placed = false;
  for (std::string name; std::getline(names, name);) {
    if (name.empty() || name.back() == '/') continue;
    std::string data = toolOutput("unzip -p '" + sample.string() + "' '" + name + "'");
    if (name == "Stories/Story_ue1.xml") {
      const size_t at = data.find("<Content>Text</Content>");
      if (at == std::string::npos) return false;
      data.replace(at, std::string("<Content>Text</Content>").size(), content);
      placed = true;
    }
    entries.emplace_back(name, data, name != "mimetype");
  }
  if (placed) ardix::testing::WriteZip(path, entries);
  return placed;
}

TEST(DSRender, IDMLTableCellsShowOnceInTheirCells) {
  using ardix::testing::toolOutput;
  const std::filesystem::path sample = ardix::testing::corpusFile("idml/idmllib-plain.idml");
  ARDIX_REQUIRE_SHARED(sample);
  if (toolOutput("command -v unzip").empty() || toolOutput("command -v pdftotext").empty())
    GTEST_SKIP() << "unzip or pdftotext is not installed";
  std::string cells;
  const char *texts[] = {"Alpha", "Bravo", "Charlie", "Delta"};
  for (int index = 0; index < 4; ++index)
    cells += idmlCell(std::to_string(index % 2) + ":" + std::to_string(index / 2), texts[index]);
  const std::string table =
      "<Content>Before the table </Content><Table Self=\"ue1i2\" BodyRowCount=\"2\" "
      "ColumnCount=\"2\"><Row Name=\"0\" SingleRowHeight=\"20\"/><Row Name=\"1\" "
      "SingleRowHeight=\"20\"/><Column Name=\"0\" SingleColumnWidth=\"80\"/><Column "
      "Name=\"1\" SingleColumnWidth=\"80\"/>" +
      cells + "</Table><Content> after it.</Content>";
  const ardix::testing::TemporaryDirectory folder;
  const std::string source = (folder.path() / "table.idml").string();
  const std::string drawn = (folder.path() / "page.pdf").string();
  ASSERT_TRUE(writeIDMLStory(sample, table, source));
  ASSERT_EQ(std::system((std::string(DSRENDER_PATH) + " '" + source + "' -o '" + drawn +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  std::vector<std::string> lines;
  std::istringstream shown(toolOutput("pdftotext -layout '" + drawn + "' -"));
  for (std::string line; std::getline(shown, line);)
    if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
  std::string all;
  for (const std::string &line : lines) all += line + "\n";
  // The line of each text, and each shown once.
  auto lineOf = [&](const std::string &text) {
    int found = -1;
    for (size_t index = 0; index < lines.size(); ++index) {
      for (size_t at = lines[index].find(text); at != std::string::npos;
           at = lines[index].find(text, at + 1)) {
        EXPECT_EQ(found, -1) << text << " is shown twice:\n" << all;
        found = static_cast<int>(index);
      }
    }
    EXPECT_NE(found, -1) << text << " is not shown:\n" << all;
    return found;
  };
  const int before = lineOf("Before the table");
  const int alpha = lineOf("Alpha");
  const int charlie = lineOf("Charlie");
  const int after = lineOf("after it.");
  EXPECT_EQ(lineOf("Bravo"), alpha) << all;
  EXPECT_EQ(lineOf("Delta"), charlie) << all;
  EXPECT_LT(before, alpha) << all;
  EXPECT_LT(alpha, charlie) << all;
  EXPECT_LT(charlie, after) << all;
}

// An IDML table draws at the column widths and row heights its file
// states: 80, 40 and 60 points wide, 20, 40 and 30 high; a cell spanning two
// columns covers both, one spanning two rows covers both.
TEST(DSRender, IDMLTablesDrawAtTheirColumnWidthsAndRowHeights) {
  using ardix::testing::readPNG;
  using ardix::testing::toolOutput;
  const std::filesystem::path sample = ardix::testing::corpusFile("idml/idmllib-plain.idml");
  ARDIX_REQUIRE_SHARED(sample);
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  const std::string table =
      "<Table Self=\"ue1i2\" BodyRowCount=\"3\" ColumnCount=\"3\"><Row Name=\"0\" "
      "SingleRowHeight=\"20\"/><Row Name=\"1\" SingleRowHeight=\"40\"/><Row Name=\"2\" "
      "SingleRowHeight=\"30\"/><Column Name=\"0\" SingleColumnWidth=\"80\"/><Column "
      "Name=\"1\" SingleColumnWidth=\"40\"/><Column Name=\"2\" SingleColumnWidth=\"60\"/>" +
      idmlCell("0:0", "A", 1, 2) + idmlCell("2:0", "B", 2, 1) + idmlCell("0:1", "C") +
      idmlCell("1:1", "D") + idmlCell("0:2", "F") + idmlCell("1:2", "G") + idmlCell("2:2", "H") +
      "</Table>";
  const ardix::testing::TemporaryDirectory folder;
  const std::string source = (folder.path() / "table.idml").string();
  const std::string png = (folder.path() / "page.png").string();
  ASSERT_TRUE(writeIDMLStory(sample, table, source));
  const double scale = 2;  // pixels per point
  ASSERT_EQ(std::system((std::string(DSRENDER_PATH) + " '" + source + "' --dpi 144 -o '" + png +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  BitmapImage image;
  ASSERT_TRUE(readPNG(png, &image));
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const uint8_t *pixel = image.row(y) + 4 * x;
    return pixel[3] > 128 && pixel[0] < 128;
  };
  // The table's box: the page holds nothing else inside its edge's line.
  const int edge = 8;
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = edge; y < image.height - edge; ++y) {
    for (int x = edge; x < image.width - edge; ++x) {
      if (!dark(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  ASSERT_GE(right, 0) << "nothing drawn";
  EXPECT_NEAR((right - left) / scale, 180, 1);
  EXPECT_NEAR((bottom - top) / scale, 90, 1);
  // The middles of the lines a scan crosses, in points from the table's
  // corner, the table's own edges left out.
  auto lines = [&](bool across, double at) {
    std::vector<double> out;
    const int fixed = static_cast<int>((across ? top : left) + at * scale);
    const int from = (across ? left : top) + 3, to = (across ? right : bottom) - 3;
    for (int run = -1, place = from; place <= to; ++place) {
      const bool on = place < to && (across ? dark(place, fixed) : dark(fixed, place));
      if (on && run < 0) run = place;
      if (!on && run >= 0) {
        out.push_back(((run + place) / 2.0 - (across ? left : top)) / scale);
        run = -1;
      }
    }
    return out;
  };
  auto near = [](const std::vector<double> &found, const std::vector<double> &expected) {
    if (found.size() != expected.size()) return false;
    for (size_t index = 0; index < found.size(); ++index)
      if (std::abs(found[index] - expected[index]) > 1) return false;
    return true;
  };
  struct Scan {
    bool across;  // along a row, else down a column
    double at;
    std::vector<double> expected;
  };
  for (const Scan &scan :
       {Scan{true, 17, {120}}, Scan{true, 55, {80, 120}}, Scan{true, 86, {80, 120}},
        Scan{false, 60, {20, 60}}, Scan{false, 150, {60}}}) {
    const std::vector<double> found = lines(scan.across, scan.at);
    std::string shown;
    for (double value : found) shown += std::to_string(value) + " ";
    EXPECT_TRUE(near(found, scan.expected))
        << (scan.across ? "across at " : "down at ") << scan.at << ": " << shown;
  }
}

TEST(DSRender, RejectsBadArguments) {
  const std::string tool = DSRENDER_PATH;
  EXPECT_NE(std::system((tool + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((tool + " x.pdf -o out.txt >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((tool + " x.pdf --page 0 -o out.png >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((tool + " x.pdf --page 1 --all-pages -o out.png >/dev/null 2>&1").c_str()),
            0);
  EXPECT_NE(
      std::system(
          (tool + " /nonexistent/file.pdf -o /tmp/dsrender_none.png >/dev/null 2>&1").c_str()),
      0);
}

}  // namespace
