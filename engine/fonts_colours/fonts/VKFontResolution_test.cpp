/*
 * Checks how a document's families and fonts get tied to font files: by name against the files of
 * the search list, then through installed fonts, and last by inspecting a file's bytes. The
 * fixture tests fill a temporary document with families, place or write font files, run one of the
 * entry points and read the result back from the font records. Fonts registered on the way go into
 * a vault list that is reached without a document, so it outlives each test's document and is
 * shared by the threaded test's documents. Location setup has to come before matching or
 * resolving.
 */
#include "engine/fonts_colours/fonts/VKFontResolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFileInfo.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKFontStyleInspection.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "platform/text/InstalledFonts.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SfntTestFont.h"
#include "testing/TestFonts.h"

namespace fs = std::filesystem;
using ardix::testing::placeFontFile;

namespace {

// The new string's own reference is adopted, not added to, so the returned reference is the sole
// owner.
VKRef<VKString> text(const char *value) { return VKRef<VKString>::adopt(new VKString(value)); }

// Holds one IDML document whose source path lies in a temporary "Job" folder. The layout file
// itself is not written; the path alone tells the scan where a "Document fonts" folder may lie.
class ResolutionTest : public ::testing::Test {
 protected:
  ResolutionTest() {
    sourcePath = new VKFilePath((folder.path() / "Job" / "layout.idml").string(), false, false);
    rec()->sourcePath = sourcePath;
    rec()->documentType = kVKDocumentTypeIDML;
    rec()->fontFamilies = new VKBinaryDict();
  }
  // The record is reached through the document, so the objects it holds are released first and the
  // document last.
  ~ResolutionTest() override {
    VKReleaseDocumentDataObjects(rec());
    sourcePath->release();
    document->release();
  }

  // Adds a family with one font per PostScript name, in the given order, so the first name is font
  // 0. The dictionary keeps the family after the local reference is dropped; the returned pointer
  // is borrowed and must not be released by the test. Each font's Name starts out equal to its
  // PostScript name, which lets a test see whether an unresolved font was left alone.
  VKFontFamily *addFamily(const char *name, std::initializer_list<const char *> postScriptNames) {
    auto *family = new VKFontFamily();
    family->record.Name = text(name);
    for (const char *postScriptName : postScriptNames) {
      auto *style = new VKFontStyle();
      style->record.PostScriptName = text(postScriptName);
      style->record.Name = text(postScriptName);
      VKFontFamilyAddFont(family, style);
      style->release();
    }
    // Each family takes the next key from 100 upwards, so a second family never replaces the
    // first, whatever their names.
    rec()->fontFamilies->setObjectForKey(family, nextID++, 0, 0);
    family->release();
    return family;
  }

  static VKFontStyle *style(VKFontFamily *family, int64_t index) {
    return static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(index));
  }

  // Runs the three steps in the order the engine needs: locations, then the scan of the document's
  // font folder, then the search list built from both. Files must be in place before this call;
  // one placed later has to be registered explicitly.
  void setUpFonts() {
    VKInitFontLocations(rec());
    VKScanDocumentFontFolder(rec());
    VKBuildFontSearchList(rec());
  }

  VKDocumentDataRec *rec() { return document->record(); }

  ardix::testing::TemporaryDirectory folder;
  VKDocumentData *document = new VKDocumentData();
  VKFilePath *sourcePath = nullptr;
  int32_t nextID = 100;
};

