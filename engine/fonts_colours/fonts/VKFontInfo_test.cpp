/*
 * Runs the font scanner over temporary folder trees and compares what lands in the list with what
 * the scan kind and depth should admit. The ScanTest fixture holds the folder, a document and the
 * list, which scan() fills and the lookup helpers read back. Two tests look further, at the faces:
 * one checks PostScript names against fc-scan, the other checks names read from the file's table
 * against those of opened fonts.
 */
#include "engine/fonts_colours/fonts/VKFontInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TestFonts.h"

namespace fs = std::filesystem;
using ardix::testing::placeFontFile;
using ardix::testing::TemporaryDirectory;

namespace {

class ScanTest : public ::testing::Test {
 protected:
  ~ScanTest() override {
    VKReleaseAndNull(&files);
    VKReleaseAndNull(&document);
  }

  // The file names (last components) registered into the list.
  std::set<std::string> registeredNames() const {
    // A set, so two files of the same name in different folders would show as one; a null list
    // gives an empty set.
    std::set<std::string> names;
    for (int64_t index = 0; files != nullptr && index < files->count(); ++index) {
      auto *file = static_cast<VKFontFile *>(files->objectAtIndex(index));
      names.insert(fs::path(file->path->cString()).filename().string());
    }
    return names;
  }

  VKFontFile *fileNamed(const std::string &name) const {
    for (int64_t index = 0; files != nullptr && index < files->count(); ++index) {
      auto *file = static_cast<VKFontFile *>(files->objectAtIndex(index));
      if (fs::path(file->path->cString()).filename() == name) return file;
    }
    return nullptr;
  }

  // Passes the address of files, so a first scan can make the list and a later one adds to it
  // unless the test releases it first.
  int scan(int depth, int scanKind) {
    return VKScanFontsFolder(rec(), &files, depth, folder.path().c_str(), scanKind);
  }

  VKDocumentDataRec *rec() { return document->record(); }

  TemporaryDirectory folder;
  VKDocumentData *document = new VKDocumentData();
  VKArray *files = nullptr;
};

TEST_F(ScanTest, RegistersKindsFacesAndPostScriptNames) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeCollectionFile);
  // fc-scan supplies the expected PostScript names, so without it the test is skipped instead of
  // failed.
  if (!ardix::testing::fcScanAvailable()) GTEST_SKIP() << "fc-scan is not installed";
  placeFontFile(ardix::testing::kTrueTypeFontFile, folder.path() / "Sans.ttf");
  placeFontFile(ardix::testing::kOpenTypeCFFFontFile, folder.path() / "Serif.otf");
  placeFontFile(ardix::testing::kTrueTypeCollectionFile, folder.path() / "Hei.ttc");

  ASSERT_EQ(scan(1, kVKScanKindLocatedFolder), 1);
  ASSERT_EQ(registeredNames(), (std::set<std::string>{"Sans.ttf", "Serif.otf", "Hei.ttc"}));

  struct Expected {
    const char *name;
    int32_t kind;
    bool collection;
  };
  for (const Expected &expected : {Expected{"Sans.ttf", kVKFontKindTrueType, false},
                                   Expected{"Serif.otf", kVKFontKindOpenTypeTT, false},
                                   Expected{"Hei.ttc", kVKFontKindTrueTypeC, true}}) {
    SCOPED_TRACE(expected.name);
    VKFontFile *file = fileNamed(expected.name);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, expected.kind);
    EXPECT_EQ(file->isCollection(), expected.collection);
    EXPECT_EQ(file->fileSize, fs::file_size(file->path->cString()));
    // The temporary folder is none of the places tested by name, hence the catch-all location.
    EXPECT_EQ(file->locationFlags, static_cast<uint32_t>(kVKFontLocationOther));

    std::vector<std::string> fcNames = ardix::testing::fcScanPostScriptNames(file->path->cString());
    // Checked first because the loop below indexes fcNames by face, which also requires both sides
    // to list the faces in the same order.
    ASSERT_EQ(file->faceCount(), static_cast<int64_t>(fcNames.size()));
    for (int64_t index = 0; index < file->faceCount(); ++index) {
      VKFontFace *face = file->faceAt(index);
      ASSERT_NE(face->names.names[kVKFontNamePostScript], nullptr);
      EXPECT_EQ(std::string(face->names.names[kVKFontNamePostScript]->cString()),
                fcNames[static_cast<size_t>(index)]);
      EXPECT_EQ(face->kind, expected.kind);
      EXPECT_EQ((face->faceFlags & kVKFontFaceFromCollection) != 0, expected.collection);
      // Fonts are opened only for document fonts.
      EXPECT_EQ(face->font, nullptr);
    }
  }
  EXPECT_GE(fileNamed("Hei.ttc")->faceCount(), 2);
}

