// The font facades: answers from family and font records built in the test,
// the font cache and relinking over font files of the machine copied into
// temporary folders, and the fonts of sample PDFs against pdffonts.

#include "bridge/facade/DSFontObject.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSFontCache.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKFontFamily.h"
#include "platform/text/Font.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "views/testing/ViewTestDocument.h"

namespace {

namespace fs = std::filesystem;
using view_test::Document;

// The cache and relinking tests copy these installed fonts into temporary folders, so that file
// times, permissions and paths can be changed freely. A test that needs one asks haveFonts first
// and skips when it is absent; the tests on hand-built records need none of them.
const char *const kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char *const kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Collects the font resolution log while it lives.
class LogLines {
 public:
  // The sink holds `this`, so the object has to stay where it was built for as long as the sink is
  // installed. Lines logged before construction are not counted, which is why tests create it just
  // before the calls they measure.
  LogLines() {
    DSSetFontLogSink([this](const std::string &line) { lines_.push_back(line); });
  }
  // An empty function replaces the sink that holds `this`; otherwise the next log line would be
  // pushed into a destroyed vector.
  ~LogLines() { DSSetFontLogSink({}); }
  // Counts the lines that start with the prefix, since rfind from position 0 can only match there.
  // A short prefix counts more: "Font Resolution: Found - " covers every font, and one ending in
  // "DejaVuSans" would also count "DejaVuSans-Bold".
  int count(const std::string &prefix) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(),
                      [&](const std::string &line) { return line.rfind(prefix, 0) == 0; }));
  }

 private:
  std::vector<std::string> lines_;
};

VKRef<VKString> text(const char *value) { return VKRef<VKString>::adopt(new VKString(value)); }

// A document of the type with families added by the tests.
struct FontDocument {
  // The document type matters to the answers: several expectations below hold for a PDF only, such
  // as a missing count of zero.
  explicit FontDocument(uint32_t type = kVKDocumentTypeIDML)
      : document(VKRef<Document>::adopt(new Document(type))) {
    document->dataRec->fontFamilies = new VKBinaryDict();
    document->markLoaded();
  }

  // The family is stored under the same id as its Self, and the tests pass that id to
  // DSFontObject::create. After the release the dictionary keeps the family alive, so the returned
  // pointer is borrowed and must not outlive the fixture. A null name leaves the record without
  // one.
  VKFontFamily *addFamily(int32_t id, const char *name) {
    auto *family = new VKFontFamily();
    family->record.Self = id;
    if (name != nullptr) family->record.Name = text(name);
    document->dataRec->fontFamilies->setObjectForKey(family, id, 0, 0);
    family->release();
    return family;
  }

  // Fonts are appended to the family, so the first one added is the one that index 0 opens. As
  // with addFamily, the caller's reference is dropped and the returned pointer is only borrowed,
  // here from the family.
  VKFontStyle *addStyle(VKFontFamily *family, const char *postScriptName) {
    auto *style = new VKFontStyle();
    if (postScriptName != nullptr) style->record.PostScriptName = text(postScriptName);
    VKFontFamilyAddFont(family, style);
    style->release();
    return style;
  }

  VKRef<DSDocumentObject> facade() { return DSDocumentObject::create(document.get()); }

  VKRef<Document> document;
};

// Creates the parent folders first, because copy_file does not, and replaces a file already there.
// The returned string is the target path, which the tests later compare with the facade's
// filePath.
std::string copyFont(const fs::path &from, const fs::path &to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return to.string();
}

bool haveFonts(std::initializer_list<const char *> paths) {
  return std::all_of(paths.begin(), paths.end(), [](const char *path) { return fs::exists(path); });
}

}  // namespace