TEST_F(ResolutionTest, DocumentFontsMatchByFamilyAndPostScriptName) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  fs::path copy = folder.path() / "Job" / "Document fonts" / "Serif.otf";
  placeFontFile(ardix::testing::kOpenTypeCFFFontFile, copy);
  // The file has a face for the first name only, so one family shows both outcomes: font 0 is tied
  // and font 1 stays without a path.
  VKFontFamily *family = addFamily("C059", {"C059-Roman", "C059-Missing"});
  setUpFonts();
  VKMatchFamiliesToFolderFonts(rec());

  VKFontStyleRec &roman = style(family, 0)->record;
  ASSERT_TRUE(VKFontFileInfoHasPath(roman.fontInformation));
  EXPECT_EQ(std::string(roman.fontInformation.systemName->cString()), copy.string());
  EXPECT_EQ(roman.fontSource, static_cast<int32_t>(kVKFontLocationDocument));
  EXPECT_EQ(roman.FontType, kVKFontKindOpenTypeCFF);
  EXPECT_TRUE(roman.fontInformation.flags & kVKFontStateFileFound);
  EXPECT_TRUE(roman.fontInformation.flags & kVKFontStateHasCFF);
  EXPECT_EQ(std::string(roman.FontStyleName->cString()), "Roman");
  EXPECT_EQ(VKFontStyleClassOf(roman), 0);
  // The family's buffer is filled by the byte inspection, so its presence shows that the match
  // went on to read the file and did not stop at copying names.
  EXPECT_TRUE(family->record.buffer);
  EXPECT_FALSE(VKFontFileInfoHasPath(style(family, 1)->record.fontInformation));
  EXPECT_TRUE(VKFontStyleIsAvailable(style(family, 0)));
}

// A document matches its families again after each font it reads. Each
// match ends as matching everything afresh would: a font added since is
// tied, a file added since is matched, and the last matching face of the
// whole search list still wins over one added to an earlier entry.
TEST_F(ResolutionTest, MatchingAgainEndsAsAFreshMatchWould) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  const fs::path job = folder.path() / "Job";
  placeFontFile(ardix::testing::kOpenTypeCFFFontFile, job / "Document fonts" / "Serif.otf");
  // The family starts with a font that no file has, so the first match ties nothing and yet counts
  // as an earlier match for the calls that follow.
  VKFontFamily *family = addFamily("C059", {"C059-Missing"});
  setUpFonts();
  // A last entry of the search list, after the document's own.
  auto *later = new VKFontFolder();
  later->locationFlags = kVKFontLocationDocument;
  later->files = new VKArray();
  rec()->fontLocations->addObject(later);
  // The search list now keeps the folder alive, which is why its file list can still be used
  // through this pointer further down.
  later->release();
  // Places another copy of the same font and registers it in the given list. All copies hold the
  // same faces, so the file name alone tells which one won. A failed assertion in here leaves the
  // lambda, not the test.
  auto addFile = [&](const fs::path &path, VKArray **list) {
    placeFontFile(ardix::testing::kOpenTypeCFFFontFile, path);
    ASSERT_NE(VKRegisterFontFile(rec(), new VKFilePath(path.string(), false, false), list),
              nullptr);
  };
  // Gives the file name a font is tied to, or "-" when it has no path.
  auto tiedFile = [&](int64_t index) {
    const VKFontFileInfo &info = style(family, index)->record.fontInformation;
    return VKFontFileInfoHasPath(info) ? fs::path(info.systemName->cString()).filename().string()
                                       : std::string("-");
  };

  VKMatchFamiliesToFolderFonts(rec());
  EXPECT_EQ(tiedFile(0), "-");

  auto *roman = new VKFontStyle();
  roman->record.PostScriptName = text("C059-Roman");
  roman->record.Name = text("C059-Roman");
  VKFontFamilyAddFont(family, roman);
  roman->release();
  // No file has changed since the first match; the added font alone must cause the family to be
  // matched again.
  VKMatchFamiliesToFolderFonts(rec());
  EXPECT_EQ(tiedFile(1), "Serif.otf");

  addFile(job / "Later" / "Late.otf", &later->files);
  VKMatchFamiliesToFolderFonts(rec());
  EXPECT_EQ(tiedFile(1), "Late.otf");

  // Early.otf is the newest file but sits in an earlier entry of the search list than Late.otf. A
  // match that tried only the new file would wrongly end with Early.otf.
  addFile(job / "Document fonts" / "Early.otf", &rec()->documentFontFiles);
  VKMatchFamiliesToFolderFonts(rec());
  EXPECT_EQ(tiedFile(1), "Late.otf");

  // A font tied elsewhere since is tied again to the last matching face.
  style(family, 1)->record.fontInformation.systemName = text((job / "Elsewhere.otf").c_str());
  // Elsewhere.otf is never written; the changed path in the record is the only sign that the font
  // was tied by something else.
  VKMatchFamiliesToFolderFonts(rec());
  EXPECT_EQ(tiedFile(1), "Late.otf");
  EXPECT_EQ(tiedFile(0), "-");
}

