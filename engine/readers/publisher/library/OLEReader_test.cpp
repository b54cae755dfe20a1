// The compound-file reader on files built here: lookups, unit sizes, reads at
// the end, and hostile tables (looping chains, cyclic links, other sector
// sizes, sizes beyond the file), each read in a child process with a time
// limit.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/library/OLEReader.h"
#include "engine/readers/publisher/library/OLETestFile.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::buildOLETestFile;
using ardix::testing::OLETestEntry;
using ardix::testing::OLETestFile;

// The limit per file of the corpus conversion test.
constexpr unsigned kChildSeconds = 20;

// The term i / 251 keeps blocks apart: i * 7 alone repeats every 256 bytes, so all 512-byte
// sectors would look alike and a swapped one would pass. With seed 1, byte 0 is 1 and byte 512 is
// 1 + 3584 + 2, which is 3 in a byte.
std::vector<uint8_t> filled(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

std::vector<uint8_t> readAll(const VKData *stream) {
  return std::vector<uint8_t>(stream->bytes(), stream->bytes() + stream->length());
}

// An opened reader over the bytes and its container stream; both released by
// the destructor.
struct OpenedFile {
  // The container is opened even when the signature test fails, so that a test can check both
  // answers separately. Pass the struct by reference: a copy would release both objects a second
  // time.
  explicit OpenedFile(const std::vector<uint8_t> &bytes)
      : container(new VKData(bytes.data(), static_cast<int64_t>(bytes.size()))),
        reader(new OLEReader()) {
    opened = OLEReader::hasSignature(container) ? 1 : 0;
    status = reader->openContainer(container);
  }
  ~OpenedFile() {
    reader->release();
    container->release();
  }
  VKData *container;
  OLEReader *reader;
  int opened = 0;
  int status = 0;
};

// A Publisher-like tree: Contents (big), Quill/QuillSub/CONTENTS (small),
// Escher/EscherStm, and WordDocument, with left and right siblings used.
std::vector<OLETestEntry> publisherEntries() {
  std::vector<OLETestEntry> entries(8);
  // After the name come the type (5 root, 1 storage, 2 stream), the left, right and child links,
  // and the data. Links are indexes into this vector, -1 for none, so moving an entry means
  // renumbering the links to it.
  entries[0] = {u"Root Entry", 5, -1, -1, 1, {}};
  // Top level tree: 1 Contents with left 2 Quill and right 3 Escher; 7 WordDocument right of 3.
  entries[1] = {u"Contents", 2, 2, 3, -1, filled(4096, 1)};
  entries[2] = {u"Quill", 1, -1, -1, 4, {}};
  entries[3] = {u"Escher", 1, -1, 7, 6, {}};
  entries[4] = {u"QuillSub", 1, -1, -1, 5, {}};
  // One byte below the cutoff of 4096, to lie in mini sectors, while Contents with exactly 4096
  // bytes lies in full sectors.
  entries[5] = {u"CONTENTS", 2, -1, -1, -1, filled(4095, 2)};
  entries[6] = {u"EscherStm", 2, -1, -1, -1, filled(700, 3)};
  entries[7] = {u"WordDocument", 2, -1, -1, -1, filled(10, 4)};
  return entries;
}

TEST(OLEReader, FindsPathsByExactNames) {
  const OLETestFile file = buildOLETestFile(publisherEntries());
  OpenedFile opened(file.bytes);
  ASSERT_EQ(opened.opened, 1);
  ASSERT_EQ(opened.status, 0);
  OLECatalog *root = opened.reader->catalog();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->find("Contents"), nullptr);
  // Names are matched with their case, which keeps the top-level Contents apart from the CONTENTS
  // below QuillSub.
  EXPECT_EQ(root->find("contents"), nullptr);
  // Reached through a left sibling.
  ASSERT_NE(root->find("Quill/QuillSub/CONTENTS"), nullptr);
  EXPECT_EQ(root->find("Quill//QuillSub"), nullptr);
  EXPECT_EQ(root->find("Quill/"), nullptr);
  EXPECT_EQ(root->find(""), nullptr);
  // Only direct children count: Contents, Quill, Escher and WordDocument.
  EXPECT_EQ(root->childCount(), 4);

  // 4096 bytes (the cutoff) read from sectors, 4095 from mini sectors.
  VKData *contents = opened.reader->readStream("Contents");
  ASSERT_NE(contents, nullptr);
  EXPECT_FALSE(opened.reader->usesMiniSectors("Contents"));
  EXPECT_EQ(readAll(contents), filled(4096, 1));
  VKData *quill = opened.reader->readStream("Quill/QuillSub/CONTENTS");
  ASSERT_NE(quill, nullptr);
  EXPECT_TRUE(opened.reader->usesMiniSectors("Quill/QuillSub/CONTENTS"));
  // The 4095 bytes take 64 mini sectors, 4096 bytes in all, so equality also shows that the unused
  // last byte is cut off.
  EXPECT_EQ(readAll(quill), filled(4095, 2));
  EXPECT_EQ(opened.reader->streamSize("Escher/EscherStm"), 700);
  EXPECT_EQ(opened.reader->streamSize("Escher/Missing"), 0);
  // The path exists but names a storage, which has no bytes to read.
  EXPECT_EQ(opened.reader->readStream("Quill"), nullptr);

  quill->release();
  contents->release();

  // The main stream prefers WordDocument to Contents.
  VKData *main = opened.reader->readMainStream();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->length(), 10);
  main->release();
}

