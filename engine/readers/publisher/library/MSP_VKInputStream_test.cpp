// Publisher input streams: memory, windows, engine streams, Quill chunk
// directories and inflated pictures.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/library/MSP_VKInputStream.h"
#include "engine/readers/publisher/library/QuillStream.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::memoryStream;

// The first four bytes differ, so each order gives its own result: 01 02 is 0x0201 = 513
// little-endian and 0x0102 = 258 big-endian. The closing FF FF reads as -1 either way.
TEST(MSPInputStream, IntegersInBothOrders) {
  MSP_VKInputStream *stream = memoryStream({0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF});
  EXPECT_EQ(stream->readInt16(), 513);
  stream->setPosition(0);
  EXPECT_EQ(stream->readUInt32(), 0x04030201u);
  EXPECT_EQ(stream->readInt16(), -1);
  stream->setByteSwap(1);
  stream->setPosition(0);
  EXPECT_EQ(stream->readInt16(), 258);
  stream->setPosition(0);
  EXPECT_EQ(stream->readUInt32(), 0x01020304u);
  // Reading with an explicit order must leave the stream's own order as it was, here still
  // big-endian.
  EXPECT_EQ(stream->readInt16InOrder(0), -1);
  EXPECT_EQ(stream->byteSwap(), 1);
  stream->setPosition(1);
  // Position 1 plus offset 1 reaches bytes 03 04, which are 0x0403 in the requested little-endian
  // order although the stream is set to big-endian.
  EXPECT_EQ(stream->peekInt16(1, 0), 0x0403);
  EXPECT_EQ(stream->position(), 1);
  EXPECT_EQ(stream->orderInt16(0x0102), 0x0201);
  EXPECT_EQ(stream->orderInt32(0x01020304), 0x04030201);
  stream->release();
}

TEST(MSPInputStream, EndsSkipsAndReadData) {
  MSP_VKInputStream *stream = memoryStream({1, 2, 3, 4, 5});
  int64_t moved = 0;
  stream->skip(3, &moved);
  EXPECT_EQ(moved, 3);
  // Only two of the five bytes are left after the first skip, so a request for 10 moves 2.
  stream->skip(10, &moved);
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(stream->position(), 5);
  uint8_t byte = 9;
  int64_t got = 7;
  EXPECT_EQ(stream->read(&byte, 1, &got), -1);
  EXPECT_EQ(stream->status(), -1);
  EXPECT_EQ(stream->readByte(), 0);
  EXPECT_EQ(stream->position(), 5);
  stream->skip(-10, &moved);
  EXPECT_EQ(stream->position(), 0);
  stream->setPosition(-4);
  EXPECT_EQ(stream->position(), 0);

  stream->setPosition(2);
  // From position 2 of 5 bytes, the request for 100 is cut to 3, and the first byte copied is 3.
  VKData *data = stream->readData(100);  // cut at what remains
  EXPECT_EQ(data->length(), 3);
  EXPECT_EQ(data->bytes()[0], 3);
  data->release();

  const uint8_t header[2] = {0xAA, 0xBB};
  stream->insertBytes(header, 2, 0);
  // Checks that the cached length follows the data: five bytes plus the two inserted.
  EXPECT_EQ(stream->length(), 7);
  stream->setPosition(0);
  EXPECT_EQ(stream->readByte(), 0xAA);

  // A stream with nothing attached must fail its reads cleanly with -1.
  auto *empty = new MSP_VKInputStream();
  EXPECT_EQ(empty->read(&byte, 1, &got), -1);
  empty->release();
  stream->release();
}