TEST_F(ResolutionTest, InstalledFontsResolveAndBringTheirFamilyMembers) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  if (!ardix::platform::InstalledFontWithPostScriptName("DejaVuSans-Bold")) {
    GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  }
  VKFontFamily *family = addFamily("DejaVu Sans", {"DejaVuSans-Bold"});
  // A family that is not installed, resolved in the same run, to show that failing to find one
  // leaves its record as it was.
  VKFontFamily *unknown = addFamily("Nowhere Sans", {"NowhereSans-Bold"});
  setUpFonts();
  VKResolveDocumentFonts(rec());

  VKFontStyleRec &bold = style(family, 0)->record;
  EXPECT_TRUE(bold.flags & kVKFontFlagResolved);
  ASSERT_TRUE(VKFontFileInfoHasPath(bold.fontInformation));
  EXPECT_EQ(fs::path(bold.fontInformation.systemName->cString()).filename(), "DejaVuSans-Bold.ttf");
  EXPECT_EQ(VKFontStyleClassOf(bold), 1);
  EXPECT_EQ(bold.FontType, kVKFontKindTrueType);
  EXPECT_EQ(bold.fontSource, static_cast<int32_t>(kVKFontLocationOther));

  // The family members added by the resolution are searched by name because their order is not
  // something the test relies on. The loop starts at 1, as index 0 is the font the test asked for.
  bool regularAdded = false;
  for (int64_t index = 1; index < family->record.fonts->count(); ++index) {
    VKFontStyleRec &added = style(family, index)->record;
    EXPECT_TRUE(added.flags & kVKFontFlagResolved);
    EXPECT_TRUE(VKFontFileInfoHasPath(added.fontInformation));
    if (added.PostScriptName->isEqualToCString("DejaVuSans")) regularAdded = true;
  }
  EXPECT_TRUE(regularAdded);

  // A second resolution in another document reuses the registered files.
  VKArray *vault = *VKFontLocationFilesVariable(kVKFontLocationVault);
  ASSERT_NE(vault, nullptr);
  int64_t registered = vault->count();
  // The copy differs in family name but asks for the same PostScript name, so it must end tied to
  // a file without a second entry in the vault list.
  VKFontFamily *again = addFamily("DejaVu Sans Copy", {"DejaVuSans-Bold"});
  // Cleared flags make sure the font does not enter the second run already marked as resolved.
  style(again, 0)->record.flags = 0;
  VKResolveDocumentFonts(rec());
  EXPECT_EQ(vault->count(), registered);
  EXPECT_TRUE(VKFontFileInfoHasPath(style(again, 0)->record.fontInformation));

  // Fonts nobody has stay unresolved with their names.
  VKFontStyleRec &missing = style(unknown, 0)->record;
  EXPECT_FALSE(missing.flags & kVKFontFlagResolved);
  EXPECT_FALSE(VKFontFileInfoHasPath(missing.fontInformation));
  EXPECT_EQ(std::string(missing.Name->cString()), "NowhereSans-Bold");
  // Family members are brought in only for a font that was found, so the count stays at the one
  // font added.
  EXPECT_EQ(unknown->record.fonts->count(), 1);
  EXPECT_FALSE(VKFontStyleIsAvailable(style(unknown, 0)));
}