TEST(DSFontObject, RecordsAnswerFontFirstThenFamilyWithNeutralDefaults) {
  FontDocument fixture;
  VKFontFamily *plain = fixture.addFamily(11, "Plain");
  plain->record.fontType = 1;
  // The encoding is answered from this slot, translated: the 9 stored here is expected as 1 below.
  plain->record.values[1] = 9;
  VKFontFamily *unknown = fixture.addFamily(12, "Unknown");
  VKFontStyle *unknownStyle = fixture.addStyle(unknown, "Unknown-Regular");
  unknownStyle->record.FontType = kVKFontTypeUnknown;
  VKRef<DSDocumentObject> facade = fixture.facade();

  // The family has no fonts, so index 0 finds no font record and the family record has to answer.
  // It can supply a name but no PostScript name.
  VKRef<DSFontObject> family = DSFontObject::create(11, 0, facade.get());
  EXPECT_EQ(family->vkFontStyleRecPtr(), nullptr);
  EXPECT_EQ(family->name(), "Plain");
  EXPECT_EQ(family->title(), "Plain");
  EXPECT_EQ(family->postscriptName(), std::nullopt);
  EXPECT_EQ(family->format().fontType(), 1);
  EXPECT_TRUE(family->format().isTrueType());
  EXPECT_EQ(family->format().fontEncoding(), 1);  // engine 9
  // -1 stands for a value that is not known, here and for the point sizes, so it cannot be
  // confused with a real size of 0.
  EXPECT_EQ(family->fileSize(), -1);
  EXPECT_EQ(family->format().minPointSize(), -1);

  // Here both records exist and the font's wins: the answer is "Unknown-Regular", not the family's
  // "Unknown".
  VKRef<DSFontObject> style = DSFontObject::create(12, 0, facade.get());
  EXPECT_EQ(style->name(), "Unknown-Regular");
  EXPECT_EQ(style->format().fontType(), kVKFontTypeUnknown);
  EXPECT_FALSE(style->format().isTrueType() || style->format().isOpenType() ||
               style->format().isType1() || style->format().isEmoji());
  EXPECT_EQ(style->format().fontEncoding(), 0);

  // No family has id 99. The facade is still created and has to answer without either record, so
  // callers get empty or neutral values instead of a null facade.
  VKRef<DSFontObject> nowhere = DSFontObject::create(99, 0, facade.get());
  EXPECT_EQ(nowhere->name(), std::nullopt);
  EXPECT_EQ(nowhere->format().fontType(), kVKFontTypeUnknown);
  EXPECT_FALSE(nowhere->fileExists());
  EXPECT_EQ(nowhere->format().maxPointSize(), -1);
}

