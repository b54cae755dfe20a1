/*
 * Exercises VKReleaseDocumentDataObjects on the record of a newly made VKDocumentData: with
 * nothing in it, with a default text attribute, and with one string shared by both EPUB
 * accessibility blocks. The tests call the release function by hand while the record is still
 * alive, so they can look at the fields afterwards, and release the data object last.
 */
#include "engine/model/VKDocumentData.h"

#include <gtest/gtest.h>

#include "engine/foundation/strings/VKString.h"

namespace {

TEST(VKDocumentData, ReleasingAnEmptyRecordLeavesItEmpty) {
  auto *data = new VKDocumentData();
  VKDocumentDataRec *rec = data->record();
  EXPECT_EQ(rec->nextObjectID, 0u);
  EXPECT_EQ(rec->documentFlags, 0u);
  VKReleaseDocumentDataObjects(rec);
  EXPECT_EQ(rec->spreads, nullptr);
  EXPECT_EQ(rec->swatches, nullptr);
  EXPECT_EQ(rec->errors, nullptr);
  EXPECT_EQ(rec->textDefaults, nullptr);
  data->release();
}

TEST(VKDocumentData, TheDefaultTextRecordsAreReleasedOnlyOnceTheyWereSet) {
  auto *data = new VKDocumentData();
  VKDocumentDataRec *rec = data->record();
  rec->defaultCharAttribs.fontStyleName = VKRef<VKString>::adopt(new VKString("Bold"));
  // The flag is still clear, so this call has to leave the style name alone; the call after the
  // flag is set clears it.
  VKReleaseDocumentDataObjects(rec);
  EXPECT_TRUE(rec->defaultCharAttribs.fontStyleName) << "the records were never set";
  rec->documentFlags |= kVKDocumentFlagDefaultTextAttributesSet;
  VKReleaseDocumentDataObjects(rec);
  EXPECT_FALSE(rec->defaultCharAttribs.fontStyleName);
  data->release();
}

TEST(VKDocumentData, BothAccessibilityBlocksReleaseTheirTextsOnce) {
  auto *data = new VKDocumentData();
  VKDocumentDataRec *rec = data->record();
  auto *kept = new VKString("alternative text");
  for (VKEpubAccessibility *block : {&rec->ePubExportPreference.accessibility,
                                     &rec->ePubFixedLayoutExportPreference.accessibility}) {
    // One reference for each block on top of the test's own gives 1 + 2 = 3. The release must give
    // back exactly two.
    kept->retain();
    block->texts[VKEpubAccessibility::kReportLink] = kept;
  }
  EXPECT_EQ(kept->retainCount(), 3);
  VKReleaseDocumentDataObjects(rec);
  EXPECT_EQ(kept->retainCount(), 1);
  EXPECT_EQ(rec->ePubExportPreference.accessibility.texts[VKEpubAccessibility::kReportLink],
            nullptr);
  EXPECT_EQ(
      rec->ePubFixedLayoutExportPreference.accessibility.texts[VKEpubAccessibility::kReportLink],
      nullptr);
  kept->release();
  data->release();
}

}  // namespace
