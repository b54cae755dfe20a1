/*
 * Checks font registration against what fc-list reports for the fonts of the machine, and against
 * the name splitter for fonts that are not installed. The installed-font sweep gives each face a
 * document of its own, while the fixture tests keep one model so that successive registrations
 * build on each other. Tests whose outcome depends on a font being present or absent ask fc-list
 * first and skip when the machine does not suit.
 */
#include "engine/fonts_colours/usage/VKTextRunFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/usage/VKUsageTestModel.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/model/VKModelCodes.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::toolOutput;

// The PostScript names of the family's styles, sorted.
std::vector<std::string> postScriptNames(const VKFontFamily *family) {
  // A family without a fonts array gives an empty list; each style it does have must carry a
  // PostScript name, as that is read unchecked.
  std::vector<std::string> names;
  const VKArray *fonts = family->record.fonts.get();
  for (int64_t index = 0; fonts != nullptr && index < fonts->count(); ++index) {
    names.emplace_back(
        static_cast<VKFontStyle *>(fonts->objectAtIndex(index))->record.PostScriptName->cString());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Lets a null name show up as a failed comparison instead of a crash.
std::string text(const VKString *string) {
  return string != nullptr ? string->cString() : "(null)";
}

// Registers names in one Photoshop document that lasts for the whole test. The records returned by
// registerName hold pointers into that document, so they stay usable until the fixture goes.
class TextRunFonts : public ::testing::Test {
 protected:
  VKTextRunFontRec registerName(const char *postScriptName, double size = 12) {
    VKTextRunFontRec font;
    VKUniStrSetCString(&font.postScriptName, postScriptName);
    font.fontType = 3;
    VKRegisterTextRunFont(model_.rec, &font, size);
    return font;
  }
  // Counts zero while the dictionary does not exist, which is the state an ignored name leaves
  // behind.
  int64_t familyCount() const {
    return model_.rec->fontFamilies ? model_.rec->fontFamilies->count() : 0;
  }
  // Needs the dictionary to exist, so call it only after a registration that made or found a
  // family.
  VKFontFamily *family(int32_t id) const {
    return static_cast<VKFontFamily *>(model_.rec->fontFamilies->objectForKey(id));
  }
  VKUsedFonts *used(int32_t id) const {
    return model_.rec->usedFonts
               ? static_cast<VKUsedFonts *>(model_.rec->usedFonts->objectForKey(id))
               : nullptr;
  }

  VKUsageTestModel model_{kVKDocumentTypePhotoshop};
};

// Dropping blank lines makes empty tool output an empty list, which the callers read as nothing
// found.
std::vector<std::string> lines(const std::string &output) {
  std::vector<std::string> result;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) result.push_back(line);
  }
  return result;
}

// An empty last field is lost: "DejaVu Sans|" gives one field, not two. The size check in the
// sweep thus drops faces that have no PostScript name.
std::vector<std::string> fields(const std::string &line) {
  std::vector<std::string> result;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, '|');) result.push_back(field);
  return result;
}

