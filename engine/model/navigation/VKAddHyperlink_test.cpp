/*
 * Runs VKAddHyperlink on an otherwise unfilled document record and compares the three objects it
 * appends. One test covers a plain page hyperlink with defaulted numbers, the other a URL with a
 * separate text source and a copy made from it. Document supplies the id counter and releases the
 * lists afterwards.
 */
#include "engine/model/navigation/VKAddHyperlink.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"

namespace {

// The record holds its lists as plain pointers, so the destructor has to release them.
struct Document {
  VKDocumentDataRec rec;
  // New object ids start high, which keeps them apart from the small counts used as default
  // numbers.
  Document() { rec.nextObjectID = 4096; }
  ~Document() {
    VKReleaseAndNull(&rec.hyperlinkSources);
    VKReleaseAndNull(&rec.hyperlinks);
    VKReleaseAndNull(&rec.hyperlinkDestinations);
  }
  template <typename T>
  T *last(VKArray *list) {
    // The list must not be empty, and the cast is unchecked, so T has to match what the list
    // holds.
    return static_cast<T *>(list->objectAtIndex(list->count() - 1));
  }
};

VKUniStr1024 uniText(const char *text) {
  VKUniStr1024 record{};
  VKUniStrSetCString(&record, text);
  return record;
}

TEST(AddHyperlink, FirstPageHyperlinkNumbersItselfOne) {
  Document document;
  const VKUniStr1024 name = uniText("Contents");
  const VKUniStr1024 url = uniText("Page 3");
  VKHyperlinkSource *source =
      VKAddHyperlink(&document.rec, kVKDestinationPage, 0, 0, 0, &name, &url, 0, 0);
  ASSERT_NE(source, nullptr);
  EXPECT_STREQ(source->record.Name->cString(), "Hyperlink #1");
  EXPECT_EQ(source->record.targetNumber, 1);
  EXPECT_EQ(source->record.value, 1);
  EXPECT_EQ(source->record.destinationKey, 1);
  auto *appearance = document.last<VKHyperlinkAppearance>(document.rec.hyperlinks);
  auto *destination = document.last<VKHyperlinkDestination>(document.rec.hyperlinkDestinations);
  EXPECT_EQ(appearance->record.Self, source->record.Self);
  EXPECT_EQ(appearance->record.Source, source->record.Source);
  EXPECT_EQ(appearance->record.BorderColor, 32);
  EXPECT_EQ(destination->record.source, source->record.Source);
  // Hidden because the kind is a page; the URL in the next test gives 0.
  EXPECT_EQ(destination->record.Hidden, 1);
  EXPECT_EQ(destination->record.viewBounds[3], kVKUnsetViewCoordinate);
  EXPECT_STREQ(destination->record.Name->cString(), "Page 3");
}

TEST(AddHyperlink, TextSourceNamesCountFromOneAndZero) {
  Document document;
  const VKUniStr1024 name = uniText("Link");
  const VKUniStr1024 url = uniText("https://example.org");
  // Text source 5 with index 2: the source name counts from one and reads "Link #3", the
  // destination name counts from zero and ends in " #2".
  VKHyperlinkSource *source =
      VKAddHyperlink(&document.rec, kVKDestinationURL, 0, 2, 0, &name, &url, 5, 2);
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(&source->record.sourceName, text);
  EXPECT_STREQ(text, "Link #3");
  auto *destination = document.last<VKHyperlinkDestination>(document.rec.hyperlinkDestinations);
  EXPECT_STREQ(destination->record.Name->cString(), "https://example.org #2");
  EXPECT_STREQ(destination->record.DestinationURL->cString(), "https://example.org");
  EXPECT_EQ(destination->record.Hidden, 0);
  EXPECT_EQ(source->record.textSourceValue, 5);
  // With a separate text source the key is a new object id, so it can't be below the counter's
  // start.
  EXPECT_GE(source->record.destinationKey, 4096);

  VKHyperlinkSource *copy = VKAddHyperlinkFromRecord(&document.rec, source);
  ASSERT_NE(copy, nullptr);
  // The number comes from the count of sources, now 2, and not from the copied index.
  EXPECT_STREQ(copy->record.Name->cString(), "Hyperlink #2");
  // Each successful call adds exactly one object to each list, so two calls leave two in all
  // three.
  for (VKArray *list : {document.rec.hyperlinkSources, document.rec.hyperlinks,
                        document.rec.hyperlinkDestinations}) {
    EXPECT_EQ(list->count(), 2);
  }
  EXPECT_EQ(VKAddHyperlinkFromRecord(&document.rec, nullptr), nullptr);
}

}  // namespace