// A face's names read from its file's name table are those its opened font
// gives, with the same kind, and the font is left to be opened when needed;
// a file whose table is not read so (Type 1) has its font opened instead.
TEST_F(ScanTest, FacesReadTheNamesTheirOpenedFontsGive) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeCollectionFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kType1FontFile);
  for (const char *source :
       {ardix::testing::kTrueTypeFontFile, ardix::testing::kOpenTypeCFFFontFile,
        ardix::testing::kTrueTypeCollectionFile, ardix::testing::kType1FontFile}) {
    SCOPED_TRACE(source);
    // Two separate records of the same file, so opening fonts in one cannot fill in names in the
    // other.
    VKArray *read = nullptr;
    VKArray *opened = nullptr;
    VKFontFile *named = VKRegisterFontFile(rec(), new VKFilePath(source, false, false), &read);
    VKFontFile *made = VKRegisterFontFile(rec(), new VKFilePath(source, false, false), &opened);
    ASSERT_NE(named, nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(named->faceCount(), made->faceCount());
    const bool type1 = std::string(source) == ardix::testing::kType1FontFile;
    for (int64_t index = 0; index < named->faceCount(); ++index) {
      VKFontFace *face = named->faceAt(index);
      VKFontFace *reference = made->faceAt(index);
      ASSERT_TRUE(VKFontFaceReadNames(named, face));
      ASSERT_TRUE(VKFontFaceMakeFont(made, reference));
      // Only the Type 1 source may have a font at this point, as its names come from opening it.
      EXPECT_EQ(face->font != nullptr, type1);
      EXPECT_EQ(face->kind, reference->kind);
      for (int slot = 0; slot < kVKFontNameCount; ++slot) {
        const VKString *name = face->names.names[slot];
        const VKString *expected = reference->names.names[slot];
        // Null becomes "(none)", so a name missing on one side only fails the comparison instead
        // of being dereferenced.
        EXPECT_EQ(name != nullptr ? std::string(name->cString()) : "(none)",
                  expected != nullptr ? std::string(expected->cString()) : "(none)")
            << "slot " << slot;
      }
      // Opening the font later keeps the names.
      ASSERT_TRUE(VKFontFaceMakeFont(named, face));
      EXPECT_NE(face->font, nullptr);
      EXPECT_EQ(face->names.names[kVKFontNameVersion] != nullptr,
                reference->names.names[kVKFontNameVersion] != nullptr);
    }
    EXPECT_EQ(named->kind, made->kind);
    VKReleaseAndNull(&read);
    VKReleaseAndNull(&opened);
  }
}

// Depth 1 reaches MyFonts at level 1, while Deeper at level 2 stays shut even though it lies
// inside a font folder.
TEST_F(ScanTest, DepthOneEntersOnlyFontNamedFolders) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  const char *source = ardix::testing::kTrueTypeFontFile;
  placeFontFile(source, folder.path() / "Direct.TTF");
  placeFontFile(source, folder.path() / "MyFonts" / "InFontFolder.ttf");
  placeFontFile(source, folder.path() / "MyFonts" / "Deeper" / "TooDeep.ttf");
  // Listing order is not fixed, so the bound of three names below allows for this one beside
  // Direct.TTF and InFontFolder.ttf.
  placeFontFile(source, folder.path() / "Misc" / "InMisc.ttf");
  placeFontFile(source, folder.path() / ".hidden" / "Hidden.ttf");
  placeFontFile(source, folder.path() / ".Hidden.ttf");
  // A usable font under an extension outside the scanner's list, so it is dropped before
  // VKRegisterFontFile sees it.
  placeFontFile(source, folder.path() / "NotAFont.pfb");
  std::filesystem::create_directories(folder.path() / "Empty");
  // Passes the extension test and must be turned away by VKRegisterFontFile, which gives null when
  // a file holds no font.
  std::FILE *text = std::fopen((folder.path() / "Broken.ttf").c_str(), "w");
  std::fputs("not a font", text);
  std::fclose(text);

  ASSERT_EQ(scan(1, kVKScanKindLocatedFolder), 1);
  std::set<std::string> names = registeredNames();
  EXPECT_TRUE(names.count("Direct.TTF"));
  EXPECT_TRUE(names.count("InFontFolder.ttf"));
  EXPECT_FALSE(names.count("TooDeep.ttf"));
  EXPECT_FALSE(names.count(".Hidden.ttf"));
  EXPECT_FALSE(names.count("Hidden.ttf"));
  EXPECT_FALSE(names.count("NotAFont.pfb"));
  EXPECT_FALSE(names.count("Broken.ttf"));
  // Misc is entered only when the walk met MyFonts before it.
  EXPECT_LE(names.size(), 3u);
}

