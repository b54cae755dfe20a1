/*
 * Builds a small PDF in memory, opens it and runs the value readers over the dictionary in object
 * 10, with object 9 as the target of references. Each test is one forward pass: nextToken reads a
 * key, then a reader takes its value. The order of calls must therefore follow the order of keys
 * in the body. Reading the expected key afterwards proves that a reader consumed its whole value
 * and nothing more.
 */
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// A document whose object 9 holds `value`, read from object 10 "<< body >>",
// positioned before the body's first key.
struct Reading {
  explicit Reading(const std::string &body, const std::string &referenced = "[1 2 3 4]")
      : opened(make(body, referenced)) {
    ref.number = 10;
    found = VKPDFPushReference(&opened.context, &ref) != 0;
    VKPDFNextToken(&opened.context);  // "<<"
  }
  // Pops even when the push failed, as VKPDFWalkDictionary does.
  ~Reading() { VKPDFPopReference(&opened.context, &ref); }

  static std::string make(const std::string &body, const std::string &referenced) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    builder.addObject(9, referenced);
    builder.addObject(10, "<< " + body + " >>");
    builder.endRevision();
    return builder.text();
  }
  std::string nextToken() {
    VKPDFNextToken(&opened.context);
    std::string text;
    for (uint32_t index = 0; index < opened.context.token.count; ++index) {
      text.push_back(static_cast<char>(opened.context.token.units[index]));
    }
    return text;
  }
  VKPDFContext *context() { return &opened.context; }

  OpenedContext opened;
  VKPDFObjectRef ref;
  bool found = false;
};

TEST(VKPDFValueReaders, ReadsNumbersAndBooleans) {
  Reading reading(
      "/Rotate 90.7 /Count -2.5 /A (true) /B /True /C True /D 1 /E false /L 9 0 R /End");
  ASSERT_TRUE(reading.found);
  reading.nextToken();
  EXPECT_EQ(VKPDFReadInteger(reading.context()), 90);
  reading.nextToken();
  EXPECT_EQ(VKPDFReadInteger(reading.context()), -2);
  // The results for /A to /E in turn: the string, the name and the bare word count as true, while
  // the number 1 does not.
  for (int expected : {1, 1, 1, 0, 0}) {
    reading.nextToken();
    EXPECT_EQ(VKPDFReadBoolean(reading.context()), expected);
  }
  // Object 9 is an array and not an integer, so 0 is expected. The check of /End then shows that
  // the whole reference was consumed.
  reading.nextToken();
  // /L names object 9, whose first value is read through the reference.
  EXPECT_EQ(VKPDFReadIntegerValue(reading.context()), 0);
  EXPECT_EQ(reading.nextToken(), "/End");
}

TEST(VKPDFValueReaders, ReadsRectanglesDirectlyAndByReference) {
  Reading reading("/MediaBox [0 0 612 792] /CropBox 9 0 R /BleedBox null /End");
  ASSERT_TRUE(reading.found);
  VKRect rect;
  reading.nextToken();
  VKPDFReadRectangle(reading.context(), &rect);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.bottom, 792);
  EXPECT_EQ(rect.right, 612);
  reading.nextToken();
  VKPDFReadRectangle(reading.context(), &rect);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 3);
  EXPECT_EQ(rect.bottom, 4);
  // The null for /BleedBox is consumed without touching the rectangle, so the bottom of 4 from
  // /CropBox remains.
  reading.nextToken();
  VKPDFReadRectangle(reading.context(), &rect);
  EXPECT_EQ(rect.bottom, 4);
  EXPECT_EQ(reading.nextToken(), "/End");
}

TEST(VKPDFValueReaders, ReadsReferenceLists) {
  Reading reading("/Kids [] /Annots [9 0 R null 10 0 R] /Parent 9 0 R /End");
  ASSERT_TRUE(reading.found);
  VKData *list = nullptr;
  reading.nextToken();
  VKPDFReadObjectRefList(reading.context(), &list, 0);
  // An empty array does not create the list.
  EXPECT_EQ(list, nullptr);
  reading.nextToken();
  VKPDFReadObjectRefList(reading.context(), &list, 0);
  ASSERT_NE(list, nullptr);
  // The null between the two references counts as an entry, with object number 0.
  ASSERT_EQ(list->count(), 3);
  // Points into the list's own storage, so it is not used after the next append, which may move
  // the elements.
  const auto *refs = reinterpret_cast<const VKPDFObjectRef *>(list->bytes());
  EXPECT_EQ(refs[0].number, 9);
  EXPECT_EQ(refs[1].number, 0);
  EXPECT_EQ(refs[2].number, 10);
  reading.nextToken();
  // A single reference is added to the existing list, making 3 + 1 = 4 entries.
  VKPDFReadObjectRefList(reading.context(), &list, 0);
  EXPECT_EQ(list->count(), 4);
  list->release();
  EXPECT_EQ(reading.nextToken(), "/End");
}

TEST(VKPDFValueReaders, ReferenceListsSkipInlineDictionaries) {
  // Annotations written inline: their keys must not reach the page's dictionary.
  Reading reading(
      "/Annots [<< /Contents (note) /Border [0 0 0] >> 7 0 R << /Rect [1 2 3 4] >>] "
      "/Contents 5 0 R /End");
  ASSERT_TRUE(reading.found);
  VKData *list = nullptr;
  reading.nextToken();
  VKPDFReadObjectRefList(reading.context(), &list, 0);
  ASSERT_NE(list, nullptr);
  // Only 7 0 R is listed; the "]" closing /Border belongs to the skipped dictionary and must not
  // end the array.
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(reinterpret_cast<const VKPDFObjectRef *>(list->bytes())[0].number, 7);
  list->release();
  EXPECT_EQ(reading.nextToken(), "/Contents");
}

TEST(VKPDFValueReaders, SkipsDictionariesArraysAndStrings) {
  // The ">>" inside the string of /S must not close the dictionary, and the nested /N must close
  // before /D does.
  Reading reading("/D << /S (a >> b) /N << /X 1 >> >> /A [1 [2] (]) 3] /T (x\\)y) /U <41> /End");
  ASSERT_TRUE(reading.found);
  reading.nextToken();
  VKPDFSkipDictionary(reading.context(), 1);
  EXPECT_EQ(reading.nextToken(), "/A");
  VKPDFSkipArray(reading.context(), 1);
  // The skip ended at the "]" inside the string, after [2] had opened and closed one level, so the
  // rest of the array still arrives as tokens.
  EXPECT_EQ(reading.nextToken(), ")");
  EXPECT_EQ(reading.nextToken(), "3");
  EXPECT_EQ(reading.nextToken(), "]");
  reading.nextToken();
  // The escaped parenthesis in (x\)y) does not end the string.
  VKPDFSkipString(reading.context());
  EXPECT_EQ(reading.nextToken(), "/U");
  VKPDFSkipString(reading.context());
  EXPECT_EQ(reading.nextToken(), "/End");
}

}  // namespace
