/*
 * Builds document views from small in-memory documents and checks the view tree and the values the
 * build leaves on spreads and page items. Most tests add spreads and rectangles to a Document, set
 * record fields directly, build, and then read frames and subview order from the tree or boxView,
 * boxRect and matrices from the items themselves. Records therefore have to be complete before the
 * build call. The helpers at the top search the tree, run the build in its normal, master and
 * image-list forms, and give an item a set of object states.
 */
#include "views/VKViewBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/model/classes/VKInteractiveElements.h"
#include "platform/canvas/ImageCanvas.h"
#include "views/VKItemDrawing.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

// Looks at direct children only and keeps their order, so entry i is the i-th child of that type.
// The dynamic_cast also accepts classes derived from View.
template <typename View>
std::vector<View *> subviewsOf(const DVView *view) {
  std::vector<View *> found;
  for (DVView *subview : view->subviews())
    if (auto *typed = dynamic_cast<View *>(subview)) found.push_back(typed);
  return found;
}

// Walks the tree depth first, a parent ahead of its own descendants, and goes on searching below a
// match. The root itself is never tested, only what lies under it.
template <typename View>
std::vector<View *> allOf(const DVView *root) {
  std::vector<View *> found;
  for (DVView *subview : root->subviews()) {
    if (auto *typed = dynamic_cast<View *>(subview)) found.push_back(typed);
    for (View *inner : allOf<View>(subview)) found.push_back(inner);
  }
  return found;
}

// The builder hands over a reference, which adopt takes without adding another. The views live
// only as long as the returned ref, so callers keep it in a local while they inspect the tree.
VKRef<DVDocumentView> build(Document *document, bool masters = false) {
  VKBinaryDict *spreads = masters ? document->dataRec->masterSpreads : document->dataRec->spreads;
  return VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document, spreads, false));
}

// The views in image-list mode, the list holding one page-sized image item
// on each of the spreads given.
VKRef<DVDocumentView> buildImageList(Document *document, const std::vector<VKSpread *> &spreads) {
  auto images = VKRef<VKArray>::adopt(new VKArray());
  for (VKSpread *spread : spreads) {
    // Passing an array of its own to addRect makes the image an item of that array, the same way
    // group members and state items are added further down.
    auto holder = VKRef<VKArray>::adopt(new VKArray());
    images->addObject(document->addRect(spread, 0, 0, 612, 792, holder.get()));
  }
  document->dataRec->imageList = images.get();
  auto view = build(document);
  // The list is cleared before the local array goes out of scope, so the document does not go on
  // pointing at it and a later build of the same document is an ordinary one.
  document->dataRec->imageList = nullptr;
  return view;
}

// Gives the item states of the ids 11, 12 and 13, one item each, and the
// state table and active state index given; answers the states' items.
std::vector<VKPageItem *> addStates(Document *document, VKPageItem *host,
                                    const std::vector<VKObjectStateEntry> &table, int32_t active) {
  // The host must already have a parent spread and a rare record, since both are dereferenced
  // without a check. Any earlier state list is replaced.
  host->record.objectStates = VKRef<VKArray>::adopt(new VKArray());
  std::vector<VKPageItem *> stateItems;
  for (int32_t id = 11; id <= 13; ++id) {
    auto node = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
    auto items = VKRef<VKArray>::adopt(new VKArray());
    // The width varies with the id, giving rectangles 31, 32 and 33 wide, so the three states'
    // items differ in size.
    stateItems.push_back(
        document->addRect(host->record.parentSpread, 300, 300, 20.0 + id, 40, items.get()));
    node->record.Self = id;
    node->record.member = VKRef<VKObject>::retain(items.get());
    host->record.objectStates->addObject(node.get());
  }
  auto entries = VKRef<VKData>::adopt(new VKData(sizeof(VKObjectStateEntry), 0, 0, 4, true));
  // appendElements returns the storage of the new element, into which the entry is copied byte by
  // byte. Table order is kept, which matters because the entries are scanned from the last. An
  // empty table still leaves an empty data object, which is not the same as having no
  // stateEntries.
  for (const VKObjectStateEntry &entry : table)
    std::memcpy(entries->appendElements(1, false), &entry, sizeof entry);
  host->record.rare->stateEntries = entries;
  // The active index is matched against the index field inside an entry, not against a position in
  // the state list.
  host->record.rare->activeStateIndex = active;
  return stateItems;
}

