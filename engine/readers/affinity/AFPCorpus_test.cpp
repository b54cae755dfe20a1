// The shared Affinity Designer samples (the same container family): as they
// are, their zlib bodies are refused; inflated and wrapped again in a
// Zstandard "#Fil" block, their data is cut into entries that tile it, whose
// first section is the document section, and the read ends with a status.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/VKAFPTagTable.h"
#include "engine/readers/affinity/testing/AFPTestDocuments.h"

using namespace ardix::testing;
namespace fs = std::filesystem;

namespace {

Bytes fileBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The zlib stream at 76, inflated; empty when it does not inflate.
Bytes inflatedBody(const Bytes &file) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<Bytef *>(file.data() + 76);
  stream.avail_in = static_cast<uInt>(file.size() - 76);
  Bytes out;
  uint8_t buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END ? out : Bytes();
}

TEST(AffinityCorpus, DesignerSamplesAsTheyAreAndWrappedAgain) {
  const fs::path folder = fs::path(ARDIX_CORPUS_DIR) / "afdesign";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no shared samples at " << folder;
  int samples = 0;
  for (const auto &item : fs::directory_iterator(folder)) {
    if (item.path().extension() != ".afdesign") continue;
    SCOPED_TRACE(item.path().filename().string());
    ++samples;
    const Bytes file = fileBytes(item.path());
    const AFPOpened asIs = AFPOpenBytes(file);
    EXPECT_EQ(asIs.open, 1);

    const Bytes body = inflatedBody(file);
    ASSERT_FALSE(body.empty());
    const AFPOpened opened = AFPOpenBytes(AFPContainer(body));
    ASSERT_EQ(opened.open, 0);
    EXPECT_LE(opened.status, 0);
    const auto &entries = opened.reader->entries();
    ASSERT_GT(entries.size(), 2u);
    EXPECT_EQ(entries[0].start, 0);
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
      EXPECT_NE(VKAFPFindTag(entries[i].tag), nullptr);
      const int64_t end = entries[i].start + 4 + entries[i].size;
      if (i + 2 < entries.size()) {
        EXPECT_EQ(end, entries[i + 1].start) << i;
      } else {
        EXPECT_EQ(end, static_cast<int64_t>(body.size()));
      }
    }
    ASSERT_FALSE(opened.reader->sections().empty());
    EXPECT_EQ(opened.reader->sections()[0].marker[2], 177);
  }
  EXPECT_GT(samples, 0);
}

}  // namespace