bool isCheckedFamily(const std::string &family) {
  for (const char *prefix : {"DejaVu", "Liberation", "Nimbus", "URW", "C059", "P052", "Z003",
                             "D050000L", "Standard Symbols PS"}) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "DejaVu Sans Mono" passes through "DejaVu".
    if (family.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Each installed face of the checked families, registered alone in a new
// document, gives what fc-list reports of it, and its family lists exactly
// the faces fc-list lists for that family.
TEST(TextRunFontsInstalled, AgreeWithFcList) {
  // The doubled backslash leaves the \n for fc-list to expand, giving one line per face.
  const std::vector<std::string> faces =
      lines(toolOutput("fc-list -f '%{family[0]}|%{postscriptname}\\n'"));
  if (faces.empty()) GTEST_SKIP() << "fc-list is not available";
  // Keyed by PostScript name, so a face installed in several files is checked once.
  std::map<std::string, std::string> familyOfName;
  for (const std::string &face : faces) {
    const std::vector<std::string> parts = fields(face);
    if (parts.size() == 2 && isCheckedFamily(parts[0])) familyOfName[parts[1]] = parts[0];
  }
  if (familyOfName.empty()) GTEST_SKIP() << "none of the checked font families is installed";
  std::map<std::string, std::vector<std::string>> membersOfFamily;
  int checked = 0;
  for (const auto &[postScriptName, familyName] : familyOfName) {
    SCOPED_TRACE(postScriptName);
    const std::vector<std::string> listed = lines(toolOutput(
        "fc-list -f '%{family[0]}|%{style[0]}|%{file}|%{slant}|%{weight}\\n' ':postscriptname=" +
        postScriptName + "'"));
    ASSERT_FALSE(listed.empty());
    std::vector<std::string> files;
    // Several files may carry the same PostScript name, and the platform may pick any of them, so
    // all their paths are accepted; the other expected values come from the first line.
    for (const std::string &line : listed) files.push_back(fields(line).at(2));
    const std::vector<std::string> expected = fields(listed.front());
    ASSERT_EQ(expected.size(), 5u);
    // A variable font reports a weight range; its traits are not one value.
    if (expected[4].find(' ') != std::string::npos) continue;
    // Fontconfig gives upright faces slant 0, italic 100 and oblique 110, and bold weight 200.
    // Weight 200 with slant 0 expects class 1, weight 200 with slant 100 class 3, and weight 80
    // with slant 110 class 2.
    const bool italic = std::stoi(expected[3]) > 0;
    const bool bold = std::stod(expected[4]) >= 200;
    // Without either trait the face keeps the class its name gives (a
    // "Demi" or "Black" face below bold weight).
    const int styleClass = bold     ? (italic ? 3 : 1)
                           : italic ? 2
                                    : VKFontStyleClassFromFontName(postScriptName.c_str(), 0);

    // A new document for each face makes the registration build the family from that face. In a
    // shared one, the second face of a family would find the class and file of the first.
    VKUsageTestModel model(kVKDocumentTypePhotoshop);
    VKTextRunFontRec font;
    VKUniStrSetCString(&font.postScriptName, postScriptName.c_str());
    VKRegisterTextRunFont(model.rec, &font, 10);
    ASSERT_NE(font.familyID, 0);
    auto *family =
        static_cast<VKFontFamily *>(model.rec->fontFamilies->objectForKey(font.familyID));
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(text(font.familyName), expected[0]);
    EXPECT_EQ(text(font.styleName), expected[1]);
    EXPECT_NE(
        std::find(files.begin(), files.end(), family->record.fontInformation.systemName->cString()),
        files.end());
    EXPECT_EQ(family->record.values[0], styleClass);
    EXPECT_EQ(family->record.secondID, -1);

    auto &members = membersOfFamily[expected[0]];
    // Empty means not asked yet, so fc-list runs once per family rather than once per face. The
    // list is sorted to compare with postScriptNames.
    if (members.empty()) {
      members = lines(toolOutput("fc-list -f '%{postscriptname}\\n' '" + expected[0] + "'"));
      std::sort(members.begin(), members.end());
    }
    EXPECT_EQ(postScriptNames(family), members);
    ++checked;
  }
  // Fails the test if every face was passed over as variable, which would otherwise look like
  // success.
  EXPECT_GT(checked, 0);
}

// The second registration must find the family made by the first: one family and one used style
// remain, and the size range widens from 12 alone to 12 through 18.
TEST_F(TextRunFonts, SameInstalledFontTwiceAddsOnlyAUse) {
  if (toolOutput("fc-list -f '%{file}\\n' ':postscriptname=DejaVuSans-Bold'").empty()) {
    GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  }
  const VKTextRunFontRec first = registerName("DejaVuSans-Bold", 12);
  const VKTextRunFontRec second = registerName("DejaVuSans-Bold", 18);
  EXPECT_EQ(familyCount(), 1);
  EXPECT_EQ(first.familyID, second.familyID);
  EXPECT_EQ(text(second.styleName), "Bold");
  const VKUsedFonts *use = used(first.familyID);
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->smallestSize, 12);
  EXPECT_EQ(use->largestSize, 18);
  ASSERT_TRUE(use->styles);
  EXPECT_EQ(use->styles->count(), 1);
}

// The font set of psd-tools-type-layer.psd, none of it installed here.
TEST_F(TextRunFonts, NamesWithoutAnInstalledFaceAreSplit) {
  // If one of these were installed, its registration would take the installed path and its names
  // would come from the font rather than from the split.
  for (const char *name : {"ArialMT", "MyriadPro-Regular", "KozGoPr6N-Regular"}) {
    if (!toolOutput(std::string("fc-list -f '%{file}\\n' ':postscriptname=") + name + "'")
             .empty()) {
      GTEST_SKIP() << name << " is installed";
    }
  }
  const VKTextRunFontRec invisible = registerName("AdobeInvisFont");
  EXPECT_EQ(invisible.familyID, 0);
  EXPECT_EQ(familyCount(), 0);

  for (const auto &[name, size] : std::vector<std::pair<const char *, double>>{
           {"ArialMT", 9}, {"MyriadPro-Regular", 24}, {"KozGoPr6N-Regular", 14}}) {
    SCOPED_TRACE(name);
    auto postScriptName = VKRef<VKString>::adopt(new VKString(name));
    VKFontNameParts parts;
    // The expected names come from the splitter itself, so this checks that registration passes
    // its parts on, not how a name is split.
    VKSplitFontName(postScriptName.get(), nullptr, &parts);
    const VKTextRunFontRec font = registerName(name, size);
    EXPECT_EQ(text(font.familyName), parts.familyPart);
    EXPECT_EQ(text(font.styleName), parts.stylePart);
    const VKFontFamily *made = family(font.familyID);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(postScriptNames(made), std::vector<std::string>{name});
    // The family was made for this one name, so its only style stands at index 0.
    const auto *style = static_cast<VKFontStyle *>(made->record.fonts->objectAtIndex(0));
    const std::string fullName =
        parts.stylePart.empty() ? parts.familyPart : parts.familyPart + " " + parts.stylePart;
    EXPECT_EQ(text(style->record.FullName.get()), fullName);
    const VKUsedFonts *use = used(font.familyID);
    ASSERT_NE(use, nullptr);
    // Each family has a single use so far, so both ends of its size range are that size.
    EXPECT_EQ(use->smallestSize, size);
    EXPECT_EQ(use->largestSize, size);
  }
  EXPECT_EQ(familyCount(), 3);

  // A family made from a name gains the style another name of it brings.
  const VKTextRunFontRec regular = registerName("MyriadPro-Regular");
  const VKTextRunFontRec bold = registerName("MyriadPro-Bold", 30);
  EXPECT_EQ(familyCount(), 3);
  EXPECT_EQ(bold.familyID, regular.familyID);
  EXPECT_EQ(text(bold.styleName), "Bold");
  EXPECT_EQ(postScriptNames(family(bold.familyID)),
            (std::vector<std::string>{"MyriadPro-Bold", "MyriadPro-Regular"}));
  EXPECT_EQ(used(bold.familyID)->largestSize, 30);
  EXPECT_EQ(used(bold.familyID)->styles->count(), 2);
}

TEST_F(TextRunFonts, InstalledFontMissingFromItsDocumentFamilyRecordsTheFamily) {
  if (toolOutput("fc-list -f '%{file}\\n' ':postscriptname=DejaVuSans-Bold'").empty()) {
    GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  }
  // A family of that name that an earlier source made without the face.
  model_.rec->fontFamilies = new VKBinaryDict();
  // The test keeps its own reference so that it can read the family's flags after the
  // registration.
  auto earlier = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  // A hand-picked id: getting 400 back shows that the family was found by its name, not made anew.
  earlier->record.Self = 400;
  earlier->record.Name = VKRef<VKString>::adopt(new VKString("DejaVu Sans"));
  model_.rec->fontFamilies->setObjectForKey(earlier.get(), 400, 0, 0);

  const VKTextRunFontRec font = registerName("DejaVuSans-Bold", 11);
  EXPECT_EQ(font.familyID, 400);
  // The family has no styles, and the installed path adds none to an existing family, so no style
  // name can be reported.
  EXPECT_EQ(font.styleName, nullptr);
  EXPECT_EQ(familyCount(), 1);
  const VKUsedFonts *use = used(400);
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->largestSize, 11);
  // The use is marked on the family record as well as in the used-font collection.
  EXPECT_NE(earlier->record.usage.flags & kVKFontUsed, 0u);
}

}  // namespace
