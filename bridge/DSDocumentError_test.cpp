/*
 * Checks the code-to-text tables at and just past their ends, and the copying of a document's
 * error list. The list test records four errors, takes the copy, releases the document and only
 * then looks at the copy, so it would expose a result that still leaned on the engine's objects.
 */
#include "bridge/DSDocumentError.h"

#include <gtest/gtest.h>

#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "testing/ScopedEnvironment.h"

namespace {

class PlainReader : public vkReader::VKDocument {
 public:
  PlainReader() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}
};

TEST(DocumentErrorNamesTest, TypeAndLevelNames) {
  EXPECT_STREQ(DSDocumentErrorTypeName(0), "READ");
  EXPECT_STREQ(DSDocumentErrorTypeName(1), "PREVIEW");
  EXPECT_STREQ(DSDocumentErrorTypeName(2), "UNDEFINED");
  EXPECT_EQ(DSDocumentErrorTypeName(3), nullptr);
  EXPECT_EQ(DSDocumentErrorTypeName(-1), nullptr);

  const char *levels[] = {"INFO", "WARN", "DANGER", "CRITICAL", "FAILURE"};
  for (int32_t level = 0; level < 5; ++level) {
    EXPECT_STREQ(DSDocumentErrorLevelName(level), levels[level]);
  }
  EXPECT_EQ(DSDocumentErrorLevelName(5), nullptr);
}

TEST(DocumentErrorsTest, CopiesTheListInOrderOrGivesNothing) {
  ardix::testing::ScopedConfigurationHome configurationHome;
  EXPECT_EQ(DSDocumentErrors(nullptr), std::nullopt);

  auto *document = new PlainReader();
  // A new document has no list yet, which must read as absent rather than as an empty vector.
  EXPECT_EQ(DSDocumentErrors(document), std::nullopt);

  VKAddDocumentError(document, 0, 1, 12, "Page 3");
  VKAddDocumentError(document, 2, 4, 13, nullptr);
  // The text ends after a lead byte that calls for one more byte.
  VKAddDocumentError(document, 1, 0, 14, "caf\xC3");
  // These bytes would encode a surrogate, which UTF-8 forbids though the byte pattern looks
  // complete.
  VKAddDocumentError(document, 1, 0, 15, "\xED\xA0\x80");
  const std::optional<std::vector<DSDocumentError>> errors = DSDocumentErrors(document);
  // Made after the four entries, so its stamp is the upper bound for theirs; it is copied out
  // before the release.
  auto *later = new vkReader::VKDocumentError(0, 0, 0, nullptr);
  const int64_t laterStamp = later->timestamp;
  later->release();
  document->release();

  ASSERT_TRUE(errors.has_value());
  ASSERT_EQ(errors->size(), 4u);
  const DSDocumentError &first = (*errors)[0];
  EXPECT_EQ(first.type, 0);
  EXPECT_EQ(first.level, 1);
  EXPECT_EQ(first.errorID, 12);
  EXPECT_EQ(first.parameters, std::optional<std::string>("Page 3"));
  const auto stamp =
      std::chrono::duration_cast<std::chrono::microseconds>(first.timestamp.time_since_epoch())
          .count();
  EXPECT_GT(stamp, 0);
  EXPECT_LE(stamp, laterStamp);

  EXPECT_EQ((*errors)[1].errorID, 13);
  // A null text comes back as present but empty.
  EXPECT_EQ((*errors)[1].parameters, std::optional<std::string>(""));
  // Text that is not valid UTF-8 gives no parameters.
  EXPECT_EQ((*errors)[2].parameters, std::nullopt);
  EXPECT_EQ((*errors)[3].parameters, std::nullopt);
}

}  // namespace
