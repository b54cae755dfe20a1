#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

namespace {

using ardix::testing::objectString;
using ardix::testing::OpenedContext;

constexpr int32_t kObjectStreamNumber = 3;

// A file whose objects from 10 on sit in object stream 3: the stream holds
// table followed by objects, with /First at the end of the table unless
// first says otherwise, and a cross-reference stream lists each of
// objectNumbers as the stream's.
std::string fileWithObjectStream(const std::string &table, const std::string &objects,
                                 int64_t count, const std::vector<int32_t> &objectNumbers,
                                 int64_t first = -1) {
  std::string text = "%PDF-1.5\n";
  std::vector<std::pair<int32_t, long>> inFile;
  auto add = [&](int32_t number, const std::string &body) {
    inFile.emplace_back(number, static_cast<long>(text.size()));
    text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  const std::string data = table + objects;
  add(kObjectStreamNumber,
      "<< /Type /ObjStm /N " + std::to_string(count) + " /First " +
          std::to_string(first < 0 ? static_cast<int64_t>(table.size()) : first) + " /Length " +
          std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  const int32_t size =
      std::max(*std::max_element(objectNumbers.begin(), objectNumbers.end()), 4) + 1;
  // Rows of type, offset or stream number (4 bytes), generation or index.
  std::string rows(static_cast<size_t>(size) * 7, '\0');
  auto row = [&](int32_t number, uint8_t type, uint32_t field2, uint16_t field3) {
    char *bytes = rows.data() + static_cast<size_t>(number) * 7;
    bytes[0] = static_cast<char>(type);
    for (int shift = 0; shift < 4; ++shift)
      bytes[1 + shift] = static_cast<char>(field2 >> (24 - 8 * shift));
    bytes[5] = static_cast<char>(field3 >> 8);
    bytes[6] = static_cast<char>(field3);
  };
  for (const auto &[number, offset] : inFile) row(number, 1, static_cast<uint32_t>(offset), 0);
  for (size_t index = 0; index < objectNumbers.size(); ++index) {
    row(objectNumbers[index], 2, kObjectStreamNumber, static_cast<uint16_t>(index));
  }
  const long xref = static_cast<long>(text.size());
  row(4, 1, static_cast<uint32_t>(xref), 0);
  text += "4 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
          " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
          rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return text;
}

// Objects 10 ... 10 + count - 1, each the string "object N".
std::string manyObjectsFile(int32_t count, std::vector<int32_t> *numbers) {
  std::string table;
  std::string objects;
  for (int32_t index = 0; index < count; ++index) {
    const int32_t number = 10 + index;
    numbers->push_back(number);
    table += std::to_string(number) + " " + std::to_string(objects.size()) + " ";
    objects += "(object " + std::to_string(number) + ")\n";
  }
  return fileWithObjectStream(table, objects, count, *numbers);
}

TEST(VKPDFObjectStream, DecodesAStreamOnceForAllItsObjects) {
  std::vector<int32_t> numbers;
  OpenedContext opened(manyObjectsFile(500, &numbers));
  ASSERT_EQ(opened.status, 0);
  std::reverse(numbers.begin(), numbers.end());
  for (int32_t number : numbers) {
    ASSERT_EQ(objectString(&opened.context, number), "object " + std::to_string(number));
  }
  EXPECT_EQ(opened.context.objectStreams.decodedStreams(), 1);
  EXPECT_GT(opened.context.objectStreams.keptBytes(), 0);
}

TEST(VKPDFObjectStream, AStreamOverTheBudgetIsReadWithoutTheCache) {
  std::vector<int32_t> numbers;
  OpenedContext opened(manyObjectsFile(50, &numbers));
  opened.context.limits.objectStreamCacheBytes = 100;
  for (int32_t number : numbers) {
    ASSERT_EQ(objectString(&opened.context, number), "object " + std::to_string(number));
  }
  EXPECT_EQ(opened.context.objectStreams.keptBytes(), 0);
}

// Damaged tables answer the same with and without the cache, and never
// with another object than the one asked for.
TEST(VKPDFObjectStream, DamagedOffsetTablesFindOnlyListedObjects) {
  const std::string objects = "(ten) (eleven) (twelve)";
  struct Case {
    const char *name;
    std::string table;
    int64_t count;
    int32_t number;
    std::string expected;
    int64_t first = -1;
  };
  const Case cases[] = {
      {"sound", "10 0 11 6 12 15 ", 3, 11, "eleven"},
      {"not listed", "10 0 12 15 ", 2, 11, ""},
      {"listed twice, first wins", "11 6 11 15 ", 2, 11, "eleven"},
      {"negative offset", "10 0 11 -4 ", 2, 11, ""},
      {"offset past the data", "10 0 11 900 ", 2, 11, ""},
      {"offset at the end of the data", "10 0 11 23 ", 2, 11, ""},
      {"offset with a huge value", "10 0 11 9223372036854775807 ", 2, 11, ""},
      {"object number that is not a number", "10 0 x 6 11 6 ", 3, 11, "eleven"},
      {"offset that is not a number", "11 /x 11 6 ", 2, 11, "eleven"},
      {"count below the pairs", "10 0 11 6 ", 1, 11, ""},
      {"count far above the pairs", "10 0 11 6 ", 4000000000, 11, "eleven"},
      {"empty table", "", 3, 10, ""},
      {"object inside the table", "10 0 11 6 12 15 ", 3, 11, "", 2},
  };
  for (const Case &testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const std::string bytes =
        fileWithObjectStream(testCase.table, objects, testCase.count, {10, 11, 12}, testCase.first);
    for (int64_t budget : {kVKPDFMaxObjectStreamCacheBytes, int64_t{0}}) {
      OpenedContext opened(bytes);
      ASSERT_EQ(opened.status, 0);
      opened.context.limits.objectStreamCacheBytes = budget;
      EXPECT_EQ(objectString(&opened.context, testCase.number), testCase.expected)
          << "budget " << budget;
      // A second lookup answers as the first did.
      EXPECT_EQ(objectString(&opened.context, testCase.number), testCase.expected)
          << "budget " << budget;
    }
  }
}

TEST(VKPDFObjectStream, AnEmptyStreamHoldsNoObject) {
  // No data at all: the lookup answers nothing, the next one the same, and
  // the reader is not left inside the stream.
  for (int64_t budget : {kVKPDFMaxObjectStreamCacheBytes, int64_t{0}}) {
    OpenedContext opened(fileWithObjectStream("", "", 1, {10}));
    ASSERT_EQ(opened.status, 0);
    opened.context.limits.objectStreamCacheBytes = budget;
    EXPECT_EQ(objectString(&opened.context, 10), "") << "budget " << budget;
    EXPECT_EQ(objectString(&opened.context, 10), "") << "budget " << budget;
    EXPECT_EQ(opened.context.errorCode, 0) << "budget " << budget;
  }
}

TEST(VKPDFObjectStream, AnIntegerByReferenceInsideAStreamObjectReadsOnAfterIt) {
  // Object 10 names object 11 of the same stream, then goes on: the value is
  // followed and the reading continues inside object 10.
  const std::string objects = "[11 0 R 5] 42";
  const std::string table = "10 0 11 11 ";
  for (int64_t budget : {kVKPDFMaxObjectStreamCacheBytes, int64_t{0}}) {
    OpenedContext opened(fileWithObjectStream(table, objects, 2, {10, 11}));
    ASSERT_EQ(opened.status, 0);
    opened.context.limits.objectStreamCacheBytes = budget;
    VKPDFObjectRef ref;
    ref.number = 10;
    ASSERT_EQ(VKPDFPushReference(&opened.context, &ref), 1) << "budget " << budget;
    VKPDFNextToken(&opened.context);
    EXPECT_TRUE(VKPDFTokenIs(&opened.context, "[")) << "budget " << budget;
    EXPECT_EQ(VKPDFReadIntegerValue(&opened.context), 42) << "budget " << budget;
    EXPECT_EQ(VKPDFReadInteger(&opened.context), 5) << "budget " << budget;
    VKPDFPopReference(&opened.context, &ref);
  }
}

}  // namespace
