// The shared Publisher samples through open, prepare and read, and damaged
// copies of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// A reader whose progress says stop from the start.
class CancelledReader : public vkReader::VK_MSPubReader {
 public:
  explicit CancelledReader(VKFilePath *path) : VK_MSPubReader(path, nullptr) {}
  // read asks this before its first step, so it returns the cancelled status without converting
  // anything.
  bool stepProgress() override { return true; }

 protected:
  ~CancelledReader() override = default;
};

// A file that cannot be opened gives an empty vector, which the caller has to check for.
std::vector<uint8_t> fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
}

VKRef<VKInputStream> memoryStream(const std::vector<uint8_t> &bytes) {
  return VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949));
}

// Open, prepare and read as the conversion does; the status of the first
// step that fails, or of the read.
int32_t readBytes(const std::vector<uint8_t> &bytes) {
  auto stream = memoryStream(bytes);
  // No path is needed here, since the document is read from the memory stream; adopt takes over
  // the reference that create returns.
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
  const int32_t opened = reader->openFile(stream.get());
  // A failed open has already released its parser, delegate and container, so nothing needs
  // closing on this path.
  if (opened != 0) return opened;
  reader->prepareToRead();
  const int32_t status = reader->read();
  reader->closeFile();
  return status;
}

// The expected file version is the Publisher version code times 256, as the reader sets it: 2003
// gives 512768.
struct Sample {
  const char *name;
  int32_t fileVersion;
  int32_t pages;  // pub2raw's startPage count
};

// Three tests run over this table. A sample added here must have pages of 8.5 by 11 inches, and at
// least one entry must keep a story in linked frames, or the thread test fails.
const Sample kReadable[] = {
    {"libmspub-11.0-table-merged.pub", 2003 * 256, 1},
    {"libmspub-12.0-REG-TST2-pub97-to-pub2007.pub", 2007 * 256, 4},
    {"libmspub-14.0-REG-TXT1-pub2010.pub", 2010 * 256, 1},
};

// Takes each sample through the full order of calls: open, prepare, read, close. The page size and
// version are checked before the read, because the parse in openFile already supplies them.
TEST(VK_MSPubReaderCorpus, ReadableSamplesOpenAndRead) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  for (const Sample &sample : kReadable) {
    SCOPED_TRACE(sample.name);
    auto path =
        VKRef<VKFilePath>::adopt(new VKFilePath((folder / sample.name).string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->loadIntoMemory());
    auto reader = VKRef<vkReader::VK_MSPubReader>::adopt(
        vkReader::VK_MSPubReader::create(path.get(), nullptr));
    ASSERT_EQ(reader->openFile(stream.get()), 0);
    EXPECT_FALSE(reader->refusedOlderFormat());
    EXPECT_EQ(reader->fileVersion, sample.fileVersion);
    EXPECT_EQ(reader->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypePublisher));
    // Letter size in points: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_DOUBLE_EQ(reader->dataRec->documentPreference.PageWidth, 612);
    EXPECT_DOUBLE_EQ(reader->dataRec->documentPreference.PageHeight, 792);
    EXPECT_EQ(reader->pageCount(), sample.pages);
    // The progress total is two steps per spread plus two, with one spread per page, so the
    // four-page sample gives 10 and the others 4.
    EXPECT_EQ(reader->prepareToRead(), 2 * int64_t{sample.pages} + 2);
    EXPECT_EQ(reader->dataRec->pageCount, sample.pages);
    ASSERT_EQ(reader->read(), 0);
    EXPECT_TRUE(reader->loaded);
    ASSERT_NE(reader->masterSpreads(), nullptr);
    // read adds a default master spread, and below a default spread, when the conversion made
    // none, so even an empty document has one of each.
    EXPECT_GE(reader->masterSpreads()->count(), 1);
    ASSERT_NE(reader->spreads(), nullptr);
    EXPECT_GE(reader->spreads()->count(), 1);
    reader->closeFile();
    EXPECT_EQ(reader->parser(), nullptr);
    EXPECT_EQ(reader->delegate(), nullptr);
  }
}

