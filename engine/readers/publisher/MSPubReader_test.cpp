// The Contents record primitives, the parse driver, the document record,
// the print block and the engine document's page set-up, on small streams
// built here.

#include "engine/readers/publisher/MSPubReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/PubPrintBlock.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::Bytes;
using ardix::testing::ContentsSpec;

// A parser reading the bytes as its current stream.
struct Parser {
  explicit Parser(const std::vector<uint8_t> &bytes, VKByteOrder order = VKByteOrder::littleEndian)
      : stream(ardix::testing::memoryData(bytes)) {
    reader->setStream(stream, order);
  }
  ~Parser() {
    reader->release();
    stream->release();
  }
  MSPubReader *reader = new MSPubReader();
  VKData *stream;
};

TEST(MSPubReaderFields, TagsSplitIntoTypeAndId) {
  Parser plain(Bytes().u16(0x2001).data);
  int32_t id = -1;
  EXPECT_EQ(plain.reader->fields().readTag(&id), 4);
  EXPECT_EQ(id, 1);
  // A byte-swapped stream reads the bytes 0x20 0x01 as the same tag.
  Parser swapped({0x20, 0x01}, VKByteOrder::bigEndian);
  EXPECT_EQ(swapped.reader->fields().readTag(&id), 4);
  EXPECT_EQ(id, 1);
  // A tag read from another stream follows the current stream's order.
  const std::vector<uint8_t> otherBytes{0x20, 0x01};
  VKByteCursor other = ardix::testing::cursorOver(otherBytes);
  EXPECT_EQ(swapped.reader->fields().readTagFrom(&other, &id), 4);
}

TEST(MSPubReaderFields, FieldsSkipByType) {
  const struct {
    int16_t type;
    std::vector<uint8_t> payload;
    int32_t consumed;
    int32_t value;
  } cases[] = {
      {0, {}, 0, 0},
      {1, {}, 0, 0},
      {3, {0xFE, 0xFF}, 2, -2},
      {4, {0x78, 0x56, 0x34, 0x12}, 4, 0x12345678},
      {23, {7, 0, 0, 0}, 4, 7},
      {11, {0, 0, 0x80, 0x3F}, 4, 0},
      {5, std::vector<uint8_t>(8), 8, 0},
      {10, std::vector<uint8_t>(32), 32, 0},
      {16, Bytes().u32(100).append(Bytes{std::vector<uint8_t>(96)}).data, 100, -100},
      // A length below 4 carries no payload: only its own 4 bytes go.
      {17, Bytes().u32(2).data, 4, -2},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.type);
    std::vector<uint8_t> bytes = row.payload;
    bytes.push_back(0xAA);
    Parser parser(bytes);
    int32_t value = -7;
    EXPECT_EQ(parser.reader->fields().skipField(row.type, nullptr, &value), row.consumed);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(parser.reader->stream()->position(), row.consumed);
  }
}

TEST(MSPubReaderFields, IndexEntriesEndAtTheirBlock) {
  // A type-17 block of length 4: no fields, 4 bytes after the tag.
  Parser empty(Bytes().tag(17, 0).u32(4).u32(0xFFFFFFFF).data);
  EXPECT_EQ(empty.reader->fields().readIndexEntry(), 0);
  EXPECT_EQ(empty.reader->stream()->position(), 6);
  // A type-23 field gives the offset after other fields.
  Parser found(Bytes().tag(17, 0).block(Bytes().int16Field(2, 5).tag(23, 1).u32(4242).u16(0)).data);
  EXPECT_EQ(found.reader->fields().readIndexEntry(), 4242);
  EXPECT_EQ(found.reader->stream()->position(), 2 + 4 + 4 + 6 + 2);
  // Another tag type is an entry without a chunk; nothing more is read.
  Parser none(Bytes().tag(0, 0).tag(17, 0).data);
  EXPECT_EQ(none.reader->fields().readIndexEntry(), 0);
  EXPECT_EQ(none.reader->stream()->position(), 2);
  // A negative length never moves the stream back.
  Parser negative(Bytes().tag(17, 0).u32(0xFFFFFF00).data);
  EXPECT_EQ(negative.reader->fields().readIndexEntry(), 0);
  EXPECT_EQ(negative.reader->stream()->position(), 6);
  // A length far beyond the stream: the walk ends with the stream's bytes,
  // and the stream stands at its end, where every later read gives 0.
  Parser beyond(Bytes().tag(17, 0).u32(0x7FFFFFF0).int16Field(2, 1).data);
  EXPECT_EQ(beyond.reader->fields().readIndexEntry(), 0);
  EXPECT_EQ(beyond.reader->stream()->position(), beyond.reader->stream()->length());
  EXPECT_TRUE(MSPubFieldReader::atEnd(beyond.reader->stream()));
  EXPECT_EQ(beyond.reader->fields().readIndexEntry(), 0);
  Parser pair(Bytes().u32(0x7FFFFFF0).int32Field(1, 3).data);
  double first = 0;
  EXPECT_EQ(pair.reader->fields().readPair(&first, nullptr), 0x7FFFFFF0);
  EXPECT_EQ(first, 3);
}

