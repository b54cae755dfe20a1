#include "engine/export/VKImageFileSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageEncodingPool.h"
#include "engine/export/VKImageFileWriters.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKSpillFile.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/EngineData.h"
#include "testing/ImageSessionWrite.h"
#include "testing/ScopedEnvironment.h"

namespace fs = std::filesystem;
using ardix::platform::BitmapImage;
using ardix::platform::ImageResolution;
using ardix::testing::DataOf;
using ardix::testing::FileBytes;
using ardix::testing::PathOf;
using ardix::testing::writeThrough;

namespace {

// An image whose samples depend on seed, with a half-transparent corner.
BitmapImage SeededImage(int32_t width, int32_t height, int seed) {
  BitmapImage image;
  EXPECT_TRUE(ardix::platform::AllocateImage(&image, width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *pixel = image.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 9 + seed * 31);
      pixel[1] = static_cast<uint8_t>(y * 7 + seed);
      pixel[2] = static_cast<uint8_t>((x ^ y) * 5);
      pixel[3] = x == 0 && y == 0 ? 128 : 255;
    }
  }
  return image;
}

// An uncompressed TIFF, as the PDF reader keeps its images.
VKRef<VKData> SeededTIFF(int seed, double resolution = 150, int32_t width = 24) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodeTIFF(SeededImage(width, 16, seed), false,
                                          ImageResolution{resolution, resolution}, &bytes));
  return DataOf(bytes);
}

VKRef<VKData> SeededPNG(int seed) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodePNG(SeededImage(20, 12, seed), std::nullopt, &bytes));
  return DataOf(bytes);
}

VKRef<VKData> SeededJPEG(int seed) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodeJPEG(SeededImage(20, 12, seed), 90, std::nullopt, &bytes));
  return DataOf(bytes);
}

// Every input of one length collides: the session must compare bytes.
uint64_t LengthOnlyHash(const VKData *data) { return static_cast<uint64_t>(data->length()); }

class ImageFileSessionTest : public ::testing::Test {
 protected:
  // What the plain writer writes for data: its status and bytes.
  std::pair<int32_t, std::vector<uint8_t>> plain(VKData *data, uint32_t target) {
    const fs::path path = folder_.path() / ("plain-" + std::to_string(plainCount_++));
    const int32_t status = VKWriteImageFileAs(PathOf(path).get(), data, target, 0);
    return {status, fs::exists(path) ? FileBytes(path) : std::vector<uint8_t>()};
  }

  fs::path pathFor(const std::string &name) const { return folder_.path() / name; }

  ardix::testing::TemporaryDirectory folder_;
  int plainCount_ = 0;
};

TEST_F(ImageFileSessionTest, APreparedFileHasThePlainWritersBytes) {
  struct Case {
    const char *name;
    VKRef<VKData> data;
    uint32_t target;
  };
  const Case cases[] = {
      {"TIFF to TIFF", SeededTIFF(1), kVKImageTypeTIFF},
      {"PNG to TIFF", SeededPNG(2), kVKImageTypeTIFF},
      {"JPEG to TIFF", SeededJPEG(3), kVKImageTypeTIFF},
      {"TIFF to PNG", SeededTIFF(4, 300), kVKImageTypePNG},
      {"TIFF to JPEG", SeededTIFF(5, 96), kVKImageTypeJPEG},
      {"PNG to BMP", SeededPNG(6), kVKImageTypeBMP},
      {"TIFF to GIF", SeededTIFF(7, 200), kVKImageTypeGIF},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(VKImageFileIsEncoded(test.data.get(), test.target));
    const auto [status, bytes] = plain(test.data.get(), test.target);
    ASSERT_EQ(status, 0);
    const VKPreparedImageFile prepared = VKPrepareImageFileAs(test.data.get(), test.target);
    EXPECT_EQ(prepared.status, 0);
    EXPECT_EQ(prepared.bytes, bytes);
    VKRef<VKData> copy = DataOf({test.data->bytes(), test.data->bytes() + test.data->length()});
    const VKPreparedImageFile owned = VKPrepareOwnedImageFileAs(std::move(copy), test.target);
    EXPECT_EQ(owned.status, 0);
    EXPECT_EQ(owned.bytes, bytes);
  }
}

