// Damaged, fuzzed, truncated and byte-flipped files open and read to a
// status, never a crash, and every visit is ended.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::OpenedDocument;

// Passed to readEveryObject for each damaged input as its object limit.
constexpr size_t kObjectLimit = 400;

// A file that cannot be opened gives an empty string rather than an error, so a caller that needs
// real bytes has to check for that.
std::string contentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Corpus paths whose manifest line holds one of the marks.
std::vector<std::filesystem::path> samplesMarked(const std::vector<std::string> &marks,
                                                 bool marked) {
  // With marked false the choice is reversed: the lines that hold none of the marks are returned.
  // A manifest that cannot be opened gives an empty list.
  std::vector<std::filesystem::path> paths;
  std::ifstream manifest(ardix::testing::corpusFile("MANIFEST.tsv"));
  std::string line;
  while (std::getline(manifest, line)) {
    // rfind from position 0 can match only at the start of the line, so this is a prefix test that
    // passes over headings and other file kinds.
    if (line.rfind("pdf/", 0) != 0) continue;
    bool found = false;
    for (const std::string &mark : marks) found = found || line.find(mark) != std::string::npos;
    if (found == marked)
      paths.push_back(ardix::testing::corpusFile(line.substr(0, line.find('\t'))));
  }
  return paths;
}

// This set is wider than the one the samples test accepts from document->read(), which leaves out
// -1 and -39.
bool isKnownStatus(int32_t status) {
  return status == 0 || status == -1 || status == -2 || status == -3 || status == -39;
}

// Objects are read whatever status opening gave, so the checks on the reference and stream stacks
// also cover a context whose opening failed.
void openAndRead(const std::string &bytes, const std::string &name) {
  OpenedContext opened(bytes);
  EXPECT_TRUE(isKnownStatus(opened.status)) << name << ": " << opened.status;
  ardix::testing::readEveryObject(&opened.context, kObjectLimit);
  EXPECT_EQ(opened.context.referenceStack, nullptr) << name;
  // No stream is left open; an emptied stack stays for the next stream.
  EXPECT_TRUE(opened.context.streamStack == nullptr || opened.context.streamStack->count() == 0)
      << name;
  EXPECT_EQ(opened.context.currentStream, nullptr) << name;
}

TEST(VKPDFDamagedFiles, DamagedSamplesEndWithAStatus) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  const auto paths = samplesMarked({"MALFORMED", "FUZZED"}, true);
  // An empty list would let the loop pass without testing anything.
  ASSERT_FALSE(paths.empty());
  for (const auto &path : paths) {
    const std::string bytes = contentsOf(path);
    openAndRead(bytes, path.filename().string());
    // The same bytes are opened a second time, now as a whole document, because openAndRead stops
    // at the object level.
    OpenedDocument document(bytes);
    const int32_t status = document.document->read();
    EXPECT_TRUE(status == 0 || status == -2 || status == -3) << path.filename() << ": " << status;
  }
}

TEST(VKPDFDamagedFiles, TruncatedAndFlippedSamplesEndWithAStatus) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  const char *sources[] = {"pdf/sample-files-libreoffice-writer-trivial.pdf",
                           "pdf/sample-files-pdflatex-outline.pdf", "pdf/qpdf-hybrid-xref.pdf",
                           "pdf/pdfjs-issue20324.pdf", "pdf/pdfjs-ZapfDingbats.pdf"};
  for (const char *source : sources) {
    const std::string original = contentsOf(ardix::testing::corpusFile(source));
    // The cut by one byte and the flip offsets below both subtract 1 from the size, which would
    // wrap on an empty string.
    ASSERT_FALSE(original.empty()) << source;
    for (size_t percent : {1, 10, 50, 90, 99}) {
      // Integer division rounds down: a file of 1050 bytes cut at 1 percent keeps 10 bytes.
      openAndRead(original.substr(0, original.size() * percent / 100),
                  std::string(source) + " cut at " + std::to_string(percent) + "%");
    }
    openAndRead(original.substr(0, original.size() - 1),
                std::string(source) + " without its last byte");
    // Flip bytes spread over the file, a few at a time, and mostly in its
    // tail where the cross-reference data lies.
    uint32_t seed = 12345;
    // The seed starts from the same constant for each source and runs on through its variants, so
    // a failing variant number names the same damage on every run.
    for (int variant = 0; variant < 12; ++variant) {
      std::string flipped = original;
      for (int flip = 0; flip < 4; ++flip) {
        seed = seed * 1103515245 + 12345;
        // Even variants may hit any byte, odd ones only the last 2048, or the whole file when it
        // is shorter.
        const size_t span =
            variant % 2 == 0 ? flipped.size() : std::min<size_t>(flipped.size(), 2048);
        // The offset counts back from the last byte by 0 to span - 1, so it stays inside the
        // string.
        const size_t at = flipped.size() - 1 - (seed >> 8) % span;
        // The mask runs from 1 to 128 and is never 0, so each flip changes its byte.
        flipped[at] = static_cast<char>(flipped[at] ^ (1 + (seed & 0x7F)));
      }
      openAndRead(flipped, std::string(source) + " flipped " + std::to_string(variant));
    }
  }
}

}  // namespace
