/*
 * Checks the defaults of a new document, the page size matching, the page numbering and the
 * sharing of gradient stops. The tests build a DefaultsTestDocument, run one function on its
 * record and compare single fields. Page sizes are compared exactly, which works because a match
 * snaps them to the literals of the size table. Two small helpers build spreads with known page
 * ids and hand their references over to the containers.
 */
#include "engine/model/defaults/VKNewDocumentDefaults.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/DefaultsTestDocument.h"

namespace {

// Units are part of the table because they come from the same language test as the paper: 0 goes
// with 612 x 792, and 4 with the metric size.
TEST(VKInitDocumentDefaults, ChoosesThePaperByTheInterfaceLanguage) {
  const struct {
    int32_t languageType;
    double width;
    double height;
    int32_t index;
    int32_t units;
  } cases[] = {
      {kVKLanguageEnglish, 612, 792, 0, 0},
      {kVKLanguageFrench, 595.275590551, 841.889763778, 7, 4},
      {kVKLanguageGerman, 595.275590551, 841.889763778, 7, 4},
  };
  for (const auto &testCase : cases) {
    DefaultsTestDocument document(testCase.languageType);
    VKInitDocumentDefaults(document.rec);
    const VKDocumentPreference &page = document.rec->documentPreference;
    EXPECT_EQ(page.PageWidth, testCase.width) << testCase.languageType;
    EXPECT_EQ(page.PageHeight, testCase.height) << testCase.languageType;
    EXPECT_EQ(page.standardPageSize, testCase.index) << testCase.languageType;
    EXPECT_EQ(document.rec->viewPreference.HorizontalMeasurementUnits, testCase.units);
  }
}

// 144 x 252 is index 11 turned on its side, so it also shows that a match depends on orientation.
// The base of 21 must reach the derived colours: 21 + 26 = 47.
TEST(VKInitDocumentDefaults, KeepsASetPageSizeAndUIColorBase) {
  DefaultsTestDocument document;
  document.rec->documentPreference.PageWidth = 144;
  document.rec->documentPreference.PageHeight = 252;
  document.rec->uiColorBase = 21;
  VKInitDocumentDefaults(document.rec);
  EXPECT_EQ(document.rec->documentPreference.PageWidth, 144);
  EXPECT_EQ(document.rec->documentPreference.standardPageSize, kVKCustomPageSize);
  EXPECT_EQ(document.rec->uiColorBase, 21);
  EXPECT_EQ(document.rec->gridPreference.GridColor, 21 + 26);
}

TEST(VKInitDocumentDefaults, SetsTheStandardIDsAndTheDefaultTransparency) {
  DefaultsTestDocument document;
  VKInitDocumentDefaults(document.rec);
  const VKDocumentDataRec &rec = *document.rec;
  EXPECT_EQ(rec.noneSwatchID, 14);
  EXPECT_EQ(rec.paperSwatchID, 15);
  EXPECT_EQ(rec.blackSwatchID, 11);
  EXPECT_EQ(rec.registrationSwatchID, 16);
  EXPECT_EQ(rec.processInkIDs[3], 10);
  EXPECT_EQ(rec.uiColorBase, 24);
  EXPECT_EQ(rec.RGBPolicy, 0x70726573u);
  EXPECT_EQ(rec.marginPreference.Top, 36);
  EXPECT_EQ(rec.textFramePreference.TextColumnGutter, 12);
  EXPECT_EQ(rec.storyPreference.StoryDirection, 1);
  EXPECT_TRUE(rec.footnoteOption.separatorText->isEqualToCString("\t"));
  // Covers all groups, since the function fills one and copies it to the rest; the last check
  // reads the page items' copy instead of the default.
  for (int group = 0; group < kVKTransparencyGroupCount; ++group) {
    const VKTransparencyGroup &settings = rec.defaultTransparency.groups[group];
    EXPECT_EQ(settings.blending.opacity, 100);
    EXPECT_EQ(settings.dropShadow.effectColor, 11);
    EXPECT_EQ(settings.outerGlow.effectColor, 15);
    EXPECT_EQ(settings.satin.opacity, 50);
    EXPECT_EQ(rec.pageItemTransparency.groups[group].bevelAndEmboss.depth, 100);
  }
}

// Inputs are close to a table size but not equal to it: 612.0004 is cut to 612 and matches, while
// 612.001 keeps its thousandth, and a size in whole points has no tolerance.
TEST(VKMatchStandardPageSize, MatchesAfterCuttingToThreeDecimals) {
  const struct {
    double width;
    double height;
    int32_t index;
    double snappedWidth;
    double snappedHeight;
  } cases[] = {
      {595.2759, 841.8898, 7, 595.275590551, 841.889763778},
      {612.0004, 792, 0, 612, 792},
      {612.001, 792, 14, 612.001, 792},
      {144, 252, 14, 144, 252},
      {252, 144, 11, 252, 144},
      {340.157, 340.1575, 12, 340.157480315, 340.157480315},
  };
  for (const auto &testCase : cases) {
    double width = testCase.width;
    double height = testCase.height;
    EXPECT_EQ(VKMatchStandardPageSize(&width, &height), testCase.index) << testCase.width;
    EXPECT_EQ(width, testCase.snappedWidth);
    EXPECT_EQ(height, testCase.snappedHeight);
  }
}

// The caller owns the returned reference and has to release it.
VKPageItem *newPage(VKDocumentDataRec *rec, int32_t id) {
  auto *page = new VKPageItem(rec);
  page->record.Self = id;
  return page;
}

// The record's spreads must exist before the call. Local references to pages and spread are
// released once the containers have them, so the containers decide how long they live.
void addSpread(VKDocumentDataRec *rec, int32_t spreadID, std::initializer_list<int32_t> pageIDs) {
  auto *spread = new VKSpread();
  spread->record.Self = spreadID;
  spread->record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
  auto pages = VKRef<VKArray>::adopt(new VKArray());
  for (int32_t id : pageIDs) {
    VKPageItem *page = newPage(rec, id);
    pages->addObject(page);
    page->release();
  }
  spread->record.pageLayer->record.items = pages;
  rec->spreads->setObjectForKey(spread, spreadID, 0, 0);
  spread->release();
}

// Without spreads the number itself comes back. With three pages, number 3 crosses from the first
// spread to the second page of the next, and 9 lies past the end.
TEST(VKPageIDForNumber, CountsThePagesOfAllSpreadsInOrder) {
  DefaultsTestDocument document;
  EXPECT_EQ(VKPageIDForNumber(document.rec, 3), 3);
  document.rec->spreads = new VKBinaryDict();
  addSpread(document.rec, 5000, {5001});
  addSpread(document.rec, 5010, {5011, 5012});
  EXPECT_EQ(VKPageIDForNumber(document.rec, 1), 5001);
  EXPECT_EQ(VKPageIDForNumber(document.rec, 3), 5012);
  EXPECT_EQ(VKPageIDForNumber(document.rec, 9), 9);
}

// Resetting the default must drop one reference, from 3 to 2, and leave the page items' copy
// pointing at the same stops.
TEST(VKCopyDefaultTransparencySettings, EveryHolderReleasesItsOwnStopReference) {
  DefaultsTestDocument document;
  auto stops = VKRef<VKData>::adopt(new VKData(sizeof(double), 4, 0, 4, true));
  document.rec->defaultTransparency.groups[kVKTransparencyFill].gradientFeather.gradientStops =
      stops;
  VKCopyDefaultTransparencySettings(document.rec);
  EXPECT_EQ(stops->retainCount(), 3);  // ours, the default, the page-item copy
  document.rec->defaultTransparency = VKTransparencySettings();
  EXPECT_EQ(stops->retainCount(), 2);
  EXPECT_EQ(document.rec->pageItemTransparency.groups[kVKTransparencyFill]
                .gradientFeather.gradientStops.get(),
            stops.get());
}

}  // namespace
