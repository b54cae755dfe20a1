// Conversions of the glyph fixture: glyphs of embedded subsets without
// /ToUnicode maps are identified by comparing their pictures with the
// installed fonts of the same names, listed for the glyph editor, edited,
// saved and recognised again.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKReadingObserver.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/glyphs/VKEditedGlyphSets.h"
#include "engine/pdf/content/glyphs/VKGlyphEditor.h"
#include "engine/pdf/content/glyphs/testing/VKGlyphTestFixture.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/TextNormalization.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/text/LayoutManager.h"
#include "platform/text/TextContainer.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fixture = ardix::testing::glyphs;
using ardix::testing::OpenedDocument;

// The characters of U+0020 to U+017F in the text, spaces left out, with
// their counts.
std::map<char32_t, int64_t> latinCharacters(const std::string &text) {
  std::map<char32_t, int64_t> counts;
  for (char32_t c : ardix::platform::NormalizeNFKC(text)) {
    if (c > 0x20 && c <= 0x17F) ++counts[c];
  }
  return counts;
}

// The share of the reference's characters the text holds as often.
double sharedShare(const std::string &text, const std::string &reference) {
  const auto found = latinCharacters(text);
  const auto expected = latinCharacters(reference);
  int64_t all = 0;
  int64_t shared = 0;
  for (const auto &[c, count] : expected) {
    all += count;
    const auto it = found.find(c);
    shared += std::min(count, it != found.end() ? it->second : 0);
  }
  return all > 0 ? static_cast<double>(shared) / all : 0;
}

std::string convertedText(const std::string &pdf, bool check) {
  OpenedDocument opened(fixture::fileText(pdf));
  opened.document->checkUnknownGlyphs = check;
  opened.document->prepareToRead();
  if (opened.document->read() != 0) return "<read failed>";
  return fixture::storiesText(opened.document->dataRec);
}

// The glyph conversion records of the document's fonts.
std::vector<VKGlyphConversionRec *> recordsOf(OpenedDocument &opened) {
  std::vector<VKGlyphConversionRec *> records;
  VKPDFContext *context = opened.document->context();
  for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceFont); ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (VKGlyphConversionRec *record = VKGlyphConversionOf(font)) records.push_back(record);
  }
  return records;
}

// Per font of `mutool trace`, the distinct glyph ids shown.
std::map<std::string, std::set<std::string>> tracedGlyphs(const std::string &pdf) {
  std::map<std::string, std::set<std::string>> glyphs;
  std::string font;
  std::istringstream lines(ardix::testing::toolOutput("mutool trace '" + pdf + "' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    const auto attribute = [&line](const std::string &name) {
      const size_t at = line.find(" " + name + "=\"");
      if (at == std::string::npos) return std::string();
      const size_t start = at + name.size() + 3;
      return line.substr(start, line.find('"', start) - start);
    };
    if (line.find("<span ") != std::string::npos) font = attribute("font");
    if (line.find("<g ") != std::string::npos) glyphs[font].insert(attribute("glyph"));
  }
  return glyphs;
}

// Answers the glyph editor: assigns "A" to the first listed glyph that needs
// characters and that the pages show as unknown (codes the tables map are
// listed too) and confirms, or cancels.
class ScriptedEditor : public VKReadingObserver {
 public:
  void readingProgress(uint16_t) override {}
  void readingProgressText(const char *) override {}
  bool readingShouldStop() override { return false; }
  void readingGlyphEditor(VKData *fonts, std::shared_ptr<VKGlyphEditorAnswer> answer) override {
    ++shown;
    for (int64_t index = 0; index < VKGlyphEditorFontCount(fonts) && !assigned && !assignNothing;
         ++index) {
      VKGlyphConversionRec *record = VKGlyphEditorFontAt(fonts, index);
      for (VKGlyphInfo &glyph : record->embedded.glyphs) {
        if (glyph.editorRow < 0 || (glyph.flags & kVKGlyphNeedsChars) == 0 ||
            (glyph.flags & kVKGlyphLookedUp) == 0) {
          continue;
        }
        glyph.assignment = VKGlyphChars();
        glyph.assignment.units[0] = u'A';
        assigned = true;
        break;
      }
    }
    answer->answer(!cancel, cancel);
  }

