// A document filled by code: every model object has exactly one holder, and
// releasing the document's lists releases every object once.

#include <gtest/gtest.h>

#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "testing/Tracked.h"

namespace {

using ardix::testing::Tracked;

// The fixture builds a small document in memory and counts how many objects were made and
// destroyed along the way. fill() creates its objects through make(), which raises made_ and gives
// each tracked object the address of destroyed_. Each new object starts with its creator's
// reference, which store(), append() or VKRef::adopt() then passes to a single holder. Links back
// up the tree and links by id take no reference, so the ownership graph has no cycles. The tests
// read the retain counts of the filled document, or release its lists and compare the two
// counters.
class DocumentFill : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created with plain new rather than make(), so the document itself counts in neither made_
    // nor destroyed_.
    data_ = new VKDocumentData();
    rec_ = data_->record();
  }
  void TearDown() override {
    // The lists go first because rec_ is reached through data_ and must not be used after data_ is
    // released. In the release test this is the second call on the same record, so the function
    // has to accept lists that are already null.
    VKReleaseDocumentDataObjects(rec_);
    data_->release();
  }

  // A new tracked object of class T, counted as made.
  template <typename T, typename... Arguments>
  T *make(Arguments &&...arguments) {
    // The result carries one reference that the caller must hand on. An object left without a
    // holder would keep destroyed_ below made_.
    ++made_;
    return new Tracked<T>(&destroyed_, std::forward<Arguments>(arguments)...);
  }

  // Hands the creator's reference to the holder, as the readers do.
  template <typename T>
  void store(VKBinaryDict *holder, T *object, int32_t key) {
    holder->setObjectForKey(object, key, 0, 0);
    // The count goes from 1 to 2 when the dictionary takes the object and back to 1 here. The raw
    // pointer stays usable afterwards, but only while the holder keeps its entry.
    object->release();
  }
  template <typename T>
  void append(VKArray *holder, T *object) {
    holder->addObject(object);
    object->release();
  }

  // A rectangular path of four corner points.
  VKShape *makeRectangleShape(const VKRect &bounds) {
    auto *points =
        make<VKData>(static_cast<int64_t>(sizeof(VKPathPoint)), 0, 4, kVKPathPointGrowStep, true);
    for (VKPoint corner :
         {VKPoint{bounds.left, bounds.top}, VKPoint{bounds.right, bounds.top},
          VKPoint{bounds.right, bounds.bottom}, VKPoint{bounds.left, bounds.bottom}}) {
      // The pointer is used only within this pass, since a later append may grow the storage and
      // move the elements.
      auto *point = static_cast<VKPathPoint *>(points->appendElements(1, true));
      point->kind = 2;
      // Both direction points coincide with the anchor, so the segments between corners are
      // straight.
      point->anchor = point->leftDirection = point->rightDirection = corner;
    }
    auto *path = make<VKPath>();
    path->record.bounds = bounds;
    // adopt takes over the creator's reference without adding one, so no release follows.
    // Releasing points as well would drop a reference that the path now owns.
    path->record.points = VKRef<VKData>::adopt(points);
    auto *shape = make<VKShape>();
    shape->record.bounds = bounds;
    shape->record.pathCount = 1;
    shape->record.paths = VKRef<VKArray>::adopt(make<VKArray>());
    append(shape->record.paths.get(), path);
    return shape;
  }

  VKPageItem *makeItem(int32_t self, int32_t kind, int32_t shapeCode, int32_t classCode) {
    auto *item = make<VKPageItem>(rec_);
    item->record.Self = self;
    item->record.itemKind = kind;
    item->record.shapeCode = shapeCode;
    item->record.classCode = classCode;
    return item;
  }

  void fill() {
    rec_->layers = make<VKBinaryDict>();
    auto *layer = make<VKDocLayer>();
    layer->record.Self = 4096;
    layer->record.Name = VKRef<VKString>::adopt(make<VKString>("Layer 1"));
    layer->record.flags = kVKDocLayerVisible | kVKDocLayerPrintable;
    store(rec_->layers, layer, layer->record.Self);
    rec_->ActiveLayer = 4096;

    rec_->spreads = make<VKBinaryDict>();
    auto *spread = make<VKSpread>();
    spread->record.Self = 4097;
    spread->record.PageCount = 1;
    spread->record.pageLayer = VKRef<VKSpreadLayer>::adopt(make<VKSpreadLayer>());
    spread->record.pageLayer->record.items = VKRef<VKArray>::adopt(make<VKArray>());
    // The page is kept in a local because the items below point to it. It outlives its append, as
    // the page layer's array holds it.
    VKPageItem *page =
        makeItem(4098, kVKPageItemFrame, kVKPageItemShapeRectangle, kVKPageItemClassPage);
    append(spread->record.pageLayer->record.items.get(), page);

    spread->record.itemLayers = VKRef<VKArray>::adopt(make<VKArray>());
    auto *itemLayer = make<VKSpreadLayer>();
    itemLayer->record.spreadID = spread->record.Self;
    itemLayer->record.layerID = 4096;
    itemLayer->record.items = VKRef<VKArray>::adopt(make<VKArray>());
    VKPageItem *frame =
        makeItem(4100, kVKPageItemFrame, kVKPageItemShapeRectangle, kVKPageItemClassFrame);
    frame->record.pathShape = VKRef<VKShape>::adopt(makeRectangleShape(VKRect{0, 0, 100, 200}));
    // The flag is added with an or, so bits set at construction survive.
    frame->record.itemFlags |= kVKPageItemPictureContainer;
    frame->record.graphicContent = VKRef<VKPicBox>::adopt(make<VKPicBox>());
    VKPageItem *text =
        makeItem(4101, kVKPageItemTextFrame, kVKPageItemShapeRectangle, kVKPageItemClassFrame);
    text->record.ContentType = 2;
    VKPageItem *oval = makeItem(4102, kVKPageItemOval, kVKPageItemShapeOval, kVKPageItemClassFrame);
    for (VKPageItem *item : {frame, text, oval}) {
      // These three are plain pointers that add no reference. If the items retained their spread
      // or item layer, each would keep its own container alive and the lists could never free
      // them.
      item->record.page = page;
      item->record.parentSpread = spread;
      item->record.parentList = itemLayer;
      item->record.ItemLayer = 4096;
      append(itemLayer->record.items.get(), item);
    }
    append(spread->record.itemLayers.get(), itemLayer);
    store(rec_->spreads, spread, spread->record.Self);

    rec_->inks = make<VKBinaryDict>();
    auto *ink = make<VKInk>();
    ink->record.Self = 7;
    ink->record.Name = VKRef<VKString>::adopt(make<VKString>("Process Cyan"));
    store(rec_->inks, ink, ink->record.Self);

    rec_->swatches = make<VKBinaryDict>();
    auto *mixed = make<VKColorData>();
    mixed->record.colorID = 4103;
    mixed->record.Model = 3;
    mixed->record.mixedInks = VKRef<VKArray>::adopt(make<VKArray>());
    auto *component = make<VKMixedInkInfo>();
    component->record.mixedInkID = 4103;
    // Swatches refer to inks and to each other by id: 7 is the ink stored above, and the gradient
    // stop below names 4103, this mixed swatch. Such links leave the retain counts alone.
    component->record.inkID = 7;
    component->record.tint = 0.5;
    append(mixed->record.mixedInks.get(), component);
    store(rec_->swatches, mixed, mixed->record.colorID);
    auto *gradient = make<VKColorData>();
    gradient->record.colorID = 4104;
    gradient->record.swatchKind = 5;
    gradient->record.gradientStops = VKRef<VKArray>::adopt(make<VKArray>());
    auto *stop = make<VKGradientStop>();
    stop->record.colorID = 4103;
    append(gradient->record.gradientStops.get(), stop);
    store(rec_->swatches, gradient, gradient->record.colorID);

    rec_->fontFamilies = make<VKBinaryDict>();
    auto *family = make<VKFontFamily>();
    family->record.Self = 4105;
    family->record.Name = VKRef<VKString>::adopt(make<VKString>("Minion Pro"));
    for (const char *style : {"Regular", "Bold"}) {
      auto *font = make<VKFontStyle>();
      font->record.FontStyleName = VKRef<VKString>::adopt(make<VKString>(style));
      font->record.FontType = 5;
      // The family takes its own reference, so the release below leaves it as the sole holder.
      // fill() sets neither the family's fonts array nor its fontType; the first test expects two
      // fonts and type 5 after these calls.
      VKFontFamilyAddFont(family, font);
      font->release();
    }
    store(rec_->fontFamilies, family, family->record.Self);
  }

  VKDocumentData *data_ = nullptr;
  VKDocumentDataRec *rec_ = nullptr;
  int made_ = 0;
  int destroyed_ = 0;
};