TEST(DSFontObject, LocationsFollowTheFlagsOfTheRecords) {
  FontDocument fixture(kVKDocumentTypePDF);
  // An embedded PDF font shows its display name, not its PostScript name.
  VKFontFamily *embedded = fixture.addFamily(21, "Embedded");
  VKFontStyle *embeddedStyle = fixture.addStyle(embedded, "ABCDEF+Embedded");
  // The tests set these two bits together for a font whose program the document carries.
  embeddedStyle->record.flags = (1u << 5) | (1u << 9);
  // The first member is the length in UTF-16 units and must agree with the text: "Shown A" has 7,
  // the space included.
  embeddedStyle->record.fixedNames[1] = VKUniStr64{7, {u'S', u'h', u'o', u'w', u'n', u' ', u'A'}};
  // The path is set on purpose. Being embedded takes precedence over it, so filePath and url are
  // still expected to be empty.
  embeddedStyle->record.fontInformation.systemName = text("/somewhere/Embedded.otf");
  // A system font whose file is gone.
  VKFontFamily *system = fixture.addFamily(22, "System");
  VKFontStyle *systemStyle = fixture.addStyle(system, "System-Regular");
  // This source value makes the font a system font even though its file is not there. The file
  // flag stays 0, so the font is both located as system and reported missing.
  systemStyle->record.fontSource = 0x40;
  systemStyle->record.fontInformation.systemName = text("/nonexistent/System-Regular.ttf");
  // A font found in the user's folder only.
  VKFontFamily *user = fixture.addFamily(23, "User");
  VKFontStyle *userStyle = fixture.addStyle(user, "User-Regular");
  userStyle->record.fontSource = 0x8;
  // The file need not exist on the test machine: the size and location expected below come from
  // the record alone, that is from the flag and the value set next.
  userStyle->record.fontInformation.systemName = text("/home/someone/.fonts/User-Regular.ttf");
  userStyle->record.fontInformation.flags = 1;  // the file exists
  userStyle->record.fontInformation.value = 1234;
  VKRef<DSDocumentObject> facade = fixture.facade();

  VKRef<DSFontObject> shown = DSFontObject::create(21, 0, facade.get());
  EXPECT_EQ(shown->name(), "Shown A");
  EXPECT_TRUE(shown->isEmbedded());
  EXPECT_EQ(shown->fileLocation(), FontLocationEmbedded);
  EXPECT_EQ(shown->filePath(), std::nullopt);
  EXPECT_EQ(shown->url(), std::nullopt);
  EXPECT_FALSE(shown->isMissing());

  VKRef<DSFontObject> gone = DSFontObject::create(22, 0, facade.get());
  EXPECT_FALSE(gone->fileExists());
  EXPECT_TRUE(gone->isSystemFont());
  EXPECT_EQ(gone->fileLocation(), FontLocationSystem);
  EXPECT_TRUE(gone->isMissing());
  EXPECT_TRUE(gone->printerFontExists());  // a PDF's fonts print

  VKRef<DSFontObject> found = DSFontObject::create(23, 0, facade.get());
  EXPECT_FALSE(found->isSystemFont());
  EXPECT_EQ(found->fileLocation(), FontLocationFound);
  EXPECT_EQ(found->fileSize(), 1234);
  EXPECT_EQ(found->url(), "file:///home/someone/.fonts/User-Regular.ttf");

  // Codes 4 and 5 differ only in the lowest bit and share a key. "[USER]" is also a key that
  // findInDirectoryPath accepts as a folder. Codes without a key answer nullopt, as 8 and 16 do,
  // rather than an empty string.
  EXPECT_EQ(DSFontObject::locationKeyFrom(5), "[USER]");
  EXPECT_EQ(DSFontObject::locationKeyFrom(4), "[USER]");
  EXPECT_EQ(DSFontObject::locationTitleFrom(10), "System Fonts <disabled>");
  EXPECT_EQ(DSFontObject::locationKeyFrom(8), std::nullopt);
  EXPECT_EQ(DSFontObject::locationKeyFrom(16), std::nullopt);
}

