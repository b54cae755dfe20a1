/*
 * The tests fill a small document in memory, build view trees from it, draw a region into a bitmap
 * and compare single pixels with the colours expected there. The model comes first: items, flags
 * and preferences are set before the trees are built, and a test that alters the model later
 * builds fresh trees before drawing again. Pixel positions count from the top left of the region
 * drawn, so the numbers in the checks follow from the item's place and the margin put around the
 * page. A few cases leave out the trees and drive one view by hand, or look at the state that
 * drawing leaves behind.
 */
#include "views/DVPageViews.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/text/VKStory.h"
#include "platform/canvas/ImageCanvas.h"
#include "views/DVTextOnPathView.h"
#include "views/VKItemDrawing.h"
#include "views/VKViewBuilder.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::BitmapImage;
using view_test::Document;

using Pixel = std::array<int, 3>;

// The trees of a document, master spreads first.
struct Trees {
  // Declared before spreads, so it is destroyed after it: the spreads tree is linked to this one
  // for as long as it lives.
  VKRef<DVDocumentView> masters;
  VKRef<DVDocumentView> spreads;
  // Borrowed, not retained. The caller's own reference has to outlive the trees, which holds in
  // the tests because the document is declared first.
  Document *document;
  explicit Trees(Document *document) : document(document) {
    masters = VKRef<DVDocumentView>::adopt(
        VKBuildDocumentViews(document, document->dataRec->masterSpreads, false));
    spreads = VKRef<DVDocumentView>::adopt(
        VKBuildDocumentViews(document, document->dataRec->spreads, false));
    // The tests draw the spreads tree alone and still expect master items in the picture, so the
    // masters tree is handed over here, before any drawing.
    spreads->mMasterPagesView = masters;
  }
};

// The page drawn at one pixel per point.
struct Rendered {
  BitmapImage image;
  // Coordinates are relative to the drawn region and lose their fraction, so 11.9 reads pixel 11.
  // A pixel takes four bytes, of which the fourth is left out. Nothing is checked against the
  // image size: the caller must stay inside the region it rendered.
  Pixel at(double x, double y) const {
    const uint8_t *pixel = image.row(static_cast<int32_t>(y)) + 4 * static_cast<int32_t>(x);
    return {pixel[0], pixel[1], pixel[2]};
  }
};

Rendered render(DVView *root, const VKCGRect &rect) {
  Rendered rendered;
  auto image = root->cacheDisplayInRect(rect, 1);
  // An ASSERT would return without a value, which a function returning Rendered can't do. The
  // failure is recorded and the caller gets an empty image.
  EXPECT_TRUE(image.has_value());
  if (image) rendered.image = *image;
  return rendered;
}

// Draws exactly the page's rectangle, so page coordinates and pixel coordinates agree: an item at
// (100, 100) of 50 by 50 has its middle at pixel (125, 125).
Rendered renderPage(Trees &trees, const VKSpread *spread, int64_t page = 0) {
  return render(trees.spreads.get(), VKPageRectOfPage(Document::page(spread, page)));
}

constexpr Pixel kWhite{255, 255, 255};
constexpr Pixel kRed{255, 0, 0};
constexpr Pixel kBlue{0, 0, 255};

// Looser than comparing with kRed, for outlines and strokes whose edges may be blended with what
// lies beside them. White fails it on green and blue, blue on red.
bool isRed(const Pixel &pixel) { return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60; }

