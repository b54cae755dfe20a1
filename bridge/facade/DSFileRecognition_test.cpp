#include "bridge/facade/DSFileRecognition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// A PDF file names the PDF type first and Illustrator second: the choices
// walk the candidates in that order.
TEST(DSFileRecognitionTest, ChoosesAmongTheCandidatesInProbeOrder) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path pdf = folder.path() / "a.pdf";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  const DSFileRecognition recognition(pdf.string());
  EXPECT_TRUE(recognition.probed());
  ASSERT_EQ(recognition.candidates().size(), 2u);
  ASSERT_TRUE(recognition.first());
  EXPECT_EQ(recognition.first()->documentType, 7u);
  EXPECT_EQ(recognition.first()->fileVersion.minor, 7);
  ASSERT_TRUE(recognition.firstOf({2, 6}));
  EXPECT_EQ(recognition.firstOf({2, 6})->documentType, 6u);
  EXPECT_FALSE(recognition.firstOf({2, 24}));
  EXPECT_FALSE(recognition.firstOf({}));
  ASSERT_TRUE(recognition.firstWhere([](uint32_t type) { return type < 7; }));
  EXPECT_EQ(recognition.firstWhere([](uint32_t type) { return type < 7; })->documentType, 6u);
}

// A file no probe knows is probed and has no candidate; a missing file and
// a folder are not probed at all.
TEST(DSFileRecognitionTest, UnknownMissingAndFolder) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path words = folder.path() / "words.txt";
  std::ofstream(words, std::ios::binary) << "some words";
  const DSFileRecognition unknown(words.string());
  EXPECT_TRUE(unknown.probed());
  EXPECT_TRUE(unknown.candidates().empty());
  EXPECT_FALSE(unknown.first());
  for (const fs::path &path : {folder.path() / "missing.pdf", folder.path()}) {
    SCOPED_TRACE(path.string());
    const DSFileRecognition absent(path.string());
    EXPECT_FALSE(absent.probed());
    EXPECT_FALSE(absent.first());
    EXPECT_FALSE(absent.firstWhere([](uint32_t) { return true; }));
  }
}

}  // namespace
