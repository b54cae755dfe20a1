// A QuarkXPress 8.0 project made in the test, enciphered with a made-up
// cipher table named in the settings, through the conversion controller: a
// sound IDML package (whole-package checks, the IDML schemas) whose two
// chained text frames show the one story as written. Without the table the
// conversion stops with the reader's status.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/readers/quark/QuarkTestProject2048.h"
#include "platform/PreferencesStore.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int countOf(const std::string &text, const std::string &what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(DSConversionQuarkProject, Format2048ProjectConvertsToASoundPackage) {
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the IDML schemas are missing";
  for (const char *tool : {"unzip", "zipinfo"}) {
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory folder;
  quarktest::MadeUpCipher cipher = quarktest::makeCipher(2048, 11);
  quarktest::Project2048 project = quarktest::buildProject2048(cipher);
  // Both the project and the cipher are passed for changing, so this has to come before the bytes
  // go to disk and before cipher.json is written out.
  quarktest::addKeyBlocks(&project.bytes, &cipher);
  const fs::path file = folder.path() / "two-boxes.qxp";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before a conversion opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char *>(project.bytes.data()),
             static_cast<std::streamsize>(project.bytes.size()));

  // Without a cipher table the reader refuses the project.
  double seconds = 0;
  // This run has to come before the preference is set. Both runs take the same file, so the table
  // named in between accounts for the change of status.
  const ardix::testing::Outcome refused =
      ardix::testing::convertInChild(file, folder.path() / "refused", &seconds);
  EXPECT_EQ(refused.status, "error-22");

  const fs::path table = folder.path() / "tables.json";
  quarktest::writeJson(table.string(), cipher.json);
  // The preference holds the path of the JSON file, not its contents, so the file has to stay in
  // the temporary folder until the second run is over.
  ASSERT_TRUE(ardix::platform::SetPreferenceValue("quarkCipherTables", table.c_str(),
                                                  VKPreferencesDomain()));
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(file, folder.path() / "converted", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  ASSERT_TRUE(fs::exists(outcome.package)) << outcome.package;
  for (const std::string &problem : ardix::testing::packageProblems(outcome.package))
    ADD_FAILURE() << problem;

  const std::string quoted = ardix::testing::quoted(outcome.package);
  const std::string spreads = ardix::testing::toolOutput("unzip -p " + quoted + " 'Spreads/*'");
  // The blank after the element name keeps longer names that start the same way out of the count.
  EXPECT_EQ(countOf(spreads, "<Page "), 1);
  EXPECT_EQ(countOf(spreads, "<TextFrame "), 2);
  // Both frames name the one story, and are chained to each other.
  std::set<std::string> parents;
  std::vector<std::string> frames;
  const std::regex frame(R"(<TextFrame [^>]*>)");
  for (auto it = std::sregex_iterator(spreads.begin(), spreads.end(), frame);
       it != std::sregex_iterator(); ++it) {
    frames.push_back(it->str());
    // A set keeps equal names once, so two frames of one story leave a single entry, while the
    // vector keeps both tags for the chain check.
    parents.insert(ardix::testing::attribute(it->str(), "ParentStory"));
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(parents.size(), 1u);
  int linked = 0;
  for (const std::string &element : frames) {
    // The value "n" stands for no next frame. In a chain of two just the first frame has a next
    // one, so the sum is 1; two unchained frames would give 0.
    if (ardix::testing::attribute(element, "NextTextFrame") != "n") ++linked;
  }
  EXPECT_EQ(linked, 1);

  const std::string stories = ardix::testing::toolOutput("unzip -p " + quoted + " 'Stories/*'");
  EXPECT_EQ(countOf(stories, "<Story "), 1);
  // Both tags are part of the search, so the text has to sit unbroken in one Content element.
  EXPECT_NE(stories.find("<Content>Two boxes, one story</Content>"), std::string::npos) << stories;
  const std::string designmap = ardix::testing::toolOutput("unzip -p " + quoted + " designmap.xml");
  EXPECT_EQ(countOf(designmap, "<Topic "), 1);
  EXPECT_NE(designmap.find("Name=\"Boxes\""), std::string::npos);
  const std::string graphic =
      ardix::testing::toolOutput("unzip -p " + quoted + " Resources/Graphic.xml");
  for (const char *colour : {"Color/Red", "Color/Half Cyan"}) {
    EXPECT_NE(graphic.find(colour), std::string::npos) << colour;
  }
}

}  // namespace