TEST_F(ImageFileSessionTest, OnlyDecodingTargetsArePrepared) {
  // Bytes already in the target format are written as they are; PDF and
  // EPS files carry their file's name; garbage cannot be prepared.
  EXPECT_FALSE(VKImageFileIsEncoded(SeededJPEG(1).get(), kVKImageTypeJPEG));
  EXPECT_FALSE(VKImageFileIsEncoded(SeededPNG(1).get(), kVKImageTypePNG));
  EXPECT_FALSE(VKImageFileIsEncoded(SeededPNG(1).get(), kVKImageTypePDF));
  EXPECT_FALSE(VKImageFileIsEncoded(SeededPNG(1).get(), kVKImageTypeEPS));
  EXPECT_FALSE(VKImageFileIsEncoded(SeededPNG(1).get(), 0));
  EXPECT_FALSE(VKImageFileIsEncoded(nullptr, kVKImageTypeTIFF));

  VKRef<VKData> garbage = DataOf(std::vector<uint8_t>(64, 0x5A));
  EXPECT_EQ(VKPrepareImageFileAs(garbage.get(), kVKImageTypeTIFF).status,
            plain(garbage.get(), kVKImageTypeTIFF).first);
  EXPECT_EQ(VKPrepareOwnedImageFileAs(garbage, kVKImageTypeTIFF).status, kVKImageFileNeedsData);
}

TEST_F(ImageFileSessionTest, EqualInputIsEncodedOnceAndCopied) {
  VKImageFileSession session(1);
  // Two objects with the same bytes, as two pictures of the same image.
  VKRef<VKData> first = SeededTIFF(9);
  VKRef<VKData> second = SeededTIFF(9);
  ASSERT_EQ(
      writeThrough(session, PathOf(pathFor("a.tif")).get(), first.get(), kVKImageTypeTIFF, nullptr),
      0);
  ASSERT_EQ(writeThrough(session, PathOf(pathFor("b.tif")).get(), second.get(), kVKImageTypeTIFF,
                         nullptr),
            0);
  EXPECT_EQ(session.encodedCount(), 1);
  EXPECT_EQ(session.copiedCount(), 1);
  const std::vector<uint8_t> expected = plain(first.get(), kVKImageTypeTIFF).second;
  EXPECT_EQ(FileBytes(pathFor("a.tif")), expected);
  EXPECT_EQ(FileBytes(pathFor("b.tif")), expected);

  // The same input for another target is another file.
  ASSERT_EQ(
      writeThrough(session, PathOf(pathFor("c.png")).get(), second.get(), kVKImageTypePNG, nullptr),
      0);
  EXPECT_EQ(session.encodedCount(), 2);
  EXPECT_EQ(FileBytes(pathFor("c.png")), plain(second.get(), kVKImageTypePNG).second);
}

