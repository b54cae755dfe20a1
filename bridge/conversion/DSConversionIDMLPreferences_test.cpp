// An IDML package converted to IDML keeps the document's own index topics,
// index options, page item defaults, export preferences, an object style's
// gradient feather stops and the endnotes, page references and XML elements
// in story text: a sample package is edited to hold values other than a new
// document's, converted, and the written package is searched for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/readers/idml/testing/IDMLTestPackages.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::toolOutput;

// Reads a whole package into memory, one entry per file, in the order of the archive's listing.
// unzip -Z1 prints one name per line and unzip -p writes one file's bytes to standard output. The
// tests edit these entries and zip them again, so each starts from a complete package.
std::vector<ardix::testing::ZipTestEntry> packageEntries(const std::string &package) {
  std::vector<ardix::testing::ZipTestEntry> entries;
  std::istringstream names(toolOutput("unzip -Z1 '" + package + "'"));
  std::string name;
  while (std::getline(names, name)) {
    // Directory entries end in a slash and have no bytes of their own to carry over.
    if (name.empty() || name.back() == '/') continue;
    entries.emplace_back(name, toolOutput("unzip -p '" + package + "' '" + name + "'"),
                         name != "mimetype");
  }
  return entries;
}

// Returns a reference into the vector, so edits change the entry itself. The reference holds until
// the vector grows: a test that appends entries must finish with its references first.
std::string &entryText(std::vector<ardix::testing::ZipTestEntry> &entries,
                       const std::string &name) {
  auto found =
      std::find_if(entries.begin(), entries.end(),
                   [&](const ardix::testing::ZipTestEntry &entry) { return entry.name == name; });
  // A function that returns a value cannot use a fatal gtest assertion, so a missing name is
  // recorded as a failure and an empty string is returned. The caller's next search then finds
  // nothing in it and stops the test.
  EXPECT_NE(found, entries.end()) << name;
  static std::string none;
  return found != entries.end() ? found->data : none;
}

// Replaces the first occurrence of from in text; false when it is missing.
bool replaceFirst(std::string *text, const std::string &from, const std::string &to) {
  const size_t at = text->find(from);
  if (at == std::string::npos) return false;
  // Later occurrences stay as they are, so from has to be long enough for its first match to be
  // the intended one.
  text->replace(at, from.size(), to);
  return true;
}

