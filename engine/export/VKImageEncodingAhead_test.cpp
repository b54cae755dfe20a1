#include "engine/export/VKImageEncodingAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageEncodingPool.h"
#include "engine/export/VKImageFileSession.h"
#include "engine/export/VKImageFileWriters.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKSpillFile.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/EngineData.h"
#include "testing/ImageSessionWrite.h"
#include "testing/ScopedEnvironment.h"

namespace fs = std::filesystem;
using ardix::testing::FileBytes;
using ardix::testing::PathOf;
using ardix::testing::writeThrough;

namespace {

// An uncompressed TIFF, as the PDF reader keeps its images.
VKRef<VKData> SeededOpaqueTIFF(int seed, int32_t width = 40, int32_t height = 30) {
  ardix::platform::BitmapImage image;
  EXPECT_TRUE(ardix::platform::AllocateImage(&image, width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *pixel = image.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 7 + seed);
      pixel[1] = static_cast<uint8_t>(y * 5 + seed * 3);
      pixel[2] = static_cast<uint8_t>(x ^ y);
      pixel[3] = 255;
    }
  }
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodeTIFF(image, false, std::nullopt, &bytes));
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

std::vector<uint8_t> Bytes(const char *text) {
  return {text, text + std::char_traits<char>::length(text)};
}

class ImageFileAheadTest : public ::testing::Test {
 protected:
  // A picture whose bytes wait in the scratch file, as the reader leaves it.
  VKImageSource spilledPicture(int seed) {
    VKImageSource source;
    VKRef<VKData> data = SeededOpaqueTIFF(seed);
    EXPECT_TRUE(VKSpillBytes(&spill_, data.get(), &source.spilled));
    return source;
  }

  std::shared_ptr<VKImageFileAhead> slotFor(const VKImageSource &source, uint32_t requested) {
    return std::make_shared<VKImageFileAhead>(source.spilled.file.get(), source.spilled.offset,
                                              source.spilled.length, requested, store_);
  }

  // Ends a slot with a file of the given bytes, as an encoder would.
  static void finishWith(VKImageFileAhead *slot, const VKImageSource &source, uint32_t format,
                         std::vector<uint8_t> bytes, int64_t length = -1) {
    VKRef<VKData> input = source.load();
    VKImageFileAhead::File file;
    file.targetFormat = format;
    file.hash = VKImageBytesHash(input.get());
    file.length = length >= 0 ? length : input->length();
    file.bytes = std::move(bytes);
    ASSERT_TRUE(slot->begin());
    slot->finish(std::move(file));
  }

  // Writes the picture through a session (planned with threads > 1) and
  // returns the file's bytes.
  std::vector<uint8_t> write(const VKImageSource &source, int32_t threads, uint32_t target,
                             const std::string &name) {
    VKImageFileSession session(threads);
    session.planImages({{source, target, folder_.path().string()}});
    VKRef<VKData> data = source.load();
    const fs::path path = folder_.path() / name;
    EXPECT_EQ(writeThrough(session, PathOf(path).get(), data.get(),
                           VKExtractionTarget(data.get(), target), &source),
              0);
    return FileBytes(path);
  }

  std::vector<uint8_t> plain(const VKImageSource &source, uint32_t target) {
    VKRef<VKData> data = source.load();
    const fs::path path = folder_.path() / "plain.tif";
    // The writer only ever creates its file.
    fs::remove(path);
    EXPECT_EQ(VKWriteImageFileAs(PathOf(path).get(), data.get(), target, 0), 0);
    return FileBytes(path);
  }

  ardix::testing::TemporaryDirectory folder_;
  VKRef<VKSpillFile> spill_;
  std::shared_ptr<VKImageFileAheadStore> store_ =
      std::make_shared<VKImageFileAheadStore>(kVKImageFileAheadMemory);
};

