/*
 * Checks the starting values that the record initialisers give to spreads, page items, picture
 * boxes, links and print settings, and the default page size. Most tests build a small document,
 * change the settings an initialiser reads, run it on a fresh record and read the fields back; the
 * picture box and link tests pass no document at all. The page item and picture box tests also
 * follow groups of values that records hold in common: records initialised alike share one group,
 * and a write through one record must leave the others as they were. Settings therefore have to be
 * in place before the initialiser runs, because later changes reach only records made afterwards.
 */
#include "engine/model/defaults/VKRecordInitialisers.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace {

// The height is half the page plus the minimum space: 792 / 2 + 72 = 468 each way from the centre.
// The width is half the spread plus one page width: 306 + 612 = 918 for single pages and 612 + 612
// = 1224 for facing pages.
TEST(VKInitSpreadRecord, SizesThePasteboardFromThePage) {
  const struct {
    bool facingPages;
    double halfWidth;
  } cases[] = {{false, 918}, {true, 1224}};
  for (const auto &testCase : cases) {
    DefaultsTestDocument document;
    document.rec->documentPreference.PageWidth = 612;
    document.rec->documentPreference.PageHeight = 792;
    if (testCase.facingPages)
      document.rec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
    // A negative space must be replaced by 72 before the bounds are worked out. Used as it stands,
    // it would give 396 - 1 = 395 instead of 468.
    document.rec->pasteboardPreference.MinimumSpaceAboveAndBelow = -1;
    auto spread = VKRef<VKSpread>::adopt(new VKSpread());
    VKInitSpreadRecord(document.rec, &spread->record);
    const VKRect &bounds = spread->record.pasteboardBounds;
    EXPECT_EQ(bounds.top, -468);
    EXPECT_EQ(bounds.bottom, 468);
    EXPECT_EQ(bounds.left, -testCase.halfWidth);
    EXPECT_EQ(bounds.right, testCase.halfWidth);
    // The replacement is written back to the document, so the preference and the bounds agree.
    EXPECT_EQ(document.rec->pasteboardPreference.MinimumSpaceAboveAndBelow, 72);
    EXPECT_TRUE(VKMatrixIsIdentity(&spread->record.ItemTransform));
    EXPECT_EQ(spread->record.PageTransitionDuration, 40);
  }
}

// The page size, margins and gutter expected here come from the document's defaults, so
// VKInitDocumentDefaults has to run before the item is initialised.
TEST(VKInitPageItemRecord, GivesThePageSizedPathAndTheDocumentsFrameDefaults) {
  DefaultsTestDocument document;
  VKInitDocumentDefaults(document.rec);
  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(document.rec));
  VKInitPageItemRecord(document.rec, &item->record);
  const VKPageItemRec &record = item->record;
  EXPECT_EQ(record.PathBoundingBox.bottom, 792);
  EXPECT_EQ(record.PathBoundingBox.right, 612);
  EXPECT_EQ(record.HorizontalLayoutConstraints, 2);
  EXPECT_EQ(record.VerticalLayoutConstraints, 2);
  // Ids start at -1, which keeps an unset id apart from an id of 0.
  EXPECT_EQ(record.ownerID, -1);
  EXPECT_EQ(record.setup.read().margins.left, 36);
  EXPECT_EQ(record.fillPercent, 100);
  EXPECT_EQ(record.textFramePreferences.read().TextColumnGutter, 12);
  EXPECT_EQ(record.textFramePreferences.read().flags & kVKTextFrameUseFixedColumnWidth, 0u);
  EXPECT_NE(record.itemFlags & kVKPageItemVisible, 0u);
  EXPECT_TRUE(VKMatrixIsIdentity(&record.setup.read().MasterPageTransform));
  // The fields few items fill stay unmade; read, they give their defaults.
  EXPECT_FALSE(record.rare.made());
  // Reading through read() must not create the block, yet it still has to give -1 for the ids
  // rather than the 0 of cleared memory.
  EXPECT_EQ(record.rare.read().thirdID, -1);
  EXPECT_EQ(record.rare.read().currentState, -1);
  EXPECT_FALSE(record.rare.read().pageBoxes);
}

// A page item of the document as a reader makes one.
VKRef<VKPageItem> InitialisedItem(DefaultsTestDocument &document) {
  // The reference from new passes to the VKRef, so the item lives as long as the caller keeps the
  // result.
  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(document.rec));
  VKInitPageItemRecord(document.rec, &item->record);
  return item;
}

