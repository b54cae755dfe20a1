// Block chains, strings, records and the header decoding of the file manager
// on files built at test time.

#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/testing/QuarkTestProject.h"

namespace {

using quarktest::FileBuilder;
using vkReader::QuarkFileMgr;

// A version-3.3 little-endian header: short layout, no object index.
void writeShortHeader(FileBuilder *file) {
  // The block has to exist before the copy, which writes straight into the buffer. The length 14
  // is passed explicitly because the literal contains zero bytes, so nothing that stops at a
  // terminator could copy it. The two version words at offsets 8 and 10 each hold 0x003F, low byte
  // first.
  file->ensureBlocks(1);
  std::memcpy(file->bytes.data(), "\0\0IIXPR3?\0?\0\0\0", 14);
}

// One opened document with what the tests look at. The manager is borrowed from the document, so
// it may be used only while `document` still holds its reference.
struct Opened {
  VKRef<vkReader::QuarkDocument> document;
  VKRef<VKInputStream> stream;
  QuarkFileMgr *manager = nullptr;

  // A missing error list counts as zero errors, so a test can ask before anything has been
  // reported.
  int64_t errorCount() const {
    return document->dataRec->errors != nullptr ? document->dataRec->errors->count() : 0;
  }
  // Gives the parameters of the oldest error only; later errors do not change the result. With no
  // error it is an empty string, so the list is never indexed when it is missing or empty.
  std::string firstError() const {
    if (errorCount() == 0) return "";
    return static_cast<vkReader::VKDocumentError *>(document->dataRec->errors->objectAtIndex(0))
        ->parameters;
  }
};

// Opens the bytes through the normal path, so the header has been decoded by the time a test sees
// the manager. The result of opening is not checked here; tests judge it by the manager's fields
// and the error list.
Opened open(const std::vector<uint8_t> &bytes) {
  Opened opened;
  opened.stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
  opened.document =
      VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, nullptr));
  opened.document->openFile(opened.stream.get());
  opened.manager = opened.document->quarkFileManager();
  return opened;
}

// A file of 1024-byte blocks read as format 1792 without cipher.
Opened openAsNewFormat(const std::vector<uint8_t> &bytes) {
  // Opening has to come first: it decodes the short header, which gives format 816, and the
  // assignments below then replace that result. Set the other way round, they would be
  // overwritten.
  Opened opened = open(bytes);
  opened.manager->formatVersion = 1792;
  opened.manager->linkWidth = 4;
  // Only whole blocks count: 8192 bytes give 8, and a trailing partial block would be dropped by
  // the division.
  opened.manager->blockCount = static_cast<int32_t>(bytes.size() / 1024);
  return opened;
}

// Reads a chain whose first link is 0. The reader is expected to report the bad link once, go on
// in the block that follows in the file, and not treat the read as failed.
TEST(QuarkFileMgrTest, ChainsFollowLinksAndBridgeBadOnes) {
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  file.ensureBlocks(8);
  // 1020 is the data part of a 1024-byte block whose last 4 bytes are the link. The values wrap
  // after 255, so byte 256 is 0 again.
  std::vector<uint8_t> first(1020);
  std::iota(first.begin(), first.end(), 0);
  file.writeChain(5, first);  // block 5, its link left 0
  file.bytes[file.offsetOf(6)] = 0xAB;
  file.put32(file.offsetOf(6) + 1020, 7);  // blocks 6 and 7 link forward
  file.put32(file.offsetOf(7) + 1020, 8);
  Opened opened = openAsNewFormat(file.bytes);
  QuarkFileMgr *manager = opened.manager;

  // The builder numbers blocks from 1 while a chain start is a 0-based index, so block 5 is
  // started as 4. The other tests subtract 1 for the same reason.
  manager->startBlockChain(4);
  std::vector<uint8_t> read(1021);
  manager->readBytes(read.data(), 1020);
  EXPECT_EQ(opened.errorCount(), 0);  // ends exactly at the link
  EXPECT_TRUE(std::equal(first.begin(), first.end(), read.begin()));
  // The link is looked at only when a byte beyond it is wanted. This one byte crosses the zero
  // link of block 5 and comes from block 6, whose first byte is 0xAB.
  manager->readBytes(read.data(), 1);
  EXPECT_EQ(read[0], 0xAB);
  EXPECT_EQ(opened.errorCount(), 1);
  EXPECT_EQ(opened.firstError(), "Data Offset");
  EXPECT_EQ(manager->readFailed, 0);

  // Skipping advances like reading.
  manager->startBlockChain(4);
  // A null destination discards the bytes but still moves the position by 1020, so the next read
  // crosses the same bad link and must arrive at the same byte.
  manager->readBytes(nullptr, 1020);
  manager->readBytes(read.data(), 1);
  EXPECT_EQ(read[0], 0xAB);
}