TEST_F(ImageFileAheadTest, TheWriterTakesAFileMadeFromTheseBytesForThisTarget) {
  // A slot ended with marked bytes shows whether the writer took it: the
  // writer writes a file made ahead as it is, and makes its own otherwise.
  struct Case {
    const char *name;
    int32_t threads;
    uint32_t requested;  // the format the slot was made for
    bool otherBytes;     // the slot was made from another picture's bytes
    int64_t length;      // the input length the encoder saw (-1: the true one)
    bool taken;
  };
  const Case cases[] = {
      {"planned", 2, kVKImageTypeTIFF, false, -1, true},
      {"unplanned", 1, kVKImageTypeTIFF, false, -1, true},
      {"another target, planned", 2, kVKImageTypePNG, false, -1, false},
      {"another target", 1, kVKImageTypePNG, false, -1, false},
      {"other bytes, planned", 2, kVKImageTypeTIFF, true, -1, false},
      {"other bytes", 1, kVKImageTypeTIFF, true, -1, false},
      {"another input length", 1, kVKImageTypeTIFF, false, 5, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const VKImageSource other = spilledPicture(7);
    VKImageSource source = spilledPicture(3);
    source.ahead = slotFor(test.otherBytes ? other : source, test.requested);
    finishWith(source.ahead.get(), test.otherBytes ? other : source, test.requested,
               Bytes("made ahead"), test.length);
    const std::vector<uint8_t> expected =
        test.taken ? Bytes("made ahead") : plain(source, kVKImageTypeTIFF);
    fs::remove(folder_.path() / "plain.tif");
    EXPECT_EQ(write(source, test.threads, kVKImageTypeTIFF, "a.tif"), expected);
    // Only the picture's file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
    fs::remove(folder_.path() / "a.tif");
  }
}

TEST_F(ImageFileAheadTest, FilesMadeAheadAreThePlainWritersAndFailuresFallBack) {
  // Encoded on the workers while the writer has not begun: the same bytes
  // as the plain writer. An input that does not decode, or a slot given up
  // before a worker reached it, leaves the file to the writer.
  std::vector<VKImageSource> sources;
  for (int seed = 0; seed < 6; ++seed) {
    VKImageSource source = spilledPicture(seed);
    source.ahead = slotFor(source, kVKImageTypeTIFF);
    VKEncodeImageFileAhead(source.ahead, source.load(), kVKImageTypeTIFF);
    sources.push_back(std::move(source));
  }
  VKImageSource broken;
  VKRef<VKData> garbage =
      VKRef<VKData>::adopt(new VKData(std::vector<uint8_t>(64, 0x49).data(), 64));
  ASSERT_TRUE(VKSpillBytes(&spill_, garbage.get(), &broken.spilled));
  broken.ahead = slotFor(broken, kVKImageTypeTIFF);
  VKEncodeImageFileAhead(broken.ahead, std::move(garbage), kVKImageTypeTIFF);
  VKWaitForImageFilesAhead();
  EXPECT_FALSE(broken.ahead->take().has_value());

  for (size_t index = 0; index < sources.size(); ++index) {
    SCOPED_TRACE(index);
    const std::vector<uint8_t> expected = plain(sources[index], kVKImageTypeTIFF);
    if (index % 2 == 0) {
      std::optional<VKImageFileAhead::File> file = sources[index].ahead->take();
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(file->bytes, expected);
      EXPECT_EQ(file->targetFormat, kVKImageTypeTIFF);
      EXPECT_EQ(file->hash, VKImageBytesHash(sources[index].load().get()));
      // Taken once only.
      EXPECT_FALSE(sources[index].ahead->take().has_value());
    } else {
      EXPECT_EQ(write(sources[index], 2, kVKImageTypeTIFF, "b.tif"), expected);
      fs::remove(folder_.path() / "b.tif");
    }
  }

  // Given up before it began: the encoder leaves it.
  VKImageSource late = spilledPicture(9);
  late.ahead = slotFor(late, kVKImageTypeTIFF);
  EXPECT_FALSE(late.ahead->take().has_value());
  EXPECT_FALSE(late.ahead->begin());
  VKEncodeImageFileAhead(late.ahead, late.load(), kVKImageTypeTIFF);
  VKWaitForImageFilesAhead();
  EXPECT_FALSE(late.ahead->take().has_value());
  EXPECT_EQ(store_->bytesInMemory(), 0);
}

TEST_F(ImageFileAheadTest, ARepeatedPictureIsEncodedOnceAndCopiedByTheWriter) {
  std::vector<VKImageSource> sources;
  for (int seed : {5, 5, 6}) {
    VKImageSource source = spilledPicture(seed);
    source.ahead = slotFor(source, kVKImageTypeTIFF);
    VKEncodeImageFileAhead(source.ahead, source.load(), kVKImageTypeTIFF);
    sources.push_back(std::move(source));
  }
  VKWaitForImageFilesAhead();
  VKImageFileSession session(2);
  std::vector<VKPlannedImage> plan;
  for (const VKImageSource &source : sources) plan.push_back({source, kVKImageTypeTIFF, ""});
  session.planImages(std::move(plan));
  auto pathOf = [&](size_t index) {
    return folder_.path() / ("r" + std::to_string(index) + ".tif");
  };
  for (size_t index = 0; index < sources.size(); ++index) {
    SCOPED_TRACE(index);
    VKRef<VKData> data = sources[index].load();
    EXPECT_EQ(writeThrough(session, PathOf(pathOf(index)).get(), data.get(), kVKImageTypeTIFF,
                           &sources[index]),
              0);
  }
  // The copy is whole once the session finishes its files.
  EXPECT_EQ(session.finishFiles(), 0);
  for (size_t index = 0; index < sources.size(); ++index) {
    EXPECT_EQ(FileBytes(pathOf(index)), plain(sources[index], kVKImageTypeTIFF)) << index;
  }
  // Of the equal pair only one was made ahead; the other file is a copy.
  EXPECT_EQ(session.encodedAheadCount(), 2);
  EXPECT_EQ(session.copiedCount(), 1);
}

// Completes a picture's bytes when run, as the reader's deferred image rows
// do: copies the true bytes over the area left unfilled.
class CopyFill : public VKImageBytesFill {
 public:
  CopyFill(uint8_t *area, std::vector<uint8_t> bytes, int64_t held = 0, int64_t pending = 0)
      : area_(area), bytes_(std::move(bytes)), held_(held), pending_(pending) {}
  void run() noexcept override {
    if (area_ != nullptr) memcpy(area_, bytes_.data(), bytes_.size());
    area_ = nullptr;
    pending_ = 0;
  }
  int64_t heldBytes() const override { return held_; }
  int64_t pendingBytes() const override { return pending_; }

 private:
  uint8_t *area_;
  std::vector<uint8_t> bytes_;
  int64_t held_;
  int64_t pending_;
};

// The picture's bytes with everything past its first 16 cleared (the TIFF
// area a deferred conversion leaves), and the fill that restores them.
std::pair<VKRef<VKData>, std::unique_ptr<VKImageBytesFill>> Unfilled(const VKData *whole) {
  auto data = VKRef<VKData>::adopt(new VKData(whole->bytes(), whole->length()));
  std::vector<uint8_t> rest(whole->bytes() + 16, whole->bytes() + whole->length());
  memset(data->bytes() + 16, 0, rest.size());
  auto fill = std::make_unique<CopyFill>(data->bytes() + 16, std::move(rest));
  return {std::move(data), std::move(fill)};
}

TEST_F(ImageFileAheadTest, BytesAreCompletedBeforeTheirBlockIsWrittenAndEncoded) {
  // The worker runs the fill first: the scratch block and the file made
  // ahead are those of the complete bytes.
  VKRef<VKData> whole = SeededOpaqueTIFF(4);
  VKImageSource source;
  ASSERT_TRUE(VKReserveSpilledBytes(&spill_, whole->length(), &source.spilled));
  source.ahead = slotFor(source, kVKImageTypeTIFF);
  auto [data, fill] = Unfilled(whole.get());
  VKEncodeImageFileAhead(source.ahead, std::move(data), kVKImageTypeTIFF, source.spilled.file.get(),
                         source.spilled.offset, std::move(fill));
  VKWaitForImageFilesAhead();
  VKRef<VKData> spilled = source.load();
  ASSERT_TRUE(spilled);
  EXPECT_EQ(std::vector<uint8_t>(spilled->bytes(), spilled->bytes() + spilled->length()),
            std::vector<uint8_t>(whole->bytes(), whole->bytes() + whole->length()));
  std::optional<VKImageFileAhead::File> file = source.ahead->take();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes, plain(source, kVKImageTypeTIFF));
}