TEST_F(ImageFileSessionTest, CopiedFilesEndWithThePlainWritersBytes) {
  // With threads a copy is made on a thread of its own once its name is
  // claimed. Whatever becomes of the earlier file, every file ends with the
  // plain writer's bytes once the session finishes, as without threads,
  // and a name another program has stays theirs.
  VKRef<VKData> input = SeededTIFF(12);
  const std::vector<uint8_t> expected = plain(input.get(), kVKImageTypeTIFF).second;
  const std::string theirs = "theirs";
  auto removed = [](const fs::path &earlier) { fs::remove(earlier); };
  auto cutShort = [](const fs::path &earlier) { fs::resize_file(earlier, 10); };
  struct Case {
    const char *name;
    int copies;
    void (*changeEarlier)(const fs::path &earlier);
    int copiesBeforeChange;
  };
  const Case cases[] = {
      {"more copies than wait at once", 300, nullptr, 0},
      {"earlier file removed", 3, removed, 0},
      {"earlier file cut short", 3, cutShort, 0},
      // Changed after copies were made from it.
      {"earlier file cut short between copies", 6, cutShort, 3},
  };
  for (const Case &test : cases) {
    for (const int32_t threads : {1, 2}) {
      SCOPED_TRACE(std::string(test.name) + ", threads " + std::to_string(threads));
      const fs::path out = pathFor(std::string(test.name) + " " + std::to_string(threads));
      fs::create_directory(out);
      std::ofstream(out / "taken.tif", std::ios::binary) << theirs;
      VKImageFileSession session(threads);
      auto write = [&](const std::string &name) {
        return writeThrough(session, PathOf(out / name).get(), input.get(), kVKImageTypeTIFF,
                            nullptr);
      };
      ASSERT_EQ(write("0.tif"), 0);
      EXPECT_EQ(write("taken.tif"), kVKImageFileNameTaken);
      for (int copy = 1; copy <= test.copies; ++copy) {
        if (test.changeEarlier != nullptr && copy == test.copiesBeforeChange + 1) {
          // Made whole first where the earlier file is the only one.
          if (test.copiesBeforeChange > 0) EXPECT_EQ(session.finishFiles(), 0);
          test.changeEarlier(out / "0.tif");
        }
        EXPECT_EQ(write(std::to_string(copy) + ".tif"), 0);
      }
      EXPECT_EQ(session.finishFiles(), 0);
      EXPECT_EQ(session.encodedCount() + session.copiedCount(), test.copies + 1);
      for (int copy = 1; copy <= test.copies; ++copy) {
        EXPECT_EQ(FileBytes(out / (std::to_string(copy) + ".tif")), expected) << copy;
      }
      const std::vector<uint8_t> taken = FileBytes(out / "taken.tif");
      EXPECT_EQ(std::string(taken.begin(), taken.end()), theirs);
    }
  }
}

TEST_F(ImageFileSessionTest, InputsThatDifferAreEncodedEachTime) {
  struct Case {
    const char *name;
    VKRef<VKData> first;
    VKRef<VKData> second;
  };
  // The same samples at another resolution; other samples of the same
  // length under a hash that makes every such pair collide.
  const Case cases[] = {
      {"resolution", SeededTIFF(4, 150), SeededTIFF(4, 300)},
      {"samples", SeededTIFF(4), SeededTIFF(5)},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_EQ(test.first->length(), test.second->length());
    VKImageFileSession session(1, LengthOnlyHash);
    const fs::path first = pathFor(std::string(test.name) + "-1.tif");
    const fs::path second = pathFor(std::string(test.name) + "-2.tif");
    ASSERT_EQ(
        writeThrough(session, PathOf(first).get(), test.first.get(), kVKImageTypeTIFF, nullptr), 0);
    ASSERT_EQ(
        writeThrough(session, PathOf(second).get(), test.second.get(), kVKImageTypeTIFF, nullptr),
        0);
    EXPECT_EQ(session.encodedCount(), 2);
    EXPECT_EQ(session.copiedCount(), 0);
    EXPECT_EQ(FileBytes(first), plain(test.first.get(), kVKImageTypeTIFF).second);
    EXPECT_EQ(FileBytes(second), plain(test.second.get(), kVKImageTypeTIFF).second);
    EXPECT_NE(FileBytes(first), FileBytes(second));
  }
}

