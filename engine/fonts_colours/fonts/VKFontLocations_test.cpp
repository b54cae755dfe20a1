/*
 * Checks document font scanning, the search list, path classification and the per-thread look
 * scopes, mostly against files placed in temporary folders. The usual path is that a scan fills
 * the record's documentFontFiles, the search list then borrows that list, and lookups by path or
 * URL read the entries. The folder table belongs to the process and outlives each test, so the
 * expected folder entries are worked out from the configured folders at run time. The two scope
 * tests need no document record, and the last test drives the shared table from several threads.
 */
#include "engine/fonts_colours/fonts/VKFontLocations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "platform/text/InstalledFonts.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TestFonts.h"

namespace fs = std::filesystem;
using ardix::testing::placeFontFile;
using ardix::testing::TemporaryDirectory;

namespace {

// The document types as plain numbers: type 7 takes the early return for PDF in
// VKScanDocumentFontFolder, type 2 goes on to the scan.
constexpr uint32_t kInDesign = 2;
constexpr uint32_t kPDF = 7;

// A document record whose source file lies in a folder of its own.
class DocumentTest : public ::testing::Test {
 protected:
  // Only the path of layout.indd matters: the scan and the classification work from its parent
  // folder, so the file itself is not created.
  DocumentTest() { setSource(folder.path() / "Job" / "layout.indd", kInDesign); }
  // The record lives inside the document, so its objects are released while the document is still
  // held, and the document goes last.
  ~DocumentTest() override {
    VKReleaseDocumentDataObjects(rec());
    VKReleaseAndNull(&sourcePath);
    document->release();
  }

  // Puts a new path in the record in place of the old one, which is released first. The scan flag
  // and the search list are left alone, so a scan already made for the former path still counts as
  // made.
  void setSource(const fs::path &path, uint32_t type) {
    VKReleaseAndNull(&sourcePath);
    sourcePath = new VKFilePath(path.string(), false, false);
    rec()->sourcePath = sourcePath;
    rec()->documentType = type;
  }

  VKDocumentDataRec *rec() { return document->record(); }

  // Members are destroyed after the destructor's body has run, so the folder outlasts the release
  // of the record's objects.
  TemporaryDirectory folder;
  VKDocumentData *document = new VKDocumentData();
  // The fixture holds the reference made by new; the record is handed the same pointer without
  // another one being taken here.
  VKFilePath *sourcePath = nullptr;
};

// Returns the flags in list order, which lets a test check the order of search too. The list must
// have been built, as a null fontLocations is not handled.
std::vector<uint32_t> searchListFlags(VKDocumentDataRec *rec) {
  std::vector<uint32_t> flags;
  for (int64_t index = 0; index < rec->fontLocations->count(); ++index) {
    flags.push_back(
        static_cast<VKFontFolder *>(rec->fontLocations->objectAtIndex(index))->locationFlags);
  }
  return flags;
}

TEST_F(DocumentTest, DocumentFontsFolderIsFoundAndFacesTakeTheirFormatKinds) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kOpenTypeCFFFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kType1FontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeCollectionFile);
  fs::path fonts = folder.path() / "Job" / "Document fonts";
  placeFontFile(ardix::testing::kTrueTypeFontFile, fonts / "Sans.ttf");
  placeFontFile(ardix::testing::kTrueTypeFontFile, fonts / "SansAsOpenType.otf");
  placeFontFile(ardix::testing::kOpenTypeCFFFontFile, fonts / "Serif.otf");
  placeFontFile(ardix::testing::kType1FontFile, fonts / "SerifType1.otf");
  placeFontFile(ardix::testing::kTrueTypeCollectionFile, fonts / "Hei.ttc");
  // Lies next to the document, outside "Document fonts". The scan stops at the first named folder
  // that yields a font, so this file must not be counted: seven files are written and six are
  // expected.
  placeFontFile(ardix::testing::kTrueTypeFontFile, folder.path() / "Job" / "Beside.ttf");
  ardix::testing::writeBitmapFont(fonts / "Bitmap.ttf");

  ASSERT_EQ(VKScanDocumentFontFolder(rec()), 1);
  ASSERT_NE(rec()->documentFontFiles, nullptr);
  ASSERT_EQ(rec()->documentFontFiles->count(), 6);
  struct Expected {
    const char *name;
    int32_t kind;
  };
  // The kind depends on both content and file name: the same TrueType source is TrueType as .ttf
  // but OpenTypeTT as .otf, and a Type 1 font stays LWFN even when named .otf.
  const Expected expectedKinds[] = {
      {"Sans.ttf", kVKFontKindTrueType},  {"SansAsOpenType.otf", kVKFontKindOpenTypeTT},
      {"Serif.otf", kVKFontKindOpenType}, {"SerifType1.otf", kVKFontKindLWFN},
      {"Hei.ttc", kVKFontKindTrueType},   {"Bitmap.ttf", kVKFontKindBitmap},
  };
  // Files are matched by name, so the test does not depend on the order in which the scan met
  // them.
  for (int64_t index = 0; index < rec()->documentFontFiles->count(); ++index) {
    auto *file = static_cast<VKFontFile *>(rec()->documentFontFiles->objectAtIndex(index));
    std::string name = fs::path(file->path->cString()).filename().string();
    SCOPED_TRACE(name);
    EXPECT_EQ(file->locationFlags, static_cast<uint32_t>(kVKFontLocationDocument));
    for (const Expected &expected : expectedKinds) {
      if (name == expected.name) {
        EXPECT_EQ(file->kind, expected.kind);
      }
    }
    for (int64_t face = 0; face < file->faceCount(); ++face) {
      EXPECT_NE(file->faceAt(face)->font, nullptr);
      EXPECT_EQ(file->faceAt(face)->kind, file->kind);
    }
  }
  // A second call answers from the flag.
  EXPECT_EQ(VKScanDocumentFontFolder(rec()), 1);
}