TEST_F(ImageFileAheadTest, TheScratchBlockIsFilledWhicheverWayTheSlotEnds) {
  // The worker makes the file before it writes the picture's bytes to the
  // scratch file, and hands the scratch file the hash it made: whether the
  // slot ends with a file, with none (a repeated picture, bytes that are no
  // image), was given up, or lost its picture, the block is filled with the
  // completed bytes and keeps their hash.
  enum class Slot { kKept, kGivenUp, kGone };
  struct Case {
    const char *name;
    int seed;  // -1: bytes that are no image
    Slot slot;
    bool made;  // the slot ends with the plain writer's file
  };
  const Case cases[] = {
      {"made", 12, Slot::kKept, true},      {"repeated", 12, Slot::kKept, false},
      {"no image", -1, Slot::kKept, false}, {"given up", 13, Slot::kGivenUp, false},
      {"gone", 14, Slot::kGone, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    VKRef<VKData> whole =
        test.seed >= 0
            ? SeededOpaqueTIFF(test.seed)
            : VKRef<VKData>::adopt(new VKData(std::vector<uint8_t>(6000, 0x49).data(), 6000));
    VKImageSource source;
    ASSERT_TRUE(VKReserveSpilledBytes(&spill_, whole->length(), &source.spilled));
    std::shared_ptr<VKImageFileAhead> slot = slotFor(source, kVKImageTypeTIFF);
    if (test.slot == Slot::kGivenUp) EXPECT_FALSE(slot->take().has_value());
    std::shared_ptr<VKImageFileAhead> handed = slot;
    // A picture let go leaves the job the slot's only holder.
    if (test.slot == Slot::kGone) slot.reset();
    auto [data, fill] = Unfilled(whole.get());
    VKEncodeImageFileAhead(std::move(handed), std::move(data), kVKImageTypeTIFF,
                           source.spilled.file.get(), source.spilled.offset, std::move(fill));
    VKWaitForImageFilesAhead();
    VKRef<VKData> spilled = source.load();
    ASSERT_TRUE(spilled);
    EXPECT_EQ(std::vector<uint8_t>(spilled->bytes(), spilled->bytes() + spilled->length()),
              std::vector<uint8_t>(whole->bytes(), whole->bytes() + whole->length()));
    EXPECT_EQ(spill_->storedHash(source.spilled.offset, source.spilled.length),
              VKSpillFile::hashBytes(whole->bytes(), whole->length()));
    if (test.slot == Slot::kGone) continue;
    std::optional<VKImageFileAhead::File> file = slot->take();
    ASSERT_EQ(file.has_value(), test.made);
    if (!test.made) continue;
    EXPECT_EQ(file->bytes, plain(source, kVKImageTypeTIFF));
    EXPECT_EQ(file->hash, VKImageBytesHash(whole.get()));
  }
}

// Runs until released; tells when it has begun.
class BlockingFill : public VKImageBytesFill {
 public:
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int32_t begun = 0;
    bool open = false;
  };
  explicit BlockingFill(Gate *gate) : gate_(gate) {}
  void run() noexcept override {
    std::unique_lock<std::mutex> guard(gate_->lock);
    ++gate_->begun;
    gate_->changed.notify_all();
    gate_->changed.wait(guard, [this] { return gate_->open; });
  }
  int64_t heldBytes() const override { return 0; }

 private:
  Gate *gate_;
};