// openFile returns -1 for a damaged file as well as for an old one, so the status alone does not
// show the reason; the flag does.
TEST(VK_MSPubReaderCorpus, OlderFormatsAreRefused) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  for (const char *name :
       {"libmspub-2.0-origami.pub", "libmspub-8.0-test97.pub", "libmspub-9.0-text-format.pub"}) {
    SCOPED_TRACE(name);
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath((folder / name).string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream);
    auto reader = VKRef<vkReader::VK_MSPubReader>::adopt(
        vkReader::VK_MSPubReader::create(path.get(), nullptr));
    EXPECT_EQ(reader->openFile(stream.get()), -1);
    // The refusal knows why: the file is from before Publisher 2002.
    EXPECT_TRUE(reader->refusedOlderFormat());
    // The failed open has already dropped these objects, before any call to closeFile. The refusal
    // flag outlives them because the document keeps its own copy.
    EXPECT_EQ(reader->parser(), nullptr);
    EXPECT_EQ(reader->delegate(), nullptr);
    reader->closeFile();
    // Closing again must be harmless, since every pointer is nulled when it is released.
    reader->closeFile();
  }
}

// The text frames of every spread, by the story they show, in spread order.
std::map<const VKStoryRec *, std::vector<const VKPageItem *>> framesByStory(
    const VKBinaryDict *spreads) {
  // Keys and frames are pointers lent by the model, so the map is usable only while the reader
  // lives. Stories are ordered by address, which can differ between runs, but the frames of one
  // story keep spread, layer and item order.
  std::map<const VKStoryRec *, std::vector<const VKPageItem *>> frames;
  for (int64_t s = 0; spreads != nullptr && s < spreads->count(); ++s) {
    const auto *spread = static_cast<const VKSpread *>(spreads->objectAtIndex(s));
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
      const VKArray *items =
          static_cast<const VKSpreadLayer *>(layers->objectAtIndex(l))->record.items.get();
      for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
        const auto *item = static_cast<const VKPageItem *>(items->objectAtIndex(i));
        // Each item is expected to have a story link; an item that shows no text has a null story
        // in it and is left out.
        if (item->record.storyLink->story != nullptr)
          frames[item->record.storyLink->story].push_back(item);
      }
    }
  }
  return frames;
}

// A story shown in several linked frames is one story threaded through
// them: the first frame holds its text, each frame names its neighbours.
TEST(VK_MSPubReaderCorpus, LinkedFramesShareOneThreadedStory) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  // Counts the stories that were really checked, so that the test cannot pass just because no
  // sample had linked frames.
  int threaded = 0;
  for (const Sample &sample : kReadable) {
    SCOPED_TRACE(sample.name);
    auto path =
        VKRef<VKFilePath>::adopt(new VKFilePath((folder / sample.name).string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream);
    auto reader = VKRef<vkReader::VK_MSPubReader>::adopt(
        vkReader::VK_MSPubReader::create(path.get(), nullptr));
    ASSERT_EQ(reader->openFile(stream.get()), 0);
    reader->prepareToRead();
    ASSERT_EQ(reader->read(), 0);
    for (const auto &[story, frames] : framesByStory(reader->spreads())) {
      // A story shown by a frame must also be registered in the document's story dictionary under
      // its own id.
      ASSERT_NE(reader->dataRec->stories->objectForKey(story->Self), nullptr);
      if (frames.size() < 2) continue;
      ++threaded;
      std::set<int32_t> ids;
      const VKPageItem *first = nullptr;
      for (const VKPageItem *frame : frames) {
        ids.insert(frame->record.Self);
        // A previous frame of 0 means no predecessor, which marks the head of the thread; exactly
        // one frame may have it.
        if (frame->record.storyLink->PreviousTextFrame == 0) {
          EXPECT_EQ(first, nullptr) << "two frames start the thread";
          first = frame;
        }
      }
      ASSERT_NE(first, nullptr);
      // The head carries the length of the whole text, and the walk below expects 0 on every later
      // frame, so no text is counted twice.
      EXPECT_EQ(first->record.storyLink->textLength, story->textLength);
      // Following the thread from its first frame meets every frame once.
      std::map<int32_t, const VKPageItem *> byId;
      for (const VKPageItem *frame : frames) byId[frame->record.Self] = frame;
      size_t walked = 0;
      int32_t previous = 0;
      // The bound ends a thread that loops back on itself: with 3 frames a cycle stops at walked =
      // 4, which then fails the comparison with 3.
      for (const VKPageItem *frame = first; frame != nullptr && walked <= frames.size(); ++walked) {
        EXPECT_EQ(frame->record.storyLink->PreviousTextFrame, previous);
        if (frame != first) EXPECT_EQ(frame->record.storyLink->textLength, 0);
        previous = frame->record.Self;
        const int32_t next = frame->record.storyLink->NextTextFrame;
        // A link to a frame outside this story's set ends the walk early, so the count comes out
        // too small and the test fails.
        frame = next != 0 && byId.count(next) ? byId[next] : nullptr;
      }
      EXPECT_EQ(walked, frames.size());
    }
    reader->closeFile();
  }
  EXPECT_GT(threaded, 0) << "no sample has linked frames";
}