// The document's embedded and missing counts judge each used font as the
// font facade does: embedded when the document carries its program, missing
// when it is neither offered by the font services nor found as a file.
TEST(DSFontObject, DocumentCountsUsedFontsThatAreEmbeddedOrMissing) {
  FontDocument fixture(kVKDocumentTypeIDML);
  VKFontFamily *carried = fixture.addFamily(51, "Carried");
  VKFontStyle *carriedBold = fixture.addStyle(carried, "Carried-Bold");
  VKFontStyle *carriedItalic = fixture.addStyle(carried, "Carried-Italic");
  carriedBold->record.flags = (1u << 5) | (1u << 9);
  carriedItalic->record.flags = (1u << 5) | (1u << 9);
  VKFontFamily *gone = fixture.addFamily(52, "Gone");
  VKFontStyle *goneRegular = fixture.addStyle(gone, "Gone-Regular");
  VKFontStyle *goneFound = fixture.addStyle(gone, "Gone-Found");
  // Only the file flag separates this font from Gone-Regular, so exactly one of the two may count
  // as missing.
  goneFound->record.fontInformation.flags = 1;  // its file was found
  VKFontFamily *whole = fixture.addFamily(53, "Whole");
  // The flags sit on the family record because this family has no fonts; it has to be judged by
  // its own record.
  whole->record.flags = (1u << 5) | (1u << 9);

  // Adds a used-fonts entry under the family's id, creating the dictionary on first use. With
  // `listed` false the styles array stays null, which is different from an empty array: the entry
  // then stands for the family itself and counts as one font.
  auto use = [&](VKFontFamily *family, std::initializer_list<VKFontStyle *> styles, bool listed) {
    auto *used = new VKUsedFonts();
    used->family = family;
    if (listed) {
      used->styles = VKRef<VKArray>::adopt(new VKArray());
      for (VKFontStyle *style : styles) used->styles->addObject(style);
    }
    VKDocumentDataRec *record = fixture.document->dataRec;
    if (record->usedFonts == nullptr) record->usedFonts = new VKBinaryDict();
    record->usedFonts->setObjectForKey(used, family->record.Self, 0, 0);
    used->release();
  };
  use(carried, {carriedBold, carriedItalic}, true);
  use(gone, {goneRegular, goneFound}, true);
  use(whole, {}, false);
  VKRef<DSDocumentObject> facade = fixture.facade();

  // Embedded: two Carried fonts plus Whole make 3. Missing: Gone-Regular alone. Used: 2 + 2 + 1 =
  // 5, where Whole counts once although it lists no styles.
  EXPECT_EQ(facade->fonts().embeddedFontCount(), 3);
  EXPECT_EQ(facade->fonts().missingFontCount(), 1);
  EXPECT_EQ(facade->fonts().usedFontCount(), 5);

  // A PDF never reports missing fonts.
  FontDocument pdf(kVKDocumentTypePDF);
  // This family has neither an embedded program nor a file, so only the document type can bring
  // the missing count to 0.
  VKFontFamily *pdfGone = pdf.addFamily(61, "Gone");
  auto *used = new VKUsedFonts();
  used->family = pdfGone;
  pdf.document->dataRec->usedFonts = new VKBinaryDict();
  pdf.document->dataRec->usedFonts->setObjectForKey(used, 61, 0, 0);
  used->release();
  EXPECT_EQ(pdf.facade()->fonts().missingFontCount(), 0);
}

TEST(DSFontCache, ParsesEachVersionOfAFileOnce) {
  if (!haveFonts({kDejaVu})) GTEST_SKIP() << "DejaVu Sans is not installed";
  ardix::testing::TemporaryDirectory folder;
  const std::string font = copyFont(kDejaVu, folder.path() / "DejaVuSans.ttf");
  LogLines log;
  const std::shared_ptr<ardix::platform::Font> first = DSFontCache::font(font);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->postScriptName(), "DejaVuSans");
  // The same pointer, together with the single log line checked next, shows that the second call
  // was served from the cache: the line is written once per parse, not once per lookup.
  EXPECT_EQ(DSFontCache::font(font), first);
  EXPECT_EQ(log.count("Font Resolution: Found - DejaVuSans"), 1);

  // The bytes stay the same and only the modification time moves, which must be enough to make the
  // cached font stale. A step of ten seconds is larger than the time resolution of common file
  // systems.
  fs::last_write_time(font, fs::last_write_time(font) + std::chrono::seconds(10));
  const std::shared_ptr<ardix::platform::Font> again = DSFontCache::font(font);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  EXPECT_EQ(log.count("Font Resolution: Found - "), 2);

  const fs::path fake = folder.path() / "x.ttf";
  // The temporary stream is destroyed at the end of the statement, which closes the file, so the
  // text is on disk before the cache reads it.
  std::ofstream(fake) << "not a font\n";
  EXPECT_EQ(DSFontCache::font(fake.string()), nullptr);
  // A failed parse is remembered too: two lookups of the bad file add one log line, taking the
  // count from 2 to 3.
  EXPECT_EQ(DSFontCache::font(fake.string()), nullptr);
  EXPECT_EQ(log.count("Font Resolution: Found - "), 3);  // parsed once

  // A path with no file is never parsed, so the count stays at 3.
  EXPECT_EQ(DSFontCache::font((folder.path() / "missing.ttf").string()), nullptr);
  EXPECT_EQ(log.count("Font Resolution: Found - "), 3);

  // A font file that cannot be opened answers nothing and is not kept: once
  // readable it is parsed, though its modification time is the same.
  // (Permissions do not keep the superuser out.)
  if (::geteuid() == 0) return;
  const std::string locked = copyFont(kDejaVu, folder.path() / "Locked.ttf");
  fs::permissions(locked, fs::perms::none);
  // The count stays at 3 after this call because a file that cannot be opened does not reach the
  // parser. If this null were kept like the one for x.ttf, the lookup after the permissions change
  // would still answer null.
  EXPECT_EQ(DSFontCache::font(locked), nullptr);
  EXPECT_EQ(log.count("Font Resolution: Found - "), 3);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
  const std::shared_ptr<ardix::platform::Font> opened = DSFontCache::font(locked);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->postScriptName(), "DejaVuSans");
}

