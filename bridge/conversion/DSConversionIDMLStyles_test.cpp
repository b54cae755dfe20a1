// An IDML package converted to IDML keeps its paragraph styles' next styles
// and its text styles' preview colours: a sample package gets styles that
// name each other (one inside a style group) and carry a user-interface
// colour or an RGB colour, is converted, and the written Styles.xml is
// searched for them and checked against the schema.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/readers/idml/testing/IDMLTestPackages.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::toolOutput;

// Reads a package into memory entry by entry, in the order of its listing, so that one part can be
// edited and the whole written again. Each entry costs one unzip run.
std::vector<ardix::testing::ZipTestEntry> packageEntries(const std::string &package) {
  std::vector<ardix::testing::ZipTestEntry> entries;
  std::istringstream names(toolOutput("unzip -Z1 '" + package + "'"));
  std::string name;
  while (std::getline(names, name)) {
    // Names ending in a slash are directories and have no data to copy.
    if (name.empty() || name.back() == '/') continue;
    // The last value is false for the mimetype entry alone.
    entries.emplace_back(name, toolOutput("unzip -p '" + package + "' '" + name + "'"),
                         name != "mimetype");
  }
  return entries;
}

// The start tag that begins with prefix, or nothing.
std::string startTag(const std::string &part, const std::string &prefix) {
  // The result stops before the closing bracket, so an attribute found in it belongs to this tag
  // and not to a following one. Callers end the prefix with the closing quote of Self; otherwise
  // "Body" would also match a longer name that starts the same way.
  const size_t at = part.find(prefix);
  return at == std::string::npos ? std::string() : part.substr(at, part.find('>', at) - at);
}

// The element that begins with prefix up to its end tag, or nothing.
std::string element(const std::string &part, const std::string &prefix, const char *name) {
  // The text ends at the first end tag of that name, which suits elements that do not contain
  // their own kind.
  const size_t at = part.find(prefix);
  if (at == std::string::npos) return {};
  return part.substr(at, part.find(std::string("</") + name + ">", at) - at);
}

TEST(DSConversionIDMLStyles, NextStylesAndPreviewColoursSurviveAnIDMLRoundTrip) {
  const fs::path sample = ardix::testing::corpusFile("idml/idmllib-plain.idml");
  ARDIX_REQUIRE_SHARED(sample);
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<ardix::testing::ZipTestEntry> entries = packageEntries(sample.string());
  std::string *styles = nullptr;
  for (ardix::testing::ZipTestEntry &entry : entries) {
    // The pointer refers to the string inside entries, so the edits below go straight into what
    // WriteZip receives. Adding or removing entries after this could leave it dangling.
    if (entry.name == "Resources/Styles.xml") styles = &entry.data;
  }
  ASSERT_NE(styles, nullptr);
  // Inserting just before the end tag makes the new styles the last children of the root group,
  // after those the sample already has.
  const size_t paragraphs = styles->find("</RootParagraphStyleGroup>");
  ASSERT_NE(paragraphs, std::string::npos);
  // The two styles name each other, so one reference points forward and one backward: Heads:Title
  // names Body before Body has been defined. The colon of the name is written as %3a in Self and
  // in NextStyle. One colour is a named value, the other a list of three numbers, which covers
  // both forms of PreviewColor.
  styles->insert(paragraphs,
                 "<ParagraphStyleGroup Self=\"uf01\" Name=\"Heads\">\n"
                 "<ParagraphStyle Self=\"ParagraphStyle/Heads%3aTitle\" Name=\"Heads:Title\" "
                 "Imported=\"false\" NextStyle=\"ParagraphStyle/Body\" KeyboardShortcut=\"0 0\">\n"
                 "<Properties><BasedOn type=\"string\">$ID/[No paragraph style]</BasedOn>"
                 "<PreviewColor type=\"enumeration\">Red</PreviewColor></Properties>\n"
                 "</ParagraphStyle>\n</ParagraphStyleGroup>\n"
                 "<ParagraphStyle Self=\"ParagraphStyle/Body\" Name=\"Body\" Imported=\"false\" "
                 "NextStyle=\"ParagraphStyle/Heads%3aTitle\" KeyboardShortcut=\"0 0\">\n"
                 "<Properties><BasedOn type=\"string\">$ID/[No paragraph style]</BasedOn>"
                 "<PreviewColor type=\"list\"><ListItem type=\"double\">0</ListItem>"
                 "<ListItem type=\"double\">128</ListItem><ListItem type=\"double\">255</ListItem>"
                 "</PreviewColor></Properties>\n</ParagraphStyle>\n");
  // This position is looked up after the first insertion, since inserting text shifts whatever
  // follows it.
  const size_t characters = styles->find("</RootCharacterStyleGroup>");
  ASSERT_NE(characters, std::string::npos);
  styles->insert(characters,
                 "<CharacterStyle Self=\"CharacterStyle/Emphasis\" Name=\"Emphasis\" "
                 "Imported=\"false\" KeyboardShortcut=\"0 0\">\n"
                 "<Properties><PreviewColor type=\"enumeration\">GridBlue</PreviewColor>"
                 "</Properties>\n</CharacterStyle>\n");

  ardix::testing::TemporaryDirectory folder;
  const fs::path source = folder.path() / "styled.idml";
  ardix::testing::WriteZip(source.string(), entries);
  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(source, folder.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  // The package is read with unzip and not with the project's own reader, so an error in that
  // reader cannot hide one in the writer here.
  const std::string written = toolOutput("unzip -p '" + outcome.package + "' Resources/Styles.xml");

  // Searching by the full Self value also checks that the ids, including the %3a escape and the
  // group name, come through unchanged.
  const std::string title =
      startTag(written, "<ParagraphStyle Self=\"ParagraphStyle/Heads%3aTitle\"");
  const std::string body = startTag(written, "<ParagraphStyle Self=\"ParagraphStyle/Body\"");
  // The leading space makes the match start at a whole attribute name. On failure the tag itself
  // is printed.
  EXPECT_NE(title.find(" NextStyle=\"ParagraphStyle/Body\""), std::string::npos) << title;
  EXPECT_NE(body.find(" NextStyle=\"ParagraphStyle/Heads%3aTitle\""), std::string::npos) << body;
  // PreviewColor is a child element and not an attribute, so the search covers the element's
  // content; limiting it to this style keeps another style's colour from satisfying the check.
  EXPECT_NE(
      element(written, "<ParagraphStyle Self=\"ParagraphStyle/Heads%3aTitle\"", "ParagraphStyle")
          .find("<PreviewColor type=\"enumeration\">Red</PreviewColor>"),
      std::string::npos)
      << written;
  const std::string bodyElement =
      element(written, "<ParagraphStyle Self=\"ParagraphStyle/Body\"", "ParagraphStyle");
  EXPECT_NE(bodyElement.find("<PreviewColor type=\"list\">"), std::string::npos) << bodyElement;
  // Of the three components 0, 128 and 255, the middle one is checked, as it is neither end of the
  // range and so is unlikely to come from a default.
  EXPECT_NE(bodyElement.find("<ListItem type=\"double\">128</ListItem>"), std::string::npos)
      << bodyElement;
  EXPECT_NE(element(written, "<CharacterStyle Self=\"CharacterStyle/Emphasis\"", "CharacterStyle")
                .find("<PreviewColor type=\"enumeration\">GridBlue</PreviewColor>"),
            std::string::npos)
      << written;

  // Every NextStyle names a style of the package, and the schema accepts it.
  for (const std::string &problem : ardix::testing::packageProblems(outcome.package))
    ADD_FAILURE() << problem;
}

}  // namespace