// The same two-page spread is drawn for two document types; the bleed outline is expected for IDML
// and not for PDF.
TEST(DocumentView, FacingSpreadWithBleedsGetsOneOutline) {
  for (const uint32_t type : {kVKDocumentTypeIDML, kVKDocumentTypePDF}) {
    auto document = VKRef<Document>::adopt(new Document(type));
    VKDocumentPreference &setup = document->dataRec->documentPreference;
    setup.flags |= VKDocumentPreference::kFacingPages;
    setup.DocumentBleedTopOffset = setup.DocumentBleedBottomOffset = 9;
    setup.DocumentBleedInsideOrLeftOffset = setup.DocumentBleedOutsideOrRightOffset = 9;
    VKSpread *spread = document->addSpread(2);
    Trees trees(document.get());
    const VKCGRect left = VKPageRectOfPage(Document::page(spread, 0));
    const VKCGRect right = VKPageRectOfPage(Document::page(spread, 1));
    // Both pages with 20 points around them. The left page's edge falls on pixel 20, so an outline
    // 9 points outside it falls on 20 - 9 = 11; on the far sides it is 11 pixels in from the
    // region's end.
    const VKCGRect area{left.x - 20, left.y - 20, right.x + right.width - left.x + 40,
                        left.height + 40};
    const Rendered rendered = render(trees.spreads.get(), area);
    // The outline runs 9 points outside the pages: left, right, top, bottom.
    const double middleY = 20 + left.height / 2;
    // All four sides must be red at once, so for IDML a single missing side fails the test.
    const bool outlined = isRed(rendered.at(11, middleY)) &&
                          isRed(rendered.at(area.width - 11, middleY)) &&
                          isRed(rendered.at(area.width / 2, 11)) &&
                          isRed(rendered.at(area.width / 2, area.height - 11));
    EXPECT_EQ(outlined, type == kVKDocumentTypeIDML) << type;
    // Pixel 20 + left.width is where the two pages meet.
    EXPECT_FALSE(isRed(rendered.at(20 + left.width, middleY))) << "one outline around both pages";
  }
}

// Print settings with bleeds of their own show those, unless they print
// with the document's bleed.
TEST(DocumentView, PrintSettingsOfTheirOwnGiveTheBleedOutline) {
  for (const bool useDocumentBleed : {false, true}) {
    auto document = VKRef<Document>::adopt(new Document(kVKDocumentTypeInDesign));
    auto *print = new VKPrintPreference();
    document->dataRec->printPreference = print;
    VKPrintPresetRec &preset = print->record.preset;
    // The document's own bleed offsets are left alone here, so an outline 9 points out can come
    // from the preset alone.
    preset.BleedTop = preset.BleedBottom = preset.BleedInside = preset.BleedOutside = 9;
    if (useDocumentBleed) preset.flags |= kVKPresetUseDocumentBleedToPrint;
    VKSpread *spread = document->addSpread();
    Trees trees(document.get());
    const VKCGRect page = VKPageRectOfPage(Document::page(spread, 0));
    // A strip 40 high around the page's top edge is enough: the edge is at row 20 and the outline,
    // if drawn, at row 11.
    const Rendered rendered =
        render(trees.spreads.get(), {page.x - 20, page.y - 20, page.width + 40, 40});
    EXPECT_EQ(isRed(rendered.at(20 + page.width / 2, 11)), !useDocumentBleed) << useDocumentBleed;
  }
}

TEST(DocumentView, PagesOfDifferentHeightsGetNoOutlineAndGapsOnlyPasteboard) {
  auto document = VKRef<Document>::adopt(new Document());
  document->dataRec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  // A top bleed is set so that there would be something to outline; the differing page heights are
  // what must suppress it.
  document->dataRec->documentPreference.DocumentBleedTopOffset = 9;
  VKSpread *spread = document->addSpread(2);
  // Makes the second page 100 points shorter than the first. This has to happen before the trees
  // are built from the page bounds.
  Document::page(spread, 1)->record.geometricBounds.bottom -= 100;
  document->addSpread();
  Trees trees(document.get());
  const VKCGRect left = VKPageRectOfPage(Document::page(spread, 0));
  // A 40 by 40 region centred on the first page's top left corner: (20, 11) lies 9 points above
  // the page, (30, 30) lies 10 points inside it.
  const Rendered rendered = render(trees.spreads.get(), {left.x - 20, left.y - 20, 40, 40});
  EXPECT_FALSE(isRed(rendered.at(20, 11))) << "no outline";
  EXPECT_EQ(rendered.at(30, 30), kWhite);

  // Between the two spreads lies only pasteboard (and the separator band).
  const VKCGRect &first = spread->viewRect;
  const Rendered gap = render(trees.spreads.get(), {left.x, first.y + first.height + 40, 40, 4});
  const Pixel pasteboard = gap.at(20, 2);
  EXPECT_EQ(pasteboard, (Pixel{170, 170, 170}));
}