// Starts chains at numbers that a link of the given width cannot express. The reader has to reject
// the start itself, before any narrowing can turn it into a valid block.
TEST(QuarkFileMgrTest, AChainStartNoLinkHoldsIsABadLink) {
  // Block 65541 in a file of two-byte links: cut to 16 bits it would name
  // block 5, whose bytes must not be read for it.
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  file.ensureBlocks(8);
  file.bytes[file.offsetOf(5)] = 0xAB;
  // Each width opens the file afresh, so the first error belongs to this start and not to the
  // previous round.
  for (int32_t width : {2, 4}) {
    Opened opened = openAsNewFormat(file.bytes);
    QuarkFileMgr *manager = opened.manager;
    manager->linkWidth = width;
    // 65540 is the 0-based start of block 65541, and its low 16 bits are 4, the start of block 5.
    // For four-byte links the start is INT32_MAX, whose 1-based number, 2147483648, does not fit
    // an int32_t.
    manager->startBlockChain(width == 2 ? 65536 + 4 : INT32_MAX);
    uint8_t read = 0;
    manager->readBytes(&read, 1);
    EXPECT_NE(read, 0xAB);
    EXPECT_GE(opened.errorCount(), 1);
    EXPECT_EQ(opened.firstError(), "Data Offset");
  }
}

// Covers two ways of running out of file: a run that claims more blocks than exist, and a link to
// a block beyond the end. In both the rest of the destination must be filled with zeros.
TEST(QuarkFileMgrTest, ReadingPastTheEndGivesZeros) {
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  file.ensureBlocks(4);
  // A run of four blocks at block 3, of which the file holds two.
  std::memset(file.bytes.data() + file.offsetOf(3), 0x11, 2048);
  // The run length takes the first two bytes of the run, so it is written after the fill, which
  // would otherwise overwrite it.
  file.put16(file.offsetOf(3), 4);
  file.put32(file.offsetOf(2) + 1020, 9);  // a link past the file
  Opened opened = openAsNewFormat(file.bytes);
  // A negative start names a run of blocks: the run at block 3 has the link value -3, and
  // subtracting 1 as for a single block gives -4.
  opened.manager->startBlockChain(-4);
  // The 0xEE fill tells zeros written by the reader apart from bytes it never touched.
  std::vector<uint8_t> read(3000, 0xEE);
  opened.manager->readBytes(read.data(), 3000);
  // Two blocks hold 2048 bytes, less 2 for the run length, so 2046 data bytes exist and index 2045
  // is the last. The claimed four blocks would have covered all 3000, so no link is involved.
  EXPECT_EQ(read[2045], 0x11);
  EXPECT_EQ(read[2046], 0);
  EXPECT_EQ(read[2999], 0);
  // Unlike a bad link that can be bridged, the end of the file sets readFailed.
  EXPECT_NE(opened.manager->readFailed, 0);
  EXPECT_EQ(opened.errorCount(), 1);
  EXPECT_EQ(opened.firstError(), "End of File");

  // A link past the file stops the read with zeros too.
  opened.manager->startBlockChain(1);
  std::fill(read.begin(), read.end(), 0xEE);
  // Block 2 supplies 1020 bytes, then its link names block 9 in a file of four. The last ten
  // bytes, index 1025 among them, must be zeros and not the 0xEE fill.
  opened.manager->readBytes(read.data(), 1030);
  EXPECT_EQ(read[1025], 0);
}

