/*
 * Runs the document builders on a reader that starts without layers, masters or spreads, and
 * checks what they create on the way to the requested object. Each test makes its own reader and
 * looks through its data record at names, counts and page positions.
 */
#include "engine/model/builders/VKDocumentBuilders.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"

namespace {

class EmptyReader : public vkReader::VKDocument {
 public:
  // The expected numbers follow from these three values: half a page is 306 by 396, and one spread
  // follows the next at 792 + 2.5 * 72 = 972.
  EmptyReader() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {
    dataRec->documentPreference.PageWidth = 612;
    dataRec->documentPreference.PageHeight = 792;
    dataRec->pasteboardPreference.PasteboardMargins[1] = 72;
  }
};

VKSpread *spreadAt(VKBinaryDict *dict, int64_t index) {
  return static_cast<VKSpread *>(dict->objectAtIndex(index));
}

TEST(DocumentBuilders, ASpreadOnAnEmptyDocumentBringsLayerAndMaster) {
  // The layer and master names compared below depend on the interface language.
  VKSetLanguageType(kVKLanguageEnglish);
  auto reader = VKRef<EmptyReader>::adopt(new EmptyReader());
  VKDocumentDataRec *rec = reader->dataRec;
  VKSpread *spread = VKAddSpread(reader.get());
  ASSERT_NE(spread, nullptr);
  ASSERT_EQ(rec->layers->count(), 1);
  auto *layer = static_cast<VKDocLayer *>(rec->layers->objectAtIndex(0));
  EXPECT_STREQ(layer->record.Name->cString(), "Layer 1");
  EXPECT_EQ(layer->record.LayerColor, 24);
  EXPECT_EQ(rec->ActiveLayer, layer->record.Self);
  VKSpread *master = spreadAt(rec->masterSpreads, 0);
  EXPECT_STREQ(master->record.NamePrefix->cString(), "A");
  EXPECT_STREQ(master->record.BaseName->cString(), "Master");
  EXPECT_EQ(master->record.pageLayer->record.items->count(), 1);
  const VKArray *pages = spread->record.pageLayer->record.items.get();
  ASSERT_EQ(pages->count(), 1);
  auto *page = static_cast<VKPageItem *>(pages->objectAtIndex(0));
  EXPECT_DOUBLE_EQ(page->record.setup.read().pageTransform.tx, -306);
  EXPECT_DOUBLE_EQ(page->record.setup.read().pageTransform.ty, -396);
  EXPECT_EQ(page->record.classCode, kVKPageItemClassPage);
  EXPECT_EQ(spread->record.itemLayers->count(), 1);
  EXPECT_EQ(spread->record.guideLayers->count(), 1);
  EXPECT_EQ(rec->spreadCount, 1);
}

TEST(DocumentBuilders, SpreadsStackBelowEachOtherAndMastersCountLetters) {
  auto reader = VKRef<EmptyReader>::adopt(new EmptyReader());
  VKAddSpread(reader.get());
  VKAddSpread(reader.get());
  VKSpread *third = VKAddSpread(reader.get());
  EXPECT_DOUBLE_EQ(third->record.ItemTransform.ty, 1944);
  VKSpread *master = nullptr;
  // The first VKAddSpread already made master 0, so these 26 calls end at index 26, and 65 + 26 =
  // 91 is the character after Z.
  for (int index = 1; index < 27; ++index) master = VKAddMasterSpread(reader.get(), true);
  EXPECT_STREQ(master->record.NamePrefix->cString(), "[");
  EXPECT_EQ(master->record.pageLayer->record.items->count(), 2);
}

TEST(DocumentBuilders, LayersAndPagesAddToEverySpread) {
  auto reader = VKRef<EmptyReader>::adopt(new EmptyReader());
  VKDocumentDataRec *rec = reader->dataRec;
  VKDocLayer *layer = VKAddLayerToAllSpreads(reader.get());
  ASSERT_NE(layer, nullptr);
  // Building the master and the spread gives each one pair for the only layer, and the pass over
  // all spreads appends another, hence 2.
  EXPECT_EQ(spreadAt(rec->masterSpreads, 0)->record.itemLayers->count(), 2);
  EXPECT_EQ(spreadAt(rec->spreads, 0)->record.guideLayers->count(), 2);
  VKAddDefaultLayer(reader.get());
  VKDocLayer *third = VKAddDefaultLayer(reader.get());
  EXPECT_STREQ(third->record.Name->cString(), "Layer 3");
  EXPECT_EQ(third->record.LayerColor, 26);

  rec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  VKSpread *second = VKAddSpread(reader.get());
  // Emptied so that the next page counts as the spread's first. With two spreads and facing pages
  // it goes left at -612, and the one after it goes right at 0.
  second->record.pageLayer->record.items->removeAllObjects();
  VKPageItem *left = VKAddPageToSpread(reader.get(), second, 0);
  VKPageItem *right = VKAddPageToSpread(reader.get(), second, 0);
  EXPECT_DOUBLE_EQ(left->record.setup.read().pageTransform.tx, -612);
  EXPECT_DOUBLE_EQ(right->record.setup.read().pageTransform.tx, 0);
  EXPECT_EQ(second->record.PageCount, 2);
  EXPECT_EQ(right->record.rare.read().LayoutRule, 5);
  EXPECT_EQ(VKAddPageToSpread(reader.get(), nullptr, 0), nullptr);
  // A null spread must simply add nothing.
  VKAddSpreadLayer(reader.get(), nullptr, 0);
}

}  // namespace