VKRef<VKData> input() { return VKRef<VKData>::adopt(new VKData(Bytes("input").data(), 5)); }

std::shared_ptr<VKImageFileAhead> slot() {
  return std::make_shared<VKImageFileAhead>(nullptr, 0, 5, kVKImageTypeTIFF, nullptr);
}

// Input too large to wait for a busy worker: each such job has one woken.
VKRef<VKData> largeInput() { return VKRef<VKData>::adopt(new VKData(1, 128 << 10, 0, 1, true)); }

// Every worker busy until the gate opens: what follows waits in the queue.
void occupyWorkers(BlockingFill::Gate *gate, int32_t workers) {
  for (int32_t index = 0; index < workers; ++index) {
    VKEncodeImageFileAhead(slot(), largeInput(), kVKImageTypeTIFF, nullptr, -1,
                           std::make_unique<BlockingFill>(gate));
  }
  std::unique_lock<std::mutex> guard(gate->lock);
  gate->changed.wait(guard, [&] { return gate->begun == workers; });
}

void openGate(BlockingFill::Gate *gate) {
  {
    std::lock_guard<std::mutex> guard(gate->lock);
    gate->open = true;
  }
  gate->changed.notify_all();
}

// Waits at the gate, then completes the bytes.
class GatedFill : public VKImageBytesFill {
 public:
  GatedFill(BlockingFill::Gate *gate, std::unique_ptr<VKImageBytesFill> fill)
      : gate_(gate), fill_(std::move(fill)) {}
  void run() noexcept override {
    gate_.run();
    fill_->run();
  }
  int64_t heldBytes() const override { return fill_->heldBytes(); }