TEST(DSFontObject, RelinksByExactPostScriptNameInFolderOrder) {
  if (!haveFonts({kLiberation})) GTEST_SKIP() << "Liberation Sans is not installed";
  ardix::testing::TemporaryDirectory folder;
  const std::string first = copyFont(kLiberation, folder.path() / "a.ttf");
  const std::string second = copyFont(kLiberation, folder.path() / "b.ttf");
  // A folder with a font's file name: neither validForURL nor a search may take it for a font.
  fs::create_directory(folder.path() / "x.ttf");
  FontDocument fixture;
  fixture.addStyle(fixture.addFamily(31, "Liberation Sans"), "LiberationSans");
  // The copied files are named "LiberationSans", which is a prefix of this name. Only an exact
  // comparison keeps them from matching.
  fixture.addStyle(fixture.addFamily(32, "Other"), "LiberationSans-Bold");
  VKRef<DSDocumentObject> facade = fixture.facade();
  VKRef<DSFontObject> font = DSFontObject::create(31, 0, facade.get());
  VKRef<DSFontObject> other = DSFontObject::create(32, 0, facade.get());
  LogLines log;

  // validForURL takes a "file:" URL or a plain path; this call uses the first form and the next
  // two the second.
  EXPECT_TRUE(font->relinking().validForURL(DSFileURLFromPath(first)));
  EXPECT_FALSE(other->relinking().validForURL(first));
  EXPECT_FALSE(font->relinking().validForURL((folder.path() / "x.ttf").string()));
  // Keys are compared in upper case, so the lower-case form works. Embedded fonts have no folder
  // to search, hence nullopt rather than the empty list that a search without matches gives.
  EXPECT_EQ(font->relinking().findInDirectoryPath("[embedded]", true), std::nullopt);
  // Both copies match, and the files are sorted by path before they are tried, so a.ttf comes
  // before b.ttf whatever order the directory lists them in.
  EXPECT_EQ(font->relinking().findInDirectoryPath(folder.path().string(), false),
            (std::vector<std::string>{DSFileURLFromPath(first), DSFileURLFromPath(second)}));

  // The first folder does not exist and yields an empty list, so the search moves on to the
  // second. There the first match, a.ttf, is written to the record.
  EXPECT_TRUE(font->relinking().updateWithDirectoryPaths(
      {(folder.path() / "none").string(), folder.path().string()}));
  EXPECT_EQ(font->filePath(), first);
  EXPECT_TRUE(font->fileExists());
  EXPECT_EQ(font->fileSize(), static_cast<int64_t>(fs::file_size(kLiberation)));
  // updateURL reports a change only if the path, the file flag or the size differs from the
  // record; here all three already agree.
  EXPECT_FALSE(font->relinking().updateURL(DSFileURLFromPath(first)));  // nothing changed
  EXPECT_FALSE(other->relinking().updateWithDirectoryPaths({folder.path().string()}));
  EXPECT_EQ(log.count("Font Resolution: NOT Matched - LiberationSans-Bold"), 1);
  // A search without a match must leave the record as it was.
  EXPECT_EQ(other->filePath(), std::nullopt);

  // A chosen file stays: candidates without it change nothing.
  EXPECT_TRUE(font->setURL(DSFileURLFromPath(second)));
  EXPECT_TRUE(font->relinking().fontURLIsOverridden());
  // With a chosen file, updateWithFontURLs only looks for the current URL in the list. The list
  // holds a.ttf and the font is at b.ttf, so it returns false, although a.ttf would match by name.
  EXPECT_FALSE(font->relinking().updateWithFontURLs({DSFileURLFromPath(first)}));
  EXPECT_EQ(font->filePath(), second);
}