TEST_F(ImageFileSessionTest, SpilledInputsAreCopiedExactlyWhereEqual) {
  // Inputs read back from scratch files: held there as one copy, as two
  // copies (small blocks, or two files), or differing at the same length,
  // also under a hash that makes them collide.
  struct Case {
    const char *name;
    VKRef<VKData> first;
    VKRef<VKData> second;
    bool oneFile;
    VKImageHashFunction hash;
    bool copied;
  };
  const Case cases[] = {
      {"one copy", SeededTIFF(9, 150, 80), SeededTIFF(9, 150, 80), true, VKImageBytesHash, true},
      {"one copy, colliding hash", SeededTIFF(9, 150, 80), SeededTIFF(9, 150, 80), true,
       LengthOnlyHash, true},
      {"small", SeededTIFF(9, 150, 8), SeededTIFF(9, 150, 8), true, VKImageBytesHash, true},
      {"two files", SeededTIFF(9, 150, 80), SeededTIFF(9, 150, 80), false, VKImageBytesHash, true},
      {"samples", SeededTIFF(4, 150, 80), SeededTIFF(5, 150, 80), true, VKImageBytesHash, false},
      {"samples, colliding hash", SeededTIFF(4, 150, 80), SeededTIFF(5, 150, 80), true,
       LengthOnlyHash, false},
      {"resolution, colliding hash", SeededTIFF(4, 150, 80), SeededTIFF(4, 300, 80), false,
       LengthOnlyHash, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_EQ(test.first->length(), test.second->length());
    VKRef<VKSpillFile> spill;
    VKRef<VKSpillFile> otherSpill;
    VKImageSource first;
    VKImageSource second;
    ASSERT_TRUE(VKSpillBytes(&spill, test.first.get(), &first.spilled));
    ASSERT_TRUE(
        VKSpillBytes(test.oneFile ? &spill : &otherSpill, test.second.get(), &second.spilled));
    VKImageFileSession session(1, test.hash);
    const fs::path firstPath = pathFor(std::string(test.name) + "-1.tif");
    const fs::path secondPath = pathFor(std::string(test.name) + "-2.tif");
    ASSERT_EQ(writeThrough(session, PathOf(firstPath).get(), nullptr, kVKImageTypeTIFF, &first), 0);
    ASSERT_EQ(writeThrough(session, PathOf(secondPath).get(), nullptr, kVKImageTypeTIFF, &second),
              0);
    EXPECT_EQ(session.copiedCount(), test.copied ? 1 : 0);
    EXPECT_EQ(session.encodedCount(), test.copied ? 1 : 2);
    EXPECT_EQ(FileBytes(firstPath), plain(test.first.get(), kVKImageTypeTIFF).second);
    EXPECT_EQ(FileBytes(secondPath), plain(test.second.get(), kVKImageTypeTIFF).second);
  }
}

TEST_F(ImageFileSessionTest, FailuresAndNamedFormatsAreThePlainWritersOwn) {
  VKImageFileSession session(1);
  VKRef<VKData> garbage = DataOf(std::vector<uint8_t>(64, 0x5A));
  EXPECT_EQ(writeThrough(session, PathOf(pathFor("bad.tif")).get(), garbage.get(), kVKImageTypeTIFF,
                         nullptr),
            plain(garbage.get(), kVKImageTypeTIFF).first);
  EXPECT_FALSE(fs::exists(pathFor("bad.tif")));

  // A folder that does not exist: nothing is written, as with the plain writer.
  VKRef<VKData> image = SeededTIFF(2);
  const int32_t unwritable =
      VKWriteImageFileAs(PathOf(pathFor("missing/y.tif")).get(), image.get(), kVKImageTypeTIFF, 0);
  EXPECT_NE(unwritable, 0);
  EXPECT_EQ(writeThrough(session, PathOf(pathFor("missing/x.tif")).get(), image.get(),
                         kVKImageTypeTIFF, nullptr),
            unwritable);

  VKRef<VKData> png = SeededPNG(3);
  ASSERT_EQ(
      writeThrough(session, PathOf(pathFor("kept.png")).get(), png.get(), kVKImageTypePNG, nullptr),
      0);
  EXPECT_EQ(FileBytes(pathFor("kept.png")),
            std::vector<uint8_t>(png->bytes(), png->bytes() + png->length()));
  EXPECT_EQ(session.encodedCount(), 0);
}

// One extraction of a document's pictures: what was asked for, in order.
struct Extraction {
  const char *name;
  int picture;  // index of the picture's source
};

struct ExtractedFiles {
  std::vector<std::string> reported;  // the reported names, in order
  std::vector<int32_t> statuses;
  std::vector<std::vector<uint8_t>> bytes;
  // Every file left in the folder once the session ended.
  std::vector<std::string> left;
};

// The names of the files under folder, sorted.
std::vector<std::string> FilesUnder(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the extractions into a fresh folder, with no session (threads 0) or
// a session of that many threads given the plan.
ExtractedFiles Extract(const std::vector<VKImageSource> &sources,
                       const std::vector<Extraction> &extractions, const std::vector<int> &planned,
                       int32_t threads) {
  ardix::testing::TemporaryDirectory folder;
  VKRef<VKFilePath> destination =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string(), true, false));
  std::unique_ptr<VKImageFileSession> session;
  if (threads > 0) {
    session = std::make_unique<VKImageFileSession>(threads);
    std::vector<VKPlannedImage> plan;
    // Workers leave their files in the destination for the writer to name.
    for (int index : planned)
      plan.push_back(
          {sources[static_cast<size_t>(index)], kVKImageTypeTIFF, folder.path().string()});
    session->planImages(std::move(plan));
  }
  VKResetExtractedImageCounter();
  ExtractedFiles files;
  std::vector<fs::path> paths;
  for (const Extraction &extraction : extractions) {
    const VKImageSource &source = sources[static_cast<size_t>(extraction.picture)];
    VKRef<VKData> data = source.load();
    VKRef<VKString> name;
    if (extraction.name != nullptr) name = VKRef<VKString>::adopt(new VKString(extraction.name));
    VKUniStr1024 reported;
    VKUniStrClear(&reported);
    VKImageInput input(data.get(), &source);
    files.statuses.push_back(VKExtractDocumentImages(name.get(), nullptr, &input, destination.get(),
                                                     &reported, kVKImageTypeTIFF, true, true, false,
                                                     false, session.get()));
    char utf8[kVKCStringBufferSize];
    VKUniStrToUTF8(&reported, utf8);
    paths.emplace_back(utf8);
    files.reported.push_back(paths.back().filename().string());
  }
  // A copy is whole once the session has ended.
  session.reset();
  for (const fs::path &path : paths) {
    files.bytes.push_back(fs::exists(path) ? FileBytes(path) : std::vector<uint8_t>());
  }
  files.left = FilesUnder(folder.path());
  return files;
}