TEST_F(DocumentFill, EachHolderKeepsTheOnlyReference) {
  fill();
  auto *spread = static_cast<VKSpread *>(rec_->spreads->objectForKey(4097));
  ASSERT_NE(spread, nullptr);
  EXPECT_EQ(spread->retainCount(), 1);
  auto *itemLayer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
  EXPECT_EQ(itemLayer->retainCount(), 1);
  // Asserted rather than expected, so that a short list ends the test before the loop indexes past
  // its end.
  ASSERT_EQ(itemLayer->record.items->count(), 3);
  for (int64_t index = 0; index < 3; ++index) {
    auto *item = static_cast<VKPageItem *>(itemLayer->record.items->objectAtIndex(index));
    EXPECT_EQ(item->retainCount(), 1);
    EXPECT_EQ(item->document, rec_);
    EXPECT_EQ(item->record.parentList, itemLayer);
  }
  auto *frame = static_cast<VKPageItem *>(itemLayer->record.items->objectAtIndex(0));
  EXPECT_EQ(frame->record.pathShape->retainCount(), 1);
  EXPECT_EQ(frame->record.pathShape->record.paths->objectAtIndex(0)->retainCount(), 1);
  auto *page = static_cast<VKPageItem *>(spread->record.pageLayer->record.items->objectAtIndex(0));
  EXPECT_EQ(page->record.classCode, kVKPageItemClassPage);
  EXPECT_EQ(frame->record.page, page);

  auto *family = static_cast<VKFontFamily *>(rec_->fontFamilies->objectForKey(4105));
  EXPECT_EQ(family->record.fonts->count(), 2);
  EXPECT_EQ(family->record.fontType, 5);
  EXPECT_EQ(family->record.fonts->objectAtIndex(1)->retainCount(), 1);
  auto *mixed = static_cast<VKColorData *>(rec_->swatches->objectForKey(4103));
  EXPECT_EQ(mixed->record.mixedInks->objectAtIndex(0)->retainCount(), 1);
  EXPECT_EQ(rec_->inks->objectForKey(7)->retainCount(), 1);
  // The creators' releases in fill() must not have destroyed anything.
  EXPECT_EQ(destroyed_, 0);
}

TEST_F(DocumentFill, ReleasingTheListsReleasesEveryObjectOnce) {
  fill();
  VKReleaseDocumentDataObjects(rec_);
  EXPECT_EQ(rec_->spreads, nullptr);
  EXPECT_EQ(rec_->fontFamilies, nullptr);
  // fill() calls make() 36 times, four of them for the frame's rectangle: points, path, shape and
  // path array. A leaked object would leave destroyed_ below 36.
  EXPECT_EQ(destroyed_, made_);
}

}  // namespace