TEST(MSPubReaderFields, Strings) {
  // Length 9: two units, then the stream stands 5 bytes after the length.
  Parser bytes(Bytes().u32(9).u16('A').u16('B').u16('C').u16('D').data);
  int32_t length = 0;
  VKString *text = bytes.reader->fields().readByteString(&length, nullptr);
  EXPECT_EQ(length, 9);
  EXPECT_STREQ(text->cString(), "AB");
  EXPECT_EQ(bytes.reader->stream()->position(), 9);
  text->release();

  Parser units(Bytes().u32(8).u16(0x0142).u16('x').data);
  PubText *wide = units.reader->fields().readUniString(&length, nullptr);
  ASSERT_EQ(wide->length(), 2);
  EXPECT_EQ(wide->units()[0], 0x0142);
  wide->release();

  // A length beyond the stream reads what is there.
  Parser cut(Bytes().u32(0x7FFFFFF0).u16('Z').data);
  text = cut.reader->fields().readByteString(&length, nullptr);
  EXPECT_STREQ(text->cString(), "Z");
  text->release();

  // n = 3 on 0x0041 0x0000 0x0042: "A" in two units.
  Parser c(Bytes().u16(0x41).u16(0).u16(0x42).data);
  text = c.reader->fields().readCString(nullptr, 3);
  EXPECT_STREQ(text->cString(), "A");
  EXPECT_EQ(c.reader->stream()->position(), 4);
  text->release();
}

TEST(MSPubReaderFields, PairsAndInt32Fields) {
  Parser pair(
      Bytes().block(Bytes().int32Field(2, 20).int32Field(1, -10).tag(1, 7)).u16(0xBEEF).data);
  double first = 0, second = 0;
  EXPECT_EQ(pair.reader->fields().readPair(&first, &second), 18);
  EXPECT_EQ(first, -10);
  EXPECT_EQ(second, 20);
  EXPECT_EQ(static_cast<int16_t>(pair.reader->stream()->next16()), static_cast<int16_t>(0xBEEF));

  Parser fields(Bytes().int32Field(1, 77).int16Field(2, 3).data);
  EXPECT_EQ(fields.reader->fields().readInt32Field(), 77);
  EXPECT_EQ(fields.reader->fields().readInt32Field(), -1);
  EXPECT_EQ(fields.reader->stream()->position(), 8);
}

TEST(MSPubReaderDriver, HeaderNeedsMagicAndFormat1000) {
  const struct {
    uint16_t magic;
    int16_t format;
    int result;
    const char *versionText;
  } cases[] = {{0xACE8, 999, 0, ""},
               {0xACE8, 1000, 3, "1.00"},
               {0xACE7, 1200, 3, "1.20"},
               {0x1234, 1000, 0, ""}};
  for (const auto &row : cases) {
    SCOPED_TRACE(row.format);
    ContentsSpec spec;
    spec.magic = row.magic;
    spec.formatNumber = row.format;
    VKData *stream = ardix::testing::memoryData(ardix::testing::buildContents(spec));
    auto *reader = new MSPubReader();
    EXPECT_EQ(reader->open(stream, VKByteOrder::littleEndian), row.result);
    EXPECT_STREQ(reader->versionText()->cString(), row.versionText);
    EXPECT_EQ(reader->stream() != nullptr, row.result == 3);
    reader->release();
    stream->release();
  }
  // A stream too short for a header.
  VKData *shortStream = ardix::testing::memoryData({0xE8, 0xAC});
  auto *reader = new MSPubReader();
  EXPECT_EQ(reader->open(shortStream, VKByteOrder::littleEndian), 0);
  reader->release();
  shortStream->release();
}