 private:
  BlockingFill gate_;
  std::unique_ptr<VKImageBytesFill> fill_;
};

TEST_F(ImageFileAheadTest, AWriterReachingAPictureWhileItsBytesAreCompletedWaitsForItsFile) {
  // The worker has begun the picture but is still completing its bytes
  // when the writer takes the slot: the writer gets the file made ahead
  // rather than giving it up and reading the bytes back to make it again.
  if (VKImageFileSession::defaultThreadCount() <= 1) GTEST_SKIP() << "no encoding workers";
  VKRef<VKData> whole = SeededOpaqueTIFF(4);
  VKImageSource source;
  ASSERT_TRUE(VKReserveSpilledBytes(&spill_, whole->length(), &source.spilled));
  source.ahead = slotFor(source, kVKImageTypeTIFF);
  auto [data, fill] = Unfilled(whole.get());
  BlockingFill::Gate gate;
  VKEncodeImageFileAhead(source.ahead, std::move(data), kVKImageTypeTIFF, source.spilled.file.get(),
                         source.spilled.offset,
                         std::make_unique<GatedFill>(&gate, std::move(fill)));
  {
    std::unique_lock<std::mutex> guard(gate.lock);
    gate.changed.wait(guard, [&] { return gate.begun == 1; });
  }
  std::optional<VKImageFileAhead::File> file;
  std::thread writer([&] { file = source.ahead->take(); });
  // The writer reaches the slot while the bytes are still being completed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  openGate(&gate);
  writer.join();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes, plain(source, kVKImageTypeTIFF));
}