TEST_F(DocumentTest, DamagedDocumentFontsAreHandled) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeCollectionFile);
  fs::path fonts = folder.path() / "Job" / "Fonts";
  for (auto [source, name] : {std::pair{ardix::testing::kTrueTypeFontFile, "Cut.ttf"},
                              std::pair{ardix::testing::kTrueTypeCollectionFile, "Cut.ttc"}}) {
    placeFontFile(source, fonts / name);
    // The sizes fall, so each resize cuts the file left by the round before. A larger size later
    // on would pad the file with zeros instead of damaging it further.
    for (uintmax_t size : {4000u, 300u, 12u}) {
      fs::resize_file(fonts / name, size);
      VKReleaseAndNull(&rec()->documentFontFiles);
      // With the scanned flag still set, the next call would return 1 at once and never read the
      // shortened file.
      rec()->documentFlags = 0;
      VKScanDocumentFontFolder(rec());
      // Whether a cut file is registered at all is left open, so a null list is accepted. What is
      // registered must have as many faces as descriptors.
      for (int64_t index = 0;
           rec()->documentFontFiles != nullptr && index < rec()->documentFontFiles->count();
           ++index) {
        auto *file = static_cast<VKFontFile *>(rec()->documentFontFiles->objectAtIndex(index));
        EXPECT_EQ(file->faceCount(), static_cast<int64_t>(file->descriptors.size()));
      }
    }
  }
}

TEST_F(DocumentTest, DocumentFontsAreSearchedOncePerDocumentAndNeverForPDF) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  placeFontFile(ardix::testing::kTrueTypeFontFile, folder.path() / "Job" / "Fonts" / "Sans.ttf");
  rec()->documentType = kPDF;
  // The scanned flag is set before the type is tested, so this call returns 0 and still uses up
  // the document's one search.
  EXPECT_EQ(VKScanDocumentFontFolder(rec()), 0);
  EXPECT_EQ(rec()->documentFontFiles, nullptr);
  rec()->documentType = kInDesign;
  // The 1 comes from the flag alone: no folder is scanned, which is why the list is still null
  // although the type now allows document fonts.
  EXPECT_EQ(VKScanDocumentFontFolder(rec()), 1);
  EXPECT_EQ(rec()->documentFontFiles, nullptr);
}