// A document with two spreads whose first pages both apply the document's first master. It relies
// on a new Document already holding one master spread, since the constructor takes entry 0 with an
// unchecked cast.
struct Masters {
  VKRef<Document> document = VKRef<Document>::adopt(new Document());
  VKSpread *first;
  VKSpread *second;
  VKSpread *master;
  Masters() {
    first = document->addSpread();
    second = document->addSpread();
    master = static_cast<VKSpread *>(document->dataRec->masterSpreads->objectAtIndex(0));
    for (VKSpread *spread : {first, second})
      Document::page(spread, 0)->record.AppliedMaster = master->record.Self;
  }
  // Bases one master on another by storing its ID, not a pointer. That lets a test close a loop
  // between masters without objects holding each other.
  static void applyTo(VKSpread *based, VKSpread *on) {
    Document::page(based, 0)->record.AppliedMaster = on->record.Self;
  }
  void fill(VKPageItem *item, int32_t color) { Document::setColor(item, kFillColorID, color); }
};

TEST(MasterPageView, MasterItemsShowUnlessOverriddenOrSwitchedOff) {
  Masters fixture;
  VKPageItem *item = fixture.document->addRect(fixture.master, 100, 100, 50, 50);
  fixture.fill(item, Document::kRed);
  // Page 1 overrides the item.
  auto overrides = VKRef<VKArray>::adopt(new VKArray());
  auto entry = VKRef<VKMasterOverride>::adopt(new VKMasterOverride());
  // The override names the master item by its ID, and it sits in the list of the first spread's
  // page, so the second spread's page must go on showing the item.
  entry->record.masterItemID = item->record.Self;
  overrides->addObject(entry.get());
  Document::page(fixture.first, 0)->record.OverrideList = overrides;
  {
    // These trees end with the block. The flag below is changed after that and drawn through new
    // trees, so the check doesn't depend on whether the flag is read while building or while
    // drawing.
    Trees trees(fixture.document.get());
    EXPECT_EQ(renderPage(trees, fixture.second).at(125, 125), kRed);
    EXPECT_EQ(renderPage(trees, fixture.first).at(125, 125), kWhite);
  }
  fixture.second->record.flags &= ~kVKSpreadShowMasterItems;
  Trees trees(fixture.document.get());
  EXPECT_EQ(renderPage(trees, fixture.second).at(125, 125), kWhite);
}

// One frame on the master serves both pages, so its text has to be set again for the page being
// drawn.
TEST(MasterPageView, PageNumbersInMasterFramesShowEachPage) {
  Masters fixture;
  Document::page(fixture.first, 0)->record.pageNumber = 3;
  Document::page(fixture.second, 0)->record.pageNumber = 12;
  VKPageItem *frame = fixture.document->addRect(fixture.master, 100, 100, 200, 50);
  frame->record.itemKind = kVKPageItemTextFrame;
  // The automatic page number character: the display text records where
  // its text went.
  const std::u16string text = u"Page \x18\r";
  // The length is given in bytes, two for each UTF-16 unit: the seven units of the text make 14.
  VKAddFrameStory(fixture.document->dataRec, frame,
                  new VKData(text.data(), static_cast<int64_t>(text.size() * 2)));
  Trees trees(fixture.document.get());
  // The box view is found through the item's draw cache, so the trees have to exist by now.
  auto *box = dynamic_cast<DVBoxView *>(frame->drawCache().boxView.get());
  ASSERT_NE(box, nullptr);
  auto *layout = dynamic_cast<DVLayoutManager *>(box->mDVLayoutMgr.get());
  ASSERT_NE(layout, nullptr);
  // Called for its effect on the layout manager; the picture is dropped. The text must be read
  // before the other page is drawn, because the same storage then changes from "Page 3" to "Page
  // 12".
  renderPage(trees, fixture.first);
  EXPECT_EQ(layout->textStorage().utf8String(), "Page 3\r");
  renderPage(trees, fixture.second);
  EXPECT_EQ(layout->textStorage().utf8String(), "Page 12\r");
}

