// QuarkXPress 3 projects through the conversion controller: each converts to
// a sound IDML package (whole-package checks, the IDML schemas) with the
// pages and page items qxp2raw draws, and with the paragraphs qxp2text
// prints in the fonts, sizes, styles, colours, alignment and leading that
// qxp2raw gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// The page sizes and the number of drawn paths of each page qxp2raw prints.
struct OraclePage {
  double width = 0;
  double height = 0;
  int paths = 0;
};

std::vector<OraclePage> oraclePages(const fs::path &path) {
  // Page lines open an entry and drawPath lines count towards the last one opened, so paths before
  // the first page are left out.
  std::vector<OraclePage> pages;
  const std::string output = ardix::testing::toolOutput("qxp2raw " + ardix::testing::quoted(path));
  // The first group is the height and the second the width, the reverse of OraclePage's fields,
  // which is why match[2] is used first below.
  const std::regex size(R"(startPage\(svg:height: ([0-9.]+)pt, svg:width: ([0-9.]+)pt)");
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (std::regex_search(line, match, size)) {
      pages.push_back(OraclePage{std::stod(match[2]), std::stod(match[1]), 0});
    } else if (line.find("drawPath") != std::string::npos && !pages.empty()) {
      ++pages.back().paths;
    }
  }
  return pages;
}

// Callers end an element name with a blank, so that longer names starting the same way are not
// counted.
int countOf(const std::string &text, const std::string &what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// One paragraph as the oracle or the package shows it: its text, its
// character look (font, size, weight, slope, colour) and its alignment and
// leading.
struct TextParagraph {
  std::string text;
  std::string look;
  std::string alignment;
  // In points. It is left out of the ordering below because the two sources may differ in the last
  // digits, and the test compares it with a tolerance.
  double leading = 0;
  bool operator<(const TextParagraph &other) const {
    return std::tie(text, look, alignment) < std::tie(other.text, other.look, other.alignment);
  }
};

// The value of name in an attribute list written "name: value, ...".
std::string rawValue(const std::string &list, const std::string &name) {
  const size_t at = list.find(name + ": ");
  if (at == std::string::npos) return "";
  // Skips the name, the colon and the blank. The value ends at the next comma or bracket: in
  // "fo:font-size: 12pt, fo:color: #000000)" the size comes out as 12pt.
  const size_t start = at + name.size() + 2;
  return list.substr(start, list.find_first_of(",)", start) - start);
}

// Splits text into lines at line ends, keeping the non-empty ones.
std::vector<std::string> nonEmptyLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // With start equal to the size there is one more round, whose line is empty and dropped. That is
  // the case for empty text and for text ending in a line end.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// qxp2raw's paragraphs: the text of each line with the look of its spans.
std::vector<TextParagraph> oracleParagraphs(const fs::path &path) {
  std::vector<TextParagraph> paragraphs;
  const std::string output = ardix::testing::toolOutput("qxp2raw " + ardix::testing::quoted(path));
  TextParagraph current;
  std::string look;
  // Empty text adds no paragraph. Alignment and leading are not cleared, since they belong to the
  // paragraph rather than to one line of it.
  const auto close = [&]() {
    if (!current.text.empty()) paragraphs.push_back(current);
    current.text.clear();
    current.look.clear();
  };
  for (const std::string &line : nonEmptyLines(output)) {
    // The output may be indented, and rfind from position 0 is a test of how the line begins, so
    // the blanks have to go first.
    const std::string trimmed = line.substr(line.find_first_not_of(' '));
    if (trimmed.rfind("openParagraph", 0) == 0) {
      current.alignment = rawValue(trimmed, "fo:text-align");
      const std::string height = rawValue(trimmed, "fo:line-height");
      // stod stops at the unit, so 14.4pt is read as 14.4.
      current.leading = height.empty() ? 0 : std::stod(height);
    } else if (trimmed.rfind("openSpan", 0) == 0) {
      // The look lasts until the next span opens, so several texts in a span share it. Its five
      // parts have the order and slashes that packageParagraphs uses, because the test compares
      // the strings.
      look = rawValue(trimmed, "style:font-name") + "/" + rawValue(trimmed, "fo:font-size") + "/" +
             rawValue(trimmed, "fo:font-weight") + "/" + rawValue(trimmed, "fo:font-style") + "/" +
             rawValue(trimmed, "fo:color");
    } else if (trimmed.rfind("insertText (", 0) == 0) {
      // The opening takes 12 characters and the closing bracket one: "insertText (Hello)" has 18,
      // so 5 are taken from position 12.
      current.text += trimmed.substr(12, trimmed.size() - 13);
      // A look is added the first time it occurs, so spans that repeat it leave the string as it
      // was and a change of look adds a part after a semicolon.
      if (current.look.find(look) == std::string::npos)
        current.look += (current.look.empty() ? "" : ";") + look;
    } else if (trimmed.rfind("insertLineBreak", 0) == 0 ||
               trimmed.rfind("closeParagraph", 0) == 0) {
      // A line break ends an entry as a paragraph end does, matching packageParagraphs, which
      // splits at Br. The next line keeps this alignment and leading.
      const std::string alignment = current.alignment;
      const double leading = current.leading;
      close();
      current.alignment = alignment;
      current.leading = leading;
    }
  }
  return paragraphs;
}

// Decodes the five predefined entities in one pass, so "&amp;lt;" gives "&lt;" and is not decoded
// again. Other entities are put back as written.
std::string xmlText(const std::string &text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '&') {
      out += text[at];
      continue;
    }
    const size_t end = text.find(';', at);
    const std::string entity = text.substr(at + 1, end - at - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else
      out += "&" + entity + ";";
    at = end;
  }
  // The filler U+EF18 and U+FEFF are not text.
  for (const char *ignored : {"\xEE\xBC\x98", "\xEF\xBB\xBF"}) {
    for (size_t found = out.find(ignored); found != std::string::npos; found = out.find(ignored))
      out.erase(found, 3);
  }
  return out;
}