// Follows one group of frame options through sharing, a write, a copy and a change of the
// document, checking after each step which holders see the new value.
TEST(VKInitPageItemRecord, ItemsShareTheFrameOptionsUntilOneChangesItsOwn) {
  DefaultsTestDocument document;
  VKInitDocumentDefaults(document.rec);
  // Set on the document only: items start with this bit cleared, while the document keeps it, as
  // the checks further down show.
  document.rec->textFramePreference.flags |= kVKTextFrameUseFixedColumnWidth;
  auto make = [&] { return InitialisedItem(document); };
  VKRef<VKPageItem> first = make();
  VKRef<VKPageItem> second = make();
  VKPageItemRec &one = first->record;
  VKPageItemRec &two = second->record;
  // Both items were made from the same document settings, so they must point at one group and not
  // merely hold equal values.
  EXPECT_TRUE(one.textFramePreferences.sharesWith(two.textFramePreferences));

  // A text frame changing its options leaves the other item and the
  // document's options alone.
  one.textFramePreferences->TextColumnCount = 3;
  EXPECT_FALSE(one.textFramePreferences.sharesWith(two.textFramePreferences));
  EXPECT_EQ(one.textFramePreferences.read().TextColumnCount, 3);
  // The private group starts as a copy of the shared one, so the gutter of 12 survives a write to
  // the column count.
  EXPECT_EQ(one.textFramePreferences.read().TextColumnGutter, 12);
  EXPECT_EQ(two.textFramePreferences.read().TextColumnCount, 1);
  EXPECT_EQ(document.rec->textFramePreference.TextColumnCount, 1);
  EXPECT_NE(document.rec->textFramePreference.flags & kVKTextFrameUseFixedColumnWidth, 0u);

  // A copy holds the same values and writes apart from its source.
  VKSharedPart<VKTextFramePreferenceRec> copy = one.textFramePreferences;
  // Comparing through read() matters here, since a write through the arrow is what separates the
  // two holders.
  EXPECT_EQ(copy.read().TextColumnCount, 3);
  copy->TextColumnCount = 5;
  EXPECT_EQ(one.textFramePreferences.read().TextColumnCount, 3);

  // Items made after the document's options change start with the new ones.
  document.rec->textFramePreference.TextColumnGutter = 20;
  VKRef<VKPageItem> third = make();
  // The group handed to new items has to follow the document: a group kept from before the change
  // would still give 12 here.
  EXPECT_EQ(third->record.textFramePreferences.read().TextColumnGutter, 20);
  EXPECT_EQ(two.textFramePreferences.read().TextColumnGutter, 12);
  EXPECT_EQ(third->record.textFramePreferences.read().flags & kVKTextFrameUseFixedColumnWidth, 0u);

  // A record never initialised reads cleared options.
  VKPageItemRec cleared;
  // Without the initialiser the gutter is 0 and not the document's 12, so code that makes a record
  // has to call it to get the document's options.
  EXPECT_EQ(cleared.textFramePreferences.read().TextColumnGutter, 0);
  EXPECT_EQ(cleared.textFramePreferences.read().TextColumnCount, 0);
}