  bool cancel = false;
  bool assignNothing = false;
  bool assigned = false;
  int shown = 0;
};

class GlyphFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixture::toolsPresent()) GTEST_SKIP() << "qpdf, fix-qdf or pdftotext is missing";
    original = folder.file("fixture.pdf");
    if (!fixture::writeFixturePDF(original)) GTEST_SKIP() << "a fixture face is not installed";
    stripped = folder.file("stripped.pdf");
    ASSERT_TRUE(fixture::editPDF(original, stripped, fixture::withoutToUnicode));
    unnamed = folder.file("unnamed.pdf");
    ASSERT_TRUE(fixture::editPDF(original, unnamed, [](const std::string &text) {
      return fixture::withSymbolCharacterMaps(
          fixture::withUnknownGlyphNames(fixture::withoutToUnicode(text)));
    }));
  }
  fixture::ScratchFolder folder;
  std::string original;
  std::string stripped;
  std::string unnamed;
};

TEST_F(GlyphFixture, ComparisonRecoversTheTextOfSubsetsWithoutToUnicode) {
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  const std::string reference =
      ardix::testing::toolOutput("pdftotext -raw -enc UTF-8 '" + original + "' -");
  const std::string checked = convertedText(stripped, true);
  const double share = sharedShare(checked, reference);
  std::printf("characters recovered: %.4f\n", share);
  EXPECT_GE(share, 0.99) << checked;
}

// With names no table knows, the codes that the base encoding leaves
// unmapped reach the glyph service; the comparison tells the accented
// letters apart. Without checking nothing is compared and they keep their
// pictures (private-use characters of their programs).
TEST_F(GlyphFixture, UnknownGlyphNamesAreReadFromThePictures) {
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  const std::string checked = convertedText(unnamed, true);
  EXPECT_EQ(checked.find('~'), std::string::npos) << checked;
  // The base encoding maps the other accented codes (to other letters).
  for (const char *expected : {"te à côt", "Ôtez ó ò ô", "ö, ", "façade", "ngström", "Zürich",
                               "ó ò ô ı ö æ ç å 0123456789"}) {
    EXPECT_NE(checked.find(expected), std::string::npos) << expected << " in\n" << checked;
  }
  OpenedDocument opened(fixture::fileText(unnamed));
  opened.document->checkUnknownGlyphs = false;
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::string unchecked = fixture::storiesText(opened.document->dataRec);
  EXPECT_EQ(unchecked.find('~'), std::string::npos) << unchecked;
  const std::u32string letters = ardix::platform::NormalizeNFKC(unchecked);
  const size_t te = letters.find(U"te ");
  ASSERT_NE(te, std::u32string::npos) << unchecked;
  ASSERT_LT(te + 8, letters.size());
  EXPECT_EQ(letters.substr(te + 4, 2), U" c");
  for (size_t at : {te + 3, te + 6}) {
    EXPECT_GE(letters[at], U'\ue100') << unchecked;
    EXPECT_LE(letters[at], U'\ueeff') << unchecked;
  }
  EXPECT_NE(letters[te + 3], letters[te + 6]);
  for (const VKGlyphConversionRec *record : recordsOf(opened)) {
    EXPECT_EQ(record->installed.font, nullptr);
    EXPECT_FALSE(record->installedTried);
    EXPECT_EQ(record->comparisons, 0);
  }
  const VKPDFGlyphAnalysisState &flags = opened.document->context()->content->glyphAnalysis;
  EXPECT_EQ(flags.suggestionOffered, 0);
  EXPECT_EQ(flags.recognisedGlyphFound, 0);
}

