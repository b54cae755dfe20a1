/*
 * Checks numbering, sections, master lookup, master fitting and column inheritance on small
 * documents built in memory. Some tests run the whole of VKPostProcessDocument and read the
 * results from the records. Others call a single step or lookup directly, and then set up by hand
 * the few fields it reads. The expected values follow from the page edges and sizes given to
 * addSpread.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include <gtest/gtest.h>

#include "engine/model/postprocess/VKPostProcessTestDocument.h"

using postprocess_test::Document;

namespace {

TEST(PostProcess, NumbersSpreadsAndPagesInOrder) {
  Document document;
  VKSpread *spreads[] = {document.addSpread(false, {-306}), document.addSpread(false, {-612, 0}),
                         document.addSpread(false, {-612, 0})};
  VKPostProcessDocument(document.rec());
  // The single page takes number 1 and the first pair 2 and 3, so the third spread starts at 4 and
  // its second page is number 5.
  EXPECT_EQ(spreads[0]->record.firstPageNumber, 1);
  EXPECT_EQ(spreads[1]->record.firstPageNumber, 2);
  EXPECT_EQ(spreads[2]->record.firstPageNumber, 4);
  EXPECT_EQ(document.rec()->pageCount, 5);
  EXPECT_EQ(document.rec()->spreadCount, 3);
  const VKPageItem *page = Document::page(spreads[2], 1);
  EXPECT_EQ(page->record.pageNumber, 5);
  EXPECT_EQ(page->record.indexInSpread, 1);
  EXPECT_EQ(page->record.parentSpread, spreads[2]);
  EXPECT_EQ(page->record.geometricBounds.left, 0);
  // The page box starts at 0 and is moved up by half of 792.
  EXPECT_EQ(page->record.geometricBounds.top, -396);
}

TEST(PostProcess, BindingLocationCountsPagesLeftOfTheSpine) {
  // Binding 0 counts the page at -612 and gives 1. Binding 2 turns the count round, 2 - 1, which
  // is 1 again, so a symmetric pair must not change.
  for (int32_t binding : {0, 2}) {
    Document document;
    document.rec()->documentPreference.flags |= VKDocumentPreference::kFacingPages;
    document.rec()->documentPreference.PageBinding = binding;
    VKSpread *spread = document.addSpread(false, {-612, 0});
    VKPostProcessDocument(document.rec());
    EXPECT_EQ(spread->record.BindingLocation, 1) << binding;
  }
}

TEST(PostProcess, SectionsSplitThePages) {
  Document document;
  VKSpread *first = document.addSpread(false, {-612, 0});
  VKSpread *second = document.addSpread(false, {-612, 0});
  VKSpread *third = document.addSpread(false, {-612, 0});
  // A start of 0 has to be replaced by the Self of the first page, and a number start of 0 makes
  // the display begin at 1.
  VKSection *opening = document.addSection(0, 0);
  // Starts on the second page of the second spread, the fourth page in all, so each section gets
  // three of the six pages.
  VKSection *appendix = document.addSection(Document::page(second, 1)->record.Self, 20);
  VKPostProcessDocument(document.rec());
  EXPECT_EQ(opening->record.PageStart, Document::page(first, 0)->record.Self);
  EXPECT_EQ(opening->record.Length, 3);
  EXPECT_EQ(appendix->record.Length, 3);
  // The section keeps both numbers: 4 is the position in the document, 20 the number shown on the
  // page.
  EXPECT_EQ(appendix->record.firstPageNumber, 4);
  EXPECT_EQ(appendix->record.firstDisplayedNumber, 20);
  // The appendix starts no alternate layout of its own, so its 3 pages are added to the 3 of the
  // opening section.
  EXPECT_EQ(opening->record.AlternateLayoutLength, 6);
  EXPECT_EQ(Document::page(third, 1)->record.section, &appendix->record);
  EXPECT_EQ(Document::page(first, 1)->record.section, &opening->record);
}

TEST(PostProcess, MasterPagesForDocumentPages) {
  Document document;
  document.rec()->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  VKSpread *facing = document.addSpread(true, {-612, 0});
  VKSpread *triple = document.addSpread(true, {-918, -306, 306});
  // With the spine after one page, index 0 lies before it and index 1 behind it.
  EXPECT_EQ(VKMasterPageForPage(document.rec(), facing->record.Self, 0, 1),
            Document::page(facing, 0));
  EXPECT_EQ(VKMasterPageForPage(document.rec(), facing->record.Self, 1, 1),
            Document::page(facing, 1));
  // Three master pages repeat along the spread, and 4 % 3 is 1.
  EXPECT_EQ(VKMasterPageForPage(document.rec(), triple->record.Self, 4, 0),
            Document::page(triple, 1));
  EXPECT_EQ(VKMasterPageForPage(document.rec(), 0, 0, 0), nullptr);
  EXPECT_EQ(VKFindMasterSpread(document.rec(), 0), nullptr);
}

TEST(PostProcess, FittingScalesTheMasterToThePage) {
  Document document;
  VKSpread *master = document.addSpread(true, {-306});
  // A master of no size, for which a scale cannot be worked out by division.
  VKSpread *flat = document.addSpread(true, {0}, 0, 0);
  VKSpread *spread = document.addSpread(false, {-153, 0}, 306, 396);
  VKPageItem *page = Document::page(spread, 0);
  page->record.AppliedMaster = master->record.Self;
  page->record.rare->masterFittingMode = 3;
  // Called without numbering the document first; both masters have a single page, so the index and
  // the binding location make no difference.
  VKFitMasterToPage(document.rec(), page, 0);
  // The page is 306 x 396 and the master 612 x 792, so both scales are 0.5 and the shift is (306 -
  // 612) / 2.
  EXPECT_DOUBLE_EQ(page->record.setup.read().MasterPageTransform.a, 0.5);
  EXPECT_DOUBLE_EQ(page->record.setup.read().MasterPageTransform.d, 0.5);
  EXPECT_DOUBLE_EQ(page->record.setup.read().MasterPageTransform.tx, -153);

  VKPageItem *other = Document::page(spread, 1);
  other->record.AppliedMaster = flat->record.Self;
  other->record.rare->masterFittingMode = 3;
  VKFitMasterToPage(document.rec(), other, 0);
  EXPECT_DOUBLE_EQ(other->record.setup.read().MasterPageTransform.a, 1);
  EXPECT_DOUBLE_EQ(other->record.setup.read().MasterPageTransform.d, 1);
}

TEST(PostProcess, ColumnsComeFromTheMasterOfAMasterAndCyclesEnd) {
  Document document;
  VKSpread *base = document.addSpread(true, {-306});
  VKSpread *derived = document.addSpread(true, {-306});
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *basePage = Document::page(base, 0);
  basePage->record.rare->columnData = VKRef<VKColumnData>::adopt(new VKColumnData());
  basePage->record.rare->columnData->record.ColumnCount = 2;
  // Two position pairs; without at least one the base page would not count as having columns.
  basePage->record.rare->columnData->record.ColumnsPositions =
      VKRef<VKData>::adopt(new VKData(2 * sizeof(double), 2, 0, 0, true));
  basePage->record.setup->margins = VKRect{36, 36, 36, 36};
  // The derived master has no columns, so the search must go on from it to the base master.
  Document::page(derived, 0)->record.AppliedMaster = base->record.Self;
  VKPageItem *page = Document::page(spread, 0);
  page->record.AppliedMaster = derived->record.Self;
  VKInheritMasterColumns(document.rec(), page, 0);
  ASSERT_TRUE(page->record.rare->columnData);
  EXPECT_EQ(page->record.rare->columnData->record.ColumnCount, 2);
  EXPECT_EQ(page->record.rare->columnData->record.ColumnsPositions->count(), 2);
  // The page must own a copy, not share the master's record.
  EXPECT_NE(page->record.rare->columnData.get(), basePage->record.rare->columnData.get());
  EXPECT_EQ(page->record.setup.read().margins.top, 36);

  // Now neither master has columns and each applies the other, so the search ends only if it
  // notices a master it has already visited.
  basePage->record.rare->columnData = VKRef<VKColumnData>();
  basePage->record.AppliedMaster = derived->record.Self;
  VKPageItem *second = Document::page(document.addSpread(false, {-306}), 0);
  second->record.AppliedMaster = derived->record.Self;
  VKInheritMasterColumns(document.rec(), second, 0);
  EXPECT_FALSE(second->record.rare->columnData);
}

TEST(PostProcess, LookupsWithoutData) {
  Document document;
  EXPECT_EQ(VKActiveLayerID(document.rec()), 10);
  // No layer has the id 77: ActiveLayer is returned as it stands, without a search for the layer.
  document.rec()->ActiveLayer = 77;
  EXPECT_EQ(VKActiveLayerID(document.rec()), 77);
  EXPECT_EQ(VKActiveLayerID(nullptr), 0);
  // The test document has no stories dictionary at all.
  EXPECT_EQ(VKStoryRecordForID(document.rec(), 5), nullptr);
  EXPECT_EQ(VKPostProcessDocument(nullptr), 0);
}

}  // namespace