TEST(PageViewBuilder, SeparatorsLieBetweenSpreadsAcrossTheWholeWidth) {
  auto document = VKRef<Document>::adopt(new Document());
  for (int index = 0; index < 3; ++index) document->addSpread();
  auto view = build(document.get());
  ASSERT_TRUE(view);
  // Separators lie only between spreads, so three spreads give two and none follows the last.
  const auto separators = subviewsOf<DVSpreadSeparatorView>(view.get());
  ASSERT_EQ(separators.size(), 2u);
  for (size_t index = 0; index < separators.size(); ++index) {
    const auto *spread = static_cast<VKSpread *>(
        document->dataRec->spreads->objectAtIndex(static_cast<int64_t>(index)));
    EXPECT_DOUBLE_EQ(separators[index]->frame().height, 36.0);
    EXPECT_DOUBLE_EQ(separators[index]->frame().width, view->frame().width);
    // Separator i starts exactly at the bottom edge of spread i, so the gap of 36 belongs to the
    // separator and not to the spread above it.
    EXPECT_DOUBLE_EQ(separators[index]->frame().y, spread->viewRect.y + spread->viewRect.height);
  }
  // Spread-layer view, separator, spread-layer view, separator, spread-layer view.
  EXPECT_EQ(subviewsOf<DVSpreadLayerView>(view.get()).size(), 3u);
  EXPECT_EQ(view->subviews()[1]->getViewType(), kDVViewTypeSpreadSeparator);

  auto masters = build(document.get(), true);
  ASSERT_TRUE(masters);
  EXPECT_TRUE(subviewsOf<DVSpreadSeparatorView>(masters.get()).empty());
  EXPECT_TRUE(allOf<DVMasterPageView>(masters.get()).empty()) << "masters get no master-page views";
  // Counted after the masters were built from the same document, so it also shows that the second
  // build left the first view tree whole.
  EXPECT_EQ(allOf<DVMasterPageView>(view.get()).size(), 3u);
}