TEST(OLEReader, ReadsSectorsOf4096Bytes) {
  std::vector<OLETestEntry> entries = publisherEntries();
  // Five sectors hold 20480 bytes, so the last one is used only in part.
  entries[1].data = filled(20000, 9);  // several 4096-byte sectors
  // The 12 is the sector shift: 1 << 12 is 4096.
  const OLETestFile file = buildOLETestFile(entries, 12);
  OpenedFile opened(file.bytes);
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.reader->sectorSize(), 4096);
  // Each number is the stream's index in entries, where its expected bytes are found. The last
  // three streams stay below the cutoff and cover mini sectors inside large sectors.
  const std::pair<const char *, size_t> streams[] = {{"Contents", 1},
                                                     {"Quill/QuillSub/CONTENTS", 5},
                                                     {"Escher/EscherStm", 6},
                                                     {"WordDocument", 7}};
  for (const auto &[path, index] : streams) {
    VKData *stream = opened.reader->readStream(path);
    ASSERT_NE(stream, nullptr) << path;
    EXPECT_EQ(readAll(stream), entries[index].data) << path;
    stream->release();
  }
}

TEST(OLEReader, NamesAreLowBytesAndTheEarlierNameIsKept) {
  std::vector<OLETestEntry> entries(4);
  entries[0] = {u"Root Entry", 5, -1, -1, 1, {}};
  // The low byte of U+0142 is 0x42, the letter B, so this name is keyed as "ABb".
  entries[1] = {u"A\u0142b", 2, -1, 2, -1, filled(5, 1)};
  entries[2] = {u"Same", 2, -1, 3, -1, filled(6, 2)};
  entries[3] = {u"Same", 2, -1, -1, -1, filled(7, 3)};
  const OLETestFile file = buildOLETestFile(entries);
  OpenedFile opened(file.bytes);
  ASSERT_EQ(opened.status, 0);
  // The literal is split because a hexadecimal escape takes every digit that follows, and the b
  // would be read as part of it.
  EXPECT_NE(opened.reader->catalog()->find("A\x42"
                                           "b"),
            nullptr);
  // Of the two equal names the entry with 6 bytes stays and the one with 7 is dropped, which
  // leaves two children with the name above.
  EXPECT_EQ(opened.reader->streamSize("Same"), 6);
  EXPECT_EQ(opened.reader->catalog()->childCount(), 2);
}