// Checks the sign of two-byte links, then that a string longer than the limit is cut without
// losing the position of what follows it.
TEST(QuarkFileMgrTest, LinksAndStrings) {
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  file.ensureBlocks(100);
  Opened opened = openAsNewFormat(file.bytes);
  QuarkFileMgr *manager = opened.manager;
  manager->linkWidth = 2;
  manager->blockCount = 100;
  const uint8_t multiBlock[2] = {0xF0, 0xFF};
  // The bytes F0 FF are 0xFFF0, low byte first: 65520 unsigned, but -16 as a signed link, the form
  // that names a run at block 16.
  EXPECT_EQ(manager->linkValue(multiBlock), -16);
  const uint8_t single[2] = {0x30, 0x00};
  EXPECT_EQ(manager->linkValue(single), 48);

  // A string of 2000 units keeps 1024 and consumes all 2000.
  FileBuilder strings(1024, true);
  writeShortHeader(&strings);
  // A string is stored as a 32-bit unit count followed by two bytes per unit. With the two words
  // after it the payload is 4012 bytes, so it spans four blocks and the string crosses links.
  std::vector<uint8_t> payload = strings.word32(2000);
  for (int unit = 0; unit < 2000; ++unit) {
    payload.push_back(static_cast<uint8_t>('a' + unit % 26));
    payload.push_back(0);
  }
  // This marker proves that all 2000 units were consumed. Had the reader stopped at the 1024 it
  // keeps, the next word would be made of letters.
  FileBuilder::append(&payload, strings.word32(0x12345678));
  FileBuilder::append(&payload, strings.word32(static_cast<uint32_t>(-5)));  // a negative count
  const int32_t start = strings.newChain(payload);
  Opened withStrings = openAsNewFormat(strings.bytes);
  withStrings.manager->startBlockChain(start - 1);
  VKRef<VKString> text = VKRef<VKString>::adopt(withStrings.manager->readString());
  EXPECT_EQ(text->length(), 1024);
  EXPECT_EQ(std::string(text->cString(), 3), "abc");
  EXPECT_EQ(withStrings.manager->read32(), 0x12345678);
  // The count of -5 must give an empty string object, neither null nor a huge length.
  VKRef<VKString> empty = VKRef<VKString>::adopt(withStrings.manager->readString());
  EXPECT_EQ(empty->length(), 0);
}

// Builds a raw deflate stream whose first part can be decoded completely and whose remainder is
// garbage, to show what a reader rescues from a damaged record.
std::vector<uint8_t> flushedDeflate(const std::vector<uint8_t> &first,
                                    const std::vector<uint8_t> &second) {
  z_stream stream{};
  // Negative window bits mean raw deflate without the zlib header and checksum, which is why the
  // caller puts 0x78 0x9C in front itself.
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(first.size() + second.size() + 1024);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  stream.next_in = const_cast<Bytef *>(first.data());
  stream.avail_in = static_cast<uInt>(first.size());
  // A full flush ends on a byte boundary and resets the dictionary, so everything from `first` is
  // decodable from the bytes written so far. The size must be taken before the second call adds
  // more.
  deflate(&stream, Z_FULL_FLUSH);
  const size_t flushed = out.size() - stream.avail_out;
  stream.next_in = const_cast<Bytef *>(second.data());
  stream.avail_in = static_cast<uInt>(second.size());
  deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  // Damage what follows the flush point.
  for (size_t offset = flushed; offset < out.size(); ++offset) out[offset] = 0xFF;
  return out;
}

