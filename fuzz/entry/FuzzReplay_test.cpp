// Replays inputs through the fuzz targets' entry points in the normal
// sanitizer build: every regression file under fuzz/regressions/ (inputs a
// fuzzer once broke the reader with) and the shared sample PDFs as seeds.
// The entry points check nothing but surviving; the sanitizers and the
// conversion's one-outcome rule do the checking.
//
// Bounded for continuous integration by a fixed sample: the seeds go
// smallest first (equal sizes by name), the first kPDFSeeds sample PDFs and
// kIDMLSeedPackages sample packages, so every run replays the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entry/FuzzEntryPoints.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPDFSeeds = 40;
constexpr size_t kIDMLSeedPackages = 13;

std::string fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void runEveryEntry(const std::string &bytes) {
  const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
  EXPECT_EQ(ardix::fuzzing::readPDFObjects(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::interpretPDFPages(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::convertPDFToIDML(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::readInDesign(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::readIDMLPart(data, bytes.size()), 0);
}

// Every other target's entry point: the readers of the other formats, the
// picture interpreter, the compound file, the image decoders and the
// filter chain.
void runEveryOtherEntry(const std::string &bytes) {
  const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
  EXPECT_EQ(ardix::fuzzing::readQuarkProject(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::interpretQuarkPicture(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::readPublisher(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::readAffinity(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::readPhotoshop(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::readCompoundFile(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::readIllustratorText(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::decodeImage(data, bytes.size()), 0);
  EXPECT_EQ(ardix::fuzzing::decodeFilterChain(data, bytes.size()), 0);
}

std::vector<fs::path> filesIn(const fs::path &folder) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
    const auto sizeA = fs::file_size(a);
    const auto sizeB = fs::file_size(b);
    return sizeA != sizeB ? sizeA < sizeB : a.filename() < b.filename();
  });
  return files;
}

// The first count of filesIn(folder): the same sample on every machine.
std::vector<fs::path> firstFilesIn(const fs::path &folder, size_t count) {
  std::vector<fs::path> files = filesIn(folder);
  if (files.size() > count) files.resize(count);
  return files;
}

// The tests run from the repository root.
TEST(FuzzReplay, RegressionFilesRunCleanly) {
  const fs::path folder = "fuzz/regressions";
  ASSERT_TRUE(fs::is_directory(folder));
  for (const fs::path &file : filesIn(folder)) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = fileBytes(file);
    runEveryEntry(bytes);
    runEveryOtherEntry(bytes);
  }
}

// The damaged copies of shared samples that fuzz/make-regressions.py
// writes (each once made a reader loop, allocate or overflow on a count
// from the file), through every entry point.
TEST(FuzzReplay, DamagedSamplesRunCleanly) {
  const fs::path corpus = ardix::testing::corpusDirectory();
  ARDIX_REQUIRE_SHARED(corpus);
  if (ardix::testing::toolOutput("command -v python3").empty())
    GTEST_SKIP() << "python3 is missing";
  ardix::testing::TemporaryDirectory folder;
  ardix::testing::toolOutput("python3 fuzz/make-regressions.py '" + folder.path().string() + "' '" +
                             corpus.string() + "'");
  const std::vector<fs::path> files = filesIn(folder.path());
  EXPECT_FALSE(files.empty());
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = fileBytes(file);
    runEveryEntry(bytes);
    runEveryOtherEntry(bytes);
  }
}

TEST(FuzzReplay, EmptyAndTinyInputsRunCleanly) {
  for (const std::string &bytes :
       {std::string(), std::string("%PDF-"), std::string("%PDF-1.7\n%%EOF"),
        std::string("%PDF-1.4\ntrailer<</Root 1 0 R>>\nstartxref\n9\n%%EOF")}) {
    SCOPED_TRACE(bytes);
    runEveryEntry(bytes);
    runEveryOtherEntry(bytes);
  }
}

TEST(FuzzReplay, QuarkSeedsRunCleanly) {
  const fs::path folder = ardix::testing::corpusFile("qxp");
  ARDIX_REQUIRE_SHARED(folder);
  for (const fs::path &seed : filesIn(folder)) {
    SCOPED_TRACE(seed.filename().string());
    const std::string bytes = fileBytes(seed);
    EXPECT_EQ(ardix::fuzzing::readQuarkProject(reinterpret_cast<const uint8_t *>(bytes.data()),
                                               bytes.size()),
              0);
    // The picture target's seeds: the project behind the version byte and
    // the opcode stream's length, as scripts/fuzz.sh makes them.
    for (const char version : {'\0', '\1'}) {
      std::string picture(1, version);
      for (int shift = 0; shift < 32; shift += 8)
        picture.push_back(static_cast<char>(bytes.size() >> shift));
      picture += bytes;
      EXPECT_EQ(ardix::fuzzing::interpretQuarkPicture(
                    reinterpret_cast<const uint8_t *>(picture.data()), picture.size()),
                0);
    }
  }
}

TEST(FuzzReplay, PublisherSeedsRunCleanly) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  for (const fs::path &seed : filesIn(folder)) {
    SCOPED_TRACE(seed.filename().string());
    const std::string bytes = fileBytes(seed);
    EXPECT_EQ(ardix::fuzzing::readPublisher(reinterpret_cast<const uint8_t *>(bytes.data()),
                                            bytes.size()),
              0);
  }
}

TEST(FuzzReplay, SeedsRunCleanly) {
  const fs::path folder = ardix::testing::corpusFile("pdf");
  ARDIX_REQUIRE_SHARED(folder);
  const std::vector<fs::path> seeds = firstFilesIn(folder, kPDFSeeds);
  EXPECT_FALSE(seeds.empty());
  for (const fs::path &seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    runEveryEntry(fileBytes(seed));
  }
}

TEST(FuzzReplay, InDesignSeedsRunCleanly) {
  const fs::path folder = ardix::testing::corpusFile("indd");
  ARDIX_REQUIRE_SHARED(folder);
  for (const fs::path &seed : filesIn(folder)) {
    SCOPED_TRACE(seed.filename().string());
    const std::string bytes = fileBytes(seed);
    EXPECT_EQ(
        ardix::fuzzing::readInDesign(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()),
        0);
  }
}

// The parts of the shared sample packages, each through every reader the
// IDML part target chooses from.
TEST(FuzzReplay, IDMLPartSeedsRunCleanly) {
  const fs::path folder = ardix::testing::corpusFile("idml");
  ARDIX_REQUIRE_SHARED(folder);
  if (ardix::testing::toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  for (const fs::path &package : firstFilesIn(folder, kIDMLSeedPackages)) {
    SCOPED_TRACE(package.filename().string());
    for (size_t selector = 0; selector < ardix::fuzzing::kIDMLFuzzPartCount + 2; ++selector) {
      const char *part = ardix::fuzzing::kIDMLFuzzParts[std::min(selector, size_t{5})];
      std::string bytes(1, static_cast<char>(selector));
      bytes += ardix::testing::toolOutput("unzip -p '" + package.string() + "' '" + part + "'");
      EXPECT_EQ(ardix::fuzzing::readIDMLPart(reinterpret_cast<const uint8_t *>(bytes.data()),
                                             bytes.size()),
                0);
    }
  }
}

}  // namespace