TEST(ImageEncodingPoolTest, ThreadsWriteWhatOneThreadWrites) {
  // Pictures held in memory and in a scratch file, some with equal bytes,
  // one that does not decode.
  VKRef<VKSpillFile> spill;
  std::vector<VKImageSource> sources(7);
  sources[0].data = SeededTIFF(1);
  sources[1].data = SeededTIFF(2, 300, 40);
  sources[2].data = SeededTIFF(1);  // the bytes of picture 0
  ASSERT_TRUE(VKSpillBytes(&spill, SeededTIFF(3).get(), &sources[3].spilled));
  ASSERT_TRUE(VKSpillBytes(&spill, SeededTIFF(2, 300, 40).get(), &sources[4].spilled));
  sources[5].data = SeededPNG(4);
  sources[6].data = DataOf(std::vector<uint8_t>(64, 0x5A));

  const std::vector<Extraction> extractions = {
      {"photo.png", 0}, {"photo.png", 1}, {nullptr, 2}, {"a/b/photo", 3}, {nullptr, 4},
      {"chart.jpg", 5}, {"photo.png", 0}, {nullptr, 6}, {nullptr, 3},     {"photo.png", 4},
  };
  const ExtractedFiles plainFiles = Extract(sources, extractions, {}, 0);
  ASSERT_EQ(plainFiles.statuses[7], -7);
  ASSERT_EQ(plainFiles.reported[2], "Image01.tif");
  ASSERT_EQ(plainFiles.reported[6], "photo-4.tif");

  struct Plan {
    const char *name;
    std::vector<int> pictures;
  };
  const Plan plans[] = {
      {"the writer's order", {0, 1, 2, 3, 4, 5, 0, 6, 3, 4}},
      {"pictures missing and pictures never asked for", {1, 6, 2, 2, 5, 0, 4, 3, 1, 1}},
      {"nothing planned", {}},
  };
  for (const Plan &plan : plans) {
    for (int32_t threads : {1, 2, 4}) {
      SCOPED_TRACE(std::string(plan.name) + ", threads " + std::to_string(threads));
      const ExtractedFiles files = Extract(sources, extractions, plan.pictures, threads);
      EXPECT_EQ(files.statuses, plainFiles.statuses);
      EXPECT_EQ(files.reported, plainFiles.reported);
      EXPECT_TRUE(files.bytes == plainFiles.bytes);
      // No scratch file outlives the session.
      EXPECT_EQ(files.left, plainFiles.left);
    }
  }
}