// The spreads a drawing meets are built, in spread order whatever order they
// were drawn in, and no more than the kept number stay built; each spread's
// layer views are numbered where they lie.
TEST(PageViewBuilder, SpreadsOnDemandAreBuiltWhereDrawnAndLetGoBeyondTheLimit) {
  auto document = VKRef<Document>::adopt(new Document());
  constexpr int kSpreads = 12;
  for (int index = 0; index < kSpreads; ++index) document->addSpread();
  VKBinaryDict *spreads = document->dataRec->spreads;
  // The last argument, 3, is the number of spreads that may stay built. The eviction steps below
  // all count against it.
  auto view =
      VKRef<DVDocumentView>::adopt(VKBuildDocumentViewsOnDemand(document.get(), spreads, false, 3));
  ASSERT_TRUE(view);
  // The supply belongs to the view, and this plain pointer is valid only while the view lives.
  auto *supply = dynamic_cast<VKSpreadViewSupply *>(view->mSpreadViewSource.get());
  ASSERT_NE(supply, nullptr);
  EXPECT_TRUE(view->subviews().empty()) << "nothing is built before it is drawn";
  auto spreadAt = [&](int64_t index) {
    return static_cast<VKSpread *>(spreads->objectAtIndex(index));
  };
  // Only the upper half of the spread is drawn, which keeps the rectangle clear of the next spread
  // so that exactly one spread is met. The canvas can be tiny because the test looks at which
  // views get built and not at pixels.
  auto draw = [&](int64_t index) {
    auto canvas = ardix::platform::ImageCanvas::Create(4, 4);
    VKCGRect rect = spreadAt(index)->viewRect;
    rect.height /= 2;
    view->displayRect(*canvas, rect);
  };
  // The layer views lie in spread order and know where they lie.
  auto checkOrder = [&] {
    int64_t last = -1;
    const auto &subviews = view->subviews();
    for (size_t position = 0; position < subviews.size(); ++position) {
      auto *layer = dynamic_cast<DVSpreadLayerView *>(subviews[position]);
      // Other kinds of subview are skipped, but they still count in position, as the numbers
      // checked below are positions among all subviews.
      if (layer == nullptr) continue;
      int64_t index = 0;
      while (index < kSpreads && spreadAt(index) != layer->mSpreadPtr) ++index;
      EXPECT_GT(index, last);
      last = index;
      // Both numbers have to be kept up to date as spreads come and go: building spread 2 in front
      // of an already built spread 7 moves the views of 7 along. The document has one layer, so a
      // spread's first layer view is its only one and the two numbers agree.
      EXPECT_EQ(layer->mSpreadLayerIndex, position);
      EXPECT_EQ(layer->mSpreadPtr->firstLayerViewIndex, static_cast<int32_t>(position));
    }
  };
  for (const int64_t index : {7, 2, 9}) draw(index);
  // Drawn as 7, 2, 9 but reported as 2, 7, 9: the list is sorted by spread index and says nothing
  // about which was drawn last.
  EXPECT_EQ(supply->builtSpreads(), (std::vector<int64_t>{2, 7, 9}));
  checkOrder();
  EXPECT_EQ(allOf<DVMasterPageView>(view.get()).size(), 3u);
  // A fourth lets the one drawn longest ago go.
  draw(4);
  // With the drawing order 7, 2, 9, 4, spread 7 is the oldest and makes room for 4.
  EXPECT_EQ(supply->builtSpreads(), (std::vector<int64_t>{2, 4, 9}));
  // A spread without built views has -1 here, so a stale position can't be mistaken for a live
  // one.
  EXPECT_EQ(spreadAt(7)->firstLayerViewIndex, -1);
  checkOrder();
  // A held spread stays while others are drawn.
  EXPECT_TRUE(supply->holdSpread(*view, 0));
  for (const int64_t index : {10, 11, 5}) draw(index);
  // The held spread takes up one of the three places, which leaves two for drawn spreads. Of 10,
  // 11 and 5, spread 10 was drawn longest ago and goes.
  EXPECT_EQ(supply->builtSpreads(), (std::vector<int64_t>{0, 5, 11}));
  supply->letGoSpread(*view, 0);
  draw(3);
  // Once let go, spread 0 counts like any other. It is older than 11 and 5, so it is the one that
  // gives way to 3.
  EXPECT_EQ(supply->builtSpreads(), (std::vector<int64_t>{3, 5, 11}));
  checkOrder();
  // A drawing meeting more spreads than the limit builds them all.
  auto canvas = ardix::platform::ImageCanvas::Create(4, 4);
  // The limit must not apply to spreads met by the drawing in progress, or part of the requested
  // rectangle would stay empty. Here all 12 are built although the limit is 3.
  view->displayRect(*canvas, view->bounds());
  EXPECT_EQ(supply->builtSpreads().size(), static_cast<size_t>(kSpreads));
  checkOrder();
  EXPECT_EQ(allOf<DVMasterPageView>(view.get()).size(), static_cast<size_t>(kSpreads));
}

