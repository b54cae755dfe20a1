// Converts sample PDFs to JSON and checks the file against independent
// tools: jq reads it, the page objects are pdfinfo's pages times the
// document's layers, each text element holds its frame's text in the IDML
// package converted from the same file and lies around the pdftotext -bbox
// boxes of its first and last word, and each picture decodes to the pixel
// size pdfimages lists for its page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/foundation/strings/VKBase64.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attribute;
using ardix::testing::convertInChild;
using ardix::testing::decodedXMLText;
using ardix::testing::fileText;
using ardix::testing::Outcome;
using ardix::testing::quoted;
using ardix::testing::storyPartText;
using ardix::testing::toolOutput;

// One word box of pdftotext, in points from the top left corner of the page. The writer's elements
// use the same origin and unit, so holds can compare the edges without converting them.
struct Word {
  std::string text;
  double left, top, right, bottom;
};

// One row of the jq query in elementsOf. pageObject counts the objects of the pages array from 0,
// and id stays text because it is looked up as a decimal string in Package::frameStory.
struct Element {
  size_t pageObject = 0;
  std::string id;
  std::string type;
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;     // text elements
  std::string source;   // image elements with a data URI
  double fontSize = 0;  // text elements
};

// Decodes by length, so zero bytes of a picture survive in the returned string. A null result of
// the decoder becomes an empty string; for a picture that shows later, when identify finds no
// size.
std::string decodedBase64(const std::string &text) {
  VKRef<VKData> data =
      VKRef<VKData>::adopt(VKBase64Decode(text.data(), static_cast<int64_t>(text.size())));
  if (!data) return {};
  return std::string(reinterpret_cast<const char *>(data->bytes()),
                     static_cast<size_t>(data->length()));
}

// The elements of the file, read by jq.
std::vector<Element> elementsOf(const fs::path &json) {
  // Gives one line per element with ten tab-separated columns. The text travels as base64 because
  // its own tabs and line breaks would come out of @tsv as escapes and no longer equal the story's
  // text. The alternatives after // fill in members an element type lacks, so that the later
  // columns keep their places.
  const std::string lines = toolOutput(
      "jq -r '.pages | to_entries[] | .key as $page | .value.children[] | "
      "[$page, .id, .type, .x, .y, .width, .height, ((.text // \"\") | @base64), (.src // \"\"), "
      "(.fontSize // 0)] | @tsv' " +
      quoted(json));
  std::vector<Element> elements;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    // Splitting at tabs rather than at white space keeps empty columns: a text element has an
    // empty src in column 8 and still has its fontSize in column 9.
    for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
    // Eight columns reach up to the text, which is read without a further check below; the two
    // after it are tested one by one.
    if (fields.size() < 8) continue;
    Element element;
    element.pageObject = std::stoul(fields[0]);
    element.id = fields[1];
    element.type = fields[2];
    element.x = std::atof(fields[3].c_str());
    element.y = std::atof(fields[4].c_str());
    element.width = std::atof(fields[5].c_str());
    element.height = std::atof(fields[6].c_str());
    element.text = decodedBase64(fields[7]);
    if (fields.size() > 8) element.source = fields[8];
    if (fields.size() > 9) element.fontSize = std::atof(fields[9].c_str());
    elements.push_back(element);
  }
  return elements;
}

// pdftotext's words by page (from 1).
std::map<int, std::vector<Word>> wordsOf(const fs::path &pdf) {
  const std::string xml =
      toolOutput("pdftotext -bbox -enc UTF-8 " + quoted(pdf) + " - 2>/dev/null");
  std::map<int, std::vector<Word>> words;
  int page = 0;
  // Visits each tag in order and keeps a running page number. The space in the compared names
  // keeps longer tag names out, and closing tags begin with </ and match neither. A page without
  // words gets no entry in the map, so callers have to test for the page before using at().
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (xml.compare(at, 6, "<page ") == 0) {
      ++page;
    } else if (xml.compare(at, 6, "<word ") == 0) {
      const size_t close = xml.find('>', at);
      const size_t end = xml.find("</word>", close);
      // An output cut off inside a word ends the scan, and the words read so far are kept.
      if (close == std::string::npos || end == std::string::npos) break;
      const std::string tag = xml.substr(at, close - at);
      words[page].push_back(
          {decodedXMLText(xml.substr(close + 1, end - close - 1)),
           std::atof(attribute(tag, "xMin").c_str()), std::atof(attribute(tag, "yMin").c_str()),
           std::atof(attribute(tag, "xMax").c_str()), std::atof(attribute(tag, "yMax").c_str())});
    }
  }
  return words;
}