// Documents resolved at once on several threads share the vault list and
// its faces: each ends as one resolved alone does, and each installed file
// is registered once.
TEST(VKFontResolutionThreads, DocumentsResolvedAtOnceMatchOneResolvedAlone) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  if (!ardix::platform::InstalledFontWithPostScriptName("DejaVuSans-Bold")) {
    GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  }
  // What a document's families end as: per font its PostScript name, file,
  // size, kind, location, style class and resolution.
  using Fonts = std::vector<std::pair<const char *, const char *>>;
  // Takes over the document and releases it before returning. The outcome is a plain string, one
  // line per font in family and font order, so added members and their order are compared too.
  // Nothing is captured, which lets several threads call it at once.
  auto resolve = [](VKDocumentData *document, const Fonts &fonts) {
    VKDocumentDataRec *rec = document->record();
    rec->documentType = kVKDocumentTypePDF;
    rec->fontFamilies = new VKBinaryDict();
    int32_t id = 1;
    for (const auto &[familyName, name] : fonts) {
      auto *family = new VKFontFamily();
      auto *style = new VKFontStyle();
      style->record.PostScriptName = text(name);
      style->record.Name = text(name);
      family->record.Name = text(familyName);
      VKFontFamilyAddFont(family, style);
      style->release();
      rec->fontFamilies->setObjectForKey(family, id++, 0, 0);
      family->release();
    }
    VKInitFontLocations(rec);
    VKScanDocumentFontFolder(rec);
    VKBuildFontSearchList(rec);
    // A document resolves its fonts again as it reads more of them.
    for (int pass = 0; pass < 3; ++pass) VKResolveDocumentFonts(rec);
    std::string outcome;
    for (int64_t index = 0; index < rec->fontFamilies->count(); ++index) {
      auto *family = static_cast<VKFontFamily *>(rec->fontFamilies->objectAtIndex(index));
      for (int64_t at = 0; at < family->record.fonts->count(); ++at) {
        VKFontStyleRec &style =
            static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(at))->record;
        const VKFontFileInfo &info = style.fontInformation;
        outcome += std::string(style.PostScriptName->cString()) + " " +
                   (VKFontFileInfoHasPath(info) ? info.systemName->cString() : "-") + " " +
                   std::to_string(info.value) + " " + std::to_string(style.FontType) + " " +
                   std::to_string(style.fontSource) + " " +
                   std::to_string(VKFontStyleClassOf(style)) + " " +
                   std::to_string(style.flags & kVKFontFlagResolved) + "\n";
      }
    }
    VKReleaseDocumentDataObjects(rec);
    document->release();
    return outcome;
  };
  auto resolveAtOnce = [&resolve](const Fonts &fonts) {
    constexpr int kThreads = 6;
    // Sized before the threads start: each writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<std::string> outcomes(kThreads);
    std::vector<std::thread> readers;
    for (int index = 0; index < kThreads; ++index) {
      // The index is captured by value because the loop goes on changing it. The references stay
      // valid since every thread is joined before this function returns.
      readers.emplace_back([&outcomes, &resolve, &fonts, index] {
        outcomes[index] = resolve(new VKDocumentData(), fonts);
      });
    }
    for (std::thread &reader : readers) reader.join();
    return outcomes;
  };
  // Families no document of the process has resolved yet: the documents
  // register their files and read their faces' names at the same time.
  resolveAtOnce({{"DejaVu Serif", "DejaVuSerif-Bold"}, {"DejaVu Sans Mono", "DejaVuSansMono"}});

  // Once the files are in the vault list, which the search lists built after
  // it hold, every document matches its files as one alone does.
  const Fonts fonts = {{"DejaVu Sans", "DejaVuSans-Bold"},
                       {"DejaVu Serif", "DejaVuSerif"},
                       {"DejaVu Sans Mono", "DejaVuSansMono-Oblique"}};
  // This first outcome is dropped: its search list was built before its own files were registered.
  // The next run starts with them in the vault list, as the threads will, and so is the one to
  // compare with.
  resolve(new VKDocumentData(), fonts);
  const std::string alone = resolve(new VKDocumentData(), fonts);
  // Guards the comparison below, which would also hold if every document had resolved nothing.
  EXPECT_NE(alone.find("DejaVuSerif.ttf"), std::string::npos) << alone;
  for (const std::string &outcome : resolveAtOnce(fonts)) EXPECT_EQ(outcome, alone);

  // The vault list belongs to no single document, so it is walked under the lock that guards the
  // font locations.
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  VKArray *vault = *VKFontLocationFilesVariable(kVKFontLocationVault);
  ASSERT_NE(vault, nullptr);
  std::vector<std::string> paths;
  for (int64_t index = 0; index < vault->count(); ++index)
    paths.emplace_back(static_cast<VKFontFile *>(vault->objectAtIndex(index))->path->cString());
  // Sorting puts equal paths next to each other, so finding no equal neighbours proves that no
  // file was registered twice.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
}