// The shapes page of the 2007 sample: its ellipse and circle become ovals
// and the shapes with outlines polygons, their points inside their items'
// bounds, the rest rectangles.
TEST(VK_MSPubReaderCorpus, EllipsesAndOutlinedShapesKeepTheirShape) {
  const fs::path file =
      ardix::testing::corpusFile("pub/libmspub-12.0-REG-TST2-pub97-to-pub2007.pub");
  ARDIX_REQUIRE_SHARED(file);
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(file.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
  ASSERT_TRUE(stream);
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(path.get(), nullptr));
  ASSERT_EQ(reader->openFile(stream.get()), 0);
  reader->prepareToRead();
  ASSERT_EQ(reader->read(), 0);
  // Asserted rather than expected, because the next line takes the fourth spread by its zero-based
  // index 3.
  ASSERT_EQ(reader->spreads()->count(), 4);
  const auto *spread = static_cast<const VKSpread *>(reader->spreads()->objectAtIndex(3));
  int ovals = 0, polygons = 0, rectangles = 0;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
    const VKArray *items =
        static_cast<const VKSpreadLayer *>(layers->objectAtIndex(l))->record.items.get();
    for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
      const VKPageItemRec &item = static_cast<const VKPageItem *>(items->objectAtIndex(i))->record;
      // Lines have no oval, polygon or rectangle outline to judge and enter none of the three
      // tallies.
      if (item.shapeCode == kVKPageItemShapeLine) continue;
      if ((item.itemFlags & kVKPageItemPolygonOrOval) == 0) {
        ++rectangles;
        continue;
      }
      // An item flagged as polygon or oval must own a path shape; the assertion stops the test
      // before the reference below would use a null one.
      ASSERT_TRUE(item.pathShape);
      const VKShapeRec &shape = item.pathShape->record;
      (item.shapeCode == kVKPageItemShapeOval ? ovals : polygons) += 1;
      // The item's shape code and the ellipse flag of its path shape record the same fact
      // separately, so they must agree in both directions.
      EXPECT_EQ(item.shapeCode == kVKPageItemShapeOval, (shape.flags & kVKShapeEllipse) != 0);
      const VKRect &b = item.geometricBounds;
      for (int64_t p = 0; p < shape.paths->count(); ++p) {
        const auto *pathRec = &static_cast<const VKPath *>(shape.paths->objectAtIndex(p))->record;
        // The points are held as raw bytes in a data array whose count is used here as the number
        // of points, not of bytes.
        const auto *points = reinterpret_cast<const VKPathPoint *>(pathRec->points->bytes());
        for (int64_t n = 0; n < pathRec->points->count(); ++n) {
          // The small tolerance absorbs floating-point rounding for points lying exactly on an
          // edge. Only anchors are checked, and top is the smaller y value.
          EXPECT_GE(points[n].anchor.x, b.left - 1e-6);
          EXPECT_LE(points[n].anchor.x, b.right + 1e-6);
          EXPECT_GE(points[n].anchor.y, b.top - 1e-6);
          EXPECT_LE(points[n].anchor.y, b.bottom + 1e-6);
        }
      }
    }
  }
  // The ovals are counted exactly, while polygons and rectangles have only lower limits.
  EXPECT_EQ(ovals, 2);
  // Triangles, diamond, pentagon, hexagon, octagon, trapezoid, cube, an
  // arc and the ribbon drawn by its vertices.
  EXPECT_GE(polygons, 10);
  EXPECT_GT(rectangles, 0) << "shapes without an outline of their own stay rectangles";
  reader->closeFile();
}

