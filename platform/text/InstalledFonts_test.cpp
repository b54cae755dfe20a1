/*
 * Checks the installed-font lookups against the fonts and the fontconfig configuration of the
 * machine the tests run on, then the names and metrics that Font reads from a font file. Some
 * tests expect fixed answers for DejaVu and Liberation faces and name the font file they need
 * first; others take whatever is installed and skip themselves when nothing is. For those, the
 * expected answers come from fontconfig directly, by a listing or a scan, and are turned into
 * descriptors for comparison. The tests share the process-wide current configuration, so the one
 * that replaces it has to put it back.
 */
#include "platform/text/InstalledFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <tuple>

#include <unistd.h>

#include <fontconfig/fontconfig.h>

#include "platform/text/Font.h"
#include "platform/text/FontconfigPattern.h"
#include "testing/TestFonts.h"

namespace ardix::platform {
namespace {

TEST(InstalledFonts, PostScriptNameLookupIsExact) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  std::optional<FontDescriptor> sans = InstalledFontWithPostScriptName("DejaVuSans");
  ASSERT_TRUE(sans);
  EXPECT_EQ(sans->postScriptName, "DejaVuSans");
  EXPECT_EQ(sans->familyName, "DejaVu Sans");
  EXPECT_EQ(sans->format, FontFormat::trueType);
  EXPECT_TRUE(std::filesystem::exists(sans->path));
  // fontconfig always has a nearest font; none of these may count.
  EXPECT_FALSE(InstalledFontWithPostScriptName("dejavusans"));
  EXPECT_FALSE(InstalledFontWithPostScriptName("MinionPro-Regular"));
  // An installed name with one character added: a lookup that matched by prefix would wrongly find
  // DejaVuSans here.
  EXPECT_FALSE(InstalledFontWithPostScriptName("DejaVuSans-"));
  EXPECT_FALSE(InstalledFontWithPostScriptName(""));
}

TEST(InstalledFonts, FamilyMembersAndTraits) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  std::vector<FontDescriptor> members = InstalledFontFamilyMembers("DejaVu Sans");
  ASSERT_FALSE(members.empty());
  EXPECT_TRUE(std::any_of(members.begin(), members.end(), [](const FontDescriptor &member) {
    return member.postScriptName == "DejaVuSans-Bold";
  }));
  // The lower-case spelling must reach the same family, and the bold flag must pick a bold face
  // that is not also italic.
  std::optional<FontDescriptor> bold = InstalledFontWithFamily("dejavu sans", true, false);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->bold);
  EXPECT_FALSE(bold->italic);
  EXPECT_FALSE(InstalledFontWithFamily("No Such Family Anywhere", false, false));
  EXPECT_TRUE(InstalledFontFamilyMembers("").empty());
}

// Answers are kept per font configuration: a lookup made under another
// configuration gives that configuration's answer, not one kept earlier.
TEST(InstalledFonts, KeptAnswersFollowTheCurrentConfiguration) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  // These three lookups succeed under the installed configuration first, so that there are kept
  // answers which could wrongly turn up under the next one.
  ASSERT_TRUE(InstalledFontWithPostScriptName("DejaVuSans"));
  ASSERT_FALSE(InstalledFontFamilyMembers("DejaVu Sans").empty());
  ASSERT_TRUE(InstalledFontForName("DejaVu Sans Bold"));

  // Holds a reference of the test's own to the current configuration. Making another one current
  // drops fontconfig's reference, and without this one the installed configuration could be freed
  // before it is set again.
  FcConfig *installed = FcConfigReference(nullptr);
  FcConfig *empty = FcConfigCreate();
  ASSERT_TRUE(FcConfigSetCurrent(empty));
  // Fontconfig took its own reference when the configuration became current, so this gives up only
  // the one from FcConfigCreate.
  FcConfigDestroy(empty);
  // The outcomes are stored and checked only after the installed configuration is back, so no
  // check runs while the empty one is current.
  const bool foundWithoutFonts = InstalledFontWithPostScriptName("DejaVuSans").has_value();
  const bool membersWithoutFonts = !InstalledFontFamilyMembers("DejaVu Sans").empty();
  const bool nameWithoutFonts = InstalledFontForName("DejaVu Sans Bold").has_value();
  FcConfigSetCurrent(installed);
  FcConfigDestroy(installed);
  EXPECT_FALSE(foundWithoutFonts);
  EXPECT_FALSE(membersWithoutFonts);
  EXPECT_FALSE(nameWithoutFonts);

  // Coming back must also bring back the answer: the "not found" given under the empty
  // configuration may not stick to the name.
  std::optional<FontDescriptor> again = InstalledFontWithPostScriptName("DejaVuSans");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->familyName, "DejaVu Sans");
}