TEST(PageViewBuilder, EmptyBoundsGiveTheDefaultDocumentRectangle) {
  for (const bool facing : {false, true}) {
    auto document = VKRef<Document>::adopt(new Document());
    if (facing) document->dataRec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
    VKSpread *first = document->addSpread();
    VKSpread *second = document->addSpread();
    for (VKSpread *spread : {first, second}) {
      // Page and pasteboard bounds are both emptied, so the layout has no size to work from and
      // must fall back on its defaults.
      Document::page(spread, 0)->record.geometricBounds = VKRect{};
      spread->record.pasteboardBounds = VKRect{};
    }
    const VKCGRect rect = VKLayoutSpreadViews(document.get(), document->dataRec->spreads);
    // The default width is three page widths, 1836, or four with facing pages, 2448. Each spread
    // takes 792 + 144 = 936 in height, so two give 1872.
    EXPECT_DOUBLE_EQ(rect.width, 612.0 * (facing ? 4 : 3));
    EXPECT_DOUBLE_EQ(rect.height, (792.0 + 144) * 2);
  }
  auto document = VKRef<Document>::adopt(new Document());
  auto empty = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // An empty dictionary is valid input and gives a height of zero, while a null document or null
  // dictionary gives no view at all.
  EXPECT_DOUBLE_EQ(VKLayoutSpreadViews(document.get(), empty.get()).height, 0);
  EXPECT_EQ(VKBuildDocumentViews(nullptr, empty.get(), false), nullptr);
  EXPECT_EQ(VKBuildDocumentViews(document.get(), nullptr, false), nullptr);
}

TEST(PageViewBuilder, PageRectanglesCountPagesAcrossSpreads) {
  auto document = VKRef<Document>::adopt(new Document());
  document->addSpread(2);
  VKSpread *second = document->addSpread();
  auto view = build(document.get());
  VKCGRect rect;
  // Page numbers start at 1 and run on through the spreads: the first spread holds pages 1 and 2,
  // so page 3 is the first page of the second.
  VKPageRectForPage(document.get(), document->dataRec->spreads, 3, &rect);
  const VKCGRect expected = VKPageRectOfPage(Document::page(second, 0));
  EXPECT_DOUBLE_EQ(rect.x, expected.x);
  EXPECT_DOUBLE_EQ(rect.y, expected.y);
  EXPECT_DOUBLE_EQ(rect.width, 612);

  // There are only three pages. A number past the end still fills the rectangle, with a default
  // page placed at 612, 72, rather than leaving the values of the previous call.
  VKPageRectForPage(document.get(), document->dataRec->spreads, 4, &rect);
  EXPECT_DOUBLE_EQ(rect.x, 612);
  EXPECT_DOUBLE_EQ(rect.y, 72);
  EXPECT_DOUBLE_EQ(rect.height, 792);

  // The spread of page 2 covers both of its pages.
  VKPageViewForPage(document.get(), document->dataRec->spreads, 2, &rect, false);
  EXPECT_DOUBLE_EQ(rect.width, 1224);
}

TEST(PageViewBuilder, VisibleButNonPrintingLayersAreHidden) {
  auto document = VKRef<Document>::adopt(new Document());
  document->addSpread();
  auto *layer = static_cast<VKDocLayer *>(document->dataRec->layers->objectAtIndex(0));
  // The assignment replaces all flags, so the layer is visible without being printable. Its view
  // is still created, only hidden, which is why the count below is 1.
  layer->record.flags = kVKDocLayerVisible;
  auto view = build(document.get());
  const auto layers = subviewsOf<DVSpreadLayerView>(view.get());
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_TRUE(layers[0]->isHidden());
  layer->record.flags |= kVKDocLayerPrintable;
  // The flag changed after the first build, so a second one is made and its views are the ones
  // checked.
  auto shown = build(document.get());
  EXPECT_FALSE(subviewsOf<DVSpreadLayerView>(shown.get())[0]->isHidden());
}