TEST(VK_MSPubReaderCorpus, CancelBeforeReadLeavesTheModelUntouched) {
  const fs::path file = ardix::testing::corpusFile("pub/libmspub-14.0-REG-TXT1-pub2010.pub");
  ARDIX_REQUIRE_SHARED(file);
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(file.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
  ASSERT_TRUE(stream);
  auto reader = VKRef<CancelledReader>::adopt(new CancelledReader(path.get()));
  ASSERT_EQ(reader->openFile(stream.get()), 0);
  reader->prepareToRead();
  // Remembered before the read, so that the test compares the state before and after instead of
  // assuming that a new document has no spreads.
  const bool hadSpreads = reader->spreads() != nullptr && reader->spreads()->count() > 0;
  EXPECT_EQ(reader->read(), kVKStatusCancelled);
  // The document is marked loaded only near the end of read, which a cancelled run never reaches.
  EXPECT_FALSE(reader->loaded);
  EXPECT_EQ(reader->spreads() != nullptr && reader->spreads()->count() > 0, hadSpreads);
  // Even the default master spread is added only after the cancel check, so none may be present.
  EXPECT_TRUE(reader->masterSpreads() == nullptr || reader->masterSpreads()->count() == 0);
}

// Truncated copies and copies with flipped bytes end with a status; the
// sanitizers catch what goes wrong on the way.
TEST(VK_MSPubReaderCorpus, DamagedCopiesEndWithAStatus) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  // The fixed seed repeats the same damage on each run with one standard library; the distribution
  // used below may pick other places under another library. All samples draw from this one
  // generator, so adding or reordering samples changes the damage done to those after them.
  std::mt19937 random(91);
  for (const Sample &sample : kReadable) {
    SCOPED_TRACE(sample.name);
    const std::vector<uint8_t> bytes = fileBytes(folder / sample.name);
    ASSERT_FALSE(bytes.empty());
    // The cuts fall inside the 512-byte compound-file header, right after it, halfway through the
    // file and one byte before its end.
    for (size_t cut : {size_t{100}, size_t{512}, bytes.size() / 2, bytes.size() - 1}) {
      const std::vector<uint8_t> truncated(bytes.begin(),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      const int32_t status = readBytes(truncated);
      // Either result is accepted, since some damage may leave the file readable; any other
      // status, the cancelled one included, fails.
      EXPECT_TRUE(status == 0 || status == -1) << "cut at " << cut << ": " << status;
    }
    for (int round = 0; round < 6; ++round) {
      // Each round starts from the intact bytes, so damage does not build up from one round to the
      // next.
      std::vector<uint8_t> flipped = bytes;
      // Beyond the compound-file header, where the streams and their
      // directory lie.
      std::uniform_int_distribution<size_t> place(512, bytes.size() - 1);
      // The XOR value lies between 1 and 255 and is never 0, so each flip changes the byte it
      // hits; at most 16 bytes differ from the sample.
      for (int flip = 0; flip < 16; ++flip)
        flipped[place(random)] ^= static_cast<uint8_t>(1 + random() % 255);
      const int32_t status = readBytes(flipped);
      EXPECT_TRUE(status == 0 || status == -1) << "round " << round << ": " << status;
    }
  }
}

}  // namespace