// Fonts no installed font matches: nothing is compared, and the editor's
// list holds each font once, by name, with every glyph the pages show.
TEST_F(GlyphFixture, FontsWithoutInstalledTwinAreListedWithTheirUsedGlyphs) {
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  const std::string renamed = folder.file("renamed.pdf");
  ASSERT_TRUE(fixture::editPDF(unnamed, renamed, fixture::withUnknownFontNames));
  OpenedDocument opened(fixture::fileText(renamed));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  for (const VKGlyphConversionRec *record : recordsOf(opened)) {
    EXPECT_TRUE(record->installed.glyphs.empty());
    EXPECT_EQ(record->comparisons, 0);
  }
  VKRef<VKData> list =
      VKRef<VKData>::adopt(VKListGlyphEditorFonts(opened.document->context(), 1, 0));
  ASSERT_TRUE(list);
  const auto traced = tracedGlyphs(renamed);
  ASSERT_EQ(VKGlyphEditorFontCount(list.get()), 3);
  std::string previous;
  for (int64_t index = 0; index < VKGlyphEditorFontCount(list.get()); ++index) {
    const VKGlyphConversionRec *record = VKGlyphEditorFontAt(list.get(), index);
    const std::string name = VKGlyphRecordFontName(record);
    EXPECT_LT(previous, name);
    previous = name;
    // mutool names the font with its subset prefix.
    size_t glyphs = 0;
    for (const auto &[font, ids] : traced) {
      if (font.size() > 7 && font.substr(7) == name) glyphs = ids.size();
    }
    EXPECT_EQ(static_cast<size_t>(record->request.listedCount), glyphs) << name;
    // Mode 1: glyphs the pages do not show (the subset's glyph 0) are not
    // listed.
    EXPECT_EQ((record->embedded.glyphs[0].flags & kVKGlyphUsed), 0) << name;
    EXPECT_EQ(record->embedded.glyphs[0].editorRow, -1) << name;
  }
}

// The user's character is saved in the font's edited glyph set and
// recognised in the next conversion without the editor; saving again
// without changes leaves the file alone; cancelling saves nothing.
TEST_F(GlyphFixture, EditedGlyphsAreSavedAndRecognisedAgain) {
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  const std::string small = folder.file("small.pdf");
  ASSERT_TRUE(fixture::writeFixturePDF(small, {"cat c\u00e0t"}, 1));
  const std::string edited = folder.file("edited.pdf");
  ASSERT_TRUE(fixture::editPDF(small, edited, [](const std::string &text) {
    return fixture::withUnknownFontNames(fixture::withSymbolCharacterMaps(
        fixture::withUnknownGlyphNames(fixture::withoutToUnicode(text))));
  }));
  const std::string setFile = folder.path + "/Norvane/EditedGlyphSets/ZqDejaVuSans_TT.vkg";
  {
    ScriptedEditor editor;
    editor.cancel = true;
    OpenedDocument opened(fixture::fileText(edited));
    opened.document->previewObserver = &editor;
    opened.document->prepareToRead();
    EXPECT_EQ(opened.document->read(), -2);
    EXPECT_EQ(editor.shown, 1);
    EXPECT_FALSE(std::filesystem::exists(setFile));
    opened.document->previewObserver = nullptr;
  }
  {
    ScriptedEditor editor;
    OpenedDocument opened(fixture::fileText(edited));
    opened.document->previewObserver = &editor;
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0);
    EXPECT_EQ(editor.shown, 1);
    EXPECT_TRUE(editor.assigned);
    EXPECT_NE(fixture::storiesText(opened.document->dataRec).find("cat cAt"), std::string::npos);
    opened.document->previewObserver = nullptr;
  }
  ASSERT_TRUE(std::filesystem::exists(setFile));
  {
    // The editor opens again to review the recognised glyph ("edit
    // recognised glyphs" is on by default); confirmed without changes, the
    // set is saved again and keeps its file untouched.
    struct stat before = {};
    ASSERT_EQ(stat(setFile.c_str(), &before), 0);
    ScriptedEditor editor;
    editor.assignNothing = true;
    OpenedDocument opened(fixture::fileText(edited));
    opened.document->previewObserver = &editor;
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0);
    EXPECT_EQ(editor.shown, 1);
    const std::string text = fixture::storiesText(opened.document->dataRec);
    EXPECT_NE(text.find("cat cAt"), std::string::npos) << text;
    const VKPDFGlyphAnalysisState &flags = opened.document->context()->content->glyphAnalysis;
    EXPECT_EQ(flags.recognisedGlyphFound, 1);
    EXPECT_EQ(flags.unresolvedGlyphFound, 0);
    struct stat after = {};
    ASSERT_EQ(stat(setFile.c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    opened.document->previewObserver = nullptr;
  }
}

