/*
 * Checks the functions that map a document's 32-bit type value to its names, its image flag and
 * its encoded text. A table drives the name checks, a sweep over small values tests the image
 * range, and the encoding is checked there and back. The type is a plain integer, so values
 * without names are tested beside known ones.
 */
#include "app/values/DocumentTypeNames.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

TEST(DocumentTypeNamesTest, NamesOfEachType) {
  struct Row {
    uint32_t type;
    const char *extension;  // null: none, and no names either
    const char *displayName;
    const char *applicationName;
  };
  // The rows without names include 22, 23 and 25, the neighbours of 24, so a range that is off by
  // one shows up here.
  const Row rows[] = {
      {7, "pdf", "Adobe Portable Document Format (PDF)", "Adobe Acrobat"},
      {8, "psd", "Adobe Photoshop", "Adobe Photoshop"},
      {9, "psb", "Adobe Photoshop", "Adobe Photoshop"},
      {12, "jp2", "JPEG 2000", "UNHANDLED"},
      {13, "jpf", "JPEG 2000", "UNHANDLED"},
      {21, "wmf", "Windows Metafile", "UNHANDLED"},
      {24, "pub", "Microsoft Publisher", "Microsoft Publisher"},
      {0, nullptr, nullptr, nullptr},
      {1, nullptr, nullptr, nullptr},
      {22, nullptr, nullptr, nullptr},
      {23, nullptr, nullptr, nullptr},
      {25, nullptr, nullptr, nullptr},
      {0xFFFFFFFF, nullptr, nullptr, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.type);
    if (row.extension == nullptr) {
      EXPECT_FALSE(DocumentType::fileExtension(row.type));
      EXPECT_FALSE(DocumentType::displayName(row.type));
      EXPECT_FALSE(DocumentType::applicationName(row.type));
      EXPECT_EQ(DocumentType::description(row.type), "ERROR");
      continue;
    }
    EXPECT_EQ(DocumentType::fileExtension(row.type), row.extension);
    EXPECT_EQ(DocumentType::displayName(row.type), row.displayName);
    EXPECT_EQ(DocumentType::applicationName(row.type), row.applicationName);
    EXPECT_EQ(DocumentType::description(row.type), row.displayName);
  }
}

TEST(DocumentTypeNamesTest, ImageTypesAndTheListedCases) {
  for (uint32_t type = 0; type < 30; ++type) {
    // The sweep passes both edges: 7 and 22 must be false while 8 and 21 are true.
    EXPECT_EQ(DocumentType::isImageType(type), type >= 8 && type <= 21) << type;
  }
  ASSERT_EQ(DocumentType::allCases.size(), 18u);
  // The list has an order of its own, with 7 before 5, so sorting it would fail here.
  EXPECT_EQ(
      (std::vector<uint32_t>(DocumentType::allCases.begin(), DocumentType::allCases.begin() + 6)),
      (std::vector<uint32_t>{0, 2, 3, 4, 7, 5}));
  const std::unordered_set<uint32_t> distinct(DocumentType::allCases.begin(),
                                              DocumentType::allCases.end());
  EXPECT_EQ(distinct.size(), 18u);
  // Type 24 has names in the table above and yet must stay out of the list.
  EXPECT_EQ(distinct.count(24), 0u);
}

TEST(DocumentTypeNamesTest, EveryRawValueSurvivesEncoding) {
  for (uint32_t type : {0u, 1u, 7u, 22u, 24u, 99u, 0xFFFFFFFFu}) {
    EXPECT_EQ(DocumentType::decoded(DocumentType::encoded(type)), type);
  }
  // 4294967296 is 2^32, one more than 32 bits hold.
  for (const char *text : {"", "-1", "4294967296", "7x", " 7", "7.0"}) {
    EXPECT_FALSE(DocumentType::decoded(text)) << text;
  }
}

}  // namespace