TEST(DSFontObject, DocumentRelinksFontsFromAFolderAndACollectionFace) {
  if (!haveFonts({kDejaVuBold, kMicroHei}))
    GTEST_SKIP() << "DejaVu Sans Bold or WenQuanYi Micro Hei is missing";
  ardix::testing::TemporaryDirectory empty;
  ardix::testing::TemporaryDirectory folder;
  copyFont(kDejaVuBold, folder.path() / "Fonts" / "DejaVuSans-Bold.ttf");
  FontDocument fixture;
  fixture.addStyle(fixture.addFamily(41, "DejaVu Sans"), "DejaVuSans-Bold");
  fixture.addStyle(fixture.addFamily(42, "WenQuanYi Micro Hei"), "WenQuanYiMicroHei");
  fixture.addStyle(fixture.addFamily(43, "WenQuanYi Micro Hei Mono"), "WenQuanYiMicroHeiMono");
  VKRef<DSDocumentObject> facade = fixture.facade();
  // The document may start with no location list or with one already filled, so the checks below
  // compare against this count instead of a fixed number.
  const int64_t folders = fixture.document->dataRec->fontLocations != nullptr
                              ? fixture.document->dataRec->fontLocations->count()
                              : 0;
  const size_t directories = facade->fonts().fontDirectories().size();

  // A folder without fonts answers nullopt and must not be added to the document's font locations.
  EXPECT_EQ(facade->fonts().updateLocatedFonts(empty.path().string()), std::nullopt);
  EXPECT_EQ(fixture.document->dataRec->fontLocations != nullptr
                ? fixture.document->dataRec->fontLocations->count()
                : 0,
            folders);

  const std::optional<std::vector<DSObject *>> located =
      facade->fonts().updateLocatedFonts(DSFileURLFromPath((folder.path() / "Fonts").string()));
  ASSERT_TRUE(located);
  ASSERT_EQ(located->size(), 1u);
  // Of the three families only 41 has a font named DejaVuSans-Bold, the one file in the folder, so
  // the other two must not be reported.
  EXPECT_EQ(located->front()->getId(), 41u);
  EXPECT_EQ(fixture.document->dataRec->fontLocations->count(), folders + 1);
  EXPECT_EQ(facade->fonts().fontDirectories().size(), directories + 1);

  // A collection's faces relink only by choice: the folder alone picks none.
  ardix::testing::TemporaryDirectory collection;
  const std::string hei = copyFont(kMicroHei, collection.path() / "Hei.ttc");
  // The list is present but empty, unlike the nullopt for the empty folder above: the call
  // succeeded and relinked nothing.
  const std::optional<std::vector<DSObject *>> none =
      facade->fonts().updateLocatedFonts(collection.path().string());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // The part after "#" names one face inside the collection file. Family 42's face is not named,
  // so only 43 may come back.
  const std::vector<DSObject *> mono =
      facade->fonts().updateFonts({hei + "#postscript-name=WenQuanYiMicroHeiMono"});
  ASSERT_EQ(mono.size(), 1u);
  EXPECT_EQ(mono.front()->getId(), 43u);
  EXPECT_TRUE(facade->fonts().updateFonts({}).empty());
}

