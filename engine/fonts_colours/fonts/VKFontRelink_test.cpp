/*
 * Runs VKRelinkFontFile against files in a temporary folder and checks the return value, the
 * relink list and the state left on the document font. The fixture builds a document whose only
 * search-list folder is that temporary one; a test then adds a document font by PostScript name,
 * places a file and calls relink. The calls of one test share one list, so a repeated call shows
 * whether an entry is added twice.
 */
#include "engine/fonts_colours/fonts/VKFontRelink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/fonts_colours/fonts/VKFontFileInfo.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TestFonts.h"

namespace fs = std::filesystem;
using ardix::testing::placeFontFile;

namespace {

// A document whose search list holds a folder the user located, as the
// document window adds it before relinking.
class RelinkTest : public ::testing::Test {
 protected:
  RelinkTest() {
    rec()->documentType = kVKDocumentTypeIDML;
    rec()->fontFamilies = new VKBinaryDict();
    rec()->fontLocations = new VKArray();
    auto *located = new VKFontFolder();
    located->locationFlags = kVKFontLocationUserLocated;
    located->path = new VKString(folder.path().c_str());
    located->files = new VKArray();
    rec()->fontLocations->addObject(located);
    // The array holds its own reference, so the one from new is given up here.
    located->release();
  }
  ~RelinkTest() override {
    relinks->release();
    VKReleaseDocumentDataObjects(rec());
    document->release();
  }

  // Returns a borrowed pointer: the family holds the style and the document holds the family, so
  // it stays valid until the fixture is torn down.
  VKFontStyle *addStyle(const char *family, const char *postScriptName) {
    auto *familyObject = new VKFontFamily();
    familyObject->record.Name = VKRef<VKString>::adopt(new VKString(family));
    auto *style = new VKFontStyle();
    style->record.PostScriptName = VKRef<VKString>::adopt(new VKString(postScriptName));
    VKFontFamilyAddFont(familyObject, style);
    style->release();
    rec()->fontFamilies->setObjectForKey(familyObject, nextID++, 0, 0);
    familyObject->release();
    return style;
  }

  int relink(const std::string &path) {
    // VKRelinkFontFile writes into its path, so it gets a mutable copy. strncpy may fill 1024
    // bytes without a terminator; the last of the 1025 zeroed bytes then ends the string.
    char buffer[1025] = {};
    std::strncpy(buffer, path.c_str(), 1024);
    return VKRelinkFontFile(rec(), relinks, buffer);
  }

  const VKFontRelink &entry(int64_t index) const {
    return reinterpret_cast<const VKFontRelink *>(relinks->bytes())[index];
  }

  VKDocumentDataRec *rec() { return document->record(); }

  ardix::testing::TemporaryDirectory folder;
  VKDocumentData *document = new VKDocumentData();
  VKData *relinks = new VKData(sizeof(VKFontRelink), 0, 64, 64, true);
  int32_t nextID = 10;
};

TEST_F(RelinkTest, SingleFaceFileLinksOnceToItsPostScriptName) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  fs::path file = folder.path() / "Sans.ttf";
  placeFontFile(ardix::testing::kTrueTypeFontFile, file);
  VKFontStyle *style = addStyle("DejaVu Sans", "DejaVuSans");

  // The wrong name is ignored because the file has one face, and the second call returns 1 again
  // without adding a second entry.
  EXPECT_EQ(relink(file.string() + "#postscript-name=SomethingElse"), 1);
  EXPECT_EQ(relink(file.string()), 1);
  ASSERT_EQ(relinks->count(), 1);
  EXPECT_EQ(entry(0).style, style);
  EXPECT_EQ(entry(0).exists, 1);
  // This holds only if the platform lookup finds DejaVuSans installed.
  EXPECT_EQ(entry(0).disabled, 0);
  const VKFontFileInfo &info = style->record.fontInformation;
  ASSERT_TRUE(VKFontFileInfoHasPath(info));
  EXPECT_EQ(std::string(info.systemName->cString()), file.string());
  EXPECT_EQ(info.flags & (kVKFontStateFileFound | kVKFontStateNotActive), kVKFontStateFileFound);
}

TEST_F(RelinkTest, CollectionFacesNeedTheFragment) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeCollectionFile);
  fs::path file = folder.path() / "Hei.ttc";
  placeFontFile(ardix::testing::kTrueTypeCollectionFile, file);
  VKFontStyle *mono = addStyle("WenQuanYi Micro Hei Mono", "WenQuanYiMicroHeiMono");

  // Without a fragment no face of the collection is chosen, although the document has a matching
  // font. The mixed-case fragment below selects the Mono face.
  EXPECT_EQ(relink(file.string()), 0);
  EXPECT_EQ(relinks->count(), 0);
  EXPECT_EQ(relink(file.string() + "#PostScript-Name=WenQuanYiMicroHeiMono"), 1);
  ASSERT_EQ(relinks->count(), 1);
  EXPECT_EQ(entry(0).style, mono);
  EXPECT_TRUE(mono->record.fontInformation.flags & kVKFontStateCollection);
}

TEST_F(RelinkTest, FilesOutsideTheSearchListOrNotFontsLinkNothing) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  addStyle("DejaVu Sans", "DejaVuSans");
  ardix::testing::TemporaryDirectory elsewhere;
  placeFontFile(ardix::testing::kTrueTypeFontFile, elsewhere.path() / "Sans.ttf");
  // The document has the matching font, so this 0 comes from the file's folder not being in the
  // search list.
  EXPECT_EQ(relink((elsewhere.path() / "Sans.ttf").string()), 0);
  std::FILE *text = std::fopen((folder.path() / "Text.ttf").c_str(), "w");
  std::fputs("no font", text);
  std::fclose(text);
  // This file lies in the listed folder but holds no font face to tie.
  EXPECT_EQ(relink((folder.path() / "Text.ttf").string()), 0);
  EXPECT_EQ(relink(""), 0);
  EXPECT_EQ(relinks->count(), 0);
}

}  // namespace
