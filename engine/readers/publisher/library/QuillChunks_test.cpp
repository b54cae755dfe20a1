// Quill chunk directories and inflated pictures.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/library/QuillChunks.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::cursorOver;

// A Quill contents stream: directory blocks of entries {type, index,
// offset, length} and the chunks' bytes.
struct Chunk {
  // Exactly four characters are copied into the entry.
  const char *type;
  int16_t index;
  std::string bytes;
};

// Works in two passes: first the directory blocks, with the chunk offsets left 0, then the chunk
// bytes, because an offset is known only once all blocks have their place. A single "Hello" gives
// 24 + 8 + 24 = 56 bytes of directory and a stream of 61.
std::vector<uint8_t> quillStream(const std::vector<std::vector<Chunk>> &blocks) {
  std::vector<uint8_t> stream(24, 0);
  // Both helpers index the vector anew at each call, so they stay usable after it has grown and
  // moved.
  auto put16 = [&](size_t at, int16_t value) { std::memcpy(&stream[at], &value, 2); };
  auto put32 = [&](size_t at, int32_t value) { std::memcpy(&stream[at], &value, 4); };
  std::vector<size_t> entryPlaces;
  std::vector<const Chunk *> chunks;
  size_t previousNextField = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const size_t block = stream.size();
    // The link of the previous block can be filled in only now, when this block's offset is known.
    if (b > 0) put32(previousNextField, static_cast<int32_t>(block));
    stream.resize(block + 8 + 24 * blocks[b].size(), 0);
    put16(block + 2, static_cast<int16_t>(blocks[b].size()));
    put32(block + 4, -1);
    previousNextField = block + 4;
    for (size_t e = 0; e < blocks[b].size(); ++e) {
      const size_t entry = block + 8 + 24 * e;
      std::memcpy(&stream[entry + 2], blocks[b][e].type, 4);
      put16(entry + 6, blocks[b][e].index);
      entryPlaces.push_back(entry);
      // The pointers stay good because blocks is const and outlives the function's use of them.
      chunks.push_back(&blocks[b][e]);
    }
  }
  for (size_t i = 0; i < chunks.size(); ++i) {
    // The current end of the stream is where this chunk's bytes are about to go, so the offset
    // must be written before the insert.
    put32(entryPlaces[i] + 16, static_cast<int32_t>(stream.size()));
    put32(entryPlaces[i] + 20, static_cast<int32_t>(chunks[i]->bytes.size()));
    stream.insert(stream.end(), chunks[i]->bytes.begin(), chunks[i]->bytes.end());
  }
  // Written last, since the walk refuses a stream whose length word differs from its real length.
  put32(20, static_cast<int32_t>(stream.size()));
  return stream;
}

// Takes the bytes from the cursor's position to its end, without moving it.
std::string contents(const VKByteCursor &bytes) {
  return std::string(reinterpret_cast<const char *>(bytes.current()),
                     static_cast<size_t>(bytes.remaining()));
}

std::string contents(const VKData *data) {
  return std::string(reinterpret_cast<const char *>(data->bytes()),
                     static_cast<size_t>(data->length()));
}

TEST(QuillChunks, ChunksByTypeAndIndex) {
  const std::vector<uint8_t> bytes =
      quillStream({{{"TEXT", 0, "Hello"}, {"FONT", 0, "Arial"}, {"TEXT", 1, "World"}},
                   {{"FONT", 1, "Times"}, {"STSH", 0, "sheet"}}});
  const VKByteCursor parent = cursorOver(bytes);
  // Starts below 0 so that the chunk with index 0 counts as higher.
  int last = -1;
  std::vector<std::string> texts;
  for (;;) {
    const QuillChunk chunk = findQuillChunk(&parent, "TEXT", 0, &last);
    // An empty chunk is the sign that no higher index is left. It leaves last alone, which is why
    // last is still 1 after the loop.
    if (chunk.bytes.length() == 0) break;
    texts.push_back(contents(chunk.bytes));
    // Checks that start counts from the beginning of the whole stream, not from the end of the
    // directory.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()) + chunk.start, 5),
              texts.back());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Hello", "World"}));
  EXPECT_EQ(last, 1);

  EXPECT_EQ(contents(findQuillChunk(&parent, "STSH", 0, nullptr).bytes), "sheet");
  // Without lastIndex the index has to match exactly, and the only STSH chunk has index 0.
  EXPECT_EQ(findQuillChunk(&parent, "STSH", 1, nullptr).bytes.length(), 0);
  EXPECT_EQ(findQuillChunk(nullptr, "STSH", 0, nullptr).bytes.length(), 0);

  // The two fonts are in different blocks, so finding both shows that the block link is followed.
  const std::vector<QuillChunk> fonts = quillChunks(&parent, "FONT");
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(contents(fonts[0].bytes), "Arial");
  EXPECT_EQ(contents(fonts[1].bytes), "Times");
  // The stream itself is not moved.
  EXPECT_EQ(parent.position(), 0);
}