TEST(MasterPageView, BasedOnMastersDrawDeepestFirstAndCyclesEnd) {
  Masters fixture;
  VKSpread *b = VKAddMasterSpread(fixture.document.get(), false);
  VKSpread *c = VKAddMasterSpread(fixture.document.get(), false);
  // The page applies the fixture's master, which is based on b, which is based on c. Drawn deepest
  // first, that gives c, b, master.
  Masters::applyTo(fixture.master, b);
  Masters::applyTo(b, c);
  fixture.fill(fixture.document->addRect(c, 100, 100, 100, 100), Document::kRed);
  // Covers 150 to 250 both ways, over c's red 100 to 200. They share 150 to 200, so pixel (175,
  // 175) tells which was drawn last, while (120, 120) belongs to c alone.
  fixture.fill(fixture.document->addRect(fixture.master, 150, 150, 100, 100), Document::kBlue);
  fixture.fill(fixture.document->addRect(b, 300, 300, 20, 20), Document::kRed);
  {
    Trees trees(fixture.document.get());
    const Rendered page = renderPage(trees, fixture.first);
    EXPECT_EQ(page.at(120, 120), kRed) << "C's item";
    EXPECT_EQ(page.at(175, 175), kBlue) << "A's item lies above C's";
    EXPECT_EQ(page.at(310, 310), kRed) << "B's item";
  }
  // A on B on A: each drawn once, and the drawing ends.
  Masters::applyTo(b, fixture.master);
  // With b now pointing back at the master, the chain from the page no longer reaches c, which is
  // additionally based on itself. A walk that didn't notice repeats would not return from the
  // drawing below.
  Masters::applyTo(c, c);
  Trees trees(fixture.document.get());
  const Rendered page = renderPage(trees, fixture.first);
  EXPECT_EQ(page.at(175, 175), kBlue);
  EXPECT_EQ(page.at(310, 310), kRed);
  EXPECT_EQ(page.at(120, 120), kWhite) << "C is no longer in the chain";
}

TEST(MasterPageView, ItemsHalfOffTheMasterPageAreClipped) {
  Masters fixture;
  // Spans x from -25 to 25, so half of it lies left of the page.
  fixture.fill(fixture.document->addRect(fixture.master, -25, 100, 50, 50), Document::kRed);
  Trees trees(fixture.document.get());
  const VKCGRect page = VKPageRectOfPage(Document::page(fixture.first, 0));
  // The region starts 40 points left of the page. Pixel 40 + 10 is 10 points inside the page and
  // 40 - 10 is 10 points outside, both within the item's span.
  const Rendered area = render(trees.spreads.get(), {page.x - 40, page.y, 100, 300});
  EXPECT_EQ(area.at(40 + 10, 125), kRed);
  EXPECT_FALSE(isRed(area.at(40 - 10, 125))) << "the part off the page stays off";
}

// A Photoshop layer that reaches past the canvas shows only on the page, as
// in the program that made it; a layout document's item shows on the
// pasteboard too.
TEST(SpreadLayerView, OnlyAPhotoshopCanvasHidesWhatLiesBeyondIt) {
  for (const uint32_t type :
       {kVKDocumentTypePhotoshop, kVKDocumentTypePhotoshopLarge, kVKDocumentTypeIDML}) {
    auto document = VKRef<Document>::adopt(new Document(type));
    VKSpread *spread = document->addSpread();
    Document::setColor(document->addRect(spread, -25, 100, 50, 50), kFillColorID, Document::kRed);
    Trees trees(document.get());
    const VKCGRect page = VKPageRectOfPage(Document::page(spread, 0));
    const Rendered area = render(trees.spreads.get(), {page.x - 40, page.y, 100, 300});
    EXPECT_EQ(area.at(40 + 10, 125), kRed) << type;
    // The same pixel, 10 points off the page, is red for the layout document and not for either
    // Photoshop type.
    EXPECT_EQ(isRed(area.at(40 - 10, 125)), type == kVKDocumentTypeIDML) << type;
  }
}

