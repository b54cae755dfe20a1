/*
 * Checks VKAddDocumentError through a real document: making the list, keeping the order,
 * suppressing entries and cutting long texts. The fixture gives each test a new reader whose error
 * list starts out null, and the tests read the entries straight from the data record.
 */
#include "engine/model/VKDocumentError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "testing/ScopedEnvironment.h"

namespace {

// The smallest document the tests can make: it adds nothing to VKDocument and passes null for both
// pointers.
class PlainReader : public vkReader::VKDocument {
 public:
  PlainReader() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}
};

class DocumentErrorTest : public ::testing::Test {
 protected:
  DocumentErrorTest() : document(new PlainReader()) {}
  ~DocumentErrorTest() override { document->release(); }

  // The cast is unchecked, so a test must first know that the list exists and has this index.
  const vkReader::VKDocumentError *entry(int64_t index) const {
    return static_cast<const vkReader::VKDocumentError *>(
        document->dataRec->errors->objectAtIndex(index));
  }

  // Members are built in declaration order, so this is in place before the reader is made, and it
  // goes only after the destructor body has released the reader.
  ardix::testing::ScopedConfigurationHome configurationHome;
  PlainReader *document;
};

int64_t microsecondsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST_F(DocumentErrorTest, TheFirstErrorMakesTheListAndEntriesKeepTheirOrder) {
  EXPECT_EQ(document->dataRec->errors, nullptr);

  // Readings on both sides of the calls bound the stamps without fixing an exact time.
  const int64_t before = microsecondsNow();
  VKAddDocumentError(document, vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn, 17,
                     "Helvetica");
  VKAddDocumentError(document, vkReader::kVKDocumentErrorPreview, vkReader::kVKDocumentErrorFailure,
                     3, nullptr);
  const int64_t after = microsecondsNow();

  ASSERT_NE(document->dataRec->errors, nullptr);
  ASSERT_EQ(document->dataRec->errors->count(), 2);
  const vkReader::VKDocumentError *first = entry(0);
  EXPECT_EQ(first->type, 0);
  EXPECT_EQ(first->level, 1);
  EXPECT_EQ(first->errorID, 17);
  EXPECT_STREQ(first->parameters, "Helvetica");
  EXPECT_GE(first->timestamp, before);
  EXPECT_LE(first->timestamp, after);
  // The list holds the only reference.
  EXPECT_EQ(first->retainCount(), 1);

  const vkReader::VKDocumentError *second = entry(1);
  EXPECT_EQ(second->type, 1);
  EXPECT_EQ(second->level, 4);
  EXPECT_EQ(second->errorID, 3);
  EXPECT_STREQ(second->parameters, "");
  EXPECT_LE(first->timestamp, second->timestamp);
}

TEST_F(DocumentErrorTest, SuppressedErrorsAreNotRecorded) {
  document->dataRec->suppressErrors = 1;
  for (int index = 0; index < 3; ++index) {
    VKAddDocumentError(document, 0, 0, index, "ignored");
  }
  EXPECT_EQ(document->dataRec->errors, nullptr);

  // A null document is ignored; the test only needs the call to return.
  VKAddDocumentError(nullptr, 0, 0, 1, nullptr);
}

TEST_F(DocumentErrorTest, LongParametersAreCutToTheBufferSize) {
  // The length has to stay above kVKCStringMaxLength, or nothing would be cut here.
  const std::string longText(3000, 'x');
  VKAddDocumentError(document, 0, 2, 9, longText.c_str());
  EXPECT_EQ(std::string(entry(0)->parameters), longText.substr(0, kVKCStringMaxLength));
}

}  // namespace