// Edits the design map and the preferences, converts the package, then looks for the edited text
// in the output. The edits match exact attribute text, so a sample with other values stops the
// test at the edit instead of passing without having changed anything.
TEST(DSConversionIDMLPreferences, DocumentValuesSurviveAnIDMLRoundTrip) {
  const fs::path sample = ardix::testing::corpusFile("idml/idmllib-plain.idml");
  ARDIX_REQUIRE_SHARED(sample);
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<ardix::testing::ZipTestEntry> entries = packageEntries(sample.string());

  std::string &designmap = entryText(entries, "designmap.xml");
  // The index goes in ahead of the first layer: the matched "<Layer " is put back at the end of
  // the replacement. The tree has a topic within a topic, a name with an escaped ampersand, and a
  // cross-reference to uf0TopicnC, which is declared after it.
  ASSERT_TRUE(replaceFirst(
      &designmap, "<Layer ",
      "<Index Self=\"uf0\">\n"
      "<Topic Self=\"uf0TopicnA\" SortOrder=\"\" Name=\"A &amp; B\">\n"
      "<Topic Self=\"uf0TopicnATopicnSub\" SortOrder=\"\" Name=\"Sub\">\n"
      "<CrossReference Self=\"uf5\" ReferencedTopic=\"uf0TopicnC\" CrossReferenceType=\"SeeAlso\" "
      "CustomTypeString=\"\"/>\n"
      "</Topic>\n</Topic>\n"
      "<Topic Self=\"uf0TopicnC\" SortOrder=\"c\" Name=\"C\"/>\n</Index>\n<Layer "));

  ASSERT_TRUE(replaceFirst(&designmap, "Name=\"$ID/kWRIndexGroup_GreekAlphabet\" Include=\"false\"",
                           "Name=\"$ID/kWRIndexGroup_GreekAlphabet\" Include=\"true\""));
  // Priority and HeaderType are matched together to single out one sort group; the output check
  // expects the new header type on the Cyrillic group, whose priority is 4.
  ASSERT_TRUE(replaceFirst(&designmap, "Priority=\"4\" HeaderType=\"Russian\"",
                           "Priority=\"4\" HeaderType=\"Ukrainian\""));

  std::string &preferences = entryText(entries, "Resources/Preferences.xml");
  // Each new value differs from the one it replaces, so a writer that put the old value back would
  // fail the search below. Some values also test escaping: "&amp;" has to come back as one entity,
  // and "%20" has to stay encoded.
  const struct {
    const char *from;
    const char *to;
  } edits[] = {
      {"Level2Style=\"ParagraphStyle/$ID/[No paragraph style]\"",
       "Level2Style=\"ParagraphStyle/Index Two\""},
      {"PageNumberStyle=\"CharacterStyle/$ID/[No character style]\"",
       "PageNumberStyle=\"CharacterStyle/Pages\""},
      {"FollowingTopicSeparator=\"  \"", "FollowingTopicSeparator=\"^t\""},
      {"EntryEndSeparator=\"\"", "EntryEndSeparator=\".\""},
      {"AppliedTextObjectStyle=\"ObjectStyle/$ID/[Normal Text Frame]\"",
       "AppliedTextObjectStyle=\"ObjectStyle/$ID/[None]\""},
      {"EpubTitle=\"\" EpubCreator=\"\"",
       "EpubTitle=\"Tom &amp; Jerry\" EpubCreator=\"A. Author\""},
      {"EpubAccessibilitySummary=\"\"", "EpubAccessibilitySummary=\"For all\""},
      {"EpubCreatePageNavigation=\"true\"", "EpubCreatePageNavigation=\"false\""},
      {"ServerPath=\"\"", "ServerPath=\"/srv/web%20site\""},
      {"ImageExtension=\".jpg\"", "ImageExtension=\".png\""},
      {"JavascriptURL=\"$ID/\"", "JavascriptURL=\"https://example.org/a.js\""},
  };
  for (const auto &edit : edits)
    ASSERT_TRUE(replaceFirst(&preferences, edit.from, edit.to)) << edit.from;
  // The HTML element's style sheets, after the EPUB elements' own.
  const size_t html = preferences.find("<HTMLExportPreference ");
  // Fatal, because the next search starts from this position.
  ASSERT_NE(html, std::string::npos);
  const size_t sheets = preferences.find("ExternalStyleSheets=\"\"", html);
  ASSERT_NE(sheets, std::string::npos);
  // 22 is the length of ExternalStyleSheets="", 19 letters plus the equals sign and two quotes.
  // The value holds two paths parted by a space. "%2520" decodes once to "%20", so one decoding
  // too many or too few would show. ExternalCSSPath is expected to carry the same value in the
  // output, although no edit sets it.
  preferences.replace(sheets, 22, "ExternalStyleSheets=\"/css/a.css /css/b%2520c.css\"");

  ardix::testing::TemporaryDirectory folder;
  const fs::path source = folder.path() / "edited.idml";
  ardix::testing::WriteZip(source.string(), entries);
  // Filled in by the call and not looked at afterwards; the test sets no time limit of its own.
  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(source, folder.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  // Both parts are joined so that one list of pieces can be searched. A hit therefore does not
  // tell which of the two files holds it.
  const std::string written =
      toolOutput("unzip -p '" + outcome.package + "' designmap.xml") +
      toolOutput("unzip -p '" + outcome.package + "' Resources/Preferences.xml");

  // The pieces follow the writer's layout, not the input's: nested topics are indented by tabs and
  // empty elements end in " />". The Kana group and AppliedGraphicObjectStyle were not edited, so
  // they show that values beside the edited ones are kept too.
  for (const char *piece : {
           // The topic tree stands nested again, with its cross-reference.
           "<Topic Self=\"uf0TopicnA\" SortOrder=\"\" Name=\"A &amp; B\">\n\t\t\t<Topic "
           "Self=\"uf0TopicnATopicnSub\"",
           "<CrossReference Self=\"uf5\" ReferencedTopic=\"uf0TopicnC\" "
           "CrossReferenceType=\"SeeAlso\"",
           "</Topic>\n\t\t</Topic>\n\t\t<Topic Self=\"uf0TopicnC\" SortOrder=\"c\" Name=\"C\" />",
           // The package's own sort options.
           "Name=\"$ID/kWRIndexGroup_GreekAlphabet\" Include=\"true\" Priority=\"3\" "
           "HeaderType=\"Nothing\"",
           "Name=\"$ID/kWRIndexGroup_CyrillicAlphabet\" Include=\"false\" Priority=\"4\" "
           "HeaderType=\"Ukrainian\"",
           "Name=\"$ID/kIndexGroup_Kana\" Include=\"false\" Priority=\"5\" "
           "HeaderType=\"HiraganaAll\"",
           "Level2Style=\"ParagraphStyle/Index Two\"",
           "PageNumberStyle=\"CharacterStyle/Pages\"",
           "FollowingTopicSeparator=\"^t\"",
           "EntryEndSeparator=\".\"",
           "AppliedTextObjectStyle=\"ObjectStyle/$ID/[None]\"",
           "AppliedGraphicObjectStyle=\"ObjectStyle/$ID/[Normal Graphics Frame]\"",
           "EpubTitle=\"Tom &amp; Jerry\" EpubCreator=\"A. Author\"",
           "EpubAccessibilitySummary=\"For all\"",
           "EpubCreatePageNavigation=\"false\"",
           "ServerPath=\"/srv/web%20site\"",
           "ImageExtension=\".png\"",
           "JavascriptURL=\"https://example.org/a.js\"",
           "ExternalCSSPath=\"/css/a.css /css/b%2520c.css\"",
           "ExternalStyleSheets=\"/css/a.css /css/b%2520c.css\"",
       }) {
    // Not fatal, so one run reports all the pieces that are missing.
    EXPECT_NE(written.find(piece), std::string::npos) << piece;
  }
}

// Location, opacity and midpoint of each stop, read back from the written
// object style; no midpoint (NaN) where none is written.
TEST(DSConversionIDMLPreferences, GradientFeatherStopsSurviveAnIDMLRoundTrip) {
  const fs::path sample = ardix::testing::corpusFile("idml/idmllib-plain.idml");
  ARDIX_REQUIRE_SHARED(sample);
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<ardix::testing::ZipTestEntry> entries = packageEntries(sample.string());
  // Used to find the style in both the input and the output, so Self has to be the first attribute
  // in both.
  const std::string style = "<ObjectStyle Self=\"ObjectStyle/$ID/[Normal Graphics Frame]\"";
  std::string &styles = entryText(entries, "Resources/Styles.xml");
  const size_t start = styles.find(style);
  // Without this stop, a missing style would give npos, the search for '>' would fail as well, and
  // npos + 1 wraps to 0: the setting would land at the top of the file.
  ASSERT_NE(start, std::string::npos);
  // The setting becomes the style's first child, right after its start tag. The three stops differ
  // in location, opacity and midpoint, so values swapped between stops or attributes are noticed,
  // and 37.5 shows whether fractions are kept.
  styles.insert(
      styles.find('>', start) + 1,
      "\n<TransparencySetting>\n<GradientFeatherSetting Applied=\"true\" Angle=\"30\" "
      "Length=\"100\">\n"
      "<OpacityGradientStop Self=\"a0\" Opacity=\"100\" Location=\"0\" Midpoint=\"50\"/>\n"
      "<OpacityGradientStop Self=\"a1\" Opacity=\"40\" Location=\"37.5\" Midpoint=\"25\"/>\n"
      "<OpacityGradientStop Self=\"a2\" Opacity=\"0\" Location=\"100\" Midpoint=\"70\"/>\n"
      "</GradientFeatherSetting>\n</TransparencySetting>");

  ardix::testing::TemporaryDirectory folder;
  const fs::path source = folder.path() / "feather.idml";
  ardix::testing::WriteZip(source.string(), entries);
  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(source, folder.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  const std::string written = toolOutput("unzip -p '" + outcome.package + "' Resources/Styles.xml");
  const size_t owner = written.find(style);
  ASSERT_NE(owner, std::string::npos);
  const size_t feather = written.find("<GradientFeatherSetting ", owner);
  const size_t end = written.find("</GradientFeatherSetting>", owner);
  ASSERT_NE(feather, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The feather has to start before the style's end tag; otherwise it would belong to a style
  // further down.
  ASSERT_LT(feather, written.find("</ObjectStyle>", owner));

  // std::stod throws on empty text, so an absent attribute is turned into NaN first.
  const auto number = [](const std::string &text) {
    return text.empty() ? std::nan("") : std::stod(text);
  };
  std::vector<std::array<double, 3>> stops;
  // Ends at the first stop past the closing tag. When no stop is left, find returns npos, which is
  // greater than end, so the loop ends then too.
  for (size_t at = written.find("<OpacityGradientStop ", feather); at < end;
       at = written.find("<OpacityGradientStop ", at + 1)) {
    const std::string element = written.substr(at, written.find('>', at) - at);
    using ardix::testing::attribute;
    stops.push_back({number(attribute(element, "Location")), number(attribute(element, "Opacity")),
                     number(attribute(element, "Midpoint"))});
  }
  // The first stop went in with a midpoint of 50 and is expected back without one; the other two
  // keep theirs.
  const std::array<double, 3> expected[] = {{0, 100, std::nan("")}, {37.5, 40, 25}, {100, 0, 70}};
  // Fatal, because the loop uses the index of stops for expected as well.
  ASSERT_EQ(stops.size(), std::size(expected));
  for (size_t index = 0; index < stops.size(); ++index) {
    // Numbers are compared, not text, so "37.5" and "37.50" count as equal.
    EXPECT_NEAR(stops[index][0], expected[index][0], 1e-9) << index;
    EXPECT_NEAR(stops[index][1], expected[index][1], 1e-9) << index;
    // NaN is not near anything, not even another NaN, so EXPECT_NEAR would fail on a midpoint that
    // is rightly absent.
    if (std::isnan(expected[index][2]))
      EXPECT_TRUE(std::isnan(stops[index][2])) << index;
    else
      EXPECT_NEAR(stops[index][2], expected[index][2], 1e-9) << index;
  }
}

}  // namespace

namespace {

// jing's messages without those on the endnote elements where InDesign
// writes them and the shipped schema does not allow them (an Endnote inside
// a character range, text inside an EndnoteRange).
std::string unexpectedSchemaErrors(const std::string &messages) {
  std::istringstream lines(messages);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("element \"Endnote\" not allowed here") != std::string::npos) continue;
    // This message is matched without an element name, so it is dropped for whichever element it
    // reports.
    if (line.find("not allowed here; expected the element end-tag or element \"Properties\"") !=
        std::string::npos)
      continue;
    // Drops the heading lines that introduce a story's messages; left in, they would make the
    // result non-empty even when the messages under them were all expected. back() is reached only
    // for lines that start with "Stories/", so it is not called on an empty line.
    if (line.rfind("Stories/", 0) == 0 && line.back() == ':') continue;
    kept += line + "\n";
  }
  return kept;
}

}  // namespace