TEST(OLEReader, RefusesWhatIsNotACompoundFile) {
  // No bytes at all, a signature cut after three bytes, and 600 zeros, which are long enough for a
  // header but carry no signature.
  for (const std::vector<uint8_t> &bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{0xD0, 0xCF, 0x11},
        std::vector<uint8_t>(600, 0)}) {
    OpenedFile opened(bytes);
    EXPECT_EQ(opened.opened, 0);
    EXPECT_EQ(opened.status, -1);
    EXPECT_EQ(opened.reader->catalog(), nullptr);
    EXPECT_EQ(opened.reader->readStream("Contents"), nullptr);
    EXPECT_EQ(opened.reader->readMainStream(), nullptr);
    EXPECT_EQ(opened.reader->streamSize("Contents"), 0);
  }
  // A header cut short.
  OLETestFile file = buildOLETestFile(publisherEntries());
  // The signature survives in 300 bytes but the 512-byte header does not, so the two answers
  // differ.
  file.bytes.resize(300);
  OpenedFile cut(file.bytes);
  EXPECT_EQ(cut.opened, 1);
  EXPECT_EQ(cut.status, -1);
}

// Opens, lists and reads every stream of a damaged file; true when it ended
// (any status) in the child process within the time limit.
bool survives(const std::vector<uint8_t> &bytes, const std::function<void(OpenedFile &)> &check) {
  // The work is done in a child so that a crash or an endless loop ends that process and not the
  // test run.
  const pid_t child = fork();
  if (child == 0) {
    // The alarm's signal is not handled, so it kills a child that hangs, and the parent then sees
    // no normal exit.
    alarm(kChildSeconds);
    OpenedFile opened(bytes);
    for (const std::string &path : opened.reader->streamPaths()) {
      VKData *stream = opened.reader->readStream(path.c_str());
      if (stream != nullptr) {
        // The copy is thrown away; making it touches every byte that the stream claims to hold.
        readAll(stream);
        stream->release();
      }
    }
    check(opened);
    // Expectations that fail in the child are unknown to the parent, so they travel as exit status
    // 1. _exit leaves at once, without running the exit handlers copied from the parent.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(OLEReader, HostileContainersEndWithAStatusOrACutStream) {
  const OLETestFile good = buildOLETestFile(publisherEntries());
  const int32_t contentsStart = good.startSectors[1];
  // An entry of damage overwrites fields of a copy of the good file, and check looks at the result
  // inside the child, after every listed stream was read. The fixed offsets are those of the
  // compound-file format.
  struct Case {
    const char *what;
    std::function<void(OLETestFile &)> damage;
    std::function<void(OpenedFile &)> check;
  };
  // For damage where no particular result is asked for: the child only has to end normally.
  const auto noCheck = [](OpenedFile &) {};
  const Case cases[] = {
      {"FAT chain that loops",
       [&](OLETestFile &f) { f.putInt32(f.fatEntryOffset(contentsStart + 2), contentsStart); },
       [](OpenedFile &o) {
         VKData *s = o.reader->readStream("Contents");
         ASSERT_NE(s, nullptr);
         // The third sector links back to the first, so the walk keeps three sectors, 1536 bytes,
         // of the 4096 that the entry states.
         EXPECT_EQ(s->length(), 3 * 512);
         s->release();
       }},
      {"FAT chain that ends early",
       [&](OLETestFile &f) { f.putInt32(f.fatEntryOffset(contentsStart), -2); },
       [](OpenedFile &o) { EXPECT_EQ(o.reader->streamSize("Contents"), 512); }},
      {"FAT sector listed again in a looping DIFAT",
       [](OLETestFile &f) {
         f.putInt32(68, f.firstFATSector);  // the FAT sector read as a DIFAT sector
         // A 512-byte sector holds 128 numbers, and the last, number 127, is the link to the next
         // DIFAT sector; here it leads back to the same sector.
         f.putInt32(f.fatEntryOffset(127), f.firstFATSector);
       },
       noCheck},
      {"DIFAT start of 0 not followed",
       [&](OLETestFile &f) {
         // Sector 0, read as a DIFAT sector, would name the FAT sector again.
         f.putInt32(68, 0);
         f.putInt32(f.sectorOffset(0), f.firstFATSector);
         f.putInt32(f.sectorOffset(0) + 4, -1);
       },
       [](OpenedFile &o) {
         EXPECT_NE(o.reader->catalog(), nullptr);
         // One FAT sector of 512 bytes holds 128 entries of 4 bytes, so nothing was added to the
         // sector that the header names.
         EXPECT_EQ(o.reader->fatCount(), 128);
       }},
      {"mini FAT chain that loops",
       [](OLETestFile &f) {
         // The header's count of mini FAT sectors is raised to 1000 so that the count does not end
         // the walk before the loop is met.
         f.putInt32(64, 1000);
         f.putInt32(f.fatEntryOffset(f.firstMiniFATSector), f.firstMiniFATSector);
       },
       noCheck},
      {"mini stream chain that loops",
       [](OLETestFile &f) {
         const int32_t start = f.startSectors[0];
         f.putInt32(f.fatEntryOffset(start + 1), start);
       },
       noCheck},
      {"directory chain that loops",
       [](OLETestFile &f) {
         // Eight entries of 128 bytes fill two sectors, and the second now links to the first.
         // Both are read before the loop closes, so the tree can still be built.
         f.putInt32(f.fatEntryOffset(f.firstDirectorySector + 1), f.firstDirectorySector);
       },
       [](OpenedFile &o) { EXPECT_NE(o.reader->catalog(), nullptr); }},
      {"child link to the root",
       [](OLETestFile &f) { f.putInt32(f.directoryEntryOffset(5) + 76, 0); }, noCheck},
      {"sibling cycle",
       [](OLETestFile &f) {
         // In a directory entry the left link is at 68, the right at 72 and the child at 76.
         // Escher and Quill now lead back to Contents, and QuillSub has its own parent Quill as
         // its child.
         f.putInt32(f.directoryEntryOffset(3) + 72, 1);
         f.putInt32(f.directoryEntryOffset(2) + 68, 1);
         f.putInt32(f.directoryEntryOffset(4) + 76, 2);
       },
       [](OpenedFile &o) { EXPECT_NE(o.reader->catalog()->find("Contents"), nullptr); }},
      {"sector shift 12 without 4096-byte sectors", [](OLETestFile &f) { f.bytes[30] = 12; },
       noCheck},
      {"sector shift 16", [](OLETestFile &f) { f.bytes[30] = 16; },
       [](OpenedFile &o) { EXPECT_EQ(o.status, -1); }},
      {"sector shift 31", [](OLETestFile &f) { f.bytes[30] = 31; },
       [](OpenedFile &o) { EXPECT_EQ(o.status, -1); }},
      {"mini sector shift 7", [](OLETestFile &f) { f.bytes[32] = 7; },
       [](OpenedFile &o) { EXPECT_EQ(o.status, -1); }},
      {"stream size beyond the file",
       [](OLETestFile &f) { f.putInt32(f.directoryEntryOffset(1) + 120, 0x7FFFFFFF); },
       [](OpenedFile &o) { EXPECT_EQ(o.reader->streamSize("Contents"), 4096); }},
      {"negative stream sizes",
       [](OLETestFile &f) {
         f.putInt32(f.directoryEntryOffset(1) + 120, -1);
         f.putInt32(f.directoryEntryOffset(6) + 120, -100);
         f.putInt32(f.directoryEntryOffset(0) + 120, -1);
       },
       noCheck},
      {"sector numbers beyond the file",
       [](OLETestFile &f) {
         // Both numbers are positive, so they are no end marks but units that do not exist: one
         // beyond the file's sectors, one beyond the mini stream. The chains stay empty and the
         // sizes are 0.
         f.putInt32(f.directoryEntryOffset(1) + 116, 0x7FFFFFF0);
         f.putInt32(f.directoryEntryOffset(6) + 116, 100000);
       },
       [](OpenedFile &o) {
         EXPECT_EQ(o.reader->streamSize("Contents"), 0);
         EXPECT_EQ(o.reader->streamSize("Escher/EscherStm"), 0);
       }},
      {"directory start beyond the file", [](OLETestFile &f) { f.putInt32(48, 99999); },
       [](OpenedFile &o) { EXPECT_EQ(o.reader->catalog(), nullptr); }},
      {"truncated file", [](OLETestFile &f) { f.bytes.resize(f.bytes.size() / 2 + 100); }, noCheck},
  };
  for (const Case &c : cases) {
    // Each case damages a fresh copy, so that the damage does not add up from case to case.
    OLETestFile file = good;
    c.damage(file);
    EXPECT_TRUE(survives(file.bytes, c.check)) << c.what;
  }
}

}  // namespace