TEST(PageViewBuilder, ImageListItemsSitOnEachSpreadsFirstPage) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *first = document->addSpread(2);
  VKSpread *second = document->addSpread();
  // A model item gets only its rectangle; the image items get the views.
  VKPageItem *modelItem = document->addRect(first, 10, 10, 50, 50);
  auto images = VKRef<VKArray>::adopt(new VKArray());
  for (VKSpread *spread : {first, second}) {
    auto holder = VKRef<VKArray>::adopt(new VKArray());
    VKPageItem *image = document->addRect(spread, 0, 0, 612, 792, holder.get());
    images->addObject(image);
  }
  document->dataRec->imageList = images.get();
  auto view = build(document.get());
  // The build is over, so the document goes back to normal mode. The images array itself stays
  // alive for the checks below.
  document->dataRec->imageList = nullptr;
  EXPECT_FALSE(modelItem->drawCache().boxView);
  EXPECT_GT(modelItem->drawCache().boxRect.width, 0);
  for (int64_t index = 0; index < 2; ++index) {
    auto *image = static_cast<VKPageItem *>(images->objectAtIndex(index));
    const VKSpread *spread = index == 0 ? first : second;
    EXPECT_TRUE(image->drawCache().boxView) << index;
    // The first spread has two pages, so this tells its first page's origin apart from the
    // second's.
    EXPECT_DOUBLE_EQ(image->drawCache().pageOriginX, VKPageRectOfPage(Document::page(spread, 0)).x);
  }
}

TEST(PageItemViews, SmallItemsGetNoBoxViewAndNoneFillsNoShadowView) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  // Too small in both directions. The next item is even narrower but 3 high and does get a view,
  // so one small side is not enough to lose it.
  VKPageItem *tiny = document->addRect(spread, 10, 10, 1.5, 1.5);
  VKPageItem *thin = document->addRect(spread, 10, 10, 0.5, 3);
  VKPageItem *noneFill = document->addRect(spread, 100, 100, 50, 50);
  Document::setColor(noneFill, kFillColorID, Document::kNone);
  VKPageItem *nanItem = document->addRect(spread, 10, 10, 50, 50);
  // Set directly on the record, so the build meets a bound that is not a number. It has to leave
  // the item without a view instead of making one with a NaN frame.
  nanItem->record.geometricBounds.left = NAN;
  auto view = build(document.get());
  EXPECT_FALSE(tiny->drawCache().boxView);
  ASSERT_TRUE(thin->drawCache().boxView);
  const VKCGRect frame = static_cast<DVView *>(thin->drawCache().boxView.get())->frame();
  EXPECT_DOUBLE_EQ(frame.width, 11);  // raised to 1, then 5 on each side
  // The height of 3 is above the minimum and stays, so only the margins are added: 3 + 5 + 5 = 13.
  EXPECT_DOUBLE_EQ(frame.height, 13);
  EXPECT_TRUE(noneFill->drawCache().boxView);
  EXPECT_FALSE(noneFill->drawCache().dropShadowView);
  EXPECT_FALSE(nanItem->drawCache().boxView);
}

TEST(PageItemViews, GroupsAndStatesShowTheirItems) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *group = document->addRect(spread, 0, 0, 200, 200);
  group->record.itemKind = kVKPageItemGroup;
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  VKPageItem *child = document->addRect(spread, 10, 10, 50, 50, group->record.groupMembers.get());
  VKPageItem *inner = document->addRect(spread, 0, 0, 100, 100, group->record.groupMembers.get());
  inner->record.itemKind = kVKPageItemGroup;
  inner->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  VKPageItem *grandChild =
      document->addRect(spread, 20, 20, 30, 30, inner->record.groupMembers.get());
  // A group holding itself ends.
  inner->record.groupMembers->addObject(inner);

  VKPageItem *multi = document->addRect(spread, 300, 300, 100, 100);
  // The second entry is flagged applied and names id 12, the second state. It wins although the
  // active index 0 would match the first entry.
  const std::vector<VKPageItem *> stateItems =
      addStates(document.get(), multi, {{0, 0, 0, 0, 11}, {0, 1, 1, 0, 12}}, 0);
  auto view = build(document.get());
  // Groups and the multi-state host get no box view of their own; only the leaf items shown
  // through them do.
  EXPECT_FALSE(group->drawCache().boxView);
  EXPECT_FALSE(inner->drawCache().boxView);
  EXPECT_TRUE(child->drawCache().boxView);
  EXPECT_TRUE(grandChild->drawCache().boxView);
  EXPECT_FALSE(multi->drawCache().boxView);
  EXPECT_FALSE(stateItems[0]->drawCache().boxView);
  EXPECT_TRUE(stateItems[1]->drawCache().boxView);
  EXPECT_FALSE(stateItems[2]->drawCache().boxView);
  // Takes the group out of its own member array before the document goes, so the two don't keep
  // referring to each other.
  inner->record.groupMembers->removeAllObjects();
}