// Reads two chains, one with enciphered records and one with compressed records in various states
// of damage. Records are read in the order they were appended, so both halves of the test must
// keep the same sequence.
TEST(QuarkFileMgrTest, RecordsEncipheredAndCompressed) {
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(7, 4);
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  std::vector<uint8_t> text(13);
  std::iota(text.begin(), text.end(), 1);
  std::vector<uint8_t> payload = file.encipheredRecord(cipher.state, text);
  FileBuilder::append(&payload, std::vector<uint8_t>(8, 0));  // an empty record
  // The plain word after the records shows that each of them, the empty one included, consumed
  // exactly its own bytes.
  FileBuilder::append(&payload, file.word32(0xCAFE));
  const int32_t enciphered = file.newChain(payload);

  std::vector<uint8_t> plain(5000);
  for (size_t index = 0; index < plain.size(); ++index)
    plain[index] = static_cast<uint8_t>(index * 7 / 3);
  // The two extra zero bytes displace the trailer from the record's end. The reader is expected to
  // report "Zip Platform" yet still deliver all 5000 bytes.
  std::vector<uint8_t> early = quarktest::compressedRecordData(plain, false);
  early.push_back(0);  // the trailer's mark now sits 2 bytes early
  early.push_back(0);
  std::vector<uint8_t> records = file.plainRecord(early);
  // Records that start like a zlib stream but are very short. Read back, the one of 6 bytes gives
  // an empty record, while those of 4 and 12 bytes keep their lengths.
  for (size_t size : {6, 4, 12}) {
    std::vector<uint8_t> small(size, 0x42);
    small[0] = 0x78;
    small[1] = 0x9C;
    FileBuilder::append(&records, file.plainRecord(small));
  }
  std::vector<uint8_t> firstHalf(3000, 'x');
  for (size_t index = 0; index < firstHalf.size(); ++index)
    firstHalf[index] = static_cast<uint8_t>(index % 251);
  std::vector<uint8_t> damaged = {0x78, 0x9C};
  FileBuilder::append(&damaged, flushedDeflate(firstHalf, std::vector<uint8_t>(3000, 'y')));
  // The trailer is 16 bytes, with 0x1770 stored low byte first at offset 8: 6000, the size of both
  // halves together, although only the first half can be decoded.
  std::vector<uint8_t> trailer(16, 0);
  trailer[0] = trailer[1] = 'I';
  trailer[8] = 0x70;
  trailer[9] = 0x17;  // 6000
  FileBuilder::append(&damaged, trailer);
  FileBuilder::append(&records, file.plainRecord(damaged));
  const int32_t compressed = file.newChain(records);

  Opened opened = openAsNewFormat(file.bytes);
  QuarkFileMgr *manager = opened.manager;
  manager->cipherState = cipher.state;
  manager->recordsEnciphered = 1;
  manager->startBlockChain(enciphered - 1);
  VKData *record = nullptr;
  // Each call hands over a new record that the caller must release before the pointer is used for
  // the next one. An empty record is still an object, of length 0.
  manager->readDataRecord(&record);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->length(), 13);
  EXPECT_EQ(std::vector<uint8_t>(record->bytes(), record->bytes() + 13), text);
  record->release();
  manager->readDataRecord(&record);
  EXPECT_EQ(record->length(), 0);
  record->release();
  manager->recordsEnciphered = 0;
  EXPECT_EQ(manager->read32(), 0xCAFE);

  manager->startBlockChain(compressed - 1);
  manager->readDataRecord(&record);
  EXPECT_EQ(std::vector<uint8_t>(record->bytes(), record->bytes() + record->length()), plain);
  record->release();
  EXPECT_EQ(opened.firstError(), "Zip Platform");
  for (int64_t expected : {0, 4, 12}) {
    manager->readDataRecord(&record);
    EXPECT_EQ(record->length(), expected);
    record->release();
  }
  manager->readDataRecord(&record);
  // The exact number of rescued bytes is left open, because a decoder may give up a little before
  // the damage. Whatever comes out must be a correct beginning of the first half.
  ASSERT_GE(record->length(), 1);
  EXPECT_LE(record->length(), 3000);
  EXPECT_TRUE(std::equal(record->bytes(), record->bytes() + record->length(), firstHalf.begin()));
  record->release();
}