TEST(MSPubReaderDriver, ChunkIndexMustBeConsistent) {
  std::vector<uint8_t> good = ardix::testing::buildContents(ContentsSpec{});
  Parser parsed(good);
  EXPECT_EQ(parsed.reader->parse(nullptr), 0);
  EXPECT_EQ(parsed.reader->chunkCount(), 1);

  // Index: a length, N, a value that must be N - 1, a type-18 tag.
  const auto withIndex = [](const Bytes &index) {
    Bytes stream;
    stream.u16(0xACE8).u16(0).u16(1000).u16(0).u32(0).u16(24).u32(1).u32(0).u32(0).u32(34).u32(0);
    return stream.append(index).data;
  };
  const std::vector<uint8_t> wrongSecond =
      withIndex(Bytes().u32(0).int32Field(1, 3).int32Field(2, 3).tag(18, 3).u32(4));
  const std::vector<uint8_t> noList =
      withIndex(Bytes().u32(0).int32Field(1, 1).int32Field(2, 0).tag(17, 3).u32(4));
  // A count the stream cannot hold is no index, not an allocation.
  const std::vector<uint8_t> huge = withIndex(
      Bytes().u32(0).int32Field(1, 0x7FFFFFF0).int32Field(2, 0x7FFFFFEF).tag(18, 3).u32(4));
  for (const auto *bytes : {&wrongSecond, &noList, &huge}) {
    Parser parser(*bytes);
    EXPECT_EQ(parser.reader->parse(nullptr), -1);
    EXPECT_EQ(parser.reader->record(), nullptr);
  }
}

TEST(MSPubReaderDriver, PagesPerSheet) {
  EXPECT_EQ(MSPubReader::pagesPerSheetFor(true, 17, 11, 8.5, 11, false), 1);
  EXPECT_EQ(MSPubReader::pagesPerSheetFor(true, 17, 11, 8.5, 11, true), 2);
  EXPECT_EQ(MSPubReader::pagesPerSheetFor(false, 17, 11, 8.5, 11, false), 2);
  EXPECT_EQ(MSPubReader::pagesPerSheetFor(false, 8.5, 11, 8.5, 11, false), 1);
  // A page without size divides nothing.
  EXPECT_EQ(MSPubReader::pagesPerSheetFor(false, 17, 11, 0, 11, false), 1);
  EXPECT_EQ(MSPubReader::pagesPerSheetFor(false, 17, 11, 8.5, 0, false), 1);
}

// The document record of a Contents stream whose record chunk holds the
// fields.
PubRecord *recordOf(MSPubReader *reader, const Bytes &fields) {
  ContentsSpec spec;
  spec.chunks.push_back(Bytes().block(fields));
  VKData *stream = ardix::testing::memoryData(ardix::testing::buildContents(spec));
  reader->setStream(stream, VKByteOrder::littleEndian);
  stream->release();
  EXPECT_EQ(reader->parse(nullptr), 0);
  return reader->record();
}