TEST(BoxView, StrokesVisibilityAndContainedItems) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  // Makes a blue square with a red stroke 10 wide, so the colour near the edge shows whether fill
  // or stroke was painted last.
  auto stroked = [&](double x, int32_t alignment) {
    VKPageItem *item = document->addRect(spread, x, 100, 100, 100);
    Document::setColor(item, kFillColorID, Document::kBlue);
    Document::setColor(item, kStrokeColorID, Document::kRed);
    Document::setNumber(item, kStrokeWeightID, 10);
    Document::setNumber(item->record.attributes.get(), kStrokeAlignmentID, alignment, false);
    return item;
  };
  stroked(50, 2);   // outside: under the fill
  stroked(200, 0);  // centre: over the fill
  VKPageItem *hidden = document->addRect(spread, 350, 100, 100, 100);
  Document::setColor(hidden, kFillColorID, Document::kRed);
  hidden->record.itemFlags &= ~kVKPageItemVisible;
  // A red rectangle inside an unfilled frame shows only through the frame.
  VKPageItem *frame = document->addRect(spread, 100, 300, 100, 100);
  frame->record.childItems = VKRef<VKArray>::adopt(new VKArray());
  // The last argument is the list that receives the item, here the frame's children. The square
  // spans 50 to 250 across and 250 to 450 down, so it sticks out 50 points on every side of the
  // frame.
  VKPageItem *inner = document->addRect(spread, 50, 250, 200, 200, frame->record.childItems.get());
  Document::setColor(inner, kFillColorID, Document::kRed);
  // A group placed inside a frame draws its members through the frame.
  VKPageItem *holder = document->addRect(spread, 300, 300, 100, 100);
  holder->record.childItems = VKRef<VKArray>::adopt(new VKArray());
  // Built without addRect, so the ID, kind, visible flag, attributes and member list that a
  // drawable item needs are filled in by hand.
  auto *group = new VKPageItem(document->dataRec);
  group->record.Self = static_cast<int32_t>(document->dataRec->nextObjectID++);
  group->record.itemKind = kVKPageItemGroup;
  group->record.itemFlags = kVKPageItemVisible;
  group->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  holder->record.childItems->addObject(group);
  // Gives up the reference from new; the one held by the holder's child list keeps the group alive
  // for the lines that follow.
  group->release();
  VKPageItem *member =
      document->addRect(spread, 250, 250, 200, 200, group->record.groupMembers.get());
  Document::setColor(member, kFillColorID, Document::kRed);

  Trees trees(document.get());
  const Rendered page = renderPage(trees, spread);
  // The square starts at x = 50: pixel 52 is 2 points inside it and pixel 47 is 3 points outside,
  // within the stroke.
  EXPECT_EQ(page.at(52, 150), kBlue) << "the fill covers an outside stroke's inner half";
  EXPECT_TRUE(isRed(page.at(47, 150)));
  // A centred stroke of 10 on an edge at 200 reaches from 195 to 205, so pixel 202 lies in its
  // inner half.
  EXPECT_EQ(page.at(202, 150), kRed) << "a centre stroke lies over the fill";
  EXPECT_EQ(page.at(400, 150), kWhite) << "invisible items draw nothing";
  EXPECT_EQ(page.at(150, 350), kRed);
  EXPECT_EQ(page.at(75, 275), kWhite) << "outside its frame the contained item is not drawn";
  EXPECT_EQ(page.at(97, 350), kWhite) << "nor in the margin of the frame's view";
  // Read after the page was drawn, so a bit set on the item during drawing and left there would be
  // caught.
  EXPECT_EQ(inner->record.itemFlags & (1ull << 22), 0u) << "the model's flags stay as read";
  EXPECT_EQ(page.at(350, 350), kRed) << "a group's member inside its frame";
  EXPECT_EQ(page.at(275, 275), kWhite) << "and nothing of it outside the frame";
}