// The text split at white space.
std::vector<std::string> wordsIn(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// White space runs (line and paragraph separators too) as one space, none
// at the ends; soft hyphens dropped.
std::string normalised(const std::string &text) {
  std::string plain;
  for (size_t index = 0; index < text.size(); ++index) {
    // The soft hyphen U+00AD takes two bytes in UTF-8. This step and the loop's own increment skip
    // both, so a word that holds one compares equal to the plain word.
    if (text.compare(index, 2, "\xC2\xAD") == 0) {
      ++index;
    } else if (text.compare(index, 3, "\xE2\x80\xA8") == 0 ||
               text.compare(index, 3, "\xE2\x80\xA9") == 0) {
      // U+2028 and U+2029 take three bytes each; two are skipped here and one by the loop. They
      // need a space put in by hand, because the stream in wordsIn works on single bytes and would
      // not split there.
      index += 2;
      plain.push_back(' ');
    } else {
      plain.push_back(text[index]);
    }
  }
  std::string out;
  // Joins the words with single spaces, so " a  b\n" becomes "a b".
  for (const std::string &word : wordsIn(plain)) out += (out.empty() ? "" : " ") + word;
  return out;
}

// What the test needs from the IDML package. framesOfStory tells whether a story belongs to one
// frame, whose text must then equal the whole story, or is threaded through several, each holding
// just a part of it.
struct Package {
  int layers = 0;
  std::map<std::string, std::string> frameStory;  // frame id (decimal) to story id
  std::map<std::string, int> framesOfStory;
  fs::path unpacked;
};

// Unpacks beside the package and reads the design map, which names the spread files by paths
// relative to the package root. unzip gets -o so that it overwrites instead of waiting for an
// answer.
Package readPackage(const fs::path &package) {
  Package result;
  result.unpacked = package.string() + ".unpacked";
  toolOutput("unzip -q -o " + quoted(package) + " -d " + quoted(result.unpacked));
  const std::string designmap = fileText(result.unpacked / "designmap.xml");
  // The space after the name keeps out elements whose names merely begin with Layer.
  for (size_t at = designmap.find("<Layer "); at != std::string::npos;
       at = designmap.find("<Layer ", at + 1))
    ++result.layers;
  for (size_t at = designmap.find("<idPkg:Spread "); at != std::string::npos;
       at = designmap.find("<idPkg:Spread ", at + 1)) {
    const std::string spread = fileText(
        result.unpacked / attribute(designmap.substr(at, designmap.find('>', at) - at), "src"));
    for (size_t frame = spread.find("<TextFrame "); frame != std::string::npos;
         frame = spread.find("<TextFrame ", frame + 1)) {
      const std::string tag = spread.substr(frame, spread.find('>', frame) - frame);
      const std::string self = attribute(tag, "Self");
      const std::string story = attribute(tag, "ParentStory");
      // A Self value is the letter u and a hexadecimal number, while the JSON file writes the same
      // id in decimal: "u1f" is stored under "31". Frames without a parent story are left out, so
      // a text element with such an id fails the lookup in the test.
      if (self.size() < 2 || self[0] != 'u' || story.empty()) continue;
      result.frameStory[std::to_string(std::strtol(self.c_str() + 1, nullptr, 16))] = story;
      ++result.framesOfStory[story];
    }
  }
  return result;
}

// The sizes pdfimages lists for the page's images ("width height").
std::map<int, std::vector<std::string>> imageSizesOf(const fs::path &pdf) {
  std::map<int, std::vector<std::string>> sizes;
  std::istringstream in(toolOutput("pdfimages -list " + quoted(pdf) + " 2>/dev/null"));
  std::string line;
  // The first two lines of the list are the column names and a rule of dashes.
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int page = 0, number = 0;
    std::string type, width, height;
    // Rows of other types, such as the soft masks pdfimages lists beside their pictures, are
    // passed over; their sizes could otherwise match a wrongly written picture.
    if (fields >> page >> number >> type >> width >> height && type == "image")
      sizes[page].push_back(width + " " + height);
  }
  return sizes;
}

// Lets the word stick out by two points on each side, as the two programs measure glyph boxes
// differently. An element at x 100 with width 50 takes words between 98 and 152.
bool holds(const Element &element, const Word &word) {
  constexpr double kSlack = 2;
  return word.left >= element.x - kSlack && word.right <= element.x + element.width + kSlack &&
         word.top >= element.y - kSlack && word.bottom <= element.y + element.height + kSlack;
}

