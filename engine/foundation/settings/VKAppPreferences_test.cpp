/*
 * Checks that settings made through VKAppPreferences::create carry the defaults when nothing is
 * stored and the converted stored values otherwise. The tests put values into the store directly,
 * through the shared VKPreferences, from a forked process or as a hand-written JSON file, then
 * make a new settings object and look at its fields. The shared VKPreferences outlives a single
 * test, so whichever test makes it first fixes the domain for the rest of the process. Its reads
 * go back to the store each time, which is why a value stored after it was made still shows up in
 * the next settings object.
 */
#include "engine/foundation/settings/VKAppPreferences.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "engine/foundation/settings/VKPreferences.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "platform/MainBundle.h"
#include "platform/PreferencesStore.h"
#include "testing/ScopedEnvironment.h"

namespace {

// Expected while the language type is unset. The output folder and the three list and preflight
// file settings all default to this same text.
constexpr const char *kDefaultFolder = "~/Documents/DEZuvadudeDar folder";

// Gives each test its own configuration home and an unset language type. The language type
// outlives a test, so it is put back afterwards; otherwise a test that switches to German would
// change the default folder seen by later ones.
class VKAppPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { VKSetLanguageType(kVKLanguageTypeUnset); }
  void TearDown() override { VKSetLanguageType(savedLanguageType_); }

  // create() hands over an object whose count is already 1, so it is adopted rather than retained;
  // a further retain would leave the object alive after the test.
  static VKRef<VKAppPreferences> create() {
    return VKRef<VKAppPreferences>::adopt(
        VKAppPreferences::create(VKPreferencesDomain().c_str(), kVKLibraryName));
  }
  // Writes past VKPreferences, so that the reading side is tested on its own. A failed ASSERT in
  // here ends only this helper and marks the test as failed; the calling test goes on.
  static void store(const char *key, const char *value) {
    ASSERT_TRUE(ardix::platform::SetPreferenceValue(key, value, VKPreferencesDomain()));
  }

  ardix::testing::ScopedConfigurationHome home_;

 private:
  // Initialised while the fixture is constructed, which is before SetUp() unsets the language
  // type, so it holds the value that was in force before the test.
  int32_t savedLanguageType_ = VKLanguageType();
};