// Two windows, [2, 5) and [6, 10), share one parent and are read alternately, so each must keep
// its own place whatever the other did to the parent's position.
TEST(MSPInputStream, WindowsReadIndependentlyAndStopAtTheirEnd) {
  MSP_VKInputStream *parent = memoryStream({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  auto *first = new QuillStream(parent, 2, 5);
  auto *second = new QuillStream(parent, 6, 10);
  EXPECT_EQ(first->length(), 3);
  EXPECT_EQ(first->readByte(), 2);
  EXPECT_EQ(second->readByte(), 6);
  EXPECT_EQ(first->readByte(), 3);
  EXPECT_EQ(second->readByte(), 7);
  uint8_t bytes[8] = {};
  int64_t got = 0;
  // Two of the window's three bytes are already taken, so a request for 8 succeeds with a single
  // byte, the 4; the next read finds nothing.
  EXPECT_EQ(first->read(bytes, 8, &got), 0);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(first->read(bytes, 1, &got), -1);
  // Moves the window to [3, 5), which shortens its length from 3 to 2.
  first->advanceWindow(1);
  EXPECT_EQ(first->length(), 2);
  first->release();
  second->release();
  parent->release();
}

// A Quill contents stream: directory blocks of entries {type, index,
// offset, length} and the chunks' bytes.
struct Chunk {
  // Exactly four characters are copied into the directory entry, without a terminator.
  const char *type;
  int16_t index;
  std::string bytes;
};

// Builds a 24-byte header, then the directory blocks, then the chunk bytes. The header holds the
// total length at 20. A block has its entry count at +2, the next block's offset at +4 and 24-byte
// entries from +8; an entry has its type at +2, index at +6, chunk offset at +16 and chunk length
// at +20. For a single "Hello" chunk, the block is at 24, its entry at 32, the bytes at 56 and the
// total is 61.
std::vector<uint8_t> quillStream(const std::vector<std::vector<Chunk>> &blocks) {
  std::vector<uint8_t> stream(24, 0);
  // Both helpers index the vector anew on each call, so they stay valid after it has been resized.
  auto put16 = [&](size_t at, int16_t value) { std::memcpy(&stream[at], &value, 2); };
  auto put32 = [&](size_t at, int32_t value) { std::memcpy(&stream[at], &value, 4); };
  std::vector<size_t> entryPlaces;
  std::vector<const Chunk *> chunks;
  size_t previousNextField = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const size_t block = stream.size();
    // A block's place is known only once the earlier ones are laid out, so the link is patched
    // into the previous block here; the last block keeps the -1 that ends the chain.
    if (b > 0) put32(previousNextField, static_cast<int32_t>(block));
    stream.resize(block + 8 + 24 * blocks[b].size(), 0);
    put16(block + 2, static_cast<int16_t>(blocks[b].size()));
    put32(block + 4, -1);
    previousNextField = block + 4;
    for (size_t e = 0; e < blocks[b].size(); ++e) {
      const size_t entry = block + 8 + 24 * e;
      std::memcpy(&stream[entry + 2], blocks[b][e].type, 4);
      put16(entry + 6, blocks[b][e].index);
      // Offsets are remembered, not pointers, because later resizing can move the bytes.
      entryPlaces.push_back(entry);
      chunks.push_back(&blocks[b][e]);
    }
  }
  // A second pass, since chunk offsets are fixed only after every directory block has its place.
  for (size_t i = 0; i < chunks.size(); ++i) {
    put32(entryPlaces[i] + 16, static_cast<int32_t>(stream.size()));
    put32(entryPlaces[i] + 20, static_cast<int32_t>(chunks[i]->bytes.size()));
    stream.insert(stream.end(), chunks[i]->bytes.begin(), chunks[i]->bytes.end());
  }
  // Written last, when the stream has its final size.
  put32(20, static_cast<int32_t>(stream.size()));
  return stream;
}

// Reads the whole stream from its start, whatever its position was, and leaves it at the end. The
// text is cut to the bytes that really came, so a short read shows up as a shorter string.
std::string contents(MSP_VKInputStream *stream) {
  std::string text(static_cast<size_t>(stream->length()), '\0');
  int64_t got = 0;
  stream->setPosition(0);
  if (!text.empty()) stream->read(text.data(), stream->length(), &got);
  return text.substr(0, static_cast<size_t>(got));
}

TEST(QuillStreams, ChunksByTypeAndIndex) {
  MSP_VKInputStream *parent =
      memoryStream(quillStream({{{"TEXT", 0, "Hello"}, {"FONT", 0, "Arial"}, {"TEXT", 1, "World"}},
                                {{"FONT", 1, "Times"}, {"STSH", 0, "sheet"}}}));
  // Carries the search from one chunk to the next: it starts at -1, before the first index, and
  // each stream found moves it on. The loop ends at the first empty stream, with the last found
  // index, 1, still in place.
  int last = -1;
  std::vector<std::string> texts;
  for (;;) {
    auto *chunk = new QuillStream(parent, "TEXT", 0, &last);
    const bool found = chunk->length() > 0;
    if (found) texts.push_back(contents(chunk));
    chunk->release();
    if (!found) break;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Hello", "World"}));
  EXPECT_EQ(last, 1);

  // Sits in the second block, so finding it requires following the link from the first.
  auto *exact = new QuillStream(parent, "STSH", 0, nullptr);
  EXPECT_EQ(contents(exact), "sheet");
  exact->release();

  auto *fonts = new QuillStreamArray(parent, "FONT");
  ASSERT_EQ(fonts->count(), 2);
  // The array lends its streams, so only the array itself is released.
  EXPECT_EQ(contents(fonts->streamAt(0)), "Arial");
  EXPECT_EQ(contents(fonts->streamAt(1)), "Times");
  EXPECT_EQ(fonts->streamAt(2), nullptr);
  fonts->release();
  parent->release();
}

TEST(QuillStreams, BadDirectoriesGiveEmptyStreams) {
  std::vector<uint8_t> bytes = quillStream({{{"TEXT", 0, "Hello"}}});
  // A length word that disagrees with the stream.
  std::vector<uint8_t> wrongLength = bytes;
  // Flips the lowest bit of the stored total, turning 61 into 60.
  wrongLength[20] ^= 1;
  // A block that links to itself, and an entry that points past the end.
  std::vector<uint8_t> looping = bytes;
  const int32_t self = 24;
  // Offset 28 is the next-block field of the block at 24, which now names its own block.
  std::memcpy(&looping[28], &self, 4);
  const int32_t huge = 0x7FFFFFF0;
  // Offset 52 is the entry's chunk length. Added to the chunk offset 56 it exceeds the 32-bit
  // signed range, so the sum cannot be checked in that width.
  std::memcpy(&looping[24 + 8 + 20], &huge, 4);
  for (const auto &variant : {wrongLength, looping}) {
    MSP_VKInputStream *parent = memoryStream(variant);
    auto *array = new QuillStreamArray(parent, "TEXT");
    for (int64_t i = 0; i < array->count(); ++i) {
      EXPECT_LE(array->streamAt(i)->length(), parent->length());
      // The text itself is not checked; the read only has to finish within the stream.
      contents(array->streamAt(i));
    }
    // One entry exists, so a higher count would mean that the looping block was collected again.
    EXPECT_LE(array->count(), 1);
    array->release();
    int last = -1;
    auto *chunk = new QuillStream(parent, "TEXT", 0, &last);
    uint8_t byte = 0;
    int64_t got = 0;
    if (variant == wrongLength) {
      EXPECT_EQ(chunk->read(&byte, 1, &got), -1);
    }
    chunk->release();
    parent->release();
  }
}

// compressBound gives the largest size the output can need; compress2 then replaces it with the
// size used, and the buffer is trimmed to that.
std::vector<uint8_t> compress(const std::string &text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef *>(text.data()),
            static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

TEST(MSPInflate, PicturesInflateWithinTheirLimits) {
  std::string text;
  // The repetitive lines add up to 40890 bytes and pack far smaller, so the inflated size differs
  // clearly from the compressed one.
  for (int i = 0; i < 2000; ++i) text += "metafile record " + std::to_string(i) + "\n";
  const std::vector<uint8_t> packed = compress(text);
  const uint8_t garbage[] = {1, 2, 3, 4, 5};

  MSP_VKInputStream *zip = MSPubReader::inflatedStream(
      packed.data(), static_cast<int64_t>(packed.size()), static_cast<int64_t>(text.size()));
  EXPECT_EQ(zip->status(), 0);
  EXPECT_EQ(contents(zip), text);
  zip->release();

  // A declared size far beyond what the data can give is capped by the
  // compressed size, and only the bytes produced are kept.
  MSP_VKInputStream *capped =
      MSPubReader::inflatedStream(packed.data(), static_cast<int64_t>(packed.size()), INT64_MAX);
  // The length must be that of the real text, not of the capped buffer.
  EXPECT_EQ(capped->length(), static_cast<int64_t>(text.size()));
  capped->release();

  // Two bytes of header only, or no deflate data: nothing comes.
  MSP_VKInputStream *truncated =
      MSPubReader::inflatedStream(packed.data(), 2, static_cast<int64_t>(text.size()));
  // Failure still yields a stream object, empty and with status -1, which the caller must release.
  EXPECT_EQ(truncated->status(), -1);
  EXPECT_EQ(truncated->length(), 0);
  truncated->release();
  MSP_VKInputStream *broken = MSPubReader::inflatedStream(garbage, 5, 100);
  EXPECT_EQ(broken->status(), -1);
  EXPECT_EQ(broken->length(), 0);
  broken->release();
}

}  // namespace