// Converts each sample twice, to JSON and to IDML, and uses the package as the reference for texts
// and layers and the Poppler tools as the reference for pages, word boxes and pictures. Missing
// samples or tools skip the test.
TEST(JSONWriterCorpusTest, SamplesAgreeWithPopplerAndTheIDMLPackage) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  for (const char *tool : {"jq", "pdfinfo", "pdftotext", "pdfimages", "identify", "unzip"}) {
    if (toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::TemporaryDirectory output;
  for (const char *name :
       {"sample-files-minimal-document", "pdfjs-tracemonkey", "sample-files-imagemagick-images"}) {
    SCOPED_TRACE(name);
    const fs::path pdf = ardix::testing::corpusFile(std::string("pdf/") + name + ".pdf");
    double seconds = 0;
    const Outcome json = convertInChild(pdf, output.path(), &seconds, ConversionTypeJSON);
    ASSERT_EQ(json.status, "finished");
    ASSERT_EQ(json.package, (output.path() / (std::string(name) + ".json")).string());
    const fs::path jsonFile = json.package;
    const fs::path idmlFolder = output.path() / name;
    fs::create_directories(idmlFolder);
    const Outcome idml = convertInChild(pdf, idmlFolder, &seconds);
    ASSERT_EQ(idml.status, "finished");
    const Package package = readPackage(idml.package);

    // jq empty prints nothing itself, so "valid" appears just when the whole file was parsed.
    EXPECT_EQ(toolOutput("jq empty " + quoted(jsonFile) + " && echo valid"), "valid\n");
    EXPECT_EQ(toolOutput("jq -r '.unit, .dpi' " + quoted(jsonFile)), "px\n72\n");
    const int pages =
        std::atoi(toolOutput("pdfinfo " + quoted(pdf) + " | sed -n 's/^Pages: *//p'").c_str());
    ASSERT_GT(package.layers, 0);
    EXPECT_EQ(std::atoi(toolOutput("jq '.pages|length' " + quoted(jsonFile)).c_str()),
              pages * package.layers);

    const auto words = wordsOf(pdf);
    const auto imageSizes = imageSizesOf(pdf);
    int texts = 0, boxesChecked = 0, images = 0, packageShorter = 0;
    // Distinct sizes over all text elements of the sample, used in the check after the loop.
    std::set<double> fontSizes;
    for (const Element &element : elementsOf(jsonFile)) {
      // Page objects come page after page, one per layer.
      const int page = static_cast<int>(element.pageObject) / package.layers + 1;
      if (element.type == "text") {
        ++texts;
        fontSizes.insert(element.fontSize);
        auto story = package.frameStory.find(element.id);
        ASSERT_NE(story, package.frameStory.end())
            << "text frame " << element.id << " is in the package";
        const std::string storyText =
            storyPartText(fileText(package.unpacked / ("Stories/Story_" + story->second + ".xml")));
        // A story in a single frame must match exactly. In a threaded story the frame's text has
        // to occur somewhere within the story's.
        if (package.framesOfStory.at(story->second) == 1) {
          // The package holds all of the frame's text, no less.
          const std::string own = normalised(element.text);
          const std::string packaged = normalised(storyText);
          // Counts a difference in either direction, for the summary line at the end.
          if (own != packaged) ++packageShorter;
          EXPECT_EQ(own, packaged) << "frame " << element.id;
        } else {
          EXPECT_NE(normalised(storyText).find(normalised(element.text)), std::string::npos)
              << "frame " << element.id;
        }
        const std::vector<std::string> own = wordsIn(normalised(element.text));
        if (own.empty() || words.count(page) == 0) continue;
        // The first and last word stand for the two ends of the text: if both lie in the box, the
        // frame's position and size fit what the PDF shows.
        for (const std::string &wanted : {own.front(), own.back()}) {
          bool found = false, inside = false;
          for (const Word &word : words.at(page)) {
            if (word.text != wanted) continue;
            found = true;
            // The same word can occur many times on a page, so one occurrence inside the frame is
            // enough.
            inside = inside || holds(element, word);
          }
          if (!found) continue;  // split or joined differently by pdftotext
          ++boxesChecked;
          EXPECT_TRUE(inside) << "\"" << wanted << "\" of frame " << element.id << " on page "
                              << page << " at " << element.x << ", " << element.y << " size "
                              << element.width << " x " << element.height;
        }
      } else if (!element.source.empty()) {
        ++images;
        // The header of a data URI ends at its first comma, and base64 has no commas of its own.
        const size_t comma = element.source.find(',');
        ASSERT_NE(comma, std::string::npos);
        const fs::path picture = output.path() / "picture";
        {
          // The inner scope closes the stream, so all bytes are on disk before identify opens the
          // file. Opening it again for the next picture empties it.
          std::ofstream file(picture, std::ios::binary);
          file << decodedBase64(element.source.substr(comma + 1));
        }
        // The format gives "width height", the same spelling that imageSizesOf stores, so plain
        // string comparison is enough.
        const std::string size =
            toolOutput("identify -format '%w %h' " + quoted(picture) + " 2>/dev/null");
        const auto listed = imageSizes.find(page);
        ASSERT_NE(listed, imageSizes.end()) << "page " << page << " has images";
        EXPECT_NE(std::find(listed->second.begin(), listed->second.end(), size),
                  listed->second.end())
            << "image " << element.id << " of " << size << " on page " << page;
      }
    }
    // The paper's title, headings and body differ in size: each frame's
    // text carries its own formatting, not the document's defaults.
    if (std::string(name) == "pdfjs-tracemonkey") EXPECT_GT(fontSizes.size(), 2u);
    std::printf(
        "%-36s %3d pages x %d layers, %4d text elements (%d word boxes, %d with other text in the "
        "package), %3d images\n",
        name, pages, package.layers, texts, boxesChecked, packageShorter, images);
  }
}

}  // namespace