// Runs work in a new process and answers whether it returned true there.
bool trueInChildProcess(const std::function<bool()> &work) {
  // The child leaves through _exit so that it neither runs the exit handlers inherited from the
  // test program nor flushes its copy of the output buffers a second time.
  pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  // The test on child comes first because waitpid with -1, the result of a failed fork, would wait
  // for any child. A child ended by a signal has no exit status and counts as false.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Also guards the difference between an absent string and an empty one: soundfile and
// quarkCipherTables exist with no text, while relinkImagesPath holds no object at all.
TEST_F(VKAppPreferencesTest, EmptyStoreGivesEveryDefault) {
  VKRef<VKAppPreferences> settings = create();
  EXPECT_EQ(settings->retainCount(), 1);
  EXPECT_EQ(settings->status(), -1);

  const std::pair<const char *, int32_t> integers[] = {
      {"previewModeActive", settings->previewModeActive},
      {"reservedFlag", settings->reservedFlag},
      {"allowEdit", settings->allowEdit},
      {"allowSelecting", settings->allowSelecting},
      {"outFolderSel", settings->outFolderSel},
      {"replace", settings->replace},
      {"previews", settings->previews},
      {"linktolores", settings->linktolores},
      {"playsound", settings->playsound},
      {"reveal", settings->reveal},
      {"launchApp", settings->launchApp},
      {"saveDocument", settings->saveDocument},
      {"ungroupItems", settings->ungroupItems},
      {"mUnits", settings->mUnits},
      {"numDecimals", settings->numDecimals},
      {"showRulers", settings->showRulers},
      {"showAnnotTools", settings->showAnnotTools},
      {"showThumbnails", settings->showThumbnails},
      {"useSectionFormat", settings->useSectionFormat},
      {"fontSample", settings->fontSample},
      {"fontSample2", settings->fontSample2},
      {"fillColor", settings->fillColor},
      {"strokeColor", settings->strokeColor},
      {"previewType", settings->previewType},
      {"exportSpreads", settings->exportSpreads},
      {"separateFiles", settings->separateFiles},
      {"transBgnd", settings->transBgnd},
      {"imageType", settings->imageType},
      {"textType", settings->textType},
      {"stories", settings->stories},
      {"textSeparateFiles", settings->textSeparateFiles},
      {"readAIThumbnail", settings->readAIThumbnail},
      {"writeAIThumbnail", settings->writeAIThumbnail},
      {"vectorArtEnabled", settings->vectorArtEnabled},
      {"omitMetadataPacket", settings->omitMetadataPacket},
  };
  // Must list the settings in the same order as the table above, since the loop pairs the two by
  // index. A new integer setting needs a row in both.
  const std::pair<const char *, int32_t> expectedIntegers[] = {
      {"previewModeActive", 1},  {"reservedFlag", 0},
      {"allowEdit", 1},          {"allowSelecting", 1},
      {"outFolderSel", 0},       {"replace", 1},
      {"previews", 1},           {"linktolores", 1},
      {"playsound", 1},          {"reveal", 0},
      {"launchApp", 1},          {"saveDocument", 0},
      {"ungroupItems", 0},       {"mUnits", 0},
      {"numDecimals", 3},        {"showRulers", 1},
      {"showAnnotTools", 0},     {"showThumbnails", 1},
      {"useSectionFormat", 1},   {"fontSample", 1},
      {"fontSample2", 0},        {"fillColor", 0},
      {"strokeColor", 0},        {"previewType", 1},
      {"exportSpreads", 0},      {"separateFiles", 0},
      {"transBgnd", 0},          {"imageType", 1},
      {"textType", 0},           {"stories", 0},
      {"textSeparateFiles", 0},  {"readAIThumbnail", 0},
      {"writeAIThumbnail", 0},   {"vectorArtEnabled", 0},
      {"omitMetadataPacket", 0},
  };
  // An ASSERT, not an EXPECT: with tables of different sizes the loop below would read past the
  // end of the shorter one.
  ASSERT_EQ(std::size(integers), std::size(expectedIntegers));
  for (size_t index = 0; index < std::size(integers); ++index) {
    EXPECT_EQ(integers[index], expectedIntegers[index]);
  }

  EXPECT_EQ(settings->reservedNumber, 1.0);
  EXPECT_EQ(settings->thumbnailsWidth, 72.0);
  EXPECT_EQ(settings->zoomfactor, 1.0);
  EXPECT_EQ(settings->fillTint, 100.0);
  EXPECT_EQ(settings->strokeTint, 100.0);
  EXPECT_EQ(settings->strokeWeight, 0.0);
  EXPECT_EQ(settings->inklimit, 280.0);
  for (const VKPanelFrame *frame :
       {&settings->fillColorPanel, &settings->strokeColorPanel, &settings->textColorPanel,
        &settings->separationsPanel, &settings->problemsPanel}) {
    EXPECT_EQ(frame->x, 0);
    EXPECT_EQ(frame->y, 0);
    EXPECT_EQ(frame->width, 0);
    EXPECT_EQ(frame->height, 0);
  }

  EXPECT_STREQ(settings->otherFolder->cString(), kDefaultFolder);
  EXPECT_STREQ(settings->dslistsfile->cString(), kDefaultFolder);
  EXPECT_STREQ(settings->preflightfile->cString(), kDefaultFolder);
  EXPECT_STREQ(settings->flightplanfile->cString(), kDefaultFolder);
  EXPECT_STREQ(settings->soundfile->cString(), "");
  EXPECT_STREQ(settings->quarkCipherTables->cString(), "");
  EXPECT_FALSE(settings->relinkImagesPath);

  // Reading writes nothing.
  EXPECT_FALSE(
      std::filesystem::exists(ardix::platform::PreferencesFilePath(VKPreferencesDomain())));
}

// The folder word is looked up again for every settings object, so a language change shows in the
// next one made. Each temporary object lives to the end of its statement, which keeps the
// cString() pointer valid during the comparison.
TEST_F(VKAppPreferencesTest, DefaultFolderUsesTheWordOfTheCurrentLanguage) {
  VKSetLanguageType(kVKLanguageGerman);
  EXPECT_STREQ(create()->otherFolder->cString(), "~/Documents/DEZuvadudeDar Ordner");
  VKSetLanguageType(kVKLanguageNorwegian);
  EXPECT_STREQ(create()->flightplanfile->cString(), "~/Documents/DEZuvadudeDar mappe");
}

// Covers one stored value for each kind of field: integer, double, panel edge and string. The
// panel keys differ from the field names: "separationsHeight" fills separationsPanel.height and
// "textcolorW" fills textColorPanel.width.
TEST_F(VKAppPreferencesTest, StoredValuesReachEveryKindOfField) {
  store("numDecimals", "2.9");
  store("previews", "-1");
  store("zoomfactor", "1.5");
  store("fontSample", "0");
  store("separationsHeight", "480");
  store("textcolorW", "-2.9");
  store("showRulers", "letters");
  store("otherFolder", "/srv/out");
  store("soundfile", "Glass.aiff");
  store("quarkCipherTables", "/etc/ardix/quark-cipher.json");

  VKRef<VKAppPreferences> settings = create();
  // Integers are cut toward zero, not rounded: "2.9" gives 2 here, and "-2.9" gives -2 for the
  // panel width below.
  EXPECT_EQ(settings->numDecimals, 2);
  EXPECT_EQ(settings->previews, -1);
  EXPECT_EQ(settings->zoomfactor, 1.5);
  EXPECT_EQ(settings->fontSample, 0);
  EXPECT_EQ(settings->fontSample2, 0);
  EXPECT_EQ(settings->separationsPanel.height, 480);
  EXPECT_EQ(settings->textColorPanel.width, -2);
  // Text that is no number reads as 0 and does not fall back to the default, which is 1 for this
  // setting.
  EXPECT_EQ(settings->showRulers, 0);
  EXPECT_STREQ(settings->otherFolder->cString(), "/srv/out");
  EXPECT_STREQ(settings->soundfile->cString(), "Glass.aiff");
  EXPECT_STREQ(settings->quarkCipherTables->cString(), "/etc/ardix/quark-cipher.json");
  EXPECT_STREQ(settings->dslistsfile->cString(), kDefaultFolder);

  // fontSample2 shares the key of fontSample but has 0 as its default, so the stored "0" above
  // could not show whether it was read at all. A stored 7 can.
  store("fontSample", "7");
  EXPECT_EQ(create()->fontSample2, 7);
}

// The engine itself stores numbers as JSON strings; this file holds bare JSON numbers and a
// boolean, and true has to arrive as 1.
TEST_F(VKAppPreferencesTest, NumbersAndBooleansWrittenByOtherProgramsRead) {
  std::string path = ardix::platform::PreferencesFilePath(VKPreferencesDomain());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // create() reads the file.
  std::ofstream(path) << R"({"numDecimals": 5, "saveDocument": true, "inklimit": 300.5})";
  VKRef<VKAppPreferences> settings = create();
  EXPECT_EQ(settings->numDecimals, 5);
  EXPECT_EQ(settings->saveDocument, 1);
  EXPECT_EQ(settings->inklimit, 300.5);
}

// Every value used here differs from its default (previewType 3 against 1, exportSpreads 1 against
// 0), so a child that read nothing from the store would fail.
TEST_F(VKAppPreferencesTest, StoredValuesSurviveANewProcess) {
  VKPreferences *shared = VKSharedPreferencesForDomain(VKPreferencesDomain().c_str());
  shared->setInt("previewType", 3);
  shared->setInt("exportSpreads", 1);
  shared->setString("preflightfile", "/srv/Preflight");
  EXPECT_TRUE(trueInChildProcess([] {
    VKRef<VKAppPreferences> settings = create();
    return settings->previewType == 3 && settings->exportSpreads == 1 &&
           std::string(settings->preflightfile->cString()) == "/srv/Preflight";
  }));

  // And what another process stores is read here.
  EXPECT_TRUE(trueInChildProcess([] {
    // The child changes only its own copy of the memory, so the 1 can reach the parent's next
    // settings object through the store alone.
    VKPreferences *childShared = VKSharedPreferencesForDomain(VKPreferencesDomain().c_str());
    childShared->setInt("transBgnd", 1);
    return true;
  }));
  EXPECT_EQ(create()->transBgnd, 1);
}

TEST_F(VKAppPreferencesTest, SettingsLiveWithTheApplicationsOwnAndKeepTheFormerValues) {
  EXPECT_EQ(VKPreferencesDomain(), ardix::platform::MainBundleValue("CFBundleIdentifier"));
  EXPECT_NE(VKPreferencesDomain(), kVKFormerPreferencesDomain);

  // What an earlier version stored under the former domain is read and taken over.
  ASSERT_TRUE(ardix::platform::SetPreferenceValue("linktolores", "0", kVKFormerPreferencesDomain));
  // "previews" is stored under both domains, and the value already in the current one has to win:
  // -1, not 2. "linktolores" exists only under the former domain and is taken over.
  ASSERT_TRUE(ardix::platform::SetPreferenceValue("previews", "2", kVKFormerPreferencesDomain));
  store("previews", "-1");
  // Made directly because the taking over happens in the constructor, and the shared instance may
  // already have been constructed by an earlier test.
  auto preferences = VKRef<VKPreferences>::adopt(new VKPreferences(VKPreferencesDomain().c_str()));
  EXPECT_EQ(preferences->getInt("linktolores", 1), 0);
  EXPECT_EQ(preferences->getInt("previews", 1), -1);
  // Looks in the store itself, to show that the value was copied into the current domain and not
  // merely found under the former one.
  EXPECT_EQ(ardix::platform::CopyPreferenceValue("linktolores", VKPreferencesDomain()),
            std::u16string(u"0"));
}

TEST_F(VKAppPreferencesTest, LaterDomainsAreIgnored) {
  // Makes sure the shared instance exists for the usual domain even when this test runs alone.
  // Were the later domain honoured, numDecimals would be 9 instead of the default 3.
  create();
  ASSERT_TRUE(ardix::platform::SetPreferenceValue("numDecimals", "9", "another.domain"));
  VKRef<VKAppPreferences> settings =
      VKRef<VKAppPreferences>::adopt(VKAppPreferences::create("another.domain", kVKLibraryName));
  EXPECT_EQ(settings->numDecimals, 3);
}

}  // namespace