TEST_F(ScanTest, VaultScanEntersEveryFolderAndCloudScanTakesHiddenFiles) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  const char *source = ardix::testing::kTrueTypeFontFile;
  placeFontFile(source, folder.path() / "Misc" / "Deeper" / "Deep.ttf");
  placeFontFile(source, folder.path() / ".Hidden.ttf");

  // Neither Misc nor Deeper holds a font word, and depth -1 would bar both; the vault scan returns
  // before either check, yet still skips the hidden file.
  ASSERT_EQ(scan(-1, kVKScanKindVault), 1);
  EXPECT_EQ(registeredNames(), (std::set<std::string>{"Deep.ttf"}));

  // Empties the list, or Deep.ttf from the first scan would remain in the second result.
  VKReleaseAndNull(&files);
  ASSERT_EQ(scan(1, kVKScanKindCloudFonts), 1);
  EXPECT_EQ(registeredNames(), (std::set<std::string>{".Hidden.ttf"}));
}

// The result must not depend on listing order: Beside.ttf is dropped while no font folder is
// matched, and ends the walk if it comes after Document fonts, where fonts were found.
TEST_F(ScanTest, DocumentScanTakesOnlyFilesInFontFolders) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  const char *source = ardix::testing::kTrueTypeFontFile;
  placeFontFile(source, folder.path() / "Beside.ttf");
  placeFontFile(source, folder.path() / "Links" / "Linked.ttf");
  placeFontFile(source, folder.path() / "Document fonts" / "Travelling.ttf");
  // Sub holds no font word but lies inside the matched folder, so it is entered.
  placeFontFile(source, folder.path() / "Document fonts" / "Sub" / "Nested.ttf");

  ASSERT_EQ(scan(32767, kVKScanKindDocumentFonts), 1);
  EXPECT_EQ(registeredNames(), (std::set<std::string>{"Travelling.ttf", "Nested.ttf"}));
}

TEST_F(ScanTest, MissingFolderOrArgumentsRegisterNothing) {
  EXPECT_EQ(VKScanFontsFolder(rec(), &files, 1, (folder.path() / "absent").c_str(), 0), 0);
  // A folder that cannot be opened returns before any registration, so no list is made.
  EXPECT_EQ(files, nullptr);
  // An empty path and a null list are turned down before the file system is touched.
  EXPECT_EQ(VKScanFontsFolder(rec(), &files, 1, "", 0), 0);
  EXPECT_EQ(VKScanFontsFolder(rec(), nullptr, 1, folder.path().c_str(), 0), 0);
}

// Covers other case ("FONTS", "polices"), a word with an ending ("Schriftarten") and a word inside
// the name ("MyFonts", found at position 2).
TEST(VKIsFontFolderName, FontWords) {
  for (const char *name : {"Fonts", "FONTS", "polices", "Schriftarten", "MyFonts", "Skrift",
                           "Teckensnitt", "caratteri", "Lettertypen", "Fuentes"}) {
    EXPECT_TRUE(VKIsFontFolderName(name)) << name;
  }
  // "Fon", "Fnt" and "Typ" are under four characters, so no position is tried; "Misc" and "Links"
  // are tried and match no word.
  for (const char *name : {"Misc", "Fon", "Fnt", "", "Links", "Typ"}) {
    EXPECT_FALSE(VKIsFontFolderName(name)) << name;
  }
  EXPECT_FALSE(VKIsFontFolderName(nullptr));
}

}  // namespace