TEST(QuillChunks, BadDirectoriesGiveNoChunkOrACutOne) {
  std::vector<uint8_t> bytes = quillStream({{{"TEXT", 0, "Hello"}}});
  // A length word that disagrees with the stream.
  std::vector<uint8_t> wrongLength = bytes;
  // Flips the lowest bit of the length word, turning 61 into 60.
  wrongLength[20] ^= 1;
  // A block that links to itself, and an entry whose length runs past the end.
  std::vector<uint8_t> looping = bytes;
  // The first block starts at 24 and its link is at 28, so this makes the block its own successor.
  const int32_t self = 24;
  std::memcpy(&looping[28], &self, 4);
  const int32_t huge = 0x7FFFFFF0;
  // Skips the 24-byte stream head and the 8-byte block header to reach the length field at 20 in
  // the first entry.
  std::memcpy(&looping[24 + 8 + 20], &huge, 4);
  for (const auto &variant : {wrongLength, looping}) {
    const VKByteCursor parent = cursorOver(variant);
    const std::vector<QuillChunk> chunks = quillChunks(&parent, "TEXT");
    // The looping directory must give its entry once and the wrong length none, so one chunk is
    // the most either may give.
    EXPECT_LE(chunks.size(), 1u);
    for (const QuillChunk &chunk : chunks) {
      EXPECT_LE(chunk.start + chunk.bytes.length(), parent.length());
      // The oversized chunk is the last thing in the stream, so cutting it at the end, 56 to 61,
      // leaves exactly the original text.
      EXPECT_EQ(contents(chunk.bytes), "Hello");
    }
    int last = -1;
    const QuillChunk chunk = findQuillChunk(&parent, "TEXT", 0, &last);
    if (variant == wrongLength) EXPECT_EQ(chunk.bytes.length(), 0);
  }
}

std::vector<uint8_t> compress(const std::string &text) {
  // compressBound gives the largest size the output can need. compress2 then sets size to the
  // bytes really written, and the vector is cut to that.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef *>(text.data()),
            static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

TEST(MSPInflate, PicturesInflateWithinTheirLimits) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "metafile record " + std::to_string(i) + "\n";
  const std::vector<uint8_t> packed = compress(text);
  const uint8_t garbage[] = {1, 2, 3, 4, 5};

  // The test owns the returned data and releases it, here and in the cases below.
  VKData *zip = MSPubPictureReader::inflatedData(packed.data(), static_cast<int64_t>(packed.size()),
                                                 static_cast<int64_t>(text.size()));
  EXPECT_EQ(contents(zip), text);
  zip->release();

  // A declared size far beyond what the data can give is capped by the
  // compressed size, and only the bytes produced are kept.
  VKData *capped = MSPubPictureReader::inflatedData(packed.data(),
                                                    static_cast<int64_t>(packed.size()), INT64_MAX);
  // The cap drawn from the compressed size must still leave room for the whole text, or this
  // length would come out smaller.
  EXPECT_EQ(capped->length(), static_cast<int64_t>(text.size()));
  capped->release();

  // Two bytes of header only, or no deflate data: nothing comes.
  VKData *truncated =
      MSPubPictureReader::inflatedData(packed.data(), 2, static_cast<int64_t>(text.size()));
  EXPECT_EQ(truncated->length(), 0);
  truncated->release();
  // The first byte of a zlib stream names its method in the low four bits: here that is 1, not the
  // 8 of deflate, so inflating ends at the header.
  VKData *broken = MSPubPictureReader::inflatedData(garbage, 5, 100);
  EXPECT_EQ(broken->length(), 0);
  broken->release();
}

}  // namespace