TEST(ImageEncodingPoolTest, AnEndedPoolLeavesNothingRunning) {
  // Work planned and never asked for is dropped when the session ends.
  std::vector<VKPlannedImage> plan;
  for (int seed = 0; seed < 12; ++seed) plan.push_back({{SeededTIFF(seed), {}}, kVKImageTypeTIFF});
  VKImageSource unplanned{SeededTIFF(99), {}};
  {
    VKImageEncodingPool pool(plan, 3);
    EXPECT_FALSE(pool.take(unplanned).has_value());
    std::optional<VKEncodedImage> last = pool.take(plan.back().source);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->prepared);
    EXPECT_EQ(last->file.status, 0);
    // Earlier pictures were dropped when a later one was taken.
    EXPECT_FALSE(pool.take(plan.front().source).has_value());
  }
}

TEST(ImageFileSessionThreadsTest, TheSettingChoosesTheThreads) {
  {
    ardix::testing::ScopedEnvironmentVariable setting("ARDIX_IMAGE_THREADS", "1");
    EXPECT_EQ(VKImageFileSession::defaultThreadCount(), 1);
  }
  for (const char *ignored : {"0", "65", "two", ""}) {
    ardix::testing::ScopedEnvironmentVariable setting("ARDIX_IMAGE_THREADS", ignored);
    const int32_t threads = VKImageFileSession::defaultThreadCount();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 3);
  }
}

}  // namespace

