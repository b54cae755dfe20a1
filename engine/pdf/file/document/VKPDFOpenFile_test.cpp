#include "engine/pdf/file/document/VKPDFOpenFile.h"

#include <gtest/gtest.h>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

namespace {

using ardix::testing::objectString;
using ardix::testing::OpenedContext;
using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;
using ardix::testing::withStartXRef;

PDFBuilder threeObjects() {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  builder.addObject(3, "(first)");
  return builder;
}

TEST(VKPDFOpenFile, FindsObjectsThroughTheClassicTable) {
  PDFBuilder builder = threeObjects();
  builder.endRevision();
  const std::string text = builder.text();
  const long startXRef = builder.lastXRef();
  struct Case {
    const char *name;
    std::string bytes;
    int64_t headerOffset;
    int32_t recovery;
  };
  const Case cases[] = {
      {"plain", text, 0, 0},
      {"junk before the header", std::string(20, 'j') + text, 20, 0},
      {"startxref one byte late", withStartXRef(text, startXRef + 1), 0, 0},
      {"startxref three bytes late", withStartXRef(text, startXRef + 3), 0, 0},
      {"wrong startxref", withStartXRef(text, startXRef - 30), 0, 1},
      {"startxref past the end", withStartXRef(text, 999999), 0, 1},
  };
  for (const Case &testCase : cases) {
    OpenedContext opened(testCase.bytes);
    EXPECT_EQ(opened.status, 0) << testCase.name;
    EXPECT_EQ(opened.context.headerOffset, testCase.headerOffset) << testCase.name;
    EXPECT_EQ(opened.context.xrefRecoveryFlag, testCase.recovery) << testCase.name;
    EXPECT_EQ(objectString(&opened.context, 3), "first") << testCase.name;
    EXPECT_EQ(opened.context.damagedFileMark, 0) << testCase.name;
    EXPECT_EQ(opened.context.info.version, 1.4) << testCase.name;
    ASSERT_NE(opened.context.catalogRefs, nullptr) << testCase.name;
  }
}

TEST(VKPDFOpenFile, ReadsIncrementalUpdatesNewestFirst) {
  PDFBuilder builder = threeObjects();
  builder.endRevision();
  builder.addObject(3, "(second)");
  builder.addObject(4, "(added)");
  builder.endRevision();
  OpenedContext opened(builder.text());
  ASSERT_EQ(opened.status, 0);
  ASSERT_EQ(opened.context.xrefSections.size(), 6u);
  EXPECT_EQ(objectString(&opened.context, 3), "second");
  EXPECT_EQ(objectString(&opened.context, 4), "added");
  EXPECT_EQ(objectString(&opened.context, 2), "");
  EXPECT_EQ(opened.context.damagedFileMark, 0);
}

TEST(VKPDFOpenFile, EndsAPrevChainThatComesBack) {
  PDFBuilder builder = threeObjects();
  builder.endRevision();
  // The update's /Prev names the update itself.
  std::string text = builder.text();
  const long update = static_cast<long>(text.size()) + 20;
  text += "3 0 obj\n(second)\nendobj\n";
  const long xref = static_cast<long>(text.size());
  text += "xref\n3 1\n" + std::string(update < 100 ? "" : "");
  char line[32];
  snprintf(line, sizeof line, "%010ld 00000 n \n", update - 20);
  text += line;
  text += "trailer\n<< /Size 4 /Prev " + std::to_string(xref) + " >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  OpenedContext opened(text);
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.context.xrefSections.size(), 1u);
  EXPECT_EQ(objectString(&opened.context, 3), "second");
}

TEST(VKPDFOpenFile, RefusesFilesWithoutUsableStructure) {
  PDFBuilder builder = threeObjects();
  builder.endRevision();
  std::string withoutStartXRef = builder.text();
  withoutStartXRef.replace(withoutStartXRef.rfind("startxref"), 9, "startxrex");
  std::string withoutXRef = withStartXRef(builder.text(), 5);
  withoutXRef.replace(withoutXRef.find("xref\n"), 4, "xrex");
  struct Case {
    const char *name;
    std::string bytes;
    bool corruptData;
  };
  const Case cases[] = {
      {"not a PDF", "Hello, world. This is plain text.\n", false},
      {"empty", "", false},
      {"header too late", std::string(1200, ' ') + builder.text(), false},
      {"no startxref", withoutStartXRef, true},
      {"wrong startxref and no table", withoutXRef, true},
  };
  for (const Case &testCase : cases) {
    OpenedDocument opened(testCase.bytes);
    EXPECT_EQ(opened.document->prepareToRead(), 2) << testCase.name;
    EXPECT_EQ(opened.document->read(), -3) << testCase.name;
    EXPECT_EQ(opened.document->readNativeContent(), -3) << testCase.name;
    const auto errors = opened.errors();
    if (testCase.corruptData) {
      ASSERT_EQ(errors.size(), 1u) << testCase.name;
      EXPECT_EQ(errors[0], std::make_pair(4, 17)) << testCase.name;
    } else {
      EXPECT_TRUE(errors.empty()) << testCase.name;
    }
  }
}