// A glyph that nothing gives a character (no /ToUnicode, glyph names no
// table knows, a symbol map in the program, no installed font of its name)
// keeps its picture instead of "~": the text holds a private-use character
// that the program the page views draw with maps to the glyph its code
// draws.
// The face the page views draw a font's embedded program by; null when the
// document holds none for it.
const VKFontFace *viewFaceOf(const VKArray *files, const VKPDFFont *font) {
  for (int64_t file = 0; files != nullptr && file < files->count(); ++file) {
    const auto *entry = dynamic_cast<const VKFontFile *>(files->objectAtIndex(file));
    if (entry != nullptr && entry->embeddedFontID == font->fontID) return entry->faceAt(0);
  }
  return nullptr;
}

// A bare CFF program starts with its major version.
bool hasBareCFFProgram(const VKPDFFont *font) {
  return font != nullptr && font->programData != nullptr && font->programData->length() >= 4 &&
         font->programData->bytes()[0] == 1;
}

// The font's embedded program opened as the file holds it.
std::unique_ptr<ardix::platform::Font> sourceProgram(const VKPDFFont *font) {
  const uint8_t *bytes = font->programData->bytes();
  return ardix::platform::Font::FromData(
      std::vector<uint8_t>(bytes, bytes + font->programData->length()));
}

TEST_F(GlyphFixture, GlyphsNothingNamesKeepTheirPictures) {
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  const std::vector<std::string> lines = {"cat c\u00e0t c\u00e0t", "t\u00eate"};
  const std::string small = folder.file("small.pdf");
  ASSERT_TRUE(fixture::writeFixturePDF(small, lines, 3));
  const std::string edited = folder.file("edited.pdf");
  ASSERT_TRUE(fixture::editPDF(small, edited, [](const std::string &text) {
    return fixture::withUnknownFontNames(fixture::withSymbolCharacterMaps(
        fixture::withUnknownGlyphNames(fixture::withoutToUnicode(text))));
  }));
  for (bool check : {false, true}) {
    OpenedDocument opened(fixture::fileText(edited));
    opened.document->checkUnknownGlyphs = check;
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0);
    std::u16string text;
    const VKBinaryDict *stories = opened.document->dataRec->stories;
    for (int64_t index = 0; stories != nullptr && index < stories->count(); ++index) {
      const auto *story = dynamic_cast<const VKStory *>(stories->objectAtIndex(index));
      if (story == nullptr || !story->record.text) continue;
      const VKData *units = story->record.text.get();
      text.append(reinterpret_cast<const char16_t *>(units->bytes()),
                  static_cast<size_t>(units->count()));
    }
    // The two TrueType faces draw "a" with a grave through a picture, the
    // same glyph keeping one character; the CFF face's own glyph names name
    // it.
    std::set<char16_t> pictures;
    int pictured = 0;
    int named = 0;
    for (size_t at = text.find(u"cat c"); at != std::u16string::npos;
         at = text.find(u"cat c", at + 1)) {
      ASSERT_LT(at + 9, text.size());
      const char16_t picture = text[at + 5];
      EXPECT_EQ(text.substr(at + 6, 4), std::u16string(u"t c") + picture) << check;
      if (picture == u'\u00e0') {
        ++named;
        continue;
      }
      EXPECT_GE(picture, 0xE100) << check;
      EXPECT_LE(picture, 0xEEFF) << check;
      pictures.insert(picture);
      ++pictured;
    }
    EXPECT_EQ(pictured, 2) << check;
    EXPECT_EQ(named, 1) << check;
    EXPECT_EQ(text.find(u'~'), std::u16string::npos) << check;

    // Per font, the program of the document's font file (what the page
    // views open) draws each picture character with the glyph of its code in
    // the embedded program.
    VKPDFContext *context = opened.document->context();
    const VKArray *files = opened.document->dataRec->documentFontFiles;
    ASSERT_NE(files, nullptr);
    int mapped = 0;
    for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceFont);
         ++index) {
      const auto *font =
          static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
      if (font == nullptr || font->programData == nullptr) continue;
      const VKFontFace *face = viewFaceOf(files, font);
      std::unique_ptr<ardix::platform::Font> source = sourceProgram(font);
      if (!source) continue;
      for (uint32_t code = 0; code < 256; ++code) {
        const char16_t picture = VKPDFGlyphPictureCharacter(font, code);
        if (picture == 0 || pictures.count(picture) == 0) continue;
        const std::optional<uint32_t> glyph = source->glyphForCode(code);
        ASSERT_TRUE(glyph.has_value());
        ASSERT_TRUE(face != nullptr && face->font != nullptr);
        EXPECT_EQ(face->font->glyphForCharacter(picture), glyph);
        EXPECT_EQ(font->cgFont->glyphForCharacter(picture), glyph);
        ++mapped;
      }
    }
    EXPECT_GE(mapped, static_cast<int>(pictures.size()));
  }
}