// Reads a compressed record laid out as a run of one block that continues through links, and
// expects the plain bytes back without any error.
TEST(QuarkFileMgrTest, CompressedRunRecordsReadTheirRunsDirectly) {
  std::vector<uint8_t> plain(6000);
  // Pseudo-random bytes hardly compress, so the record stays near 6000 bytes and needs several
  // blocks of 1020. Regular data could shrink into one block and leave the links untested.
  uint32_t state = 1;
  for (uint8_t &byte : plain) {
    state = state * 1103515245 + 12345;
    byte = static_cast<uint8_t>(state >> 16);
  }
  const std::vector<uint8_t> data = quarktest::compressedRecordData(plain, true);
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  file.ensureBlocks(4);
  // A run of one block at block 5: run length, record length, data, link.
  std::vector<uint8_t> stream = {1, 0};
  FileBuilder::append(&stream, file.word32(static_cast<uint32_t>(data.size())));
  stream.insert(stream.end(), data.begin(), data.end());
  int32_t block = file.addBlock();
  size_t done = 0;
  // Each block takes up to 1020 bytes, and its link is written only when data remains, so the last
  // block keeps the link it was created with. Offsets are computed anew each time because adding a
  // block can move the buffer.
  while (done < stream.size()) {
    const size_t piece = std::min<size_t>(1020, stream.size() - done);
    std::memcpy(file.bytes.data() + file.offsetOf(block), stream.data() + done, piece);
    done += piece;
    if (done < stream.size()) {
      const int32_t next = file.addBlock();
      file.put32(file.offsetOf(block) + 1020, static_cast<uint32_t>(next));
      block = next;
    }
  }
  Opened opened = openAsNewFormat(file.bytes);
  // The start is the plain index of block 5, not a negative run start, so the two bytes of run
  // length are still part of what the record reader takes.
  opened.manager->startBlockChain(4);
  VKData *record = nullptr;
  opened.manager->readCompressedRunRecord(&record);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(record->bytes(), record->bytes() + record->length()), plain);
  record->release();
  EXPECT_EQ(opened.errorCount(), 0);
}

// The record holds the words 6 and 4, and the resulting version is the major number times 256: 6
// gives 1536 and 4 gives 1024.
TEST(QuarkFileMgrTest, VersionRecord) {
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  const int32_t start =
      file.newChain(file.plainRecord({0x06, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}));
  Opened opened = openAsNewFormat(file.bytes);
  QuarkFileMgr *manager = opened.manager;
  manager->headerFields.w1 = manager->headerFields.w2 = 0x0043;
  manager->startBlockChain(start - 1);
  manager->readVersionInfo(false);
  EXPECT_EQ(manager->formatVersion, 1536);
  EXPECT_EQ(manager->firstVersionWord, 1536);
  // Without key words a project that is not a library counts as 4.0.
  manager->formatVersion = 1792;
  // The first call consumed the record, so the chain is started again for the second reading.
  manager->startBlockChain(start - 1);
  manager->readVersionInfo(true);
  EXPECT_EQ(manager->formatVersion, 1024);
}

// Checks three header cases: margin repair, unscrambling, and a book, whose header must be left
// alone.
TEST(QuarkFileMgrTest, HeaderDecoding) {
  // Margins beyond the page are brought back onto it, less half a point.
  FileBuilder file(1024, true);
  writeShortHeader(&file);
  file.put32(74, 900u << 16);
  file.put32(78, 0x80000000u);  // the lowest 16.16 value stays, not wrapping
  file.put32(192, 792u << 16);
  file.put32(188, 612u << 16);
  Opened opened = open(file.bytes);
  EXPECT_EQ(opened.manager->formatVersion, 816);
  // The stored 900 exceeds the 792 at offset 192. It becomes 900 - 792 - 0.5 = 107.5, in 16.16
  // form.
  EXPECT_DOUBLE_EQ(opened.manager->header32(74) / 65536.0, 107.5);
  EXPECT_EQ(opened.manager->header32(78), INT32_MIN);

  // Version words with the high byte 0x20 mark a scrambled header.
  FileBuilder scrambled(1024, true);
  writeShortHeader(&scrambled);
  scrambled.put16(8, 0x2041);
  scrambled.put16(10, 0x2041);
  Opened unscrambled = open(scrambled.bytes);
  QuarkFileMgr *manager = unscrambled.manager;
  // With bytes 20 to 507 set to zero, unscrambling leaves its own mask behind. The mask counts up
  // from offset 20 and wraps at 256: offset 21 gives 1, offset 300 gives 280 - 256 = 24.
  std::memset(manager->header + 20, 0, 488);
  EXPECT_EQ(manager->headerDecoder.unscrambleHeader(), 1);
  EXPECT_EQ(manager->header[21], 1);
  EXPECT_EQ(manager->header[300], 24);
  // A second pass cancels the first, as an exclusive-or does, so the byte returns to 0.
  EXPECT_EQ(manager->headerDecoder.unscrambleHeader(), 1);
  EXPECT_EQ(manager->header[300], 0);

  // A book's header stays as stored.
  FileBuilder book(1024, false);
  book.ensureBlocks(1);
  std::memcpy(book.bytes.data(), "\0\0MMXPR3\0?\0?BK", 14);
  book.put32(188, 0x01020304);
  book.put32(124, 0x00050000);
  Opened bookOpened = open(book.bytes);
  EXPECT_EQ(std::memcmp(bookOpened.manager->header + 188, book.bytes.data() + 188, 4), 0);
  // The value stays 0 even though 5.0 in 16.16 form was put at offset 124, so the book's header
  // was not used for the settings.
  EXPECT_EQ(bookOpened.manager->documentSettings.autoLeadingValue, 0);
}