// Items start with identity transforms, the document's margins and its
// baseline frame grid, held once for all of them; a page that moves or an
// item whose grid changes gets its own values and leaves the others alone.
TEST(VKInitPageItemRecord, ItemsShareTheirSetupUntilOneChangesIt) {
  DefaultsTestDocument document;
  VKInitDocumentDefaults(document.rec);
  auto make = [&] { return InitialisedItem(document); };
  VKRef<VKPageItem> first = make();
  VKRef<VKPageItem> second = make();
  VKPageItemRec &one = first->record;
  VKPageItemRec &two = second->record;
  ASSERT_TRUE(one.setup.sharesWith(two.setup));
  // Refers into the group itself, so it is used only before the first write to either item.
  const VKPageItemSetupRec &shared = one.setup.read();
  for (const VKMatrix *matrix :
       {&shared.MasterPageTransform, &shared.pageTransform, &shared.contentTransform,
        &shared.secondTransform, &shared.transforms[0], &shared.transforms[1]}) {
    EXPECT_TRUE(VKMatrixIsIdentity(matrix));
  }
  EXPECT_EQ(shared.margins.left, 36);
  EXPECT_EQ(shared.baselineFrameGrid.BaselineFrameGridIncrement, 12);
  EXPECT_EQ(shared.baselineFrameGrid.value, 0);

  // Reading keeps the group shared; the first write gives the item its own.
  EXPECT_EQ(std::as_const(one).setup->pageTransform.tx, 0);
  EXPECT_TRUE(one.setup.sharesWith(two.setup));
  one.setup->pageTransform.tx = -306;
  // This second write lands in the group the item already owns, so both changes end up together.
  one.setup->baselineFrameGrid.value = 1;
  EXPECT_FALSE(one.setup.sharesWith(two.setup));
  EXPECT_EQ(one.setup.read().pageTransform.tx, -306);
  EXPECT_EQ(one.setup.read().margins.left, 36) << "the other values come along";
  EXPECT_EQ(two.setup.read().pageTransform.tx, 0);
  EXPECT_EQ(two.setup.read().baselineFrameGrid.value, 0);
  // The item made here is temporary. It shows that the write to the first item did not reach the
  // group from which new items start.
  EXPECT_EQ(make()->record.setup.read().pageTransform.tx, 0)
      << "new items keep the document's values";

  // Items made after the document's margins change start with the new ones.
  document.rec->marginPreference.Left = 50;
  VKRef<VKPageItem> third = make();
  EXPECT_EQ(third->record.setup.read().margins.left, 50);
  // The third item starts a new group with the margin of 50, while the second keeps the old group
  // and its 36.
  EXPECT_FALSE(third->record.setup.sharesWith(two.setup));
  EXPECT_EQ(two.setup.read().margins.left, 36);
  // Sharing resumes with the new values: items made after the change have one group in common
  // again. The temporary item lives until the end of the whole expression, long enough to compare.
  EXPECT_TRUE(third->record.setup.sharesWith(make()->record.setup));

  // A record never initialised reads zero transforms and margins.
  VKPageItemRec cleared;
  EXPECT_EQ(cleared.setup.read().pageTransform.a, 0);
  EXPECT_EQ(cleared.setup.read().margins.left, 0);
}

// Passes null for the document, so the initialiser must take none of these values from it.
TEST(VKInitPicBoxRecord, GivesAVisibleUnscaledBoxAt72PixelsPerInch) {
  auto box = VKRef<VKPicBox>::adopt(new VKPicBox());
  // Set beforehand so that the exact comparison of flags below fails if the initialiser merely
  // adds the visible bit.
  box->record.flags = kVKPicBoxInitClearedFlag;
  VKInitPicBoxRecord(nullptr, &box->record);
  const VKPicBoxRec &record = box->record;
  EXPECT_TRUE(VKMatrixIsIdentity(&record.ItemTransform));
  EXPECT_EQ(record.horizontalScale, 1);
  EXPECT_EQ(record.opacity, 100);
  EXPECT_EQ(record.flags, kVKPicBoxVisible);
  EXPECT_EQ(record.ImageRenderingIntent, -1);
  EXPECT_EQ(record.imageInfo.horizontalResolution, 72);
  EXPECT_EQ(record.fitting.read().code, 25);
  // The last of the ids is checked as a sign that the whole array is filled and not just its first
  // element.
  EXPECT_EQ(record.fitting.read().ids[2], -1);
  EXPECT_EQ(record.HorizontalLayoutConstraints, 1);
  EXPECT_EQ(record.VerticalLayoutConstraints, 1);
  // The blocks only native readers fill are not made.
  EXPECT_FALSE(record.clip.made());
  EXPECT_FALSE(record.profile.made());
  EXPECT_FALSE(record.placement.made());
  EXPECT_FALSE(record.native.made());
  EXPECT_FALSE(record.contour.made());
  EXPECT_FALSE(record.secondFile.made());
}