TEST_F(DocumentTest, SearchListHoldsTheDocumentFontsAndTheConfiguredFolders) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  placeFontFile(ardix::testing::kTrueTypeFontFile, folder.path() / "Job" / "Fonts" / "Sans.ttf");
  VKInitFontLocations(rec());
  // Has to come before the search list is built: a location without a file list gets no entry, and
  // the list is not rebuilt later.
  ASSERT_EQ(VKScanDocumentFontFolder(rec()), 1);
  // The vault and the application folders have no path in the table, so both scans return 0
  // without reading a folder.
  EXPECT_EQ(VKScanFontVault(rec()), 0);
  EXPECT_EQ(VKScanApplicationFontFolders(rec()), 0);
  VKBuildFontSearchList(rec());
  ASSERT_NE(rec()->fontLocations, nullptr);

  // The document's entry comes first, then the table's order: user, computer, system. A configured
  // folder is listed even before it is scanned, because setting its path also gives it an empty
  // file list.
  std::vector<uint32_t> expected = {kVKFontLocationDocument};
  ardix::platform::FontFolderPaths configured = ardix::platform::ConfiguredFontFolders();
  if (configured.user) expected.push_back(kVKFontLocationUser);
  if (configured.local) expected.push_back(kVKFontLocationComputer);
  if (configured.system) expected.push_back(kVKFontLocationSystem);
  EXPECT_EQ(searchListFlags(rec()), expected);

  auto *documentEntry = static_cast<VKFontFolder *>(rec()->fontLocations->objectAtIndex(0));
  // A null path keeps this entry out of lookups by folder path, which skip entries without one.
  EXPECT_EQ(documentEntry->path, nullptr);
  // The entry holds the very list of the record, not a copy, and sharesLists marks it as borrowed.
  EXPECT_EQ(documentEntry->files, rec()->documentFontFiles);
  EXPECT_EQ(documentEntry->sharesLists, 1);
  if (configured.system) {
    EXPECT_STREQ(VKFontLocationPath(kVKFontLocationSystem)->cString(), configured.system->c_str());
    EXPECT_EQ(VKFontFolderFilesForPath(rec(), configured.system->c_str()),
              *VKFontLocationFilesVariable(kVKFontLocationSystem));
  }
  // The other applications' folders and the vault have no counterpart here.
  for (uint32_t absent : {kVKFontLocationCloud, kVKFontLocationNetwork, kVKFontLocationSupplemental,
                          kVKFontLocationInDesign, kVKFontLocationInDesignRequired,
                          kVKFontLocationAdobeFonts, kVKFontLocationVault}) {
    EXPECT_EQ(VKFontLocationPath(absent), nullptr) << absent;
  }

  // Built once: a second call keeps the list.
  VKArray *list = rec()->fontLocations;
  VKBuildFontSearchList(rec());
  EXPECT_EQ(rec()->fontLocations, list);
}

TEST_F(DocumentTest, PDFSearchListHasNoDocumentEntry) {
  placeFontFile(ardix::testing::kTrueTypeFontFile, folder.path() / "Job" / "Fonts" / "Sans.ttf");
  rec()->documentType = kPDF;
  VKScanDocumentFontFolder(rec());
  VKBuildFontSearchList(rec());
  // 1 is the document location. The scan of a PDF leaves documentFontFiles null, so no entry is
  // added for it.
  for (uint32_t flag : searchListFlags(rec())) EXPECT_NE(flag, 1u);
}

TEST_F(DocumentTest, PathsAreClassifiedByWholeComponents) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  fs::path below = folder.path() / "Job" / "assets" / "deeper" / "Below.ttf";
  fs::path sibling = folder.path() / "JobOld" / "Sibling.ttf";
  // This file is never created. The document folder is tested before existence, and ASCII case is
  // ignored, so "JOB" still counts as "Job".
  fs::path beside = folder.path() / "JOB" / "Case.ttf";
  placeFontFile(ardix::testing::kTrueTypeFontFile, below);
  placeFontFile(ardix::testing::kTrueTypeFontFile, sibling);

  EXPECT_EQ(VKFontLocationOfPath(rec(), below.c_str()), 1u);
  EXPECT_EQ(VKFontLocationOfPath(rec(), (folder.path() / "Job" / "Here.ttf").c_str()), 1u);
  EXPECT_EQ(VKFontLocationOfPath(rec(), beside.c_str()), 1u);
  // "Job" is a prefix of "JobOld", but no separator follows it, so the file is outside the
  // document folder. It exists, which makes it Other and not 0.
  EXPECT_EQ(VKFontLocationOfPath(rec(), sibling.c_str()),
            static_cast<uint32_t>(kVKFontLocationOther));
  // Outside the document folder and not on disk, so no location applies.
  EXPECT_EQ(VKFontLocationOfPath(rec(), (folder.path() / "Absent.ttf").c_str()), 0u);
  EXPECT_EQ(VKFontLocationOfPath(rec(), ""), 0u);
}