TEST(PageItemViews, BoxViewRectangleUndoesTheMargins) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 100, 100, 50, 20);
  auto view = build(document.get());
  auto *box = static_cast<DVBoxView *>(item->drawCache().boxView.get());
  ASSERT_NE(box, nullptr);
  const VKCGRect rect = box->getDVBoxViewRect();
  const VKCGRect page = VKPageRectOfPage(Document::page(spread, 0));
  // The box view lies in the spread's layer view, so the expected origin is the page position in
  // the document, plus the item's 100, minus the origin of the spread.
  EXPECT_DOUBLE_EQ(rect.x, page.x + 100 - spread->viewRect.x);
  EXPECT_DOUBLE_EQ(rect.y, page.y + 100 - spread->viewRect.y);
  EXPECT_DOUBLE_EQ(rect.width, 50);
  EXPECT_DOUBLE_EQ(rect.height, 20);
  std::pair<uint64_t, uint64_t> boxes;
  auto *layerView = static_cast<DVSpreadLayerView *>(box->superview());
  layerView->getSpreadTopBottomBoxes(&boxes);
  // The pair holds the positions of two box views among the layer view's subviews. With a single
  // box both are the same position.
  EXPECT_EQ(boxes.first, boxes.second);
  EXPECT_EQ(layerView->subviews()[boxes.first], box);
  auto empty = VKRef<DVSpreadLayerView>::adopt(new DVSpreadLayerView({}));
  empty->getSpreadTopBottomBoxes(&boxes);
  // The largest signed 64-bit value stands for "no box". The pair still holds the previous result,
  // so both halves have to be overwritten.
  EXPECT_EQ(boxes.first, 9223372036854775807ull);
  EXPECT_EQ(boxes.second, 9223372036854775807ull);
}