// Attributes and properties of the package's styles, by Self.
struct StyleTable {
  std::map<std::string, std::map<std::string, std::string>> styles;

  void read(const std::string &xml, const std::string &element) {
    // The blank after the name keeps longer element names out. The second group catches the slash
    // of a tag without content, and only a tag without that slash has a body to read.
    const std::regex start("<" + element + " ([^>]*?)(/?)>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), start);
         it != std::sregex_iterator(); ++it) {
      std::map<std::string, std::string> values = attributes((*it)[1]);
      if ((*it)[2] != "/") {
        const size_t from = static_cast<size_t>(it->position() + it->length());
        const size_t to = xml.find("</" + element + ">", from);
        const std::string body = xml.substr(from, to - from);
        // The back reference makes the closing tag match the opening one. emplace keeps a value
        // already there, so an attribute wins over a property of the same name.
        const std::regex property(R"re(<(\w+) type="(?:string|object)">([^<]*)</\1>)re");
        for (auto p = std::sregex_iterator(body.begin(), body.end(), property);
             p != std::sregex_iterator(); ++p)
          values.emplace((*p)[1], xmlText((*p)[2]));
      }
      // An element without Self is stored under the empty name. A repeated Self replaces the
      // earlier entry.
      styles[values["Self"]] = values;
    }
  }
  static std::map<std::string, std::string> attributes(const std::string &list) {
    std::map<std::string, std::string> values;
    const std::regex attribute(R"re((\w+)="([^"]*)")re");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), attribute);
         it != std::sregex_iterator(); ++it)
      values[(*it)[1]] = xmlText((*it)[2]);
    return values;
  }
  // The value of name in style self or the styles it is based on.
  std::string value(std::string self, const std::string &name) const {
    // The limit of 16 ends the walk if styles are based on each other in a ring. An unknown style
    // gives an empty string, and an attribute that is present but empty is returned as it is.
    for (int depth = 0; depth < 16 && !self.empty(); ++depth) {
      const auto found = styles.find(self);
      if (found == styles.end()) return "";
      const auto value = found->second.find(name);
      if (value != found->second.end()) return value->second;
      const auto basedOn = found->second.find("BasedOn");
      self = basedOn != found->second.end() ? basedOn->second : "";
    }
    return "";
  }
};

// The package's paragraphs with their looks, each attribute taken from its
// range, else its character style, its paragraph range, its paragraph style
// and the text defaults.
std::vector<TextParagraph> packageParagraphs(const fs::path &package,
                                             std::vector<std::string> *missingStyles) {
  const std::string quoted = ardix::testing::quoted(package);
  StyleTable styles;
  const std::string styleXml =
      ardix::testing::toolOutput("unzip -p " + quoted + " Resources/Styles.xml");
  styles.read(styleXml, "ParagraphStyle");
  styles.read(styleXml, "CharacterStyle");
  styles.read(ardix::testing::toolOutput("unzip -p " + quoted + " Resources/Preferences.xml"),
              "TextDefault");
  // The text defaults were stored under the empty name. value() gives nothing for an empty name,
  // so they get one that resolve and close can ask for.
  styles.styles["TextDefault"] = styles.styles[""];
  StyleTable colours;
  colours.read(ardix::testing::toolOutput("unzip -p " + quoted + " Resources/Graphic.xml"),
               "Color");

  std::vector<TextParagraph> paragraphs;
  const std::string stories = ardix::testing::toolOutput("unzip -p " + quoted + " 'Stories/*'");
  // Groups 1 and 2 are the attributes of a paragraph and a character range, 3 is the text and 4
  // the font. Br and the end of a story set no group and so end the paragraph in the last branch
  // below.
  const std::regex token(
      R"re(<ParagraphStyleRange ([^>]*?)/?>|<CharacterStyleRange ([^>]*?)/?>|<Content>([^<]*)</Content>|<Br ?/>|<AppliedFont type="string">([^<]*)</AppliedFont>|</Story>)re");
  std::map<std::string, std::string> paragraphRange, characterRange;
  TextParagraph current;
  std::vector<double> sizes;
  std::string paragraphStyle, characterStyle;
  // The nearest source wins: a size in the character range hides one in its style, which hides one
  // in the paragraph range. The maps hold the ranges last opened, so this is called while reading
  // the text concerned.
  const auto resolve = [&](const std::string &name) {
    if (characterRange.count(name)) return characterRange[name];
    std::string value = styles.value(characterStyle, name);
    if (value.empty() && paragraphRange.count(name)) value = paragraphRange[name];
    if (value.empty()) value = styles.value(paragraphStyle, name);
    if (value.empty()) value = styles.value("TextDefault", name);
    return value;
  };
  const auto close = [&]() {
    if (!current.text.empty()) {
      // Leading is looked up in the paragraph sources and the defaults, without the character
      // range, as there is one value for each paragraph.
      std::string leading = paragraphRange.count("Leading")
                                ? paragraphRange["Leading"]
                                : styles.value(paragraphStyle, "Leading");
      if (leading.empty()) leading = styles.value("TextDefault", "Leading");
      // The 0 in front lets stod take an empty string as 0 and leaves 120 as 120. Without it an
      // empty value would throw.
      double autoLeading = std::stod("0" + (paragraphRange.count("AutoLeading")
                                                ? paragraphRange["AutoLeading"]
                                                : styles.value(paragraphStyle, "AutoLeading")));
      if (autoLeading == 0) autoLeading = 120;
      const double largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
      // Automatic leading is a percentage of the largest size in the paragraph: 120 percent of 12
      // points is 14.4. A set leading is used as it is.
      current.leading =
          leading.empty() || leading == "Auto" ? autoLeading / 100 * largest : std::stod(leading);
      std::string justification = paragraphRange.count("Justification")
                                      ? paragraphRange["Justification"]
                                      : styles.value(paragraphStyle, "Justification");
      // Turns the IDML names into qxp2raw's. A name not listed is kept, so it shows up in the
      // failed comparison.
      const std::map<std::string, std::string> alignments = {{"LeftAlign", "left"},
                                                             {"CenterAlign", "center"},
                                                             {"RightAlign", "end"},
                                                             {"LeftJustified", "justify"}};
      current.alignment =
          alignments.count(justification) ? alignments.at(justification) : justification;
      paragraphs.push_back(current);
    }
    current.text.clear();
    current.look.clear();
    sizes.clear();
  };
  for (auto it = std::sregex_iterator(stories.begin(), stories.end(), token);
       it != std::sregex_iterator(); ++it) {
    const std::smatch &match = *it;
    // Opening a range does not end a paragraph, as one paragraph can run over several ranges.
    if (match[1].matched) {
      paragraphRange = StyleTable::attributes(match[1]);
      paragraphStyle = paragraphRange["AppliedParagraphStyle"];
      if (!styles.styles.count(paragraphStyle)) missingStyles->push_back(paragraphStyle);
    } else if (match[2].matched) {
      characterRange = StyleTable::attributes(match[2]);
      characterStyle = characterRange["AppliedCharacterStyle"];
      if (!styles.styles.count(characterStyle)) missingStyles->push_back(characterStyle);
    } else if (match[4].matched) {
      // The font comes as an element inside the range, not as an attribute. Storing it with the
      // attributes lets resolve find it for the Content that follows.
      characterRange["AppliedFont"] = xmlText(match[4]);
    } else if (match[3].matched) {
      current.text += xmlText(match[3]);
      std::string fontStyle = resolve("FontStyle");
      if (fontStyle.rfind("$ID/", 0) == 0) fontStyle = fontStyle.substr(4);
      const bool bold = fontStyle.find("Bold") != std::string::npos;
      const bool italic = fontStyle.find("Italic") != std::string::npos ||
                          fontStyle.find("Oblique") != std::string::npos;
      const double size = std::stod("0" + resolve("PointSize"));
      sizes.push_back(size);
      char sizeText[32];
      // The looks are compared as text, so the size needs the same four decimals on both sides: 12
      // becomes 12.0000pt.
      std::snprintf(sizeText, sizeof sizeText, "%.4fpt", size);
      // Colours as the oracle writes them, from the swatch's values.
      const std::string colour = resolve("FillColor");
      std::vector<double> values;
      std::istringstream numbers(colours.value(colour, "ColorValue"));
      for (double value = 0; numbers >> value;) values.push_back(value);
      double rgb[3] = {0, 0, 0};
      // CMYK is in percent: 0 100 100 0 gives 255, 0, 0 and #ff0000, and 50 0 0 0 gives 127.5,
      // rounded to 128, and #80ffff. A swatch that fits neither case stays black.
      if (colours.value(colour, "Space") == "CMYK" && values.size() == 4) {
        for (int k = 0; k < 3; ++k) rgb[k] = 255 * (1 - values[k] / 100) * (1 - values[3] / 100);
      } else if (values.size() == 3) {
        for (int k = 0; k < 3; ++k) rgb[k] = values[k];
      }
      char hex[16];
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x", static_cast<int>(std::lround(rgb[0])),
                    static_cast<int>(std::lround(rgb[1])), static_cast<int>(std::lround(rgb[2])));
      const std::string look = resolve("AppliedFont") + "/" + sizeText + "/" +
                               (bold ? "bold" : "normal") + "/" + (italic ? "italic" : "normal") +
                               "/" + hex;
      if (!match[3].str().empty() && current.look.find(look) == std::string::npos)
        current.look += (current.look.empty() ? "" : ";") + look;
    } else {
      close();
    }
  }
  return paragraphs;
}