TEST(DSFontObject, UnnamedImagesAreNumberedFromOne) {
  FontDocument fixture;
  VKRef<DSDocumentObject> facade = fixture.facade();
  std::vector<std::string> names;
  // Each call moves the counter on, so the entry at index n is expected to be "Image_" followed by
  // n + 1, without zero padding: index 9 gives "Image_10".
  for (int call = 0; call < 10; ++call)
    names.push_back(facade->images().nextUnnamedImageFilename());
  EXPECT_EQ(names[0], "Image_1");
  EXPECT_EQ(names[2], "Image_3");
  EXPECT_EQ(names[9], "Image_10");
  EXPECT_TRUE(facade->images().updateImages({}).empty());
}

namespace {

// The fonts pdffonts lists, subset prefixes removed, with whether each row
// is embedded.
std::map<std::string, std::set<bool>> listedFonts(const fs::path &pdf) {
  std::map<std::string, std::set<bool>> listed;
  std::istringstream rows(ardix::testing::toolOutput("pdffonts '" + pdf.string() + "'"));
  std::string row;
  // Skips the column titles and the line of dashes. The body is empty because getline in the
  // condition does the reading.
  for (int header = 0; header < 2 && std::getline(rows, row); ++header) {
  }
  while (std::getline(rows, row)) {
    std::istringstream fields(row);
    std::string name;
    fields >> name;
    std::vector<std::string> rest{std::istream_iterator<std::string>(fields), {}};
    if (rest.size() < 5) continue;
    // A subset prefix is six letters and a plus sign, so the plus is at index 6: "ABCDEF+Arial"
    // becomes "Arial". The size check makes sure a name is left after the cut.
    if (name.size() > 7 && name[6] == '+') name = name.substr(7);
    // The type column may contain spaces ("Type 1", "CID TrueType"), so the embedded column is
    // counted from the end: emb, sub, uni and the two numbers of the object ID. For "TrueType
    // WinAnsi yes yes no 12 0" there are 7 fields and index 2 is the embedded "yes".
    listed[name].insert(rest[rest.size() - 5] == "yes");
  }
  return listed;
}

}  // namespace