// Bare CFF programs (FontFile3 /Type1C subsets whose glyphs are named "g18"
// and the like, without /ToUnicode) have no sfnt map to extend: their glyphs
// keep their pictures through private-use characters added to the font the
// page views open, which draws each with the glyph its code draws.
// Page 2 of pdfjs-TAMReview, read: its Cambria and Calibri fonts are bare
// CFF subsets whose glyphs are named "gNN".
class TAMReviewPageTwo : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path pdf = ardix::testing::corpusFile("pdf/pdfjs-TAMReview.pdf");
    ARDIX_REQUIRE_SHARED(pdf);
    opened_.emplace(fixture::fileText(pdf.string()));
    opened_->document->context()->firstPage = 2;
    opened_->document->context()->lastPage = 2;
    opened_->document->prepareToRead();
    ASSERT_EQ(opened_->document->read(), 0);
  }
  std::optional<OpenedDocument> opened_;
};

TEST_F(TAMReviewPageTwo, GlyphsOfBareCFFProgramsKeepTheirPictures) {
  OpenedDocument &opened = *opened_;
  std::u16string text;
  const VKBinaryDict *stories = opened.document->dataRec->stories;
  for (int64_t index = 0; stories != nullptr && index < stories->count(); ++index) {
    const auto *story = dynamic_cast<const VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || !story->record.text) continue;
    const VKData *units = story->record.text.get();
    text.append(reinterpret_cast<const char16_t *>(units->bytes()),
                static_cast<size_t>(units->count()));
  }
  const auto pictures = std::count_if(
      text.begin(), text.end(), [](char16_t unit) { return unit >= 0xE100 && unit <= 0xEEFF; });
  EXPECT_GT(pictures, 1000) << "of " << text.size();
  EXPECT_EQ(text.find(u'~'), std::u16string::npos);

  VKPDFContext *context = opened.document->context();
  const VKArray *files = opened.document->dataRec->documentFontFiles;
  ASSERT_NE(files, nullptr);
  int bare = 0;
  for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceFont); ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (!hasBareCFFProgram(font)) continue;
    const VKFontFace *face = viewFaceOf(files, font);
    ASSERT_TRUE(face != nullptr && face->font != nullptr);
    std::unique_ptr<ardix::platform::Font> source = sourceProgram(font);
    ASSERT_TRUE(source);
    int mapped = 0;
    for (uint32_t code = 0; code < 256; ++code) {
      const char16_t picture = VKPDFGlyphPictureCharacter(font, code);
      if (picture == 0) continue;
      EXPECT_FALSE(source->glyphForCharacter(picture));
      const std::optional<uint32_t> glyph = face->font->glyphForCharacter(picture);
      ASSERT_TRUE(glyph.has_value());
      EXPECT_EQ(font->cgFont->glyphForCharacter(picture), glyph);
      EXPECT_EQ(face->font->withSize(10)->glyphForCharacter(picture), glyph);
      ++mapped;
    }
    if (mapped > 0) ++bare;
  }
  EXPECT_GE(bare, 2);
}