TEST_F(ResolutionTest, InspectionFindsTheFontServiceMarker) {
  using namespace ardix::testing;
  // The unique name (ID 3) carries two markers. The first, at position 11, matches despite its
  // lower case, and the text up to ">" gives "tkd-42:x". The second, "<TkD-7", has no closing
  // bracket and comes too late: the identifier is already set, so it only sets the flags again.
  Bytes font = sfnt(0x00010000, {{"name", nameTable({{3, 1, 0, 6, "Marked-Bold"},
                                                     {3, 1, 0, 3, "1.0;Marked <tkd-42:x>; <TkD-7"},
                                                     {3, 1, 0, 1, "Marked"}})}});
  fs::path path = folder.path() / "Marked.ttf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(font.data()),
             static_cast<std::streamsize>(font.size()));
  VKFontFamily *family = addFamily("Marked", {"Marked-Bold"});
  VKFontStyleRec &marked = style(family, 0)->record;
  // Setting the path by hand skips the matching, so the inspection is tested alone.
  marked.fontInformation.systemName = text(path.c_str());

  EXPECT_EQ(VKFontStyleReadFontFile(rec(), family, style(family, 0)), 1);
  ASSERT_TRUE(marked.TypekitID);
  EXPECT_EQ(std::string(marked.TypekitID->cString()), "tkd-42:x");
  EXPECT_TRUE(marked.flags & kVKFontFlagTypekitMarker);
  EXPECT_TRUE(family->record.flags & kVKFontFlagTypekitMarker);
  // The recorded size includes any resource fork; a regular file has none, so it equals the bytes
  // written.
  EXPECT_EQ(marked.fontInformation.value, font.size());
  EXPECT_EQ(marked.FontType, kVKFontKindTrueType);
  EXPECT_EQ(std::string(marked.fontInformation.names[kVKFontNameFamily]->cString()), "Marked");

  EXPECT_EQ(VKFontStyleReadFontFile(rec(), family, nullptr), 0);
  VKFontFamily *absent = addFamily("Absent", {"Absent-Bold"});
  // The path is set but no file is there, so the family's buffer stays empty and the call returns
  // 0.
  style(absent, 0)->record.fontInformation.systemName = text((folder.path() / "no.ttf").c_str());
  EXPECT_EQ(VKFontStyleReadFontFile(rec(), absent, style(absent, 0)), 0);
}

// Files shorter than a table directory's header (a bare collection tag
// among them) are inspected without reading past their end.
TEST_F(ResolutionTest, InspectionOfTruncatedFilesStaysInsideThem) {
  // The lengths are 1, 3, 4, 8 and 11 bytes, all below the 12 of a header. The last two are built
  // with an explicit length because their zero bytes would otherwise end the string early.
  const std::vector<std::string> contents = {"t", "ttc", "ttcf", std::string("ttcf\0\1\0\0", 8),
                                             std::string("OTTO\0\2\0\0\0\0\0", 11)};
  for (size_t index = 0; index < contents.size(); ++index) {
    SCOPED_TRACE(index);
    const std::string name = "Short" + std::to_string(index);
    const fs::path written = folder.path() / (name + ".ttf");
    std::ofstream(written, std::ios::binary)
        .write(contents[index].data(), static_cast<std::streamsize>(contents[index].size()));
    // Each file needs a family of its own: the inspection does not read a file when the family's
    // buffer is already filled.
    VKFontFamily *family = addFamily(name.c_str(), {name.c_str()});
    VKFontFileInfo &info = style(family, 0)->record.fontInformation;
    info.systemName = text(written.string().c_str());
    // The result 1 says that bytes were read, not that they form a usable font.
    EXPECT_EQ(VKFontStyleReadFontFile(rec(), family, style(family, 0)), 1);
  }
}