// A changed shape marks the item's appearance and has text on its path make
// the path again.
TEST(BoxView, AChangedShapeHasTheTextPathMadeAgain) {
  auto document = VKRef<Document>::adopt(new Document());
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 100, 100, 100, 100);
  auto box = VKRef<DVBoxView>::adopt(new DVBoxView({0, 0, 110, 110}));
  box->setBoxView(document.get(), item);
  auto pathView = VKRef<DVTextOnPathView>::adopt(new DVTextOnPathView({0, 0, 110, 110}));
  // No trees are built here; the path view is put into the item's cache by hand, where the box
  // view can find it.
  item->drawCache().textView = pathView.get();
  box->setBoxShapeChanged();
  EXPECT_TRUE(item->appearance().shapeChanged);
  EXPECT_TRUE(pathView->dvCGPathDataRec.recalcCGPath);
  // Locals are destroyed in reverse order, so pathView goes before the box and the document.
  // Emptying the cache first keeps the item from referring to a view that is gone.
  item->drawCache().textView = nullptr;
}

TEST(DropShadowView, ShadowDarkensItsOffsetAndKnockoutLeavesTheShapeWhite) {
  for (const bool knockedOut : {false, true}) {
    auto document = VKRef<Document>::adopt(new Document());
    // The shadow is set on the document's own transparency record, not on the item, and the item
    // is expected to take it from there.
    VKDropShadowSetting &shadow =
        document->dataRec->pageItemTransparency.groups[kVKTransparencyObject].dropShadow;
    shadow.mode = 1;
    shadow.xOffset = 4;
    shadow.yOffset = 10;
    shadow.size = 3;
    shadow.opacity = 75;
    shadow.effectColor = Document::kBlack;
    if (knockedOut) shadow.flags |= kVKDropShadowKnockedOut;
    VKSpread *spread = document->addSpread();
    VKPageItem *item = document->addRect(spread, 100, 100, 100, 50);
    Document::setColor(item, kFillColorID, Document::kBlue);
    Trees trees(document.get());
    auto *shadowView = static_cast<DVDropShadowView *>(item->drawCache().dropShadowView.get());
    ASSERT_NE(shadowView, nullptr);
    const VKCGRect frame = shadowView->frame();
    // The view grows on both sides by offset plus size: 4 + 3 = 7 across and 10 + 3 = 13 down. The
    // shape therefore starts at (7, 13) inside the view.
    EXPECT_DOUBLE_EQ(frame.width, 100 + 2 * 7);
    EXPECT_DOUBLE_EQ(frame.height, 50 + 2 * 13);
    // The shadow view alone on white.
    auto canvas = ardix::platform::ImageCanvas::Create(static_cast<int64_t>(frame.width),
                                                       static_cast<int64_t>(frame.height),
                                                       ardix::platform::CanvasColor{1, 1, 1, 1});
    ASSERT_TRUE(canvas);
    shadowView->displayRect(*canvas, shadowView->bounds());
    const BitmapImage image = canvas->image();
    auto pixel = [&](int x, int y) {
      return Pixel{image.row(y)[4 * x], image.row(y)[4 * x + 1], image.row(y)[4 * x + 2]};
    };
    // Below the shape, inside the offset shadow.
    EXPECT_LT(pixel(7 + 50, 13 + 50 + 5)[0], 200) << knockedOut;
    const Pixel centre = pixel(7 + 50, 13 + 25);
    if (knockedOut) {
      EXPECT_EQ(centre, kWhite);
    } else {
      EXPECT_LT(centre[0], 200);
    }
    // The page draws the shadow below the item: under the item's lower edge.
    const Rendered page = renderPage(trees, spread);
    // The item ends at y = 150 and the shadow reaches 160, so 155 shows shadow alone. In the
    // middle the item's blue must cover the shadow, knocked out or not.
    EXPECT_LT(page.at(150, 155)[0], 200);
    EXPECT_EQ(page.at(150, 125), kBlue);
  }
}