// The state shown is the one the state table's entries choose, scanned
// from the last: an entry flagged applied, or one at the active state
// index, that names a state of the list (entry: index, applied, state id).
TEST(PageItemViews, ObjectStatesShowTheStateTheirTableApplies) {
  struct Case {
    std::vector<VKObjectStateEntry> table;
    int32_t active;
    int shown;  // index of the state shown, -1 for none
  };
  // In the first case entry 2 is neither flagged nor at active index 0, so the scan moves on to
  // the flagged entry 1, id 12, state 1. In the third, the last entry is second in the table but
  // names id 13, so state 2 shows: the id decides, not the place in the table. In the fourth, id
  // 99 is unknown and the scan falls back to the entry whose index 0 is active.
  const Case cases[] = {
      {{{0, 0, 0, 0, 11}, {0, 1, 1, 0, 12}, {0, 2, 0, 0, 13}}, 0, 1},  // the flagged one
      {{{0, 0, 0, 0, 11}, {0, 1, 0, 0, 12}, {0, 2, 0, 0, 13}}, 2, 2},  // the active index
      {{{0, 0, 1, 0, 11}, {0, 1, 1, 0, 13}}, 0, 2},                    // the last flagged
      {{{0, 0, 0, 0, 11}, {0, 1, 1, 0, 99}}, 0, 0},   // an entry naming no state is passed
      {{{0, 0, 0, 0, 11}, {0, 1, 0, 0, 12}}, 5, -1},  // no entry applies
  };
  for (size_t at = 0; at < std::size(cases); ++at) {
    auto document = VKRef<Document>::adopt(new Document());
    VKSpread *spread = document->addSpread();
    VKPageItem *host = document->addRect(spread, 300, 300, 100, 100);
    const std::vector<VKPageItem *> items =
        addStates(document.get(), host, cases[at].table, cases[at].active);
    auto view = build(document.get());
    // Holds for the last case too: a host whose table applies to nothing shows neither a state nor
    // itself.
    EXPECT_FALSE(host->drawCache().boxView) << at;
    for (int state = 0; state < 3; ++state)
      EXPECT_EQ(static_cast<bool>(items[state]->drawCache().boxView), state == cases[at].shown)
          << "case " << at << ", state " << state;
  }
  // Without a state table the item is drawn as any other.
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *host = document->addRect(spread, 300, 300, 100, 100);
  const std::vector<VKPageItem *> items = addStates(document.get(), host, {}, 0);
  // Replaces the empty table with none at all. The state list is still there, so it is the table
  // that turns an item into a state host.
  host->record.rare->stateEntries = VKRef<VKData>();
  auto view = build(document.get());
  EXPECT_TRUE(host->drawCache().boxView);
  EXPECT_FALSE(items[0]->drawCache().boxView);
}

// In image-list mode a model item gets no view, but its rectangle grows by
// its stroke as the alignment says, and its matrices are laid out as for
// drawing: its own after its group's, the path matrix at the view offsets.
TEST(PageItemViews, ImageListItemsGetTheirStrokeGrownBoxAndMatrices) {
  struct Case {
    double weight;        // NAN: no weight attribute
    double alignment;     // NAN: no alignment attribute
    int32_t strokeColor;  // 0: none set
    double grow;
  };
  // Growth per side is half the weight by default (4 gives 2), nothing for alignment 1, the full
  // weight for alignment 2, and half again for an unknown alignment such as 7. A negative weight
  // adds nothing. With no weight set, a real stroke colour counts as weight 1 and gives 0.5, while
  // the None colour gives 0.
  const Case cases[] = {
      {4, NAN, 0, 2},
      {4, 1, 0, 0},
      {4, 2, 0, 4},
      {4, 7, 0, 2},
      {-1, 0, 0, 0},
      {NAN, NAN, Document::kRed, 0.5},
      {NAN, NAN, Document::kNone, 0},
  };
  for (size_t at = 0; at < std::size(cases); ++at) {
    auto document = VKRef<Document>::adopt(new Document());
    VKSpread *spread = document->addSpread();
    VKPageItem *item = document->addRect(spread, 10, 20, 50, 30);
    if (!std::isnan(cases[at].weight)) Document::setNumber(item, kStrokeWeightID, cases[at].weight);
    if (!std::isnan(cases[at].alignment))
      Document::setNumber(item, kStrokeAlignmentID, cases[at].alignment);
    if (cases[at].strokeColor != 0) Document::setColor(item, kStrokeColorID, cases[at].strokeColor);
    // Has the same bounds but no stroke attributes, so any difference between the two rectangles
    // comes from the stroke alone.
    VKPageItem *plain = document->addRect(spread, 10, 20, 50, 30);
    auto view = buildImageList(document.get(), {spread});
    const VKCGRect &box = item->drawCache().boxRect;
    const VKCGRect &reference = plain->drawCache().boxRect;
    const double grow = cases[at].grow;
    EXPECT_FALSE(item->drawCache().boxView) << at;
    EXPECT_DOUBLE_EQ(reference.width, 50) << at;
    // Growth applies on both sides: in the first case the box is 54 by 34 and its origin moves 2
    // left and 2 up.
    EXPECT_DOUBLE_EQ(box.width, 50 + 2 * grow) << at;
    EXPECT_DOUBLE_EQ(box.height, 30 + 2 * grow) << at;
    EXPECT_DOUBLE_EQ(box.x, reference.x - grow) << at;
    EXPECT_DOUBLE_EQ(box.y, reference.y - grow) << at;
  }

  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 10, 20, 50, 30);
  item->record.ItemTransform = VKMatrix{1, 0, 0, 1, 3, 4};
  item->record.groupTransform->matrix = VKMatrix{2, 0, 0, 2, 10, 20};
  auto view = buildImageList(document.get(), {spread});
  const VKItemAppearance &look = item->appearance();
  EXPECT_DOUBLE_EQ(look.itemMatrix.a, 2);
  EXPECT_DOUBLE_EQ(look.itemMatrix.d, 2);
  // The item's translation is scaled by its group: 2 * 3 + 10 = 16 and 2 * 4 + 20 = 28. The
  // opposite order would give 13 and 24, so these numbers pin down the order of multiplication.
  EXPECT_DOUBLE_EQ(look.itemMatrix.tx, 2 * 3 + 10);
  EXPECT_DOUBLE_EQ(look.itemMatrix.ty, 2 * 4 + 20);
  EXPECT_DOUBLE_EQ(look.rotationMatrix.a, 2);
  // The rotation matrix keeps the scale of 2 but drops the translation.
  EXPECT_DOUBLE_EQ(look.rotationMatrix.tx, 0);
  EXPECT_DOUBLE_EQ(look.rotationMatrix.ty, 0);
  // The frame path matrix carries neither the item's nor the group's scale, only the shift by the
  // view offsets.
  EXPECT_DOUBLE_EQ(look.framePathMatrix.a, 1);
  EXPECT_DOUBLE_EQ(look.framePathMatrix.tx, -spread->viewOffsetX());
  EXPECT_DOUBLE_EQ(look.framePathMatrix.ty, -spread->viewOffsetY());
  EXPECT_NE(spread->viewOffsetX(), 0) << "the offsets tell apart from a zero translation";
}