// Codes 0 to 12 map through a fixed table. Codes outside it depend on the interface language,
// which is global and is therefore put back at the end.
TEST(QuarkFileMgrTest, MeasurementUnits) {
  const int32_t savedLanguage = VKLanguageType();
  const int32_t expected[] = {2, 4, 1, 1, 0, 3, 6, 5, 1, 2, 8, 12, 3};
  for (int32_t code = 0; code < 13; ++code)
    EXPECT_EQ(vkReader::VKQuarkMeasurementUnits(code), expected[code]);
  VKSetLanguageType(kVKLanguageEnglish);
  EXPECT_EQ(vkReader::VKQuarkMeasurementUnits(13), 2);
  VKSetLanguageType(kVKLanguageFrench);
  EXPECT_EQ(vkReader::VKQuarkMeasurementUnits(-1), 4);
  VKSetLanguageType(savedLanguage);
}

// Runs whole documents through reading and compares the defaults taken from the header, including
// the fallbacks for zero fields.
TEST(QuarkFileMgrTest, DefaultsFromTheHeader) {
  // Divisor and width are raw 16.16 words. The expected 75.024 is 72 times 1.042, which is 65536 /
  // 62915 rounded to three decimals; 52429 would give 1.25 and so 90. A width of 0 selects the
  // default page of the language.
  struct Case {
    int32_t divisor;
    int32_t width;
    int32_t language;
    double expectedPointsPerInch;  // 72 is the document default
    double expectedWidth;
  };
  const Case cases[] = {
      {62915, 651 << 16, kVKLanguageEnglish, 75.024, 651},
      {52429, 651 << 16, kVKLanguageEnglish, 72, 651},  // 90 points per inch is ignored
      {0, 0, kVKLanguageEnglish, 72, 612},
      {0, 0, kVKLanguageGerman, 72, 595.275590551},
  };
  const int32_t savedLanguage = VKLanguageType();
  for (const Case &c : cases) {
    // The language is set before the file is opened and read, because the fallback page width
    // depends on it: 612 points for English, 210 mm for German.
    VKSetLanguageType(c.language);
    FileBuilder file(1024, true);
    writeShortHeader(&file);
    file.put32(144, static_cast<uint32_t>(c.divisor));
    file.put32(188, static_cast<uint32_t>(c.width));
    file.put32(192, 500u << 16);
    Opened opened = open(file.bytes);
    ASSERT_EQ(opened.document->read(), 0);
    const VKDocumentDataRec *data = opened.document->dataRec;
    EXPECT_NEAR(data->viewPreference.PointsPerInch, c.expectedPointsPerInch, 1e-9);
    EXPECT_NEAR(data->documentPreference.PageWidth, c.expectedWidth, 1e-6);
    // A project of this age has no layout list, so exactly one implicit layout must be made, and
    // it must be selected.
    ASSERT_EQ(opened.manager->layouts.size(), 1u);
    EXPECT_EQ(opened.manager->layouts[0].layoutId, vkReader::kQuarkImplicitLayoutID);
    EXPECT_EQ(opened.manager->layouts[0].selected, 1);
    opened.document->releaseDocumentData();
  }
  VKSetLanguageType(savedLanguage);
}

}  // namespace
