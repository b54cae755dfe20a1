// Every compound file of the shared sample folder, read through the catalog
// and its streams' data, against the listing of python3-olefile: stream paths, sizes
// and the SHA-256 of the bytes. Names are cut at their first 0 and keep the
// low byte of each unit, as the catalog keys them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/library/OLEReader.h"
#include "engine/readers/publisher/library/QuillChunks.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

// SHA-256 of a byte string, as lowercase hexadecimal.
std::string sha256(const std::vector<uint8_t> &message) {
  static constexpr uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::vector<uint8_t> padded = message;
  // The 0x80 byte goes in even when the message already fills a block, and the zeros stop 8 bytes
  // short of a multiple of 64. The message "abc" gives 3 + 1 + 52 + 8 = 64 bytes, one block; a
  // message of 56 bytes grows to 57, then 120, then 128, two blocks.
  padded.push_back(0x80);
  while (padded.size() % 64 != 56) padded.push_back(0);
  // The length counted is the message's, in bits and without the padding, stored with its highest
  // byte first: 24 for "abc", all of it in the last byte.
  const uint64_t bits = static_cast<uint64_t>(message.size()) * 8;
  for (int i = 7; i >= 0; --i) padded.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  // Only for n from 1 to 31, since a shift of a 32-bit value by 32 is undefined; the calls below
  // use 2 to 25.
  auto rotate = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (size_t block = 0; block < padded.size(); block += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      const uint8_t *p = &padded[block + 4 * i];
      // Each byte is widened to 32 unsigned bits before its shift, as a promoted int would
      // overflow for a first byte of 0x80 or more.
      w[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      // Both sums are taken from the values of the round before, so they must be computed before
      // the variables move. Unsigned addition wraps modulo 2^32, which the hash relies on.
      const uint32_t t1 =
          hh + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 =
          (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The moves run from the last variable to the first, so that each takes its neighbour's old
      // value; in the other order one value would spread through all of them.
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const uint32_t add[8] = {a, b, c, d, e, f, g, hh};
    for (int i = 0; i < 8; ++i) h[i] += add[i];
  }
  std::string hex;
  char digits[9];
  for (const uint32_t word : h) {
    // Zero padding keeps eight digits for each word, so the result has 64 characters, as hashlib's
    // hexdigest has.
    std::snprintf(digits, sizeof digits, "%08x", word);
    hex += digits;
  }
  return hex;
}

// Paths are compared in hexadecimal because the listing is split at white space, where a name with
// a blank or a control character would break apart. The loop variable is unsigned so that bytes
// from 0x80 up are not sign-extended before they are formatted.
std::string hexOf(const std::string &text) {
  std::string hex;
  char digits[3];
  for (const unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

// Debian's interpreter first: python3-olefile installs there.
std::string pythonWithOlefile() {
  // A candidate counts only when the import works and exactly "1" and a line end come back. The
  // empty result makes the caller skip its comparison.
  for (const char *python : {"/usr/bin/python3", "python3"}) {
    if (ardix::testing::toolOutput(std::string(python) + " -c 'import olefile; print(1)'") ==
        "1\n") {
      return python;
    }
  }
  return "";
}

// path (hexadecimal) -> "size sha256", from olefile.
std::map<std::string, std::string> olefileListing(const std::string &python, const fs::path &file) {
  // The script makes its keys as the catalog does: each name cut at its first 0, folders joined by
  // "/", the low byte of each character kept. Storages are left out, as streamPaths gives only
  // streams.
  const std::string script =
      "import sys, hashlib, olefile\n"
      "o = olefile.OleFileIO(sys.argv[1])\n"
      "for e in o.listdir(streams=True, storages=False):\n"
      "    p = '/'.join(n.split(chr(0))[0] for n in e)\n"
      "    d = o.openstream(e).read()\n"
      "    print(bytes(ord(c) & 255 for c in p).hex(), len(d), hashlib.sha256(d).hexdigest())\n";
  // The process number keeps test processes that run at the same time from overwriting or removing
  // each other's script.
  const fs::path scriptFile =
      fs::temp_directory_path() / ("ardix_olefile_listing_" + std::to_string(getpid()) + ".py");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python is started on it.
  std::ofstream(scriptFile) << script;
  std::istringstream lines(
      ardix::testing::toolOutput(python + " " + scriptFile.string() + " '" + file.string() + "'"));
  fs::remove(scriptFile);
  std::map<std::string, std::string> listing;
  std::string path, size, digest;
  while (lines >> path >> size >> digest) listing[path] = size + " " + digest;
  return listing;
}

// Gives the same map as olefileListing, so that the two can be compared whole. A file that fails
// the signature test or does not open gives an empty map, and a stream that reads as null is
// listed as 0 bytes with the hash of an empty message.
std::map<std::string, std::string> catalogListing(const fs::path &file) {
  std::ifstream input(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(input)), {});
  auto *container = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
  auto *reader = new OLEReader();
  std::map<std::string, std::string> listing;
  if (OLEReader::hasSignature(container) && reader->openContainer(container) == 0) {
    for (const std::string &path : reader->streamPaths()) {
      VKData *stream = reader->readStream(path.c_str());
      std::vector<uint8_t> content;
      if (stream != nullptr) {
        content.assign(stream->bytes(), stream->bytes() + stream->length());
        stream->release();
      }
      listing[hexOf(path)] = std::to_string(content.size()) + " " + sha256(content);
    }
  }
  reader->release();
  container->release();
  return listing;
}

TEST(OLEReaderCorpus, CatalogEqualsTheOlefileListing) {
  // The hash is checked first against the known digest of "abc", so that an error in it is not
  // taken for a reading error. Standing before the skips, this check runs even without the samples
  // or olefile.
  EXPECT_EQ(sha256({'a', 'b', 'c'}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  const std::string python = pythonWithOlefile();
  if (python.empty()) GTEST_SKIP() << "python3-olefile is not installed";
  int files = 0;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    const std::map<std::string, std::string> expected = olefileListing(python, entry.path());
    // An empty listing, as from a script that failed, would equal the empty map of a file our
    // reader refuses, and the comparison would pass without having compared a stream.
    ASSERT_FALSE(expected.empty()) << entry.path();
    EXPECT_EQ(catalogListing(entry.path()), expected) << entry.path();
    ++files;
  }
  // Without this an empty folder would pass.
  EXPECT_GT(files, 0);
}

// The Quill chunk directory of a real file, spread over two blocks.
TEST(OLEReaderCorpus, QuillChunksOfAPublisher2007File) {
  const fs::path file =
      ardix::testing::corpusFile("pub/libmspub-12.0-REG-TST2-pub97-to-pub2007.pub");
  ARDIX_REQUIRE_SHARED(file);
  std::ifstream input(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(input)), {});
  auto *container = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
  auto *reader = new OLEReader();
  ASSERT_EQ(reader->openContainer(container), 0);
  VKData *quillData = reader->readStream("Quill/QuillSub/CONTENTS");
  ASSERT_NE(quillData, nullptr);
  EXPECT_EQ(quillData->length(), 15360);
  const VKByteCursor quill(quillData->bytes(), quillData->length(), VKByteOrder::littleEndian);

  EXPECT_EQ(findQuillChunk(&quill, "TEXT", 0, nullptr).bytes.length(), 392);
  // In the second block.
  EXPECT_EQ(findQuillChunk(&quill, "PL  ", 0, nullptr).bytes.length(), 72);
  const std::vector<QuillChunk> tables = quillChunks(&quill, "TCD ");
  EXPECT_EQ(tables.size(), 5u);
  // The count above is only expected, not asserted, so the test goes on when it is wrong and the
  // index needs its own guard.
  if (tables.size() == 5) {
    EXPECT_EQ(tables[4].bytes.length(), 52);
  }
  quillData->release();
  reader->release();
  container->release();
}

// The road of a document: the engine's file stream, read whole.
TEST(OLEReaderCorpus, ReadsThroughTheEngineFileStream) {
  const fs::path file = ardix::testing::corpusFile("pub/libmspub-14.0-REG-TXT1-pub2010.pub");
  ARDIX_REQUIRE_SHARED(file);
  auto *path = new VKFilePath(file.string(), false, false);
  auto *engineStream = new VKInputStream(path);
  path->release();
  VKData *whole = engineStream->readData(engineStream->length());
  ASSERT_NE(whole, nullptr);
  // Shows that the engine's stream gave the file to its end before anything is read out of it.
  EXPECT_EQ(whole->length(), static_cast<int64_t>(fs::file_size(file)));
  auto *reader = new OLEReader();
  ASSERT_TRUE(OLEReader::hasSignature(whole));
  ASSERT_EQ(reader->openContainer(whole), 0);
  VKData *main = reader->readMainStream();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->length(), 7360);
  const std::vector<uint8_t> bytes(main->bytes(), main->bytes() + main->length());
  // The listing's value is "7360 " and the digest, so 5 characters are dropped; a sample whose
  // size has another number of digits needs another offset. Equal digests also show that
  // readMainStream came down to Contents, the last name it tries.
  EXPECT_EQ(sha256(bytes), catalogListing(file)[hexOf("Contents")].substr(5));
  main->release();
  reader->release();
  whole->release();
  engineStream->release();
}

}  // namespace