TEST(PubRecord, FieldsOfTheDocumentRecord) {
  const struct {
    const char *what;
    Bytes fields;
    int32_t pageIndex, masters, pages, pageEntries;
    int32_t unitValue;
  } cases[] = {
      {"defaults", Bytes(), 0, 1, 1, 0, 0},
      {"page index 1", Bytes().int16Field(15, 1), 0, 1, 1, 0, 0},
      {"page index 0", Bytes().int16Field(15, 0), 0, 1, 1, 0, 0},
      {"page index -2", Bytes().int16Field(15, -2), -2, 1, 1, 0, 0},
      {"masters 0", Bytes().int32Field(1, 9).int16Field(44, 5).int16Field(45, 0), 0, 1, 5, 9, 0},
      {"masters 1", Bytes().int32Field(1, 9).int16Field(44, 5).int16Field(45, 1), 1, 1, 4, 9, 0},
      {"unit 16-bit", Bytes().int16Field(16, 1).int32Field(1, 7), 0, 1, 7, 7, 1},
      {"unit 32-bit", Bytes().int32Field(16, 8).int32Field(1, 7), 0, 1, 7, 7, 8},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.what);
    auto *reader = new MSPubReader();
    PubRecord *record = recordOf(reader, row.fields);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->pageIndex, row.pageIndex);
    EXPECT_EQ(record->masterPageCount, row.masters);
    EXPECT_EQ(record->documentPageCount, row.pages);
    EXPECT_EQ(record->pageEntryCount, row.pageEntries);
    EXPECT_EQ(record->measurementUnitValue, row.unitValue);
    reader->release();
  }
  EXPECT_EQ(PubRecord::unitCodeFor(1, 3), 6);
  EXPECT_EQ(PubRecord::unitCodeFor(8, 3), 8);
  EXPECT_EQ(PubRecord::unitCodeFor(5, 7), 7);
}

TEST(PubRecord, PageSizeAndPageChunks) {
  auto *reader = new MSPubReader();
  const Bytes size = Bytes().int32Field(1, 8 * 914400 + 457200).int32Field(2, 11 * 914400);
  Bytes list;
  list.tag(13, 0).u32(41).tag(4, 0).u32(99).tag(14, 0).u32(43);
  PubRecord *record = recordOf(
      reader, Bytes().int32Field(1, 3).tag(18, 18).block(size).tag(20, 2).block(list).tag(1, 11));
  ASSERT_NE(record, nullptr);
  EXPECT_DOUBLE_EQ(record->pageWidth, 8.5);
  EXPECT_DOUBLE_EQ(record->pageHeight, 11);
  ASSERT_EQ(record->pageChunks.size(), 3u);
  EXPECT_EQ(record->pageChunks[0], 41);
  // An element of another type gives 0 (skipped as the list's type).
  EXPECT_EQ(record->pageChunks[1], 0);
  EXPECT_TRUE(record->facingPages);
  reader->release();

  // A page entry count far beyond the list's bytes makes no large list.
  reader = new MSPubReader();
  record = recordOf(reader,
                    Bytes().int32Field(1, 0x7FFFFFFF).tag(20, 2).block(Bytes().tag(13, 0).u32(5)));
  ASSERT_NE(record, nullptr);
  EXPECT_LE(record->pageChunks.size(), 4u);
  reader->release();
}

TEST(PubPrintBlock, MarginsFlagsAndInkChunk) {
  // Chunk 1 the record (print block chunk: field 3 = 2), chunk 2 the block.
  ContentsSpec spec;
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(3, 2)));
  spec.chunks.push_back(
      Bytes().block(Bytes().int32Field(3, 77).tag(1, 18).tag(1, 4).tag(0, 5).tag(17, 14).block(
          Bytes().int32Field(1, 914400))));
  Parser parser(ardix::testing::buildContents(spec));
  ASSERT_EQ(parser.reader->parse(nullptr), 0);
  auto *block = new PubPrintBlock(parser.reader);
  EXPECT_EQ(block->inkChunkNumber, 77);
  EXPECT_EQ(parser.reader->colourReader().inkChunkNumber(), 77);
  EXPECT_TRUE(block->flag(PubPrintBlock::kOnePagePerSheetFlag));
  EXPECT_TRUE(block->flag(2));
  EXPECT_FALSE(block->flag(4));
  EXPECT_DOUBLE_EQ(block->pair1[0], 1);
  EXPECT_DOUBLE_EQ(block->pair1[1], 0.5);
  // Without field 15 the print margins keep their defaults.
  EXPECT_DOUBLE_EQ(block->margins[0], 0.25);
  EXPECT_DOUBLE_EQ(block->margins[1], 0.5);
  EXPECT_DOUBLE_EQ(block->number34, 300);
  block->release();
}

