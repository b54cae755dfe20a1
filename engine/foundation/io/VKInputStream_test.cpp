/*
 * Runs the input stream over both of its sources, a temporary file and a copy of bytes in memory,
 * and expects the same positions, counts and end flag from the same seeks and short reads. Further
 * tests cover typed reads in both byte orders, turning a file stream into a memory stream, reads
 * of data and strings that give the whole count or null, and files that do not open. Within a test
 * the order of the checks matters, since a read starts where the one before it ended.
 */
#include "engine/foundation/io/VKInputStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::TemporaryDirectory;

constexpr uint16_t kBigEndian = 0x4D4D;

class VKInputStreamTest : public ::testing::Test {
 protected:
  // A file stream over bytes written to a temporary file.
  VKRef<VKInputStream> openFileWith(const std::string &bytes) {
    // The name is fixed, so a second call in one test truncates the file that an earlier stream
    // has open; finish with that stream first.
    const std::string name = (folder_.path() / "input.bin").string();
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before the stream opens it.
    std::ofstream(name, std::ios::binary) << bytes;
    VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath(name.c_str(), false, false));
    return VKRef<VKInputStream>::adopt(path->openInputStream());
  }

  TemporaryDirectory folder_;
};

// The text may be a temporary that dies with the calling statement; the stream outlives it because
// it works on its own copy.
VKRef<VKInputStream> memoryStream(const std::string &bytes, uint16_t byteOrder) {
  return VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), byteOrder));
}