// The inspection reads only the header, the table directories and the tables
// it looks at; what it finds is what the whole file's bytes give.
TEST_F(ResolutionTest, InspectionOfTheReadPartsMatchesTheWholeFile) {
  using namespace ardix::testing;
  // Restricted embedding in OS/2, a CFF table, and the names behind a
  // large table the inspection skips.
  Bytes os2(10, 0);
  // The embedding permissions are a big-endian 16-bit value at offset 8 of OS/2, so setting byte 9
  // gives 0x0002.
  os2[9] = 0x2;
  // The 100000 bytes of "glyf" take the file past 64 KiB, the size from which a mapped buffer may
  // be used. That table and the body of "CFF " are not read and stay zero in the buffer, so the
  // CFF bit has to come from the directory entry alone.
  Bytes restricted = sfnt(VKFileTypeCode("OTTO"),
                          {{"glyf", Bytes(100000, 0x55)},
                           {"OS/2", os2},
                           {"CFF ", Bytes(4, 1)},
                           {"name", nameTable({{1, 0, 0, 6, "Kept-Bold"}, {1, 0, 0, 1, "Kept"}})}});
  const fs::path written = folder.path() / "Kept-Bold.otf";
  std::ofstream(written, std::ios::binary)
      .write(reinterpret_cast<const char *>(restricted.data()),
             static_cast<std::streamsize>(restricted.size()));
  struct {
    std::string path;
    const char *postScriptName;
  } cases[] = {
      {written.string(), "Kept-Bold"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans"},
      {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "WenQuanYiMicroHeiMono"},
      {"/usr/share/fonts/opentype/urw-base35/C059-Bold.otf", "C059-Bold"},
      {"/usr/share/fonts/type1/urw-base35/C059-Bold.t1", "C059-Bold"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    // Installed fonts differ between machines, so absent ones are passed over; the file written
    // above is always checked.
    if (!fs::exists(c.path)) continue;
    std::ifstream stream(c.path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
    // The reference result: the same parser, starting from an unknown kind and no names, is given
    // every byte of the file.
    VKSfntInfo whole;
    whole.kind = kVKFontTypeUnknown;
    VKFontInfoFromFontData(&whole, bytes.data(), static_cast<int64_t>(bytes.size()),
                           c.postScriptName);

    VKFontFamily *family = addFamily(c.postScriptName, {c.postScriptName});
    VKFontFileInfo &info = style(family, 0)->record.fontInformation;
    info.systemName = text(c.path.c_str());
    EXPECT_EQ(VKFontStyleReadFontFile(rec(), family, style(family, 0)), 1);
    EXPECT_EQ(info.fontType, whole.kind);
    // The file-found bit is set by the reading step and not by the parser, so it is masked out
    // before comparing.
    EXPECT_EQ(info.flags & ~static_cast<uint32_t>(kVKFontStateFileFound),
              static_cast<uint32_t>(whole.stateBits));
    for (int slot = 0; slot < kVKFontNameCount; ++slot) {
      const VKString *expected = whole.names.names[slot];
      const VKString *found = info.names[slot].get();
      // Both slots must be filled or both empty; stopping here keeps the comparison below from
      // using a null name.
      ASSERT_EQ(found != nullptr, expected != nullptr) << "slot " << slot;
      if (expected != nullptr) EXPECT_TRUE(found->isEqualToString(expected)) << "slot " << slot;
    }
    // These names are held by plain pointers and need an explicit release, unlike those in the
    // font's record.
    VKReleaseFontNames(&whole.names);
  }
}

TEST(VKFontAvailability, LocationsAndFlags) {
  EXPECT_TRUE(VKFontStyleIsAvailable(nullptr));
  EXPECT_TRUE(VKFontFamilyIsAvailable(nullptr));
  struct Case {
    int32_t location;
    uint32_t flags;
    uint32_t stateBits;
    bool available;
  };
  // Locations 1, 256 and 1024 are enough by themselves, while 8 and 6384 (bits 16, 32, 64, 128,
  // 2048 and 4096 together) are not. Without a location, flag 0x20 or state bit 0x4 is enough.
  // Flags 0x220 with state bit 0x400 still pass, but 0x620 with no state bits fails.
  const Case cases[] = {
      {1, 0, 0, true},      {256, 0, 0, true},  {1024, 0, 0, true},
      {6384, 0, 0, false},  {0, 0x20, 0, true}, {0, 0x220, 0x400, true},
      {0, 0x620, 0, false}, {0, 0, 0x4, true},  {8, 0, 0x1, false},
  };
  for (const Case &entry : cases) {
    auto *style = new VKFontStyle();
    style->record.fontSource = entry.location;
    style->record.flags = entry.flags;
    style->record.fontInformation.flags = entry.stateBits;
    EXPECT_EQ(VKFontStyleIsAvailable(style), entry.available)
        << entry.location << " " << entry.flags << " " << entry.stateBits;
    style->release();
  }
}

}  // namespace
