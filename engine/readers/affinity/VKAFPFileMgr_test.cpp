/*
 * Container files are built in memory with the AFP test helpers and then read at three levels: the
 * file manager alone through managerOf, the recogniser through recognise, and a whole open and
 * read through AFPOpenBytes. The tag table tests come first, because value lengths and the
 * recogniser's scan both rest on that table. The tests of damaged files compare no content: they
 * pass when the open is refused with 1 or the status is zero or negative. The size limit is
 * process-wide state, so the test that lowers it also puts it back.
 */
#include "engine/readers/affinity/VKAFPFileMgr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/model/VKDocumentError.h"
#include "engine/readers/affinity/VKAFPRecognize.h"
#include "engine/readers/affinity/VKAFPTagTable.h"
#include "engine/readers/affinity/testing/AFPTestDocuments.h"

using namespace ardix::testing;
using vkReader::AFPFileMgr;

namespace {

// The local reference to the stream ends on return; the manager's own stream_ reference is what
// lets the tests ask for manager->stream() later.
VKRef<AFPFileMgr> managerOf(const Bytes &file, vkReader::VKDocument *owner = nullptr) {
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(file.data(), static_cast<int64_t>(file.size()), 0x4949));
  return VKRef<AFPFileMgr>::adopt(AFPFileMgr::create(owner, stream.get()));
}

// Besides passing the code on, this checks at every call that the stream is back at 0, for refused
// files too.
int32_t recognise(const Bytes &file) {
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(file.data(), static_cast<int64_t>(file.size()), 0x4949));
  const int32_t code = VKRecognizeAffinityPublisher(stream.get(), 0);
  EXPECT_EQ(stream->position(), 0);
  return code;
}

// Puts the first character in the top byte, so "Name" gives 0x4E616D65. The text must have at
// least four characters. The cast keeps a negative char from spreading its sign into the higher
// bytes.
uint32_t word(const char *text) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(text[i]);
  return value;
}

// Each list must end with a row of tag 0, or the inner loop would run past it. The order is that
// of the tags as signed numbers, so a tag with its top bit set comes before the others, and the
// strict comparison also rules out duplicates within a list.
TEST(AffinityTagTable, ListsAreSortedEndedAndHoldEveryTag) {
  int rows = 0;
  int counted = 0;
  for (const VKAFPTagRow *list : kVKAFPTagLists) {
    int32_t previous = INT32_MIN;
    for (const VKAFPTagRow *row = list; row->tag != 0; ++row) {
      EXPECT_LT(previous, static_cast<int32_t>(row->tag));
      previous = static_cast<int32_t>(row->tag);
      ++rows;
      counted += row->counted ? 1 : 0;
    }
  }
  // Fixed totals over the lists: adding or removing a row, or changing its counted mark, has to be
  // matched here.
  EXPECT_EQ(rows, 1302);
  EXPECT_EQ(counted, 44);
}