// The same font file asked about again, for the document where it lies and
// then for one elsewhere, is classified for each document in turn.
TEST_F(DocumentTest, PathsAreClassifiedForTheDocumentAskedAbout) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  const fs::path font = folder.path() / "Job" / "Fonts" / "Sans.ttf";
  placeFontFile(ardix::testing::kTrueTypeFontFile, font);
  // The folder lookup keeps the thread's last four answers by path. Only three paths are asked
  // about here, the font and two documents, so the second round is served from kept answers and
  // must still follow the current document.
  for (int round = 0; round < 2; ++round) {
    setSource(folder.path() / "Job" / "layout.indd", kInDesign);
    EXPECT_EQ(VKFontLocationOfPath(rec(), font.c_str()), 1u) << round;
    setSource(folder.path() / "Elsewhere" / "layout.indd", kInDesign);
    EXPECT_EQ(VKFontLocationOfPath(rec(), font.c_str()),
              static_cast<uint32_t>(kVKFontLocationOther))
        << round;
  }
}

TEST_F(DocumentTest, FolderFilesForURLNeedASearchListAndAListedFolder) {
  ardix::platform::FontFolderPaths configured = ardix::platform::ConfiguredFontFolders();
  if (!configured.system) GTEST_SKIP() << "no system font folder configured";
  VKRef<VKFilePath> url =
      VKRef<VKFilePath>::adopt(new VKFilePath(*configured.system + "/Some.ttf", false, false));
  // The folder is a configured one, but without a search list the answer is null whatever the URL.
  EXPECT_EQ(VKFontFolderFilesForURL(rec(), url.get()), nullptr);
  VKBuildFontSearchList(rec());
  EXPECT_EQ(VKFontFolderFilesForURL(rec(), url.get()),
            *VKFontLocationFilesVariable(kVKFontLocationSystem));
  VKRef<VKFilePath> elsewhere =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "Some.ttf").string(), false, false));
  EXPECT_EQ(VKFontFolderFilesForURL(rec(), elsewhere.get()), nullptr);
  EXPECT_EQ(VKFontFolderFilesForURL(rec(), nullptr), nullptr);
}

// Inside a look scope a path is looked at once, so a file removed meanwhile
// still counts as there until the outermost scope ends; outside any scope
// every look asks the file system. Sizes are those of regular files only.
TEST(VKFontLocations, FontFileLooksAreKeptForTheOutermostScope) {
  TemporaryDirectory folder;
  const fs::path file = folder.path() / "Kept.ttf";
  std::ofstream(file, std::ios::binary) << std::string(1234, 'x');
  const fs::path link = folder.path() / "Link.ttf";
  fs::create_symlink(file, link);

  // The link is followed: the size is that of the 1234-byte target.
  EXPECT_EQ(VKLookAtFontFile(link.c_str()).regularFileSize, std::optional<uint64_t>(1234));
  EXPECT_TRUE(VKLookAtFontFile(folder.path().c_str()).exists);
  EXPECT_FALSE(VKLookAtFontFile(folder.path().c_str()).regularFileSize);
  EXPECT_FALSE(VKLookAtFontFile((folder.path() / "Absent.ttf").c_str()).exists);
  EXPECT_FALSE(VKLookAtFontFile("").exists);
  EXPECT_FALSE(VKLookAtFontFile(nullptr).exists);
  {
    VKFontFileLookScope outer;
    // This look must come before the removal, as it is the answer the scope keeps.
    EXPECT_TRUE(VKLookAtFontFile(file.c_str()).exists);
    {
      VKFontFileLookScope inner;
      fs::remove(file);
      ardix::platform::ItemLook kept = VKLookAtFontFile(file.c_str());
      EXPECT_TRUE(kept.exists);
      EXPECT_EQ(kept.regularFileSize, std::optional<uint64_t>(1234));
    }
    // The inner scope did not make the kept looks, so its end must not drop them.
    EXPECT_TRUE(VKLookAtFontFile(file.c_str()).exists);
  }
  EXPECT_FALSE(VKLookAtFontFile(file.c_str()).exists);
  // The link itself is still there, but its target is gone, and a followed link without a target
  // does not exist.
  EXPECT_FALSE(VKLookAtFontFile(link.c_str()).exists);
}