TEST(LineBoxView, RulesFollowTheLongerSide) {
  struct Case {
    VKCGRect frame;
    int32_t type;
    int x, y;        // a pixel on the rule
    int offX, offY;  // a pixel beside it
  };
  // A frame wider than high must give a horizontal rule and a higher one a vertical rule. In the
  // first case row 1 is dark and row 3 light; in the second column 0 is dark and column 2 light.
  const Case cases[] = {{{0, 0, 200, 4}, 1, 100, 1, 100, 3},
                        {{0, 0, 4, 200}, 1, 0, 100, 2, 100},
                        {{0, 0, 200, 6}, 2, 100, 2, 100, 4}};
  for (const Case &testCase : cases) {
    auto view = VKRef<DSLineBoxView>::adopt(new DSLineBoxView(testCase.frame));
    view->setLineType(nullptr, testCase.type);
    auto image = view->cacheDisplayInRect(view->bounds(), 1);
    ASSERT_TRUE(image);
    // One channel against the middle value is enough to tell rule from background, and it leaves
    // room for blended edges.
    EXPECT_LT(image->row(testCase.y)[4 * testCase.x], 128);
    EXPECT_GT(image->row(testCase.offY)[4 * testCase.offX], 128);
  }
}

}  // namespace

namespace {

TEST(BoxView, AGroupWithAnOpacityOrBlendModeIsPaintedAsOne) {
  // Two groups of an opaque red square under an opaque blue one that
  // overlaps it: one at half opacity, one multiplied over a yellow band.
  auto document = VKRef<Document>::adopt(new Document());
  constexpr int32_t kYellow = 510;
  document->addSwatch(kYellow, 255, 255, 0);
  VKSpread *spread = document->addSpread();
  // Added before the groups so that it lies beneath them. It covers y from 350 to 400, the lower
  // half of the second group's squares.
  Document::setColor(document->addRect(spread, 0, 350, 500, 50), kFillColorID, kYellow);
  // Turns a rectangle into a group with two squares at x 50 to 150 and 100 to 200, starting 50
  // below y. Blue is added second and so lies on top where they overlap, from 100 to 150.
  auto group = [&](double y, int32_t id, double value) {
    VKPageItem *made = document->addRect(spread, 0, y, 300, 200);
    made->record.itemKind = kVKPageItemGroup;
    made->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
    Document::setColor(
        document->addRect(spread, 50, y + 50, 100, 100, made->record.groupMembers.get()),
        kFillColorID, Document::kRed);
    Document::setColor(
        document->addRect(spread, 100, y + 50, 100, 100, made->record.groupMembers.get()),
        kFillColorID, Document::kBlue);
    Document::setNumber(made->record.attributes.get(), id, value, id == kObjectOpacity);
    made->appearance().shapeChanged = true;
  };
  group(0, kObjectOpacity, 50);
  // The squares run from y = 300 to 400: row 325 has the white page behind it, row 375 the yellow
  // band.
  group(250, kObjectBlendMode, 1);  // multiply
  Trees trees(document.get());
  const Rendered page = renderPage(trees, spread);
  // The overlap shows the blue square alone: at half strength, or whole
  // (the squares are not multiplied with each other, and blue multiplied
  // over the page's white is blue).
  const Pixel half = page.at(125, 100);
  // Blue at half strength over white gives about (127, 127, 255). Fading each square by itself
  // would let red through and give about (127, 64, 191), so green and blue tell the two apart.
  EXPECT_NEAR(half[0], 127, 3);
  EXPECT_NEAR(half[1], 127, 3);
  EXPECT_EQ(half[2], 255);
  // Had the squares been multiplied with each other, red times blue would have left black here.
  EXPECT_EQ(page.at(125, 325), kBlue) << "multiplied over the white page";
  EXPECT_EQ(page.at(75, 325), kRed);
  // Multiplying works per channel: red (1, 0, 0) times yellow (1, 1, 0) is red, while blue (0, 0,
  // 1) times yellow leaves nothing in any channel.
  EXPECT_EQ(page.at(75, 375), kRed) << "red multiplied over yellow stays red";
  EXPECT_EQ(page.at(175, 375), Pixel({0, 0, 0})) << "blue multiplied over yellow is black";
}

}  // namespace