TEST(AffinityTagTable, Lookups) {
  struct Case {
    uint32_t word;
    bool known;
  } cases[] = {
      {word("Name"), true}, {word("name"), true},   {word("Utf8"), true},  {word("_col"), true},
      {word("00DS"), true}, {kVKAFPDataMark, true}, {word("#Fil"), false}, {word("1abc"), false},
      {0x01414243u, false}, {word("Nama"), false},  {word("zzzz"), false}, {word("XYZ "), true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(VKAFPFindTag(c.word) != nullptr, c.known) << std::hex << c.word;
  EXPECT_TRUE(VKAFPIsLengthPrefixedTag(word("Utf8")));
  EXPECT_TRUE(VKAFPIsLengthPrefixedTag(word("name")));
  EXPECT_FALSE(VKAFPIsLengthPrefixedTag(word("ShpB")));
  // A step is measured from the first byte of the tag, which is how the recogniser's scan uses it
  // when it seeks to tag + step.
  EXPECT_EQ(VKAFPFindTag(word("Majr"))->step, 5);
  EXPECT_EQ(VKAFPFindTag(word("Date"))->step, 38);
}

// A counted value of 5,000 bytes holding a known tag at its offset 100: Utf8
// skips its count, Name steps back over it and stops at the tag inside.
TEST(AffinityTagTable, CountsOfAThousandBytesAndMoreAreSkippedOnlyForUtf8) {
  for (const char *tag : {"Utf8", "Name"}) {
    AFPData data{AFPData::Empty{}};
    data.tag(tag).i32(5000);
    Bytes inside(5000, 0x20);
    const uint32_t known = word("Wght");
    // Tags lie in the data low byte first, so the known tag is written in reverse order of its
    // characters.
    for (int i = 0; i < 4; ++i)
      inside[100 + static_cast<size_t>(i)] = static_cast<uint8_t>(known >> (8 * i));
    data.raw(inside).empty("Hist");
    const Bytes &bytes = data.unchecked();
    auto block = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    // Past the four bytes of the tag, at the count. The lengths below are measured from here and
    // so include the count's own four bytes: 5004 for Utf8, and 104 for Name, which ends where the
    // inner tag begins.
    block->seek(4);
    const int64_t length = VKAFPValueLength(block.get(), word(tag));
    EXPECT_EQ(length, std::string(tag) == "Utf8" ? 4 + 5000 : 4 + 100) << tag;
  }
  // No known tag after the value: -1.
  AFPData last{AFPData::Empty{}};
  last.real("Wght", 2);
  const Bytes &bytes = last.unchecked();
  auto block = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
  block->seek(4);
  EXPECT_EQ(VKAFPValueLength(block.get(), word("Wght")), -1);
}

// The same data goes through both body forms and must come back byte for byte, with the stream
// rewound and the table read either way. The extra value of 10 can only come from an "#FT4" table.
TEST(AffinityContainer, CompressedAndPlainBodiesGiveTheSameData) {
  AFPData data = AFPDocumentStart();
  const Bytes bytes = data.bytes();
  for (bool compressed : {true, false}) {
    AFPContainerOptions options;
    options.compressed = compressed;
    auto manager = managerOf(AFPContainer(bytes, options));
    ASSERT_NE(manager->documentData(), nullptr) << compressed;
    EXPECT_EQ(Bytes(manager->documentData()->bytes(),
                    manager->documentData()->bytes() + manager->documentData()->length()),
              bytes);
    EXPECT_EQ(manager->kind(), word("Prsn"));
    EXPECT_EQ(std::memcmp(manager->header() + 72, "#Fil", 4), 0);
    EXPECT_EQ(manager->stream()->position(), 0);
    ASSERT_EQ(manager->fileTable().size(), 1u);
    EXPECT_STREQ(manager->fileTable()[0].name, "doc.dat");
    EXPECT_EQ(manager->fileTable()[0].extra, 10u);
  }
}

TEST(AffinityContainer, ClipIsAlwaysPlainAndZlibBodiesGiveNoData) {
  const Bytes bytes = AFPDocumentStart().bytes();
  AFPContainerOptions clip;
  clip.kind = "Clip";
  auto manager = managerOf(AFPContainer(bytes, clip));
  ASSERT_NE(manager->documentData(), nullptr);
  // The Zstandard frame taken as it stands.
  EXPECT_EQ(manager->documentData()->bytes()[0], 0x28);

  // Offset 76 is the first body byte after "#Fil". The two bytes put there are a zlib header,
  // neither a Zstandard frame nor the data mark, so the manager exists but has no data, and a full
  // open answers 1.
  Bytes zlib = AFPContainer(bytes);
  zlib[76] = 'x';
  zlib[77] = 0x01;
  EXPECT_EQ(managerOf(zlib)->documentData(), nullptr);
  const AFPOpened opened = AFPOpenBytes(zlib);
  EXPECT_EQ(opened.open, 1);
}

TEST(AffinityContainer, FileTableRedirectAndLongNames) {
  const Bytes bytes = AFPDocumentStart().bytes();
  AFPContainerOptions options;
  // Of the 40 name bytes the entry keeps 31 and a terminator, while nameLength still says 40. The
  // second name coming out right shows that the reader steps over all 40 and not just the part it
  // keeps.
  options.entryNames = {std::string(40, 'n'), "second"};
  Bytes file = AFPContainer(bytes, options);
  auto manager = managerOf(file);
  ASSERT_EQ(manager->fileTable().size(), 2u);
  EXPECT_EQ(std::string(manager->fileTable()[0].name), std::string(31, 'n'));
  EXPECT_EQ(manager->fileTable()[0].nameLength, 40);
  EXPECT_EQ(manager->fileTable()[0].lastValue, 11u);
  EXPECT_EQ(manager->fileTable()[0].lastByte, 12);
  EXPECT_STREQ(manager->fileTable()[1].name, "second");

  // A table header whose redirect points at a second header.
  const uint32_t table =
      static_cast<uint32_t>(file[16] | file[17] << 8 | file[18] << 16 | file[19] << 24);
  // Everything from the table onwards is copied to the end of the file, so the old file size is
  // the position of the copy. With the first header's count at 44 set to zero, the two entries can
  // only have been read through the redirect at 4.
  Bytes redirected = file;
  const auto second = static_cast<uint32_t>(redirected.size());
  // The range comes from file and not from redirected, since a vector must not insert a range of
  // its own elements.
  redirected.insert(redirected.end(), file.begin() + table, file.end());
  setLittle32(&redirected, table + 4, second);
  std::memset(redirected.data() + table + 44, 0, 4);  // the first header lists nothing
  manager = managerOf(redirected);
  EXPECT_EQ(manager->fileTable().size(), 2u);
}

TEST(AffinityContainer, TruncatedAndHostileContainersGiveAStatus) {
  AFPData data = AFPDocumentStart();
  AFPSection(data);
  AFPRectangle(data, {0, 0, 1000, 500});
  for (bool compressed : {true, false}) {
    AFPContainerOptions options;
    options.compressed = compressed;
    const Bytes file = AFPContainer(data.bytes(), options);
    // Cuts at every seventh length, starting with an empty file; the first twelve (0 to 77) end
    // inside the 80-byte header, the later ones in the block or the table.
    for (size_t length = 0; length < file.size(); length += 7) {
      const AFPOpened opened =
          AFPOpenBytes(Bytes(file.begin(), file.begin() + static_cast<long>(length)));
      EXPECT_TRUE(opened.open == 1 || opened.status <= 0) << length;
    }
  }
  // Table positions and sizes that point anywhere.
  for (uint32_t position : {0xFFFFFFFFu, 0x7FFFFFFFu, 3u, 80u}) {
    // As a signed position 0xFFFFFFFF is -1; 0x7FFFFFFF lies far past the end, 3 inside the header
    // and 80 inside the "#Fil" block, whose body starts at 76.
    Bytes file = AFPContainer(data.bytes());
    setLittle32(&file, 16, position);
    const AFPOpened opened = AFPOpenBytes(file);
    EXPECT_TRUE(opened.open == 1 || opened.status <= 0) << position;
  }
  AFPContainerOptions huge;
  huge.compressed = false;
  // The table claims 2,147,483,647 bytes of data, far more than the file holds; the plain body
  // must still open and read with status 0.
  huge.tableDataSize = 0x7FFFFFFF;
  const AFPOpened plain = AFPOpenBytes(AFPContainer(data.bytes(), huge));
  EXPECT_EQ(plain.open, 0);
  EXPECT_EQ(plain.status, 0);
}

// Documents, stored plain and compressed, with bytes changed at random (a
// fixed seed): each opens and reads to a status.
TEST(AffinityContainer, ChangedBytesGiveAStatus) {
  AFPData data = AFPDocumentStart(1, 2, true);
  AFPSection(data);
  AFPSection(data);
  AFPRectangle(data, {0, 0, 1000, 500});
  AFPTextFrame(data, {0, 0, 500, 500}, "Hello", 2, 50);
  data.empty("PCrv")
      .reals("CvsB", {0, 0, 100, 100})
      .empty("PCvD")
      .tag("Data")
      .raw({1, 1, 1, 1, 1, 1, 1, 2, 2, 1})
      .i32(4);
  // Four rows to match the 4 written just before, each of two bytes and two doubles, 18 bytes in
  // all.
  for (int i = 0; i < 4; ++i) data.raw({4, 4}).f64(10 * i + 1).f64(20 * i + 1);
  AFPFill(data, 0x100, 0, 0, 1);
  AFPSection(data);
  AFPTextFrame(data, {0, 0, 500, 500}, "World", 0, 0);
  AFPContainerOptions plain;
  plain.compressed = false;
  const Bytes files[] = {AFPContainer(data.bytes(), plain), AFPContainer(data.bytes())};
  uint32_t state = 12345;
  // A linear congruential generator. The low bits of such a state repeat after short periods, so
  // they are shifted out. As the seed is fixed, a failing round can be repeated from its printed
  // number.
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    // Even rounds change the plain file, odd rounds the compressed one.
    Bytes changed = files[round % 2];
    const int changes = 1 + static_cast<int>(next() % 8);
    for (int i = 0; i < changes; ++i) {
      // Only bytes from 80 on change. The header and the first four body bytes stay whole, so the
      // changes reach the decoder, the table reader and the document reader instead of being
      // turned away at the file mark.
      const size_t at = 80 + next() % (changed.size() - 80);
      changed[at] = static_cast<uint8_t>(next());
    }
    const AFPOpened opened = AFPOpenBytes(changed);
    EXPECT_TRUE(opened.open == 1 || opened.status <= 0) << round;
  }
}

TEST(AffinityContainer, DecodedDataStopsAtTheSizeLimitWithAnError) {
  AFPData data = AFPDocumentStart();
  // Three MiB of one repeated byte, against the limit of one MiB set below.
  data.tag("Data").raw(Bytes(3u << 20, 0x20));
  const Bytes file = AFPContainer(data.bytes());
  const int64_t saved = gAffinityMaxDataBytes;
  gAffinityMaxDataBytes = 1 << 20;
  const AFPOpened opened = AFPOpenBytes(file, false);
  // Put back before the first ASSERT: a failing ASSERT leaves the function, and later tests would
  // then run with the small limit.
  gAffinityMaxDataBytes = saved;
  ASSERT_EQ(opened.open, 0);
  // The data is cut at exactly 1,048,576 bytes and kept. The open still succeeds, and the cut
  // shows only in dataCutShort and in the single document error.
  EXPECT_EQ(opened.reader->documentData()->length(), 1 << 20);
  EXPECT_TRUE(opened.reader->affinityFileManager()->dataCutShort());
  ASSERT_NE(opened.reader->dataRec->errors, nullptr);
  EXPECT_EQ(opened.reader->dataRec->errors->count(), 1);
}

TEST(AffinityRecognition, VersionsFromTheTableFormatAndIdentity) {
  auto fileWith = [](const std::string &table, const std::string &product, int16_t format) {
    // Majr has to come before Minr, because the scan sets the code from the first and adds the
    // second to it.
    AFPData data(format);
    data.int32("Majr", 2).int32("Minr", 1).text("Prod", product).text("Date", "x").int32("MpCh", 1);
    AFPContainerOptions options;
    options.table = table;
    return AFPContainer(data.bytes(), options);
  };
  // 513 is 2 * 256 + 1, from Majr and Minr. The product name is matched without regard to case. An
  // "#FT3" table settles the code at 263 before the data is looked at.
  EXPECT_EQ(recognise(fileWith("#FT4", "Affinity Publisher 2.1", 9)), 513);
  EXPECT_EQ(recognise(fileWith("#FT4", "AFFINITY PUBLISHER", 9)), 513);
  EXPECT_EQ(recognise(fileWith("#FT3", "Affinity Publisher 2.1", 9)), 263);
  EXPECT_EQ(recognise(fileWith("#FT4", "Affinity Designer 2.1", 9)), -1);
  EXPECT_EQ(recognise(fileWith("#FAT", "Affinity Publisher 2.1", 9)), -1);
  // Formats before 8 are not scanned: the format's own version.
  EXPECT_EQ(recognise(fileWith("#FT4", "Affinity Designer", 7)), 264);
  AFPContainerOptions plain;
  plain.compressed = false;
  AFPData data(9);
  data.int32("Majr", 1).int32("Minr", 9).text("Prod", "Affinity Publisher").int32("MpCh", 1);
  // 1 * 256 + 9, from a body stored plain, which the recogniser reads straight from the stream and
  // not through the block decoder.
  EXPECT_EQ(recognise(AFPContainer(data.bytes(), plain)), 265);
  EXPECT_EQ(recognise(Bytes(10, 0)), -1);
  EXPECT_EQ(recognise(Bytes()), -1);
}

TEST(AffinityRecognition, CorpusDesignerFilesAreNotRecognised) {
  const std::string folder = std::string(ARDIX_CORPUS_DIR) + "/afdesign";
  const char *names[] = {"afdesignload-layer_test.afdesign", "afdesignload-raster_test.afdesign",
                         "afdesignload-shape_test.afdesign"};
  for (const char *name : names) {
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(folder + "/" + name, false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    // Without the corpus the test is skipped, not failed; the first file that does not open ends
    // it, and the names after it are not tried.
    if (!stream) GTEST_SKIP() << "no corpus at " << folder;
    EXPECT_EQ(VKRecognizeAffinityPublisher(stream.get(), 0), -1) << name;
  }
}

}  // namespace
