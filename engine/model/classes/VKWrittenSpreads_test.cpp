#include "engine/model/classes/VKWrittenSpreads.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/model/postprocess/VKPostProcessTestDocument.h"

namespace {

using postprocess_test::Document;

std::set<int32_t> itemSelves(const VKArray *items) {
  std::set<int32_t> selves;
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    selves.insert(static_cast<const VKPageItem *>(items->objectAtIndex(index))->record.Self);
  }
  return selves;
}

TEST(VKWrittenSpreads, DropsDrawnItemsAndKeepsTextAndWhatHoldsIt) {
  Document document;
  VKSpread *spread = document.addSpread(false, {0});
  const VKRect box{0, 0, 10, 10};
  const int32_t path = document.addItem(spread, kVKPageItemPolygon, box)->record.Self;
  const int32_t frame = document.addItem(spread, kVKPageItemTextFrame, box)->record.Self;
  // A group of drawn items goes; a group holding a text frame stays whole.
  VKPageItem *drawnGroup = document.addItem(spread, kVKPageItemGroup, box);
  document.addItem(spread, kVKPageItemFrame, box, drawnGroup);
  VKPageItem *textGroup = document.addItem(spread, kVKPageItemGroup, box);
  const int32_t member = document.addItem(spread, kVKPageItemFrame, box, textGroup)->record.Self;
  document.addItem(spread, kVKPageItemTextFrame, box, textGroup);
  VKPageItem *anchored = document.addItem(spread, kVKPageItemFrame, box);
  anchored->record.itemFlags |= kVKPageItemAnchored;
  VKPageItem *onPath = document.addItem(spread, kVKPageItemGraphicLine, box);
  onPath->record.secondTextLink->textPathCount = 1;
  const std::set<int32_t> kept = {frame, textGroup->record.Self, anchored->record.Self,
                                  onPath->record.Self};

  VKReleaseWrittenSpreadItems(spread);

  EXPECT_EQ(itemSelves(Document::firstItemLayer(spread)->record.items.get()), kept);
  EXPECT_EQ(itemSelves(textGroup->record.groupMembers.get()).count(member), 1u);
  EXPECT_EQ(spread->record.pageLayer->record.items->count(), 1);
  EXPECT_FALSE(itemSelves(Document::firstItemLayer(spread)->record.items.get()).count(path));
}

TEST(VKWrittenSpreads, ToleratesSpreadsWithoutLayersAndDocumentsWithoutLists) {
  Document document;
  VKSpread *spread = document.addSpread(false, {0});
  VKReleaseWrittenSpreadItems(spread);
  VKReleaseWrittenSpreadItems(nullptr);
  VKReleaseItemKindLists(nullptr);
  document.rec()->lines = new VKBinaryDict();
  VKReleaseItemKindLists(document.rec());
  EXPECT_EQ(document.rec()->lines, nullptr);
}

}  // namespace