TEST(DSConversionQuark, VersionThreeProjectsConvertToSoundPackages) {
  const fs::path folder = ardix::testing::corpusFile("qxp");
  ARDIX_REQUIRE_SHARED(folder);
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the IDML schemas are missing";
  for (const char *tool : {"unzip", "zipinfo", "qxp2raw"}) {
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  for (const char *name : {"qxp33mac-pages.qxd", "qxp33win-colors.qxd", "qxp33win-textboxes.qxd"}) {
    SCOPED_TRACE(name);
    double seconds = 0;
    const ardix::testing::Outcome outcome = ardix::testing::convertInChild(
        folder / name, output.path() / fs::path(name).stem(), &seconds);
    std::printf("%s: %s, %d pages, %.1f s\n", name, outcome.status.c_str(), outcome.pages, seconds);
    ASSERT_EQ(outcome.status, "finished");
    ASSERT_TRUE(fs::exists(outcome.package)) << outcome.package;
    for (const std::string &problem : ardix::testing::packageProblems(outcome.package))
      ADD_FAILURE() << problem;

    const std::vector<OraclePage> pages = oraclePages(folder / name);
    const std::string spreads = ardix::testing::toolOutput(
        "unzip -p " + ardix::testing::quoted(outcome.package) + " 'Spreads/*'");
    // A difference in page count fails here. The loop below also stops at the shorter list, so it
    // never reads past the end.
    EXPECT_EQ(countOf(spreads, "<Page "), static_cast<int>(pages.size()));
    // Each page's size, in the order the spreads hold them.
    const std::regex pageBounds(R"re(<Page [^>]*GeometricBounds="0 0 ([0-9.]+) ([0-9.]+)")re");
    size_t index = 0;
    int paths = 0;
    for (auto it = std::sregex_iterator(spreads.begin(), spreads.end(), pageBounds);
         it != std::sregex_iterator() && index < pages.size(); ++it, ++index) {
      EXPECT_NEAR(std::stod((*it)[1]), pages[index].height, 0.01);
      EXPECT_NEAR(std::stod((*it)[2]), pages[index].width, 0.01);
    }
    for (const OraclePage &page : pages) paths += page.paths;
    // Each drawn path should be one page item. The sums are for the whole project, since items are
    // counted in the spreads and not by page.
    EXPECT_EQ(countOf(spreads, "<Rectangle ") + countOf(spreads, "<TextFrame ") +
                  countOf(spreads, "<Oval ") + countOf(spreads, "<Polygon ") +
                  countOf(spreads, "<GraphicLine "),
              paths);

    // The text: qxp2text's non-empty lines are the package's non-empty
    // paragraphs, each with the look and layout qxp2raw gives it.
    std::vector<std::string> missingStyles;
    std::vector<TextParagraph> written = packageParagraphs(outcome.package, &missingStyles);
    for (const std::string &style : missingStyles) ADD_FAILURE() << "no style " << style;
    std::vector<std::string> texts;
    for (const TextParagraph &paragraph : written) texts.push_back(paragraph.text);
    std::vector<std::string> lines = nonEmptyLines(
        ardix::testing::toolOutput("qxp2text " + ardix::testing::quoted(folder / name)));
    // Says which project has no text, so that two empty lists cannot pass as equal for the others.
    EXPECT_EQ(lines.empty(), std::string(name) == "qxp33win-colors.qxd");
    std::sort(texts.begin(), texts.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(texts, lines);
    std::vector<TextParagraph> oracle = oracleParagraphs(folder / name);
    // Stories and pages need not come in the same order, so both lists are sorted by text, look
    // and alignment and compared entry by entry.
    std::sort(written.begin(), written.end());
    std::sort(oracle.begin(), oracle.end());
    ASSERT_EQ(written.size(), oracle.size());
    for (size_t index = 0; index < oracle.size(); ++index) {
      SCOPED_TRACE(oracle[index].text.substr(0, 40));
      EXPECT_EQ(written[index].look, oracle[index].look);
      EXPECT_EQ(written[index].alignment, oracle[index].alignment);
      EXPECT_NEAR(written[index].leading, oracle[index].leading, 0.01);
    }
  }
}

// Text set on paths comes through an IDML round trip: the package made from
// a QuarkXPress project with text paths, converted again, keeps every text
// path with its settings and its story.
TEST(DSConversionQuark, TextPathsSurviveTheIDMLRoundTrip) {
  const fs::path source = ardix::testing::corpusFile("qxp/qxp40win-text_paths.qxd");
  ARDIX_REQUIRE_SHARED(source);
  for (const char *tool : {"unzip", "zipinfo"}) {
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  double seconds = 0;
  const ardix::testing::Outcome first =
      ardix::testing::convertInChild(source, output.path() / "first", &seconds);
  ASSERT_EQ(first.status, "finished");
  // The first package is the input here, so what is lost on the way through IDML shows up as a
  // difference between the two packages.
  const ardix::testing::Outcome second =
      ardix::testing::convertInChild(first.package, output.path() / "second", &seconds);
  ASSERT_EQ(second.status, "finished");
  for (const std::string &problem : ardix::testing::packageProblems(second.package))
    ADD_FAILURE() << problem;

  // Every TextPath element with its attributes but its Self, and the text
  // of the story it names.
  const std::regex element(R"re(<TextPath ([^>]*)>)re");
  const auto textPaths = [&](const std::string &package) {
    const std::string spreads =
        ardix::testing::toolOutput("unzip -p " + ardix::testing::quoted(package) + " 'Spreads/*'");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(spreads.begin(), spreads.end(), element);
         it != std::sregex_iterator(); ++it) {
      std::string attributes = (*it)[1];
      const std::string story = ardix::testing::attribute(" " + attributes, "ParentStory");
      // Ids may change from one package to the next, so these two are cut out and the story's text
      // is compared in place of its name.
      for (const char *name : {"Self", "ParentStory"}) {
        const std::string value = ardix::testing::attribute(" " + attributes, name);
        const size_t at = attributes.find(std::string(name) + "=\"" + value + "\"");
        // The 3 is for the equals sign and the two quotes: Self="u1a" is 4 + 3 + 3 = 10
        // characters.
        if (at != std::string::npos) attributes.erase(at, std::strlen(name) + value.size() + 3);
      }
      // grep puts each Content on its own line, so the division of the text into elements is
      // compared too.
      const std::string text = ardix::testing::toolOutput(
          "unzip -p " + ardix::testing::quoted(package) + " 'Stories/Story_" + story +
          ".xml' | grep -o '<Content>[^<]*'");
      found.push_back(attributes + " | " + text);
    }
    return found;
  };
  const std::vector<std::string> before = textPaths(first.package);
  // Without a text path in the first package two empty lists would be equal and prove nothing.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(textPaths(second.package), before);
}

}  // namespace