// An item anchored in a frame's text sits at its offsets from the frame's
// box rectangle (already in the document view), with its own size, and on
// the frame's page.
TEST(PageItemViews, AnchoredItemsSitInTheirFramesBoxRectangle) {
  auto document = VKRef<Document>::adopt(new Document());
  document->addSpread();
  VKSpread *spread = document->addSpread();  // below the first
  VKPageItem *frame = document->addRect(spread, 100, 100, 200, 200);
  // An arbitrary number set only on the frame, so finding it on the anchored item shows that the
  // build copied it over.
  frame->record.pageNumber = 7;
  // The position 400, 400 must have no effect; only the size of 30 by 20 is used.
  VKPageItem *anchored = document->addRect(spread, 400, 400, 30, 20);
  anchored->record.itemFlags |= kVKPageItemAnchored;
  // The flag, parent and offsets are all set by hand before the build. Offset 0 is horizontal and
  // offset 1 vertical.
  anchored->drawCache().anchorParent = frame;
  anchored->drawCache().anchorOffsets[0] = 15;
  anchored->drawCache().anchorOffsets[1] = 25;
  auto view = build(document.get());
  const VKCGRect &outer = frame->drawCache().boxRect;
  const VKCGRect &inner = anchored->drawCache().boxRect;
  ASSERT_GT(spread->viewRect.y, 0) << "a spread offset would show";
  EXPECT_DOUBLE_EQ(inner.x, outer.x + 15);
  EXPECT_DOUBLE_EQ(inner.y, outer.y + 25);
  EXPECT_DOUBLE_EQ(inner.width, 30);
  EXPECT_DOUBLE_EQ(inner.height, 20);
  EXPECT_EQ(anchored->record.pageNumber, 7);
}

}  // namespace