// Covers two ways into the initialiser: a fresh box takes the common fitting, while a box whose
// fitting was already written has the initial values merged into its own.
TEST(VKInitPicBoxRecord, BoxesShareTheFittingUntilOneChangesItsOwn) {
  auto first = VKRef<VKPicBox>::adopt(new VKPicBox());
  auto second = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKInitPicBoxRecord(nullptr, &first->record);
  VKInitPicBoxRecord(nullptr, &second->record);
  EXPECT_TRUE(first->record.fitting.sharesWith(second->record.fitting));

  first->record.fitting->code = 7;
  EXPECT_FALSE(first->record.fitting.sharesWith(second->record.fitting));
  EXPECT_EQ(second->record.fitting.read().code, 25);
  // The factor comes from the initial fitting and must survive the write to code, which copies the
  // whole group first.
  EXPECT_EQ(first->record.fitting.read().factors[0], 2);

  // A box whose fitting a reader wrote before keeps the other values and
  // takes the initial ones.
  auto written = VKRef<VKPicBox>::adopt(new VKPicBox());
  // Writing before the initialiser runs gives this box a fitting of its own, which must not be
  // thrown away for the shared one.
  written->record.fitting->values[1] = 4;
  written->record.fitting->flags = 1u << 0;
  VKInitPicBoxRecord(nullptr, &written->record);
  const VKPicBoxFittingRecord &fitting = written->record.fitting.read();
  EXPECT_EQ(fitting.values[1], 4);
  // The flags are merged, not replaced: bit 0 from the earlier write stays and the initialiser
  // adds bit 3, giving 1 + 8 = 9.
  EXPECT_EQ(fitting.flags, (1u << 0) | (1u << 3));
  EXPECT_EQ(fitting.code, 25);
  EXPECT_EQ(fitting.ids[0], -1);
  // Still 0, so the merge went into the private fitting and not into the one other boxes share.
  EXPECT_EQ(second->record.fitting.read().values[1], 0);
}

// The modified flag set first has to be gone afterwards: the initialiser assigns the whole flag
// word, unlike the merge done for a written fitting.
TEST(VKInitLinkFileInfoRecord, MakesANormalPackageableLink) {
  auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  link->record.flags = kVKLinkObjectModified;
  VKInitLinkFileInfoRecord(nullptr, &link->record);
  EXPECT_EQ(link->record.flags,
            kVKLinkShowInUI | kVKLinkCanEmbed | kVKLinkCanUnembed | kVKLinkCanPackage);
  EXPECT_EQ(link->record.StoredState, 4);
}

// A new document's print settings: the standard screens and one copy at full
// size; everything not named, the PostScript level and the paper size code
// among them, starts at 0, so the package names neither.
TEST(VKInitPrintPreferenceDefaults, GivesTheNewDocumentsPrintSettings) {
  DefaultsTestDocument document;
  document.rec->documentPreference.PageWidth = 612;
  document.rec->documentPreference.PageHeight = 792;
  auto preference = VKRef<VKPrintPreference>::adopt(new VKPrintPreference());
  // Both fields start with other values, so the zeros expected below prove that the initialiser
  // clears them and does not just leave them alone.
  preference->record.preset.PostScriptLevel = 2;
  preference->record.preset.paperSizeKind = -1;
  VKInitPrintPreferenceDefaults(document.rec, preference.get());
  const VKPrintPreferenceRec &record = preference->record;
  EXPECT_EQ(record.Copies, 1);
  EXPECT_EQ(record.TilingOverlap, 108);
  EXPECT_EQ(record.preset.PrintResolution, 601);
  EXPECT_EQ(record.preset.inkScreens[0][1], 71.5651);
  // This is 599.88 rounded to single precision and then widened, so the exact comparison holds
  // only if the default keeps that rounding.
  EXPECT_EQ(record.preset.ImageablePaperSizeRect[2], 599.8800048828125);
  EXPECT_EQ(record.preset.PaperSizeRect[3], 792);
  EXPECT_EQ(record.preset.PostScriptLevel, 0);
  EXPECT_EQ(record.preset.paperSizeKind, 0);
  // A missing preference object has to be accepted; the test passes if the call simply returns.
  VKInitPrintPreferenceDefaults(document.rec, nullptr);
}

// The function receives only the rectangle, so the language type given to the test document has to
// reach it through state outside its arguments. The A4 numbers are 210 and 297 mm in points, for
// example 210 / 25.4 * 72 = 595.2756.
TEST(VKDefaultPageRect, IsLetterForEnglishAndA4Otherwise) {
  const struct {
    int32_t languageType;
    double right;
    double bottom;
  } cases[] = {{-1, 612, 792}, {0, 612, 792}, {3, 595.275590551, 841.889763778}};
  for (const auto &testCase : cases) {
    DefaultsTestDocument document(testCase.languageType);
    // Starts at 1 on all sides, so the zeros for top and left show that these edges are written
    // too.
    VKRect rect{1, 1, 1, 1};
    VKDefaultPageRect(&rect);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, testCase.right);
    EXPECT_EQ(rect.bottom, testCase.bottom);
  }
}

}  // namespace