TEST(DSFontObject, SamplePDFFontsMatchPdffontsAndDrawEmbeddedGlyphs) {
  if (!fs::exists(ardix::testing::corpusFile("MANIFEST.tsv"))) GTEST_SKIP() << "no shared corpus";
  if (std::system("command -v pdffonts >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdffonts is missing";
  // Keeps each document open until the test ends. `glyphs` is a plain pointer to a font of one of
  // them and is used after the loop.
  std::vector<VKRef<DSDocumentController>> controllers;
  DSFontObject *glyphs = nullptr;
  int checked = 0;
  for (const char *name : {"pdf/camelot-column_span_1.pdf", "pdf/idml-to-pdf-4pages-expected.pdf",
                           "pdf/sample-files-minimal-document.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path pdf = ardix::testing::corpusFile(name);
    std::map<std::string, std::set<bool>> listed = listedFonts(pdf);
    VKRef<DSDocumentController> controller =
        DSDocumentController::createWithFilePath(pdf.string(), nullptr);
    ASSERT_TRUE(controller);
    controller->prepare();
    DSDocumentObject *document = controller->document();
    ASSERT_NE(document, nullptr);
    controllers.push_back(controller);
    for (int32_t index = 0; index < document->fonts().fontCount(); ++index) {
      auto *font = dynamic_cast<DSFontObject *>(document->font(index));
      ASSERT_NE(font, nullptr);
      // The engine's default font for text without a usable font is an
      // installed one.
      if (font->isSystemFont()) continue;
      // A family without fonts has no PostScript name: its name without
      // spaces stands for it, named as the installed fonts name it
      // ("ArialMT" is the family Arial), so it starts the name pdffonts lists.
      std::optional<std::string> fontName = font->postscriptName();
      // For example, "Times New Roman" becomes "TimesNewRoman". If pdffonts lists exactly that, it
      // is kept; otherwise the first listed name that starts with it, such as "TimesNewRomanPSMT",
      // takes its place.
      if (!fontName) {
        fontName = font->name();
        ASSERT_TRUE(fontName);
        fontName->erase(std::remove(fontName->begin(), fontName->end(), ' '), fontName->end());
        for (const auto &[name, embedded] : listed) {
          if (!listed.count(*fontName) && name.rfind(*fontName, 0) == 0) {
            fontName = name;
            break;
          }
        }
      }
      SCOPED_TRACE(*fontName);
      ASSERT_TRUE(listed.count(*fontName));
      // Where rows of the same name disagree, the set holds both values and either answer is
      // accepted.
      EXPECT_TRUE(listed[*fontName].count(font->isEmbedded()));
      EXPECT_EQ(font->fileLocation() == FontLocationEmbedded, font->isEmbedded());
      if (font->isEmbedded()) {
        EXPECT_EQ(font->filePath(), std::nullopt);
        // The first embedded font that has glyphs is kept for the drawing checks after the loop.
        if (glyphs == nullptr && font->glyphs().numberOfGlyphs() > 0) glyphs = font;
      }
      ++checked;
    }
    EXPECT_EQ(document->fonts().missingFontCount(), 0);
  }
  // Guards against a pass without substance: if every font were skipped as a system font, the
  // checks in the loop would never have run.
  EXPECT_GE(checked, 4);

  ASSERT_NE(glyphs, nullptr);
  const ardix::platform::CanvasColor black{0, 0, 0, 1};
  const uint64_t count = glyphs->glyphs().numberOfGlyphs();
  // Glyph indexes run from 0 to count - 1, so count itself is the first one out of range and must
  // give no image.
  EXPECT_EQ(glyphs->glyphs().glyphImageForGlyphIndex(static_cast<uint32_t>(count), 12, black),
            nullptr);
  std::shared_ptr<ardix::platform::Font> program = glyphs->glyphs().getEmbeddedFont(12);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(glyphs->glyphs().getEmbeddedFont(12), program);
  // A subset may leave out the space, so its checks run only when the program maps one. A space
  // has nothing to draw: the image exists with width 0, unlike the null for an index out of range,
  // and the second request must return the same object.
  const std::optional<uint32_t> space = program->glyphForCharacter(' ');
  if (space) {
    auto empty = glyphs->glyphs().glyphImageForGlyphIndex(*space, 12, black);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(glyphs->glyphs().glyphImageForGlyphIndex(*space, 12, black), empty);
  }
  // The first glyph the subset kept an outline for.
  std::optional<uint32_t> letter;
  // Starts at 1 because glyph 0 is by convention the placeholder for missing characters. A subset
  // can keep a glyph's index while dropping its outline, so empty paths are passed over.
  for (uint32_t glyph = 1; glyph < count && !letter; ++glyph) {
    if (!program->glyphPath(glyph).isEmpty()) letter = glyph;
  }
  ASSERT_TRUE(letter);
  // Measures the rows from the first to the last that hold a pixel more than half opaque, reading
  // alpha as the fourth byte of each pixel. The image's own height would include any margin around
  // the glyph. Ink in rows 3 to 10 gives 8; without ink, bottom stays -1 and the result is 0.
  auto inkHeight = [](const ardix::platform::BitmapImage &image) {
    int top = image.height, bottom = -1;
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        if (image.row(y)[x * 4 + 3] > 127) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    return bottom >= top ? bottom - top + 1 : 0;
  };
  auto small = glyphs->glyphs().glyphImageForGlyphIndex(*letter, 12, black);
  auto large = glyphs->glyphs().glyphImageForGlyphIndex(*letter, 24, black);
  ASSERT_TRUE(small && large);
  const int smallInk = inkHeight(*small);
  const int largeInk = inkHeight(*large);
  // The tolerance below is 2 pixels, so a tiny glyph would pass even if the size were ignored.
  // From 4 pixels up, an image that did not grow misses the expected height by at least 4.
  ASSERT_GT(smallInk, 3);
  // Twice the point size should give twice the ink height, give or take rounding at the top and
  // bottom edges: 9 pixels at size 12 allow 16 to 20 at size 24.
  EXPECT_NEAR(largeInk, 2 * smallInk, 2);
}