TEST(VKPDFOpenFile, ReportsTheFirstMissingObjectOnce) {
  PDFBuilder builder = threeObjects();
  builder.endRevision();
  OpenedDocument opened(builder.text());
  VKPDFContext *context = opened.document->context();
  EXPECT_EQ(objectString(context, 7), "");
  EXPECT_EQ(objectString(context, 8), "");
  EXPECT_EQ(objectString(context, 3), "first");
  ASSERT_EQ(opened.errors().size(), 1u);
  EXPECT_EQ(opened.errors()[0], std::make_pair(2, 17));
  // The object had to be searched for: the document is refused.
  EXPECT_EQ(opened.document->read(), -3);
}

TEST(VKPDFOpenFile, FindsObjectsAwayFromTheirOffsetsByOneScan) {
  PDFBuilder builder = threeObjects();
  builder.endRevision();
  std::string text = builder.text();
  // Shift every object by inserting bytes after the header.
  text.insert(15, "          ");
  OpenedContext opened(withStartXRef(text, builder.lastXRef() + 10));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(objectString(&opened.context, 3), "first");
  EXPECT_TRUE(opened.context.scannedObjects.done);
  EXPECT_EQ(opened.context.scannedObjects.offsets.size(), 3u);
  EXPECT_EQ(opened.context.damagedFileMark, kVKPDFStatusDamaged);
  EXPECT_EQ(objectString(&opened.context, 2), "");
}

// An object a damaged file defines twice is found at its last definition,
// the one an update appended.
TEST(VKPDFOpenFile, AScanTakesAnObjectDefinedTwiceAtItsLastDefinition) {
  PDFBuilder builder = threeObjects();
  builder.endRevision();
  std::string text = builder.text();
  text.insert(15, "          ");
  text.insert(text.find("xref\n"), "3 0 obj\n(second)\nendobj\n");
  OpenedContext opened(withStartXRef(text, static_cast<long>(text.find("xref\n"))));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(objectString(&opened.context, 3), "second");
  EXPECT_EQ(opened.context.damagedFileMark, kVKPDFStatusDamaged);
}

TEST(VKPDFOpenFile, EndsReferenceCyclesAtTheDepthLimit) {
  PDFBuilder builder = threeObjects();
  builder.addObject(4, "5 0 R");
  builder.addObject(5, "4 0 R");
  builder.endRevision();
  OpenedContext opened(builder.text());
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(objectString(&opened.context, 4), "");
  EXPECT_EQ(opened.context.referenceStack, nullptr);
  EXPECT_EQ(objectString(&opened.context, 3), "first");
}

TEST(VKPDFOpenFile, ReadsTheLinearizationDictionary) {
  PDFBuilder builder;
  builder.addObject(
      7, "<< /Linearized 1 /L LENGTH /O 9 /E 100 /N 1 /T 200 /H [ 10 20 99999999999 5 ] >>");
  builder.addObject(1, "<< /Type /Catalog >>");
  builder.endRevision();
  std::string text = builder.text();
  // The placeholder and the length have the same number of digits.
  const std::string length = std::to_string(text.size());
  std::string filled = text;
  filled.replace(filled.find("LENGTH"), 6, std::string(6 - length.size(), ' ') + length);
  OpenedContext matching(filled);
  EXPECT_EQ(matching.context.info.lengthMatches, 1);
  EXPECT_EQ(matching.context.info.linearized, 1.0);
  EXPECT_EQ(matching.context.info.hintOffsets[0][1], 20);
  // An offset beyond 32 bits is held at the largest, never wrapped.
  EXPECT_EQ(matching.context.info.hintOffsets[1][0], INT32_MAX);
  EXPECT_EQ(matching.context.info.hintOffsets[1][1], 5);
  std::string other = text;
  other.replace(other.find("LENGTH"), 6, "   123");
  OpenedContext different(other);
  EXPECT_EQ(different.context.info.lengthMatches, 0);
  EXPECT_EQ(different.context.info.firstPageObject, 9);
}

TEST(VKPDFOpenFile, TheReaderExtractsPreviewsAndRelinksWhateverItIsGiven) {
  VKAppPreferences *settings =
      VKAppPreferences::create(VKPreferencesDomain().c_str(), kVKLibraryName);
  ASSERT_NE(settings, nullptr);
  settings->previews = 0;
  settings->linktolores = 0;
  const std::string bytes = "not a PDF";
  auto *stream = new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949);
  auto *document = new vkReader::VKPDFDocument(nullptr, stream, settings);
  EXPECT_EQ(settings->previews, 1);
  EXPECT_EQ(settings->linktolores, 1);
  document->release();
  stream->release();
  settings->release();
}

}  // namespace