TEST_F(VKInputStreamTest, FileStreamSeeksAndReadsShort) {
  VKRef<VKInputStream> stream = openFileWith("0123456789");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->status(), 0);
  EXPECT_EQ(stream->length(), 10);
  // An offset equal to the length is still valid; 11 is the first one that fails.
  EXPECT_EQ(stream->seek(10), 0);
  EXPECT_EQ(stream->seek(11), -1);
  EXPECT_EQ(stream->position(), 10);
  // A negative offset also lands at the end, not at the start.
  EXPECT_EQ(stream->seek(-1), -1);
  EXPECT_EQ(stream->position(), 10);

  // The flag is clear after this seek, so finding it set further down is the doing of the short
  // read.
  ASSERT_EQ(stream->seek(8), 0);
  EXPECT_FALSE(stream->isAtEndFlagSet());
  char buffer[4] = {};
  int64_t count = -1;
  // Two bytes remain from offset 8, so asking for 4 gives a count of 2 and still status 0.
  EXPECT_EQ(stream->read(buffer, 4, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_TRUE(stream->isAtEndFlagSet());
  EXPECT_TRUE(stream->atEnd());

  // Reading at 3 leaves the position at 4, and skipping 2 makes it 6, where the byte is '6'.
  EXPECT_EQ(stream->readByteAt(3), '3');
  EXPECT_EQ(stream->skip(2), 0);
  EXPECT_EQ(stream->readByte(), '6');
  // From position 7 this aims at 107, past the 10 bytes, so the position goes to the end and the
  // next byte reads as 0.
  EXPECT_EQ(stream->skip(100), -1);
  EXPECT_EQ(stream->readByte(), 0);
}

TEST_F(VKInputStreamTest, MemoryStreamSeeksAndReadsShort) {
  VKRef<VKInputStream> stream = memoryStream("0123456789", kVKByteOrderLittleEndian);
  EXPECT_EQ(stream->length(), 10);
  EXPECT_EQ(stream->seek(10), 0);
  EXPECT_EQ(stream->seek(11), -1);
  EXPECT_EQ(stream->position(), 10);
  ASSERT_EQ(stream->seek(8), 0);
  char buffer[4] = {};
  int64_t count = -1;
  EXPECT_EQ(stream->read(buffer, 4, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(stream->isAtEndFlagSet());
  EXPECT_EQ(stream->readByte(), 0);

  // A read of nothing keeps the position.
  ASSERT_EQ(stream->seek(3), 0);
  // The count still holds 2 from the short read, so the 0 below shows that an empty read stores
  // its count too.
  EXPECT_EQ(stream->read(buffer, 0, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(stream->position(), 3);
  EXPECT_EQ(*stream->currentBytes(), '3');
}

TEST_F(VKInputStreamTest, TypedReadsHonourTheByteOrder) {
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  struct Case {
    uint16_t byteOrder;
    uint32_t word;
    int64_t wide;
  } cases[] = {
      {kVKByteOrderLittleEndian, 0x04030201u, 0x0807060504030201},
      {kBigEndian, 0x01020304u, 0x0102030405060708},
  };
  for (const Case &test : cases) {
    VKRef<VKInputStream> stream = memoryStream(bytes, test.byteOrder);
    EXPECT_EQ(stream->readUInt32(), test.word);
    // The word read left the position at 4; the eight-byte read needs all the bytes from 0.
    stream->seek(0);
    EXPECT_EQ(stream->readInt64(), test.wide);
    // The position is now 8, the end; the reads at an offset do their own seek, so none is needed
    // before them.
    EXPECT_EQ(stream->readUInt32WithOrderAt(0, test.byteOrder), test.word);
    EXPECT_EQ(stream->readInt64WithOrderAt(0, test.byteOrder), test.wide);
  }
  VKRef<VKInputStream> stream = memoryStream(bytes, kBigEndian);
  // An order passed in holds for that read alone: 01 02 gives 0x0201 little-endian, then 03 04
  // gives 0x0304 big-endian, and the read at 4 uses the stream's own order.
  EXPECT_EQ(stream->readUInt16WithOrder(kVKByteOrderLittleEndian), 0x0201);
  EXPECT_EQ(stream->readUInt16WithOrder(kBigEndian), 0x0304);
  EXPECT_EQ(stream->readUInt32At(4), 0x05060708u);

  VKRef<VKInputStream> ones = memoryStream("\xFF\xFF", kBigEndian);
  EXPECT_EQ(ones->readUInt16(), -1);

  // The bytes are taken from the host's own double, so the little-endian read gives 1.5 back on a
  // little-endian host.
  const double value = 1.5;
  std::string doubleBytes(reinterpret_cast<const char *>(&value), sizeof value);
  EXPECT_EQ(memoryStream(doubleBytes, kVKByteOrderLittleEndian)->readDouble(), 1.5);
}

TEST_F(VKInputStreamTest, ShortTypedReadsGiveZeroForMissingBytes) {
  for (uint16_t byteOrder : {kVKByteOrderLittleEndian, kBigEndian}) {
    VKRef<VKInputStream> stream = memoryStream("\x11\x22", byteOrder);
    ASSERT_EQ(stream->seek(1), 0);
    // Only 0x22 is left and zeros stand in for the three bytes after it: big-endian puts it in the
    // top byte, little-endian in the lowest.
    EXPECT_EQ(stream->readUInt32(), byteOrder == kBigEndian ? 0x22000000u : 0x22u);
    EXPECT_EQ(stream->readUInt16(), 0);
    EXPECT_TRUE(stream->isAtEndFlagSet());
  }
  VKRef<VKInputStream> file = openFileWith("\x7F");
  EXPECT_EQ(file->readUInt32(), 0x7Fu);
  EXPECT_EQ(file->readInt64(), 0);
}

TEST_F(VKInputStreamTest, LoadsAFileIntoMemory) {
  VKRef<VKInputStream> stream = openFileWith("abcdef");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->currentBytes(), nullptr);
  // Moving off the start first makes the later check for position 0 show that loading resets it.
  ASSERT_EQ(stream->seek(2), 0);
  EXPECT_TRUE(stream->loadIntoMemory());
  ASSERT_NE(stream->currentBytes(), nullptr);
  EXPECT_EQ(stream->position(), 0);
  EXPECT_EQ(*stream->currentBytes(), 'a');
  EXPECT_NE(stream->fileHandle(), nullptr);
  // 'a' is 0x61 and 'b' is 0x62, so the little-endian order of a file stream gives 0x6261.
  EXPECT_EQ(stream->readUInt16(), 0x6261);
  // A stream that already works from memory answers true again.
  EXPECT_TRUE(stream->loadIntoMemory());

  VKRef<VKInputStream> empty = openFileWith("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->loadIntoMemory());
  EXPECT_EQ(empty->length(), 0);
}

TEST_F(VKInputStreamTest, ReadsDataAndStringsOnlyWhole) {
  VKRef<VKInputStream> stream = openFileWith("hello world");
  ASSERT_TRUE(stream);
  VKRef<VKString> text = VKRef<VKString>::adopt(stream->readString(5));
  ASSERT_TRUE(text);
  EXPECT_STREQ(text->cString(), "hello");
  // Takes offsets 5 to 7 and leaves 3 of the 11 bytes, so the request for 4 below cannot be met.
  VKRef<VKData> data = VKRef<VKData>::adopt(stream->readData(3));
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data->bytes()), 3), " wo");
  EXPECT_EQ(data->byteOrder(), kVKByteOrderLittleEndian);
  // More than remains, and a hostile count, give null without allocating.
  EXPECT_EQ(stream->readData(4), nullptr);
  EXPECT_TRUE(stream->isAtEndFlagSet());
  EXPECT_EQ(stream->readData(INT64_MAX), nullptr);
  EXPECT_EQ(stream->readString(-1), nullptr);
}

TEST_F(VKInputStreamTest, MissingFilesAndFoldersDoNotOpen) {
  VKRef<VKFilePath> missing =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder_.path() / "missing").c_str(), false, false));
  EXPECT_EQ(missing->openInputStream(), nullptr);
  VKRef<VKFilePath> folder =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder_.path().c_str(), true, false));
  EXPECT_EQ(folder->openInputStream(), nullptr);

  // Built directly because openInputStream gives null here, which would hide how an unopened
  // stream behaves.
  VKRef<VKInputStream> unopened = VKRef<VKInputStream>::adopt(new VKInputStream(missing.get()));
  EXPECT_EQ(unopened->status(), -1);
  char byte = 0;
  EXPECT_EQ(unopened->read(&byte, 1, nullptr), -1);
  EXPECT_EQ(unopened->seek(0), -1);
  EXPECT_EQ(unopened->position(), -1);
  // The length is 0 as for an empty file; only the status of -1 tells the two apart.
  EXPECT_EQ(unopened->length(), 0);
  EXPECT_EQ(unopened->status(), -1);
}

}  // namespace