TEST(InstalledFonts, FontsForNamesTakeOnlyTheNameOrItsMetricAliases) {
  const char *boldItalic = "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf";
  ARDIX_REQUIRE_FONT_FILE(boldItalic);
  // The cases run from an exact PostScript name, through a family with a style word, to an alias
  // with and without style words. "Arial" alone must give the regular face, whose PostScript name
  // is "LiberationSans" with no style suffix. The last three must find nothing, though fontconfig
  // could offer a nearest face.
  struct {
    const char *name;
    const char *postScriptName;  // null: nothing may be found
  } cases[] = {
      {"LiberationSans-BoldItalic", "LiberationSans-BoldItalic"},
      {"Liberation Sans Bold", "LiberationSans-Bold"},
      {"Arial Bold Italic", "LiberationSans-BoldItalic"},
      {"Arial", "LiberationSans"},
      {"No Such Family Anywhere Bold", nullptr},
      {"Zzyzx", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FontDescriptor> font = InstalledFontForName(c.name);
    if (c.postScriptName == nullptr) {
      EXPECT_FALSE(font);
    } else {
      ASSERT_TRUE(font);
      EXPECT_EQ(font->postScriptName, c.postScriptName);
    }
  }
}

TEST(InstalledFonts, DefaultSansAndFolders) {
  std::optional<FontDescriptor> sans = DefaultSansFont(false, false);
  if (!sans) GTEST_SKIP() << "no fonts installed";
  EXPECT_TRUE(std::filesystem::exists(sans->path));
  FontFolderPaths folders = ConfiguredFontFolders();
  ASSERT_TRUE(folders.system);
  // This compares optionals: a user folder that is not configured also counts as different from
  // the system folder, which is known to be set here.
  EXPECT_NE(folders.system, folders.user);
}

// The lookups list only the few faces whose names can match; what they find,
// and in what order, is what fontconfig lists among all installed faces, also
// for names that differ in case or spaces, or that are not all ASCII.
TEST(InstalledFonts, LookupsFindWhatAListingOfAllFacesFinds) {
  // Asks fontconfig itself for the faces whose one property has the value, as the reference
  // answer. The object set names the properties each listed face carries; faces that agree in all
  // of them are listed once, so file and index are needed to keep the faces of a collection apart.
  const auto direct = [](const char *object, const std::string &value) {
    FcObjectSet *objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_FAMILYLANG,
                         FC_FULLNAME, FC_FULLNAMELANG, FC_STYLE, FC_STYLELANG, FC_FONTFORMAT,
                         FC_OUTLINE, FC_WEIGHT, FC_SLANT, static_cast<char *>(nullptr));
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8 *>(value.c_str()));
    FcFontSet *listed = FcFontList(nullptr, pattern, objects);
    FcPatternDestroy(pattern);
    FcObjectSetDestroy(objects);
    return TakeDescriptorsFromFontSet(listed);
  };
  // Reduces faces to sorted keys, so two lists are equal when they hold the same faces, whatever
  // their order. Repeated faces still count.
  const auto faces = [](std::vector<FontDescriptor> fonts) {
    std::vector<std::tuple<std::string, int64_t, std::string, std::string>> keys;
    for (const FontDescriptor &font : fonts) {
      keys.emplace_back(font.path, font.faceIndex, font.postScriptName, font.styleName);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  FcObjectSet *objects =
      FcObjectSetBuild(FC_FILE, FC_POSTSCRIPT_NAME, FC_FAMILY, static_cast<char *>(nullptr));
  FcPattern *all = FcPatternCreate();
  std::vector<FontDescriptor> installed =
      TakeDescriptorsFromFontSet(FcFontList(nullptr, all, objects));
  FcPatternDestroy(all);
  FcObjectSetDestroy(objects);
  if (installed.empty()) GTEST_SKIP() << "no fonts installed";
  for (const FontDescriptor &face : installed) {
    SCOPED_TRACE(face.path);
    if (!face.postScriptName.empty()) {
      std::optional<FontDescriptor> found = InstalledFontWithPostScriptName(face.postScriptName);
      std::vector<FontDescriptor> listed = direct(FC_POSTSCRIPT_NAME, face.postScriptName);
      // The listing can also hold names that differ in case, so the expected answer is the first
      // face spelled exactly like the one asked for.
      const auto exact = std::find_if(listed.begin(), listed.end(), [&](const FontDescriptor &f) {
        return f.postScriptName == face.postScriptName;
      });
      ASSERT_NE(exact, listed.end());
      ASSERT_TRUE(found);
      // The path alone would not tell the faces of a collection file apart; the index does.
      EXPECT_EQ(std::make_pair(found->path, found->faceIndex),
                std::make_pair(exact->path, exact->faceIndex));
    }
    // Upper-cases the family name and puts a space after each byte: "Arial" becomes "A R I A L ".
    // Names outside ASCII get their characters split too, which does no harm, since both sides are
    // asked for the same string.
    std::string spaced;
    for (char c : face.familyName) {
      spaced += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      spaced += ' ';
    }
    for (const std::string &family : {face.familyName, spaced}) {
      EXPECT_EQ(faces(InstalledFontFamilyMembers(family)), faces(direct(FC_FAMILY, family)))
          << family;
    }
  }
  // The first name has a UTF-8 "é" in place of the "e" of DejaVu. Neither name has an expected
  // result of its own; the lookup only has to agree with the listing.
  for (const std::string &name :
       {std::string("D\xC3\xA9jaVu Sans"), std::string("No Such Family")}) {
    EXPECT_EQ(faces(InstalledFontFamilyMembers(name)), faces(direct(FC_FAMILY, name)));
  }
}

// The faces of an installed file read from fontconfig's cache are those a
// FreeType scan of the file gives, in the same order and with the same
// details; files outside the installed fonts are scanned.
TEST(InstalledFonts, FacesOfInstalledFilesMatchAScanOfTheFile) {
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, static_cast<char *>(nullptr));
  FcPattern *all = FcPatternCreate();
  FcFontSet *listed = FcFontList(nullptr, all, objects);
  FcPatternDestroy(all);
  FcObjectSetDestroy(objects);
  std::vector<std::string> files;
  for (const FontDescriptor &face : TakeDescriptorsFromFontSet(listed)) files.push_back(face.path);
  if (files.empty()) GTEST_SKIP() << "no fonts installed";
  std::sort(files.begin(), files.end());
  // std::unique removes only neighbouring duplicates, hence the sort before it.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  const auto details = [](const FontDescriptor &face) {
    return std::make_tuple(face.path, face.faceIndex, face.postScriptName, face.familyName,
                           face.displayName, face.styleName, face.format, face.weight, face.bold,
                           face.italic);
  };
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    FcFontSet *set = FcFontSetCreate();
    ASSERT_NE(set, nullptr);
    // The index -1 asks for all faces of the file, named instances included, instead of a single
    // one.
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(file.c_str()), -1, nullptr, nullptr, set);
    std::vector<FontDescriptor> scanned = TakeDescriptorsFromFontSet(set);
    std::vector<FontDescriptor> cached = InstalledFacesOfFile(file);
    // Stops the test when the counts differ, since the loop below uses one index for both lists.
    ASSERT_EQ(cached.size(), scanned.size());
    for (size_t index = 0; index < cached.size(); ++index) {
      EXPECT_EQ(details(cached[index]), details(scanned[index])) << "face " << index;
    }
    EXPECT_EQ(FontDescriptorsForFile(file).size(), scanned.size());
  }
  EXPECT_TRUE(InstalledFacesOfFile("/nonexistent/font.otf").empty());
  EXPECT_TRUE(InstalledFacesOfFile("").empty());
  // A font file outside the configured folders is scanned.
  const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                     ("ardix-uninstalled-" + std::to_string(getpid()) +
                                      std::filesystem::path(files.front()).extension().string());
  std::filesystem::copy_file(files.front(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(InstalledFacesOfFile(copy.string()).empty());
  std::vector<FontDescriptor> outside = FontDescriptorsForFile(copy.string());
  // The copy goes before the assertion that can end the test, but only after both lookups have had
  // the file to read.
  std::filesystem::remove(copy);
  ASSERT_FALSE(outside.empty());
  EXPECT_EQ(outside.front().path, copy.string());
  // The copy has the same contents, so its first face must carry the PostScript name that the
  // cache gives for the original.
  EXPECT_EQ(outside.front().postScriptName,
            InstalledFacesOfFile(files.front()).front().postScriptName);
}

TEST(Font, NamesFromTheNameTable) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  std::vector<FontDescriptor> faces = FontDescriptorsForFile(ardix::testing::kOpenTypeCFFFontFile);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].format, FontFormat::openTypePostScript);
  std::unique_ptr<Font> font = Font::FromDescriptor(faces[0], 12);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->name(FontNameID::version));
  EXPECT_TRUE(font->name(FontNameID::copyright));
  // Only the path is changed, so the null result below comes from the file that cannot be opened
  // and not from the other details.
  FontDescriptor missing = faces[0];
  missing.path = "/nonexistent/font.otf";
  EXPECT_EQ(Font::FromDescriptor(missing), nullptr);
  EXPECT_TRUE(FontDescriptorsForFile("/nonexistent/font.otf").empty());
}

// DejaVu Sans: 2048 units per em, ascent 1901, space 651 (its head, hhea
// and hmtx tables).
TEST(Font, MetricsAtThePointSize) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  std::vector<FontDescriptor> faces = FontDescriptorsForFile(ardix::testing::kTrueTypeFontFile);
  ASSERT_FALSE(faces.empty());
  std::unique_ptr<Font> font = Font::FromDescriptor(faces[0], 10);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->unitsPerEm(), 2048);
  // At 10 points a font unit is 10/2048 of a point: the ascent is 1901 * 10 / 2048, about 9.282,
  // and the space 651 * 10 / 2048, about 3.179.
  EXPECT_NEAR(font->ascender(), 19010.0 / 2048, 1e-9);
  EXPECT_NEAR(font->advanceOfCharacter(U' '), 6510.0 / 2048, 1e-9);
  // U+10FFFD is a private use character the font has no glyph for. Its advance must be exactly 0,
  // not the width of a missing-glyph box.
  EXPECT_EQ(font->advanceOfCharacter(0x10FFFD), 0);
}

}  // namespace
}  // namespace ardix::platform