// A whole Publisher file in memory: a compound file whose "Contents" holds
// the record chunk (fields) and a print block with the margins (inches).
struct PublisherFile {
  PublisherFile(const Bytes &recordFields, double marginFirst, double marginSecond,
                int16_t versionId = 24, int32_t region = 0) {
    ContentsSpec spec;
    spec.versionId = versionId;
    Bytes record = recordFields;
    record.int32Field(3, 2);
    spec.chunks.push_back(Bytes().block(record));
    spec.chunks.push_back(Bytes().block(Bytes().tag(17, 15).block(
        Bytes()
            .int32Field(1, static_cast<int32_t>(marginFirst * 914400))
            .int32Field(2, static_cast<int32_t>(marginSecond * 914400)))));
    bytes = ardix::testing::compoundFileWith(u"Contents", ardix::testing::buildContents(spec));
    stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949));
    reader =
        VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
    reader->dataRec->localeRegion = region;
    status = reader->openFile(stream.get());
  }
  std::vector<uint8_t> bytes;
  VKRef<VKInputStream> stream;
  VKRef<vkReader::VK_MSPubReader> reader;
  int32_t status = 0;
};

TEST(VK_MSPubReader, MarginsFromThePrintBlock) {
  const struct {
    double first, second;  // left and right, top and bottom
    double left, right, top, bottom;
  } cases[] = {
      // 3 in is more than a third of 8.5 in (and than a quarter).
      {3, 0.5, 36, 36, 36, 36},
      // 2 in: 144 pt is below a third (204) and a quarter (153) of 612.
      {2, 0.5, 144, 144, 36, 36},
      // A negative bottom margin counts by its size; the top keeps its sign.
      {0.25, -1, 18, 18, -72, 72},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.first);
    PublisherFile file(Bytes(), row.first, row.second);
    ASSERT_EQ(file.status, 0);
    const VKMarginPreference &margins = file.reader->dataRec->marginPreference;
    EXPECT_DOUBLE_EQ(margins.Left, row.left);
    EXPECT_DOUBLE_EQ(margins.Right, row.right);
    EXPECT_DOUBLE_EQ(margins.Top, row.top);
    EXPECT_DOUBLE_EQ(margins.Bottom, row.bottom);
    EXPECT_EQ(margins.ColumnCount, 1);
    EXPECT_DOUBLE_EQ(margins.ColumnGutter, 12);
  }
}

TEST(VK_MSPubReader, UnitsVersionsAndFacingPages) {
  // Unit code 8 (field 16 value 8) has no model unit: the region decides.
  PublisherFile points(Bytes().int16Field(16, 8), 0.5, 0.5, 24, 0);
  ASSERT_EQ(points.status, 0);
  EXPECT_EQ(points.reader->dataRec->viewPreference.HorizontalMeasurementUnits, 0);
  EXPECT_EQ(points.reader->dataRec->viewPreference.VerticalMeasurementUnits, 0);
  PublisherFile millimetres(Bytes().int16Field(16, 8), 0.5, 0.5, 24, 44);
  EXPECT_EQ(millimetres.reader->dataRec->viewPreference.HorizontalMeasurementUnits, 4);
  // Field 16 value 0 is Publisher unit 3: inches (model 2).
  PublisherFile inches(Bytes().int16Field(16, 0), 0.5, 0.5);
  EXPECT_EQ(inches.reader->dataRec->viewPreference.HorizontalMeasurementUnits, 2);
  EXPECT_EQ(vkReader::VK_MSPubReader::measurementUnits(1, 0), 0);
  EXPECT_EQ(vkReader::VK_MSPubReader::measurementUnits(7, 44), 6);
  EXPECT_EQ(vkReader::VK_MSPubReader::measurementUnits(0, -1), 0);

  for (int16_t id : {26, 99}) {
    PublisherFile file(Bytes(), 0.5, 0.5, id);
    ASSERT_EQ(file.status, 0);
    EXPECT_EQ(file.reader->fileVersion, 93440);
  }
  PublisherFile v2003(Bytes(), 0.5, 0.5, 19);
  EXPECT_EQ(v2003.reader->fileVersion, 2003 * 256);

  // Facing pages in the record still give single pages.
  PublisherFile facing(Bytes().int32Field(1, 3).tag(1, 11), 0.5, 0.5);
  ASSERT_EQ(facing.status, 0);
  EXPECT_TRUE(facing.reader->delegate()->boolValue(MSP_ReaderDelegate::kFacingPages, false));
  EXPECT_FALSE(facing.reader->facingPages());
  EXPECT_EQ(facing.reader->dataRec->documentPreference.flags & VKDocumentPreference::kFacingPages,
            0u);
  EXPECT_EQ(facing.reader->delegate()->intValue(MSP_ReaderDelegate::kPagesPerSheet, 0), 2);
  EXPECT_EQ(facing.reader->pageCount(), 3);
  EXPECT_EQ(facing.reader->spreadCount(), 3);
  EXPECT_DOUBLE_EQ(facing.reader->originY(), -396);

  // A page count beyond what the file holds is cut to what it can hold.
  PublisherFile huge(Bytes().int32Field(1, 0x7FFFFFFF), 0.5, 0.5);
  ASSERT_EQ(huge.status, 0);
  EXPECT_GE(huge.reader->pageCount(), 1);
  EXPECT_LE(huge.reader->pageCount(), 1000);
}