TEST(ImageEncodingPoolTest, AWorkersFileReachesItsNameOrTheWritersStatus) {
  // Workers write finished files into a scratch folder; the writer only
  // names them. Where the scratch folder cannot be written the bytes come
  // back instead; where the name cannot be given, the caller gets the plain
  // writer's status and nothing is left behind.
  ardix::testing::TemporaryDirectory folder;
  const fs::path scratch = folder.path() / "scratch";
  fs::create_directory(scratch);
  std::vector<VKRef<VKData>> inputs;
  for (int seed = 0; seed < 4; ++seed) inputs.push_back(SeededTIFF(seed + 20, 150, 32 + seed));
  const int32_t unwritable = VKWriteImageFileAs(PathOf(folder.path() / "missing/y.tif").get(),
                                                inputs[0].get(), kVKImageTypeTIFF, 0);
  ASSERT_NE(unwritable, 0);
  auto plain = [&](VKData *data) {
    const fs::path path = folder.path() / "plain.tif";
    // The writer only ever creates its file.
    fs::remove(path);
    EXPECT_EQ(VKWriteImageFileAs(PathOf(path).get(), data, kVKImageTypeTIFF, 0), 0);
    return FileBytes(path);
  };

  struct Case {
    const char *name;
    fs::path scratchFolder;
    const char *target;  // where picture 1 is written
    int32_t status;
    int64_t encodedAhead;
  };
  const Case cases[] = {
      {"named", scratch, "b.tif", 0, 4},
      {"scratch folder missing", folder.path() / "nowhere", "b.tif", 0, 4},
      {"name refused", scratch, "missing/b.tif", unwritable, 3},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path out = folder.path() / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    {
      VKImageFileSession session(2);
      std::vector<VKPlannedImage> plan;
      for (const auto &input : inputs) {
        plan.push_back({{input, {}}, kVKImageTypeTIFF, test.scratchFolder.string()});
      }
      session.planImages(std::move(plan));
      session.waitForPlannedFiles();
      // The workers hold no reference of their own: only the plan's.
      for (const auto &input : inputs) EXPECT_EQ(input->retainCount(), 2);
      // The files made ahead wait whole in the scratch folder.
      if (test.scratchFolder == scratch) EXPECT_EQ(FilesUnder(scratch).size(), inputs.size());
      const char *names[] = {"a.tif", test.target, "c.tif", "d.tif"};
      for (size_t index = 0; index < inputs.size(); ++index) {
        const VKImageSource source{inputs[index], {}};
        const fs::path path = out / names[index];
        EXPECT_EQ(writeThrough(session, PathOf(path).get(), inputs[index].get(), kVKImageTypeTIFF,
                               &source),
                  index == 1 ? test.status : 0);
        if (index == 1 && test.status != 0) continue;
        EXPECT_EQ(FileBytes(path), plain(inputs[index].get())) << names[index];
      }
      EXPECT_EQ(session.encodedAheadCount(), test.encodedAhead);
    }
    for (const auto &input : inputs) EXPECT_EQ(input->retainCount(), 1);
    // No scratch file is left.
    if (fs::exists(test.scratchFolder)) EXPECT_TRUE(FilesUnder(test.scratchFolder).empty());
  }
}

TEST(ImageEncodingPoolTest, AFileMadeAheadForATakenNameTakesTheNextNameAsItIs) {
  // Another program has the name the writer asks for: the file a worker
  // made (in scratch, or as bytes) waits for the next name, and is not made
  // again there.
  ardix::testing::TemporaryDirectory folder;
  const fs::path scratch = folder.path() / "scratch";
  fs::create_directory(scratch);
  VKRef<VKData> input = SeededTIFF(40, 150, 36);
  const fs::path plainPath = folder.path() / "plain.tif";
  ASSERT_EQ(VKWriteImageFileAs(PathOf(plainPath).get(), input.get(), kVKImageTypeTIFF, 0), 0);
  const std::vector<uint8_t> plainBytes = FileBytes(plainPath);
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};

  for (const bool inScratch : {true, false}) {
    SCOPED_TRACE(inScratch ? "file in scratch" : "bytes in memory");
    const fs::path out = folder.path() / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    std::ofstream(out / "b.tif", std::ios::binary)
        .write(reinterpret_cast<const char *>(theirs.data()), theirs.size());
    {
      VKImageFileSession session(2);
      const VKImageSource source{input, {}};
      session.planImages({{source, kVKImageTypeTIFF, inScratch ? scratch.string() : ""}});
      session.waitForPlannedFiles();
      EXPECT_EQ(writeThrough(session, PathOf(out / "b.tif").get(), input.get(), kVKImageTypeTIFF,
                             &source),
                kVKImageFileNameTaken);
      EXPECT_EQ(writeThrough(session, PathOf(out / "b-2.tif").get(), input.get(), kVKImageTypeTIFF,
                             &source),
                0);
      EXPECT_EQ(session.encodedAheadCount(), 1);
      EXPECT_EQ(session.encodedCount(), 1);
    }
    EXPECT_EQ(FileBytes(out / "b.tif"), theirs);
    EXPECT_EQ(FileBytes(out / "b-2.tif"), plainBytes);
    EXPECT_TRUE(FilesUnder(scratch).empty());
  }
}
