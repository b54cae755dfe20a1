/*
 * Runs the image-file cache against real files in a temporary folder, because a lookup succeeds
 * only if the recorded file exists on disk. The fixture supplies a content context, whose cache
 * starts empty, and helpers to create a file and turn its reference back into a path. The tests
 * cover matching by tolerance, vanished files, the profile settings and what is deleted on
 * release.
 */
#include "engine/pdf/content/objects/VKPDFExtractedImageCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

namespace fs = std::filesystem;

// A folder of files for the cache's entries, removed afterwards.
class ExtractedImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seed and test name together keep tests from sharing a folder.
    folder_ =
        fs::temp_directory_path() /
        ("ardix-image-cache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Released before the folder goes, so the cache deletes its temporary files while their folder
    // still exists.
    VKPDFContextRelease(&context_);
    fs::remove_all(folder_);
  }

  VKFileRef makeFile(const std::string &name) {
    fs::path path = folder_ / name;
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before it is recorded.
    std::ofstream(path) << "image";
    VKFileRef file = {};
    VKUniStrSetCString(&file.path, path.c_str());
    return file;
  }
  static std::string pathOf(const VKFileRef &file) {
    // Four bytes for each of 1026 units; a UTF-16 unit needs at most three in UTF-8.
    char text[4 * 1026];
    VKUniStrToUTF8(&file.path, text);
    return text;
  }

  VKPDFContentContext context_;
  fs::path folder_;
};

TEST_F(ExtractedImageCacheTest, MatchesTheSameImageAtResolutionsWithinOne) {
  const VKFileRef file = makeFile("Image01-p01.tif");
  VKPDFAddExtractedImage(&context_, 12, &file, 0, nullptr, 72, 72);
  struct Case {
    int32_t objectNumber;
    double xResolution, yResolution;
    int32_t expected;
  };
  // Recorded at 72 x 72: 72.8 and 71.2 are each 0.8 away and match, while 73.5 and 70.5 are 1.5
  // away and fail on one axis alone.
  const Case cases[] = {
      {12, 72, 72, 1}, {12, 72.8, 71.2, 1}, {12, 73.5, 72, 0}, {12, 72, 70.5, 0}, {13, 72, 72, 0},
  };
  for (const Case &c : cases) {
    VKFileRef found = {};
    EXPECT_EQ(
        VKPDFFindExtractedImage(&context_, c.objectNumber, &found, c.xResolution, c.yResolution),
        c.expected)
        << c.objectNumber << " at " << c.xResolution << " x " << c.yResolution;
    if (c.expected == 1) {
      EXPECT_EQ(pathOf(found), pathOf(file));
    }
  }

  // A placement at another resolution is a new entry; a repeat is not.
  VKPDFAddExtractedImage(&context_, 12, &file, 0, nullptr, 73.5, 72);
  // Too far from the first entry (1.2 in x) but within 0.3 of the second on both axes, so nothing
  // is added and the count stays 2.
  VKPDFAddExtractedImage(&context_, 12, &file, 0, nullptr, 73.2, 72.3);
  EXPECT_EQ(context_.content->extractedImages->count(), 2);
}

TEST_F(ExtractedImageCacheTest, PassesOverEntriesWhoseFileIsGone) {
  const VKFileRef gone = makeFile("gone.tif");
  const VKFileRef kept = makeFile("kept.tif");
  VKPDFAddExtractedImage(&context_, -3, &gone, 0, nullptr, 150, 150);
  // 1.5 from the first entry, so it is recorded separately, yet the lookup at 150.8 lies within 1
  // of both. The first match has lost its file and the second must answer.
  VKPDFAddExtractedImage(&context_, -3, &kept, 0, nullptr, 151.5, 150);
  fs::remove(pathOf(gone));
  VKFileRef found = {};
  ASSERT_EQ(VKPDFFindCachedImageFile(&context_, -3, &found, 150.8, 150), 1);
  EXPECT_EQ(pathOf(found), pathOf(kept));
}

TEST_F(ExtractedImageCacheTest, NeverMatchesWhenProfilesAreEmbeddedWithoutReuse) {
  const VKFileRef file = makeFile("a.tif");
  context_.content->importSettings.embeddedProfiles = 1;
  context_.content->importSettings.reuseExtractedImages = 0;
  // Recording ignores the settings, so the entry is already there when reuse is turned on below,
  // without adding it again.
  VKPDFRememberExtractedImage(&context_, 5, &file, 1, nullptr, 72, 72);
  VKFileRef found = {};
  EXPECT_EQ(VKPDFFindExtractedImage(&context_, 5, &found, 72, 72), 0);
  context_.content->importSettings.reuseExtractedImages = 1;
  EXPECT_EQ(VKPDFFindExtractedImage(&context_, 5, &found, 72, 72), 1);
}

TEST_F(ExtractedImageCacheTest, ReleaseDeletesOnlyTemporaryFiles) {
  const VKFileRef temporary = makeFile("made.tif");
  const VKFileRef kept = makeFile("named-by-the-document.tif");
  const VKFileRef alreadyRemoved = makeFile("removed.tif");
  VKPDFAddExtractedImage(&context_, 1, &temporary, 1, nullptr, 72, 72);
  VKPDFAddExtractedImage(&context_, 2, &kept, 0, nullptr, 72, 72);
  VKPDFAddExtractedImage(&context_, 3, &alreadyRemoved, 1, nullptr, 72, 72);
  // A temporary file that is already gone must not disturb the release.
  fs::remove(pathOf(alreadyRemoved));

  // TearDown releases the same context again, so a second release has to be harmless.
  VKPDFContextRelease(&context_);
  EXPECT_EQ(context_.content->extractedImages, nullptr);
  EXPECT_FALSE(fs::exists(pathOf(temporary)));
  EXPECT_TRUE(fs::exists(pathOf(kept)));
}

}  // namespace