TEST_F(ImageFileAheadTest, AWriterReachingAPictureStillQueuedWaitsForItsFile) {
  // Every worker is busy when the picture is handed over: the writer
  // taking its slot meanwhile waits for the file made ahead, rather than
  // giving the slot up to read the bytes back and make the file again.
  const int32_t workers = VKImageFileSession::defaultThreadCount();
  if (workers <= 1) GTEST_SKIP() << "no encoding workers";
  BlockingFill::Gate gate;
  occupyWorkers(&gate, workers);
  VKRef<VKData> whole = SeededOpaqueTIFF(6);
  VKImageSource source;
  ASSERT_TRUE(VKReserveSpilledBytes(&spill_, whole->length(), &source.spilled));
  source.ahead = slotFor(source, kVKImageTypeTIFF);
  auto [data, fill] = Unfilled(whole.get());
  VKEncodeImageFileAhead(source.ahead, std::move(data), kVKImageTypeTIFF, source.spilled.file.get(),
                         source.spilled.offset, std::move(fill));
  std::optional<VKImageFileAhead::File> file;
  std::thread writer([&] { file = source.ahead->take(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  openGate(&gate);
  writer.join();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes, plain(source, kVKImageTypeTIFF));
  VKWaitForImageFilesAhead();
}

TEST_F(ImageFileAheadTest, AWriterNamesAPicturesFormatWhileItsBlockIsStillToBeWritten) {
  // Every worker is busy when a complete picture is handed over, so its
  // scratch block is not yet written: the writer still reads its first
  // bytes and length at once, the same as once the block is written, and
  // then takes the file made ahead.
  using namespace std::chrono_literals;
  const int32_t workers = VKImageFileSession::defaultThreadCount();
  if (workers <= 1) GTEST_SKIP() << "no encoding workers";
  BlockingFill::Gate gate;
  occupyWorkers(&gate, workers);
  VKRef<VKData> whole = SeededOpaqueTIFF(8);
  VKImageSource source;
  ASSERT_TRUE(VKReserveSpilledBytes(&spill_, whole->length(), &source.spilled));
  source.ahead = slotFor(source, kVKImageTypeTIFF);
  VKEncodeImageFileAhead(source.ahead,
                         VKRef<VKData>::adopt(new VKData(whole->bytes(), whole->length())),
                         kVKImageTypeTIFF, source.spilled.file.get(), source.spilled.offset);
  const std::vector<uint8_t> head(whole->bytes(), whole->bytes() + 16);
  auto named = std::async(std::launch::async, [&source] {
    VKImageInput input(nullptr, &source);
    const VKData *first = input.head();
    return std::make_pair(
        input.length(), first != nullptr
                            ? std::vector<uint8_t>(first->bytes(), first->bytes() + first->length())
                            : std::vector<uint8_t>());
  });
  const bool answered = named.wait_for(5s) == std::future_status::ready;
  openGate(&gate);
  EXPECT_TRUE(answered) << "the first bytes waited for the block";
  const auto [length, first] = named.get();
  EXPECT_EQ(length, whole->length());
  EXPECT_EQ(first, head);
  VKWaitForImageFilesAhead();
  VKImageInput stored(nullptr, &source);
  ASSERT_NE(stored.head(), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(stored.head()->bytes(),
                                 stored.head()->bytes() + stored.head()->length()),
            head);
  ASSERT_NE(stored.whole(), nullptr);
  EXPECT_EQ(memcmp(stored.whole()->bytes(), whole->bytes(), static_cast<size_t>(whole->length())),
            0);
  std::optional<VKImageFileAhead::File> file = source.ahead->take();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes, plain(source, kVKImageTypeTIFF));
}

TEST(ImageFileAheadWakeTest, JobsHandedOverInARowReachEveryWorker) {
  // Jobs handed over in a row that are not short reach a worker each,
  // woken by the reader or by the worker woken before: as many jobs as
  // workers, each held until all have begun, still all run at once, round
  // after round (the workers falling asleep between rounds). Then short
  // jobs handed over while one worker is held all run: a few wait for it,
  // the rest have workers woken.

  const int32_t workers = VKImageFileSession::defaultThreadCount();
  if (workers <= 1) GTEST_SKIP() << "no encoding workers";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    BlockingFill::Gate gate;
    for (int32_t index = 0; index < workers; ++index) {
      VKEncodeImageFileAhead(slot(), largeInput(), kVKImageTypeTIFF, nullptr, -1,
                             std::make_unique<BlockingFill>(&gate));
    }
    bool allBegun = false;
    {
      std::unique_lock<std::mutex> guard(gate.lock);
      allBegun = gate.changed.wait_for(guard, std::chrono::seconds(20),
                                       [&] { return gate.begun == workers; });
    }
    openGate(&gate);
    ASSERT_TRUE(allBegun) << "a job waited while a worker slept";
    VKWaitForImageFilesAhead();
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  BlockingFill::Gate held;
  VKEncodeImageFileAhead(slot(), largeInput(), kVKImageTypeTIFF, nullptr, -1,
                         std::make_unique<BlockingFill>(&held));
  {
    std::unique_lock<std::mutex> guard(held.lock);
    held.changed.wait(guard, [&] { return held.begun == 1; });
  }
  std::vector<std::shared_ptr<VKImageFileAhead>> slots;
  for (int index = 0; index < 200; ++index) {
    slots.push_back(slot());
    VKEncodeImageFileAhead(slots.back(), input(), kVKImageTypeTIFF, nullptr, -1,
                           std::make_unique<CopyFill>(nullptr, std::vector<uint8_t>()));
  }
  // The last one handed over is not one of the few left to the held worker.
  std::atomic<bool> lastRan{false};
  std::thread taking([&] {
    slots.back()->take();
    lastRan = true;
  });
  for (int wait = 0; wait < 1000 && !lastRan; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  openGate(&held);
  taking.join();
  EXPECT_TRUE(lastRan) << "short jobs waited for a held worker";
  VKWaitForImageFilesAhead();
}

TEST(ImageFileAheadBoundTest, BytesAFillHoldsCountAgainstTheWaitingBound) {
  const int32_t workers = VKImageFileSession::defaultThreadCount();
  if (workers <= 1) GTEST_SKIP() << "no encoding workers";
  BlockingFill::Gate gate;
  occupyWorkers(&gate, workers);
  // Five input bytes, but a fill holding the whole bound: let in alone.
  VKEncodeImageFileAhead(
      slot(), input(), kVKImageTypeTIFF, nullptr, -1,
      std::make_unique<CopyFill>(nullptr, std::vector<uint8_t>(), int64_t{8} << 20));
  // The next hand-over waits until the workers take it.
  std::atomic<bool> added{false};
  std::thread next([&] {
    VKEncodeImageFileAhead(slot(), input(), kVKImageTypeTIFF);
    added = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(added.load());
  openGate(&gate);
  next.join();
  EXPECT_TRUE(added.load());
  VKWaitForImageFilesAhead();
}

TEST(ImageFileAheadBoundTest, AnAreaAFillHasStillToWriteTakesNoRoom) {
  const int32_t workers = VKImageFileSession::defaultThreadCount();
  if (workers <= 1) GTEST_SKIP() << "no encoding workers";
  BlockingFill::Gate gate;
  occupyWorkers(&gate, workers);
  // Two pictures each as large as the bound, whose areas their fills have
  // still to write: both wait in the queue at once, the second not held up.
  const int64_t bound = int64_t{8} << 20;
  std::atomic<int32_t> added{0};
  std::thread handing([&] {
    for (int32_t index = 0; index < 2; ++index) {
      VKEncodeImageFileAhead(slot(), VKRef<VKData>::adopt(new VKData(1, bound, 0, 1, false)),
                             kVKImageTypeTIFF, nullptr, -1,
                             std::make_unique<CopyFill>(nullptr, std::vector<uint8_t>(), 0, bound));
      ++added;
    }
  });
  for (int32_t wait = 0; wait < 100 && added.load() < 2; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(added.load(), 2);
  // Such areas are bounded all the same (256 MiB): a third, of 250 MiB,
  // waits for the workers.
  std::atomic<bool> third{false};
  std::thread large([&] {
    const int64_t area = int64_t{250} << 20;
    VKEncodeImageFileAhead(slot(), VKRef<VKData>::adopt(new VKData(1, area, 0, 1, false)),
                           kVKImageTypeTIFF, nullptr, -1,
                           std::make_unique<CopyFill>(nullptr, std::vector<uint8_t>(), 0, area));
    third = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(third.load());
  openGate(&gate);
  handing.join();
  large.join();
  EXPECT_TRUE(third.load());
  VKWaitForImageFilesAhead();
}

TEST(ImageFileAheadStoreTest, FilesPastTheMemoryBoundWaitInTheScratchFile) {
  auto store = std::make_shared<VKImageFileAheadStore>(10);
  std::vector<std::vector<uint8_t>> files = {Bytes("0123456"), Bytes("abcdef"), Bytes("xyz"),
                                             Bytes("long enough to pass the bound")};
  std::vector<VKImageFileAheadStore::Held> held(files.size());
  for (size_t index = 0; index < files.size(); ++index) {
    ASSERT_TRUE(store->keep(files[index], &held[index]));
    EXPECT_LE(store->bytesInMemory(), 10);
  }
  EXPECT_EQ(store->bytesInMemory(), 10);  // "0123456" and "xyz"
  EXPECT_GE(held[1].offset, 0);
  EXPECT_GE(held[3].offset, 0);
  for (size_t index : {3, 0, 1}) {
    std::optional<std::vector<uint8_t>> back = store->give(&held[index]);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, files[index]);
  }
  EXPECT_EQ(store->bytesInMemory(), 3);
  store->discard(&held[2]);
  EXPECT_EQ(store->bytesInMemory(), 0);
}

}  // namespace