// The space glyphs of those subsets are named "g3" too, so the programs'
// own maps (made from glyph names) hold no space: the font the page views
// open draws the text's spaces with the program's blank glyph, at the
// program's advance, rather than with a substitute face's space.
TEST_F(TAMReviewPageTwo, BareCFFProgramsDrawTheirOwnSpace) {
  OpenedDocument &opened = *opened_;
  VKPDFContext *context = opened.document->context();
  const VKArray *files = opened.document->dataRec->documentFontFiles;
  ASSERT_NE(files, nullptr);
  int spaced = 0;
  for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceFont); ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (!hasBareCFFProgram(font)) continue;
    std::unique_ptr<ardix::platform::Font> source = sourceProgram(font);
    ASSERT_TRUE(source);
    if (source->glyphForCharacter(U' ')) continue;
    const VKFontFace *face = viewFaceOf(files, font);
    ASSERT_TRUE(face != nullptr && face->font != nullptr);
    const std::optional<uint32_t> space = face->font->glyphForCharacter(U' ');
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(source->glyphName(*space), "g3");
    const std::optional<std::pair<int32_t, int32_t>> ink = source->glyphBoundsSize(*space);
    EXPECT_TRUE(!ink || ink->first <= 0 || ink->second <= 0);
    EXPECT_GT(source->glyphAdvance(*space).value_or(0), 200);
    EXPECT_EQ(face->font->withSize(10)->glyphForCharacter(U' '), space);
    ++spaced;
  }
  EXPECT_GE(spaced, 2);
}

// The Cambria subset's program keeps the box of the whole font (three ems
// up, two and a half down) while its descriptor's /FontBBox is the subset's
// and its /Ascent and /Descent are 0: the font the page views open stands as
// tall as that /FontBBox, so that its lines are not five ems high. The bold
// subset's program box is its descriptor's: it keeps its own metrics.
TEST_F(TAMReviewPageTwo, BareCFFSubsetsStandAsTallAsTheirDescriptorBox) {
  OpenedDocument &opened = *opened_;
  VKPDFContext *context = opened.document->context();
  const VKArray *files = opened.document->dataRec->documentFontFiles;
  ASSERT_NE(files, nullptr);
  std::map<std::string, std::pair<int32_t, int32_t>> metrics;
  for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceFont); ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (font == nullptr || font->cgFont == nullptr) continue;
    const VKFontFace *face = viewFaceOf(files, font);
    ASSERT_TRUE(face != nullptr && face->font != nullptr);
    const ardix::platform::FontUnitMetrics units = face->font->unitMetrics();
    EXPECT_EQ(font->cgFont->unitMetrics().ascent, units.ascent);
    EXPECT_NEAR(face->font->withSize(10)->ascender(), units.ascent / 100.0, 1e-9);
    metrics[face->font->postScriptName()] = {units.ascent, units.descent};
  }
  using Metrics = std::pair<int32_t, int32_t>;
  EXPECT_EQ(metrics["EMMOLK+Cambria"], Metrics(707, -218));
  EXPECT_EQ(metrics["EMMONL+Cambria-Bold"], Metrics(950, -219));
}

// The embedded programs of a document's fonts that are CID-keyed CFF ones,
// each with the face the page views draw it by.
std::vector<std::pair<const VKPDFFont *, const VKFontFace *>> cidKeyedPrograms(
    OpenedDocument &opened) {
  std::vector<std::pair<const VKPDFFont *, const VKFontFace *>> programs;
  VKPDFContext *context = opened.document->context();
  const VKArray *files = opened.document->dataRec->documentFontFiles;
  for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceFont); ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (!hasBareCFFProgram(font)) continue;
    std::unique_ptr<ardix::platform::Font> source = sourceProgram(font);
    if (!source || !source->isCIDKeyed()) continue;
    const VKFontFace *face = viewFaceOf(files, font);
    programs.emplace_back(font, face);
  }
  return programs;
}