// Adds inline objects to the main story and a second story with the endnote texts, then checks the
// written stories in three ways: by searching for pieces, by comparing positions, and by
// validating against the schemas where the tools are present.
TEST(DSConversionIDMLPreferences, InlineStoryObjectsSurviveAnIDMLRoundTrip) {
  const fs::path sample = ardix::testing::corpusFile("idml/idmllib-plain.idml");
  ARDIX_REQUIRE_SHARED(sample);
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<ardix::testing::ZipTestEntry> entries = packageEntries(sample.string());

  // A topic for the page references, and an endnote story.
  std::string &designmap = entryText(entries, "designmap.xml");
  ASSERT_TRUE(replaceFirst(&designmap, "<Layer ",
                           "<Index Self=\"uf0\">\n"
                           "<Topic Self=\"uf0TopicnA\" SortOrder=\"\" Name=\"A\"/>\n"
                           "</Index>\n<Layer "));
  // A new story has to be added in three places: in StoryList, as an idPkg:Story reference in the
  // design map, and as an entry of the package.
  ASSERT_TRUE(replaceFirst(&designmap, "StoryList=\"ue1 u98\"", "StoryList=\"ue1 u98 u2b0\""));
  ASSERT_TRUE(replaceFirst(&designmap, "<idPkg:Story src=\"Stories/Story_ue1.xml\" />",
                           "<idPkg:Story src=\"Stories/Story_ue1.xml\" />\n"
                           "<idPkg:Story src=\"Stories/Story_u2b0.xml\" />"));
  std::string &story = entryText(entries, "Stories/Story_ue1.xml");
  // The ids tie the parts together: endnote u2a0 points to range u2a1 in the other story, and both
  // page references point to the topic added above. One reference has a limit in a child element
  // and the other has no children, which covers both written forms.
  ASSERT_TRUE(
      replaceFirst(&story, "<Content>Text</Content>",
                   "<Content>Text</Content>"
                   "<Endnote Self=\"u2a0\" EndnoteTextRange=\"u2a1\"/>"
                   "<PageReference Self=\"u2a2\" PageReferenceType=\"ForNextNPages\" "
                   "ReferencedTopic=\"uf0TopicnA\"><Properties><PageReferenceLimit type=\"long\">3"
                   "</PageReferenceLimit></Properties></PageReference>"
                   "<PageReference Self=\"u2a3\" PageReferenceType=\"SuppressPageNumbers\" "
                   "ReferencedTopic=\"uf0TopicnA\"/>"
                   "<XMLElement Self=\"di2i3\" MarkupTag=\"XMLTag/em\">"
                   "<XMLAttribute Self=\"di2i3XMLAttributenlang\" Name=\"lang\" Value=\"en\"/>"
                   "<Content>tagged</Content><XMLElement Self=\"di2i4\" MarkupTag=\"XMLTag/mark\"/>"
                   "</XMLElement><Content> after</Content>"));
  // Appending can move the vector's elements, so this comes after the last use of designmap and
  // story. The bytes EF BB BF are U+FEFF in UTF-8 and enclose each note's text. The second range
  // names u2a4 as its source, an id that none of the endnotes added here has, and is still
  // expected in the output.
  entries.emplace_back(
      "Stories/Story_u2b0.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<idPkg:Story xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
      "DOMVersion=\"20.4\">\n<Story Self=\"u2b0\" IsEndnoteStory=\"true\">\n"
      "<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\">"
      "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character style]\">"
      "<EndnoteRange Self=\"u2a1\" SourceEndnote=\"u2a0\"><Content>\xEF\xBB\xBF<?ACE 4?>\tThe "
      "note\xEF\xBB\xBF</Content></EndnoteRange><Br/>"
      "<EndnoteRange Self=\"u2a5\" SourceEndnote=\"u2a4\"><Content>\xEF\xBB\xBF<?ACE 4?>\tTwo"
      "\xEF\xBB\xBF</Content></EndnoteRange></CharacterStyleRange></ParagraphStyleRange>\n"
      "</Story>\n</idPkg:Story>\n");

  ardix::testing::TemporaryDirectory folder;
  const fs::path source = folder.path() / "inline.idml";
  ardix::testing::WriteZip(source.string(), entries);
  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(source, folder.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  // Reading the parts by these names relies on the stories keeping their ids through the
  // conversion.
  const std::string main = toolOutput("unzip -p '" + outcome.package + "' Stories/Story_ue1.xml");
  const std::string endnotes =
      toolOutput("unzip -p '" + outcome.package + "' Stories/Story_u2b0.xml");
  const std::string tags = toolOutput("unzip -p '" + outcome.package + "' XML/Tags.xml");

  // This loop checks presence alone; the comparisons after it check the order, and they need the
  // pieces to be there, since a missing right-hand piece gives npos and would pass.
  for (const char *piece : {
           "<Content>Text</Content>\n",
           "<Endnote Self=\"u2a0\" EndnoteTextRange=\"u2a1\" />",
           "<PageReference Self=\"u2a2\" PageReferenceType=\"ForNextNPages\" "
           "ReferencedTopic=\"uf0TopicnA\">",
           "<PageReferenceLimit type=\"long\">3</PageReferenceLimit>",
           "<PageReference Self=\"u2a3\" PageReferenceType=\"SuppressPageNumbers\" "
           "ReferencedTopic=\"uf0TopicnA\" />",
           "<XMLElement Self=\"di2i3\" MarkupTag=\"XMLTag/em\">",
           "<XMLAttribute Self=\"di2i3XMLAttributenlang\" Name=\"lang\" Value=\"en\" />",
           "<Content>tagged</Content>",
           "<XMLElement Self=\"di2i4\" MarkupTag=\"XMLTag/mark\" />",
           "</XMLElement>",
           "<Content> after</Content>",
       }) {
    EXPECT_NE(main.find(piece), std::string::npos) << piece << "\n" << main;
  }
  // In text order, the element closed before the text after it.
  EXPECT_LT(main.find("<Endnote "), main.find("<PageReference "));
  // The inner element is written as an empty tag, so the first "</XMLElement>" is the end of the
  // outer one.
  EXPECT_LT(main.find("<Content>tagged"), main.find("</XMLElement>"));
  EXPECT_LT(main.find("</XMLElement>"), main.find("<Content> after"));
  EXPECT_NE(endnotes.find("IsEndnoteStory=\"true\""), std::string::npos) << endnotes;
  EXPECT_NE(endnotes.find("<EndnoteRange Self=\"u2a1\" SourceEndnote=\"u2a0\">"), std::string::npos)
      << endnotes;
  EXPECT_NE(endnotes.find("<?ACE 4?>\tThe note"), std::string::npos) << endnotes;
  EXPECT_LT(endnotes.find("The note"), endnotes.find("</EndnoteRange>")) << endnotes;
  // Each range ends before the next begins, and the nesting comes back to
  // the story's own level.
  const size_t second = endnotes.find("<EndnoteRange Self=\"u2a5\" SourceEndnote=\"u2a4\">");
  // If the second range is missing, second is npos and this check passes, but the next one fails,
  // because npos is not less than anything.
  EXPECT_LT(endnotes.find("</EndnoteRange>"), second) << endnotes;
  EXPECT_LT(second, endnotes.find("Two")) << endnotes;
  EXPECT_NE(endnotes.find("\n\t\t</ParagraphStyleRange>\n\t</Story>"), std::string::npos)
      << endnotes;
  // The test adds no tags to XML/Tags.xml itself, yet both tags used in the story have to be
  // declared in the output.
  EXPECT_NE(tags.find("Self=\"XMLTag/em\" Name=\"em\""), std::string::npos) << tags;
  EXPECT_NE(tags.find("Self=\"XMLTag/mark\" Name=\"mark\""), std::string::npos) << tags;

  // Placed after the text checks so that those still run where the validator is missing.
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the schemas are missing";
  const std::string messages = ardix::testing::schemaErrors(
      {{main, "Stories/Story.rnc"}, {endnotes, "Stories/Story.rnc"}, {tags, "XML/Tags.rnc"}});
  // The filtered text is compared, but the full messages are printed on failure.
  EXPECT_EQ(unexpectedSchemaErrors(messages), "") << messages;
}

// A table inside a footnote is written again inside the footnote, with its
// cells' texts, and the story stays valid.
TEST(DSConversionIDMLPreferences, AFootnotesTableSurvivesAnIDMLRoundTrip) {
  const fs::path sample = ardix::testing::corpusFile("idml/idmllib-plain.idml");
  ARDIX_REQUIRE_SHARED(sample);
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<ardix::testing::ZipTestEntry> entries = packageEntries(sample.string());
  std::string &story = entryText(entries, "Stories/Story_ue1.xml");
  // Opens a paragraph range, a character range and a content element; cellEnd closes the three in
  // reverse. The pair wraps the text of both cells and also the footnote's own text around the
  // table.
  const std::string cell = "<ParagraphStyleRange><CharacterStyleRange><Content>";
  const std::string cellEnd = "</Content></CharacterStyleRange></ParagraphStyleRange>";
  // The footnote's first content is closed by hand after "See" so that the table can stand beside
  // it, and "end" opens a new one that cellEnd closes. A cell's name gives the column before the
  // row: "1:0" is the second cell of the single row.
  ASSERT_TRUE(replaceFirst(
      &story, "<Content>Text</Content>",
      "<Content>Text</Content><Footnote>" + cell + "See" +
          "</Content><Table Self=\"ue1i2f0\" HeaderRowCount=\"0\" FooterRowCount=\"0\" "
          "BodyRowCount=\"1\" ColumnCount=\"2\">"
          "<Row Self=\"ue1i2f0Row0\" Name=\"0\" SingleRowHeight=\"12\"/>"
          "<Column Self=\"ue1i2f0Column0\" Name=\"0\" SingleColumnWidth=\"40\"/>"
          "<Column Self=\"ue1i2f0Column1\" Name=\"1\" SingleColumnWidth=\"40\"/>"
          "<Cell Self=\"ue1i2f0i0\" Name=\"0:0\" RowSpan=\"1\" ColumnSpan=\"1\">" +
          cell + "left" + cellEnd +
          "</Cell><Cell Self=\"ue1i2f0i1\" Name=\"1:0\" RowSpan=\"1\" ColumnSpan=\"1\">" + cell +
          "right" + cellEnd + "</Cell></Table><Content>end" + cellEnd +
          "</Footnote><Content> after</Content>"));

  ardix::testing::TemporaryDirectory folder;
  const fs::path source = folder.path() / "footnote.idml";
  ardix::testing::WriteZip(source.string(), entries);
  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(source, folder.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  const std::string main = toolOutput("unzip -p '" + outcome.package + "' Stories/Story_ue1.xml");
  const size_t footnote = main.find("<Footnote>");
  const size_t footnoteEnd = main.find("</Footnote>");
  ASSERT_NE(footnote, std::string::npos) << main;
  ASSERT_NE(footnoteEnd, std::string::npos) << main;
  const size_t table = main.find("<Table ", footnote);
  // The search began at the footnote's start, so a position before its end puts the table inside
  // it. A missing table gives npos and fails here as well.
  ASSERT_LT(table, footnoteEnd) << main;
  EXPECT_NE(main.find("ColumnCount=\"2\"", table), std::string::npos) << main;
  // Moves forward with each piece found, so the loop checks order as well as presence: left,
  // right, the table's end, then the text after it.
  size_t last = table;
  for (const char *piece : {"<Content>left</Content>", "<Content>right</Content>", "</Table>",
                            "<Content>end</Content>"}) {
    const size_t at = main.find(piece, last);
    EXPECT_LT(at, footnoteEnd) << piece << "\n" << main;
    // After a miss the position stays where it was, so the remaining pieces are still searched
    // from a valid place.
    if (at != std::string::npos) last = at;
  }
  EXPECT_LT(main.find("<Content>See</Content>"), table) << main;
  // Each cell's text is written once, inside its cell.
  EXPECT_EQ(main.find("<Content>left</Content>", last), std::string::npos) << main;
  // Searching from the footnote's end shows that the story's own text goes on outside the note.
  EXPECT_NE(main.find("<Content> after</Content>", footnoteEnd), std::string::npos) << main;

  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the schemas are missing";
  const std::string messages = ardix::testing::schemaErrors({{main, "Stories/Story.rnc"}});
  // No message is filtered out here: a table in a footnote has to satisfy the schema as it stands.
  EXPECT_EQ(messages, "") << messages;
}