TEST(VK_MSPubReader, PageSizes) {
  const struct {
    int32_t width, height;  // 1/914400 inch
    double points[2];
  } cases[] = {
      {17 * 914400, 11 * 914400, {1224, 792}},
      {0, 11 * 914400, {612, 792}},         // no width: the default's
      {-914400, 300 * 914400, {612, 792}},  // negative, beyond 216 in
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.width);
    PublisherFile file(
        Bytes().tag(17, 18).block(Bytes().int32Field(1, row.width).int32Field(2, row.height)), 0.5,
        0.5);
    ASSERT_EQ(file.status, 0);
    EXPECT_DOUBLE_EQ(file.reader->dataRec->documentPreference.PageWidth, row.points[0]);
    EXPECT_DOUBLE_EQ(file.reader->dataRec->documentPreference.PageHeight, row.points[1]);
  }
}

TEST(VK_MSPubReader, StorageWithoutContentsFailsToOpen) {
  const std::vector<uint8_t> bytes =
      ardix::testing::compoundFileWith(u"Other", ardix::testing::buildContents(ContentsSpec{}));
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949));
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
  EXPECT_EQ(reader->openFile(stream.get()), -1);
  EXPECT_EQ(reader->parser(), nullptr);
  EXPECT_EQ(reader->delegate(), nullptr);
  reader->closeFile();
  // Not a compound file at all.
  const std::vector<uint8_t> text(600, 'x');
  auto plain = VKRef<VKInputStream>::adopt(
      new VKInputStream(text.data(), static_cast<int64_t>(text.size()), 0x4949));
  EXPECT_EQ(reader->openFile(plain.get()), -1);
  EXPECT_EQ(reader->openFile(nullptr), -1);
}

TEST(VK_MSPubReader, FileOverTheSizeLimitIsRefusedUnread) {
  ardix::testing::TemporaryDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "large.pub";
  {
    const std::vector<uint8_t> bytes = ardix::testing::compoundFileWith(
        u"Contents", ardix::testing::buildContents(ContentsSpec{}));
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A sparse tail past the limit: nothing is allocated for it unless read.
  std::filesystem::resize_file(file, vkReader::VK_MSPubReader::kMaximumFileBytes + 1);
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(file.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(path.get()));
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
  EXPECT_EQ(reader->openFile(stream.get()), -1);
  EXPECT_EQ(reader->parser(), nullptr);
}

TEST(VK_MSPubReader, VersionIds) {
  const std::pair<int32_t, int32_t> table[] = {
      {14, 2002}, {19, 2003}, {20, 2005}, {21, 2007},  {24, 2010}, {26, 365}, {125, 95},
      {136, 97},  {616, 98},  {704, 2},   {717, 2000}, {99, 365},  {-1, 365}};
  for (const auto &[id, code] : table)
    EXPECT_EQ(vkReader::VK_MSPubReader::versionCodeForId(id), code) << id;
}

}  // namespace