// Inside a look scope a font file's bytes are read once per path, so a read
// made before a lock is what the inspection under it finds; outside any
// scope every call reads.
TEST(VKFontLocations, FontFileBytesAreReadOncePerOutermostScope) {
  // Being static, the counter can be used by a lambda without captures, which is what converts to
  // the plain function pointer the call takes. It is reset because a static keeps its value if the
  // test runs again in the process.
  static int reads = 0;
  reads = 0;
  auto read = [](const char *path) {
    ++reads;
    VKFontFileBytes bytes;
    // The size is the length of the path, 6 for "/a.ttf" and 7 for "/bc.ttf", so a result shows
    // which path it was read for.
    bytes.size = std::string(path).size();
    return bytes;
  };
  EXPECT_EQ(VKReadFontFileBytes("/a.ttf", read).size, 6u);
  EXPECT_EQ(VKReadFontFileBytes("/a.ttf", read).size, 6u);
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(VKInFontFileLookScope());
  {
    VKFontFileLookScope outer;
    EXPECT_TRUE(VKInFontFileLookScope());
    VKReadFontFileBytes("/a.ttf", read);
    {
      VKFontFileLookScope inner;
      EXPECT_EQ(VKReadFontFileBytes("/a.ttf", read).size, 6u);
      EXPECT_EQ(VKReadFontFileBytes("/bc.ttf", read).size, 7u);
    }
    VKReadFontFileBytes("/bc.ttf", read);
    // Two reads outside the scope, then one for each path inside it: 2 + 2 = 4. The path first
    // read in the inner scope is still kept for the outer one.
    EXPECT_EQ(reads, 4);
  }
  EXPECT_FALSE(VKInFontFileLookScope());
  VKReadFontFileBytes("/a.ttf", read);
  EXPECT_EQ(reads, 5);
  EXPECT_EQ(VKReadFontFileBytes("", read).size, 0u);
  EXPECT_EQ(VKReadFontFileBytes(nullptr, read).size, 0u);
  // Empty and null paths return before the reader is called, so the count stays at 5.
  EXPECT_EQ(reads, 5);
}

TEST(VKFontLocations, TableIsSetUpOnceAcrossThreads) {
  std::vector<std::thread> readers;
  std::vector<VKDocumentData *> documents;
  for (int index = 0; index < 8; ++index) documents.push_back(new VKDocumentData());
  for (VKDocumentData *document : documents) {
    // The pointer is captured by value, so each thread works on its own record and only the table
    // is shared.
    readers.emplace_back([document] {
      document->record()->documentType = kPDF;
      VKInitFontLocations(document->record());
      VKScanFontVault(document->record());
      VKScanApplicationFontFolders(document->record());
      VKBuildFontSearchList(document->record());
    });
  }
  // The records are read without a lock below, so every thread must have finished first.
  for (std::thread &reader : readers) reader.join();
  const VKString *system = VKFontLocationPath(kVKFontLocationSystem);
  for (VKDocumentData *document : documents) {
    for (int64_t index = 0; index < document->record()->fontLocations->count(); ++index) {
      auto *entry =
          static_cast<VKFontFolder *>(document->record()->fontLocations->objectAtIndex(index));
      if (entry->locationFlags == kVKFontLocationSystem) {
        // Compares pointers, not text: had the table been filled twice, an entry could hold a
        // different string with the same path.
        EXPECT_EQ(entry->path, system);
      }
    }
    VKReleaseDocumentDataObjects(document->record());
    document->release();
  }
}

}  // namespace