bool hasInk(const ardix::platform::Font &font, uint32_t glyph) {
  const auto size = font.glyphBoundsSize(glyph);
  return size && size->first > 0 && size->second > 0;
}

// A CID-keyed CFF program has no character map: its glyphs carry CIDs, not
// names. cairo writes the Greek and Cyrillic glyphs of an OpenType CFF face
// as one, with a ToUnicode map; the font the page views draw with maps each
// character of the text to the program's glyph for it, the same glyph as
// the face the page was made with (its advance tells).
TEST(GlyphPictures, CIDKeyedCFFProgramsDrawTheirOwnGlyphs) {
  const char *path = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), {}};
  std::shared_ptr<const ardix::platform::Font> nimbus(
      program.empty() ? nullptr : ardix::platform::Font::FromData(program, 24).release());
  if (!nimbus) GTEST_SKIP() << "no " << path;
  // No space: cairo writes a space, which WinAnsi has, in a subset of its own.
  const std::u16string words = u"\u03A9\u03BC\u03AD\u03B3\u03B1\u0416\u0443\u043A";
  ardix::platform::LayoutManager manager;
  manager.textStorage().replaceCharacters(
      {}, ardix::platform::AttributedString(
              words, {{std::string(ardix::platform::NSFontAttributeName), nimbus}}));
  manager.addTextContainer(std::make_unique<ardix::platform::TextContainer>(400, 100));
  auto pdf = ardix::platform::PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf && pdf->beginPage(400, 100));
  manager.drawGlyphsForGlyphRange({0, manager.numberOfGlyphs()}, {20, 20}, *pdf);
  ASSERT_TRUE(pdf->finish());

  // Named after no installed face (a name of the same length keeps the
  // file's offsets), so the page reads its text with the embedded program.
  std::string bytes(pdf->data().begin(), pdf->data().end());
  const std::string installed = "NimbusSans-Regular";
  for (size_t at = bytes.find(installed); at != std::string::npos; at = bytes.find(installed, at))
    bytes.replace(at, installed.size(), "ArdixTestCID-Sanss");
  OpenedDocument opened(bytes);
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const auto programs = cidKeyedPrograms(opened);
  ASSERT_EQ(programs.size(), 1u) << "cairo wrote no CID-keyed subset";
  const auto &[font, face] = programs.front();
  ASSERT_TRUE(face != nullptr && face->font != nullptr);
  std::shared_ptr<const ardix::platform::Font> drawn(face->font->withSize(24));
  for (char16_t character : words) {
    const std::optional<uint32_t> glyph = drawn->glyphForCharacter(character);
    ASSERT_TRUE(glyph.has_value()) << std::hex << int(character);
    EXPECT_TRUE(hasInk(*drawn, *glyph)) << std::hex << int(character);
    EXPECT_EQ(font->cgFont->glyphForCharacter(character), glyph);
    EXPECT_NEAR(drawn->advanceOfCharacter(character), nimbus->advanceOfCharacter(character), 0.05)
        << std::hex << int(character);
  }
  // Exported again, the page's text is a subset of the CID-keyed program
  // (the leak checker watches cairo's subsetting of it).
  ardix::platform::LayoutManager again;
  again.textStorage().replaceCharacters(
      {}, ardix::platform::AttributedString(
              words, {{std::string(ardix::platform::NSFontAttributeName), drawn}}));
  again.addTextContainer(std::make_unique<ardix::platform::TextContainer>(400, 100));
  auto exported = ardix::platform::PDFCanvas::CreateInMemory();
  ASSERT_TRUE(exported && exported->beginPage(400, 100));
  again.drawGlyphsForGlyphRange({0, again.numberOfGlyphs()}, {20, 20}, *exported);
  EXPECT_TRUE(exported->finish());
  EXPECT_GT(exported->data().size(), 1000u);
}

