// The link of a placed picture.

#include "engine/model/VKCreateLinkFileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKImageName.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/classes/VKPicBox.h"

namespace {

// An unset string reads as empty, so a failed expectation prints a difference instead of following
// a null pointer.
std::string text(const VKRef<VKString> &string) { return string ? string->cString() : ""; }

// One picture goes through four calls: without a path, with a bare name, with a real file, and
// with that same file declared not to be on disk. Each call replaces the link, so a record
// reference taken before it must not be used after it.
TEST(VKCreateLinkFileInfo, LinksThePicturesPath) {
  VKDocumentDataRec document;
  VKPicBoxRec picture;
  VKCreateLinkFileInfo(&document, &picture);
  EXPECT_FALSE(picture.link);

  picture.file.location = VKRef<VKString>::adopt(new VKString("Image01-p01.tif"));
  VKCreateLinkFileInfo(&document, &picture);
  ASSERT_TRUE(picture.link);
  const VKLinkFileInfoRec &named = picture.link->record;
  EXPECT_EQ(text(named.LinkResourceURI), "file:/Image01-p01.tif");
  EXPECT_EQ(named.fileType, VKFileTypeCode("TIFF"));
  EXPECT_FALSE(named.LinkImportStamp);

  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("ardix-link-" + std::to_string(::getpid()) + ".png");
  // The temporary stream is destroyed at the end of this statement, which closes the file, so all
  // five bytes are on disk before its size is asked for.
  std::ofstream(file) << "12345";
  picture.file.location = VKRef<VKString>::adopt(new VKString(file.c_str()));
  // The id is copied by value because the next call drops the link that holds it.
  const int32_t previous = picture.link->record.Self;
  VKCreateLinkFileInfo(&document, &picture);
  const VKLinkFileInfoRec &existing = picture.link->record;
  EXPECT_NE(existing.Self, previous);
  EXPECT_EQ(text(existing.LinkResourceURI), "file:" + file.string());
  EXPECT_EQ(existing.fileType, VKFileTypeCode("PNGf"));
  EXPECT_EQ(existing.resourceSize, 5u);
  // The size found on disk goes into the number, and the text form of the size stays unset.
  EXPECT_FALSE(existing.LinkResourceSize);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // time and size that follow vary from run to run.
  EXPECT_EQ(text(existing.LinkImportStamp).rfind("file ", 0), 0u);

  // A file said not to be on disk is not looked for, even where one is.
  VKCreateLinkFileInfo(&document, &picture, false);
  const VKLinkFileInfoRec &unwritten = picture.link->record;
  EXPECT_EQ(text(unwritten.LinkResourceURI), "file:" + file.string());
  // The five-byte file still exists at this point, so a size of 0 shows that the disk was not
  // consulted.
  EXPECT_EQ(unwritten.resourceSize, 0u);
  EXPECT_FALSE(unwritten.LinkImportStamp);
  std::filesystem::remove(file);
}

TEST(VKNormalizeImageScale, SnapsNearUnitScalesAndEqualisesCloseOnes) {
  VKPicBoxRec picture;
  // 0.9996 lies 0.0004 from 1 and is expected to snap to it, while a vertical scale of 0 is
  // expected to come out as 1.
  picture.horizontalScale = 0.9996;
  picture.verticalScale = 0;
  VKNormalizeImageScale(&picture);
  EXPECT_EQ(picture.horizontalScale, 1);
  EXPECT_EQ(picture.verticalScale, 1);
  picture.horizontalScale = -1.0004;
  picture.verticalScale = 0.5;
  VKNormalizeImageScale(&picture);
  EXPECT_EQ(picture.horizontalScale, -1);
  EXPECT_EQ(picture.verticalScale, 0.5);
  // The two scales differ by 0.003 and the vertical one is expected to take the horizontal value;
  // the pair before, -1 and 0.5, is far enough apart to be left alone.
  picture.horizontalScale = 0.48;
  picture.verticalScale = 0.483;
  VKNormalizeImageScale(&picture);
  EXPECT_EQ(picture.verticalScale, 0.48);
}

// The process id in the name keeps runs that overlap out of each other's files. The caller removes
// the folder when it is done.
std::filesystem::path tempFolder(const char *name) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(VKCreateLinkFileInfo, RecordOfAnExistingFileAgreesWithStat) {
  const std::filesystem::path folder = tempFolder("ardix-link-record");
  // The name holds both a space and a dot, the two characters that become underscores in the
  // credentials file's name.
  const std::filesystem::path file = folder / "My photo.jpg";
  std::ofstream(file) << "0123456789";
  VKDocumentDataRec document;
  VKPicBoxRec picture;
  picture.file.location = VKRef<VKString>::adopt(new VKString(file.c_str()));
  picture.imageType = VKFileTypeCode("JPEG");
  // This bit is copied to the link's flag, and without it the credentials file would not be looked
  // for.
  picture.flags |= 1;  // found
  VKCreateLinkFileInfo(&document, &picture);
  ASSERT_TRUE(picture.link);
  const VKLinkFileInfoRec &link = picture.link->record;
  EXPECT_EQ(link.LinkClientID, 257);
  EXPECT_EQ(link.LinkClassID, 35906);
  EXPECT_EQ(link.flag, 1);
  EXPECT_EQ(link.complete, 1);
  EXPECT_EQ(text(link.LinkResourceURI), "file:" + file.string());
  ASSERT_TRUE(link.LinkResourceFormat);
  EXPECT_EQ(text(link.LinkResourceFormat), "JPEG");
  EXPECT_EQ(link.LinkResourceFormat->tag(), 513);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // File times count units of 100 nanoseconds from 1601, and Unix times count seconds from 1970,
  // which is 11644473600 seconds later. A Unix time of 0 is thus 116444736000000000. The expected
  // value is built from whole seconds, so the record must carry no fraction of a second.
  const uint64_t ticks = (static_cast<uint64_t>(status.st_mtime) + 11644473600ull) * 10000000ull;
  EXPECT_EQ(text(link.LinkImportStamp), "file " + std::to_string(ticks) + " 10");
  EXPECT_EQ(static_cast<uint64_t>(link.times[1]), ticks);
  // The found bit is set but no credentials file exists yet, so the flag has to stay clear until
  // the second call.
  EXPECT_EQ(picture.imageInfo.flags & kVKImageInfoContentCredentials, 0u);

  // Content credentials beside the image.
  std::ofstream(folder / "My_photo_jpg.c2paws") << "c2pa";
  VKCreateLinkFileInfo(&document, &picture);
  EXPECT_NE(picture.imageInfo.flags & kVKImageInfoContentCredentials, 0u);
  ASSERT_NE(VKImageInfoText(&picture.imageInfo, kVKImageInfoCredentialsPath), nullptr);
  EXPECT_EQ(
      std::string(VKImageInfoText(&picture.imageInfo, kVKImageInfoCredentialsPath)->cString()),
      (folder / "My_photo_jpg.c2paws").string());
  std::filesystem::remove_all(folder);
}

// A relative link path is the document's: it is looked for from the
// document's folder, and a file of that name in the working directory (a
// decoy, with its own content credentials) gives the link nothing. Only
// the document's own path stands as the user named it.
TEST(VKCreateLinkFileInfo, RelativeLinksAreLookedForFromTheDocumentsFolder) {
  const std::filesystem::path root = tempFolder("ardix-link-relative");
  const std::filesystem::path work = root / "work";
  const std::filesystem::path job = root / "job";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(job);
  // Each decoy holds 11 bytes and the real "near.tif" holds 3, so the size in the link tells which
  // folder was read.
  for (const char *decoy : {"near.tif", "far.tif", "own.png", "Image_1.tif"})
    std::ofstream(work / decoy) << "decoy-bytes";
  std::ofstream(work / "far_tif.c2paws") << "c2pa";
  std::ofstream(job / "near.tif") << "abc";
  std::ofstream(job / "near_tif.c2paws") << "c2pa";
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is changed only for this test and
  // put back at the end.
  std::filesystem::current_path(work);

  auto documentAt = [](const std::string &path) {
    return VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  };
  // These references keep the path objects alive through the loop, where each document gets only
  // the bare pointer as its source path.
  const VKRef<VKFilePath> inJob = documentAt((job / "doc.pdf").string());
  const VKRef<VKFilePath> own = documentAt("own.png");
  // A size of 0 stands for no file used, in which case no import stamp is expected either.
  struct Case {
    const char *location;
    VKFilePath *document;
    bool lookForFile;
    uint64_t size;
    bool credentials;
  };
  const Case cases[] = {
      {"near.tif", inJob.get(), true, 3, true},
      {"file:near.tif", inJob.get(), true, 3, true},
      {"far.tif", inJob.get(), true, 0, false},
      {"far.tif", nullptr, true, 0, false},
      {"near.tif", nullptr, true, 0, false},
      {"Image_1.tif", inJob.get(), false, 0, false},
      // A picture that is its document (a single image read from "own.png").
      {"own.png", own.get(), true, 11, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.location);
    VKDocumentDataRec document;
    document.sourcePath = test.document;
    VKPicBoxRec picture;
    picture.flags |= 1;  // found
    picture.file.location = VKRef<VKString>::adopt(new VKString(test.location));
    VKCreateLinkFileInfo(&document, &picture, test.lookForFile);
    ASSERT_TRUE(picture.link);
    const VKLinkFileInfoRec &link = picture.link->record;
    EXPECT_EQ(link.resourceSize, test.size);
    EXPECT_EQ(static_cast<bool>(link.LinkImportStamp), test.size != 0);
    EXPECT_EQ((picture.imageInfo.flags & kVKImageInfoContentCredentials) != 0, test.credentials);
  }
  // The working directory is put back before the tree is removed, so that the process is not left
  // standing in a deleted folder.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(root);
}

TEST(VKCreateLinkFileInfo, MissingFileTakesThePicturesFileDate) {
  VKDocumentDataRec document;
  VKPicBoxRec picture;
  // Neither the extension nor the picture's type is a known one, so the file type falls back to
  // "TIFF" and the format name stays unset.
  picture.file.location = VKRef<VKString>::adopt(new VKString("/no/such/folder/a.xyz"));
  picture.imageType = VKFileTypeCode("ZZZZ");
  picture.value = 2082844800u + 86400u;  // 1970-01-02 in seconds since 1904
  VKCreateLinkFileInfo(&document, &picture);
  ASSERT_TRUE(picture.link);
  const VKLinkFileInfoRec &link = picture.link->record;
  EXPECT_EQ(link.fileType, VKFileTypeCode("TIFF"));
  EXPECT_FALSE(link.LinkResourceFormat);
  EXPECT_FALSE(link.LinkImportStamp);
  // One day past 1970 is 11644560000 seconds after 1601, which makes 116445600000000000 units.
  // Both times take this one value because the picture stores a single date.
  EXPECT_EQ(static_cast<uint64_t>(link.times[0]), (11644473600ull + 86400ull) * 10000000ull);
  EXPECT_EQ(link.times[1], link.times[0]);
  EXPECT_EQ(link.complete, 1);
}

// The counter lives in the document and grows with each name, whatever the page: the second name
// is 02 although it is the first with a page. Page 0 leaves the page part out, and a counter of 9
// gives 10.
TEST(VKMakeImageName, CountsFromOneWithTwoDigitsAndThePage) {
  VKDocumentDataRec document;
  char name[256];
  VKMakeImageName(&document, name, 0);
  EXPECT_STREQ(name, "Image01");
  VKMakeImageName(&document, name, 3);
  EXPECT_STREQ(name, "Image02-p03");
  document.imageNameCounter = 9;
  VKMakeImageName(&document, name, 0);
  EXPECT_STREQ(name, "Image10");
}

// The cases sit on both sides of the limits: 0.99949 is 0.00051 from 1 and stays, 0.99951 is
// 0.00049 from 1 and snaps. The pair 1.0 and 1.004 becomes equal, and two zeros become 1.
TEST(VKNormalizeImageScale, BoundaryCases) {
  struct Case {
    double horizontal, vertical, wantHorizontal, wantVertical;
  } cases[] = {
      {0.99949, 0.5, 0.99949, 0.5}, {0.99951, 0.5, 1, 0.5}, {1.0, 1.004, 1, 1},
      {-0.9996, 0.2, -1, 0.2},      {0, 0, 1, 1},
  };
  for (const Case &test : cases) {
    VKPicBoxRec picture;
    picture.horizontalScale = test.horizontal;
    picture.verticalScale = test.vertical;
    VKNormalizeImageScale(&picture);
    // The tolerance is far smaller than any snap in the cases, so a scale that was wrongly left
    // alone or wrongly snapped still fails.
    EXPECT_NEAR(picture.horizontalScale, test.wantHorizontal, 1e-12) << test.horizontal;
    EXPECT_NEAR(picture.verticalScale, test.wantVertical, 1e-12) << test.vertical;
  }
}

}  // namespace

// The text form is either a plain decimal number or two hexadecimal halves, high and low, around a
// tilde: "0~6bfc" is 27644 and "1~0" is 2 to the power 32. A missing half, a high half wider than
// 32 bits or trailing words such as "KB" give 0. A number that is set wins over the text.
TEST(VKLinkFileSize, TheNumberOrTheTextInEitherForm) {
  const struct {
    uint64_t number;
    const char *text;
    uint64_t size;
  } cases[] = {{5, nullptr, 5},   {5, "0~6bfc", 5}, {0, "0~6bfc", 27644}, {0, "1~0", 1ull << 32},
               {0, "2048", 2048}, {0, "1~", 0},     {0, "~5", 0},         {0, "100000000~0", 0},
               {0, "12 KB", 0},   {0, "", 0},       {0, nullptr, 0}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.text != nullptr ? test.text : "(none)");
    VKLinkFileInfoRec record;
    record.resourceSize = test.number;
    // A null text leaves the member unset, which is a different case from the empty string also
    // listed above.
    if (test.text != nullptr)
      record.LinkResourceSize = VKRef<VKString>::adopt(new VKString(test.text));
    EXPECT_EQ(VKLinkFileSize(record), test.size);
  }
}