// The CID-keyed subset of the corpus reads its CID 1, a box the ToUnicode
// map gives U+0000, as a space, and its space at CID 9: the space the views
// draw is the glyph without ink, not the box.
TEST(GlyphPictures, ASpaceOfACIDKeyedProgramDrawsNoBox) {
  const std::filesystem::path pdf = ardix::testing::corpusFile("pdf/pdfjs-cid_cff.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  OpenedDocument opened(fixture::fileText(pdf.string()));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const auto programs = cidKeyedPrograms(opened);
  ASSERT_EQ(programs.size(), 1u);
  const VKFontFace *face = programs.front().second;
  ASSERT_TRUE(face != nullptr && face->font != nullptr);
  std::shared_ptr<const ardix::platform::Font> drawn(face->font->withSize(12));
  const std::optional<uint32_t> space = drawn->glyphForCharacter(' ');
  ASSERT_TRUE(space.has_value());
  EXPECT_FALSE(hasInk(*drawn, *space));
  EXPECT_GT(drawn->advanceOfCharacter(' '), 0);
  for (char character : std::string("processor reference chart")) {
    if (character == ' ') continue;
    const std::optional<uint32_t> glyph = drawn->glyphForCharacter(character);
    ASSERT_TRUE(glyph.has_value()) << character;
    EXPECT_TRUE(hasInk(*drawn, *glyph)) << character;
  }
}

// Not a test: writes the one-line fixture whose fonts no installed font
// matches and whose codes no table maps ("cat c\u00e0t") to the file that
// ARDIX_GLYPH_FIXTURE_OUT names, for the application's glyph editor check
// (scripts/check-glyph-editor.sh).
TEST_F(GlyphFixture, WriteUnmatchedFontsFixture) {
  const char *target = std::getenv("ARDIX_GLYPH_FIXTURE_OUT");
  if (target == nullptr) GTEST_SKIP() << "set ARDIX_GLYPH_FIXTURE_OUT=FILE to write the fixture";
  const std::string small = folder.file("small.pdf");
  ASSERT_TRUE(fixture::writeFixturePDF(small, {"cat c\u00e0t"}, 1));
  ASSERT_TRUE(fixture::editPDF(small, target, [](const std::string &text) {
    return fixture::withUnknownFontNames(fixture::withSymbolCharacterMaps(
        fixture::withUnknownGlyphNames(fixture::withoutToUnicode(text))));
  }));
}

// A measurement, not a test (bench/glyph_matching_benchmark.sh): converts
// the fixture whose glyphs only their pictures name, with checking on,
// ARDIX_GLYPH_BENCHMARK times, and prints glyphs compared per second.
TEST_F(GlyphFixture, Benchmark) {
  const char *setting = std::getenv("ARDIX_GLYPH_BENCHMARK");
  if (setting == nullptr) GTEST_SKIP() << "set ARDIX_GLYPH_BENCHMARK=ROUNDS to measure";
  ardix::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME", folder.path.c_str());
  const int rounds = std::max(1, std::atoi(setting));
  int64_t glyphs = 0;
  int64_t comparisons = 0;
  double seconds = 0;
  for (int round = 0; round < rounds; ++round) {
    OpenedDocument opened(fixture::fileText(unnamed));
    const auto start = std::chrono::steady_clock::now();
    opened.document->prepareToRead();
    ASSERT_EQ(opened.document->read(), 0);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const VKGlyphConversionRec *record : recordsOf(opened)) {
      glyphs += record->glyphsCompared;
      comparisons += record->comparisons;
    }
  }
  std::printf(
      "conversions %d, seconds %.3f, glyphs compared %lld (%.1f per second), pixel "
      "comparisons %lld (%.1f per second)\n",
      rounds, seconds, static_cast<long long>(glyphs), glyphs / seconds,
      static_cast<long long>(comparisons), comparisons / seconds);
}

}  // namespace
