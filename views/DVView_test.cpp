/*
 * Checks the page view base class through small trees of solid-colour views. The drawing tests
 * render a tree into an in-memory canvas and read pixels back, so a wrong offset, clip or skip
 * shows as a wrong colour at a chosen point, while draw counts and the last dirty rectangle tell
 * which views were asked to draw. The other tests cover point conversion, redraw requests to the
 * host, ownership, the subview list's stamp, click forwarding and capture to PDF or bitmap. Each
 * test builds its own tree and shares no state with the others.
 */
#include "views/DVView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/canvas/ImageCanvas.h"

namespace {

using ardix::platform::BitmapImage;
using ardix::platform::Canvas;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasRect;
using ardix::platform::ImageCanvas;

// Fills a rectangle (its bounds unless told otherwise) and counts its draws.
class FillView : public DVView {
 public:
  FillView(const VKCGRect &frame, CanvasColor color, bool *deleted = nullptr)
      : DVView(frame), color_(color), deleted_(deleted) {}
  // Fills its whole area even where that reaches past dirty or the bounds, so a cut seen in the
  // pixels comes from displayRect and not from here.
  void drawRect(Canvas &canvas, const VKCGRect &dirty) override {
    ++draws;
    lastDirty = dirty;
    VKCGRect area = fillArea ? *fillArea : bounds();
    canvas.setFillColor(color_);
    canvas.fillRect({area.x, area.y, area.width, area.height});
  }
  int draws = 0;
  VKCGRect lastDirty;
  // In bounds coordinates; it may reach outside the bounds, which is how the clipping test makes a
  // view overflow.
  std::optional<VKCGRect> fillArea;

 protected:
  ~FillView() override {
    if (deleted_) *deleted_ = true;
  }

 private:
  CanvasColor color_;
  // Not owned and written by the destructor, so the flag has to outlive the view.
  bool *deleted_;
};

// A new view starts with one reference, which adopt takes over without adding another. The
// caller's VKRef therefore keeps the view alive after a superview has dropped it.
VKRef<FillView> MakeView(const VKCGRect &frame, CanvasColor color, bool *deleted = nullptr) {
  return VKRef<FillView>::adopt(new FillView(frame, color, deleted));
}

constexpr CanvasColor kWhite{1, 1, 1, 1};
constexpr CanvasColor kBlack{0, 0, 0, 1};
constexpr CanvasColor kRed{1, 0, 0, 1};

// The rectangle limits what is drawn but does not shift it: the root's bounds origin stays at the
// canvas's top left. The canvas starts white, so undrawn pixels read 255.
BitmapImage Display(DVView *root, const VKCGRect &rect, int width = 100, int height = 100) {
  auto canvas = ImageCanvas::Create(width, height, kWhite);
  root->displayRect(*canvas, rect);
  return canvas->image();
}

// Pixels are four bytes with red first, so x = 10 starts at byte 40 of its row. Red alone tells
// black (0) from white (255), but a red pixel also reads 255, hence the separate look at green.
int Red(const BitmapImage &image, int x, int y) { return image.row(y)[4 * x]; }
int Green(const BitmapImage &image, int x, int y) { return image.row(y)[4 * x + 1]; }

TEST(DVView, ChildOfAFlippedParentDrawsFromTheTop) {
  auto root = MakeView({0, 0, 100, 100}, kWhite);
  auto child = MakeView({10, 20, 30, 30}, kBlack);
  root->addSubview(child.get());
  BitmapImage image = Display(root.get(), root->bounds());
  // The child covers x 10 to 39 and y 20 to 49; 10 + 30 = 40 and 20 + 30 = 50 are the first pixels
  // past it.
  EXPECT_EQ(Red(image, 10, 20), 0);
  EXPECT_EQ(Red(image, 39, 49), 0);
  EXPECT_EQ(Red(image, 10, 19), 255);
  EXPECT_EQ(Red(image, 9, 20), 255);
  EXPECT_EQ(Red(image, 40, 20), 255);
  EXPECT_EQ(Red(image, 10, 50), 255);
  // A bounds origin moves the content: the child's point (5, 5) lands at its
  // frame's top left.
  child->setBoundsOrigin({5, 5});
  // With the origin at (5, 5) this area lands on x 10 to 19 and y 20 to 29 of the root.
  child->fillArea = VKCGRect{5, 5, 10, 10};
  image = Display(root.get(), root->bounds());
  EXPECT_EQ(Red(image, 10, 20), 0);
  EXPECT_EQ(Red(image, 19, 29), 0);
  EXPECT_EQ(Red(image, 20, 30), 255);
}

TEST(DVView, HiddenViewsAndTheirSubviewsDrawNothing) {
  auto root = MakeView({0, 0, 100, 100}, kWhite);
  auto child = MakeView({10, 10, 50, 50}, kBlack);
  auto grandchild = MakeView({5, 5, 10, 10}, kRed);
  root->addSubview(child.get());
  child->addSubview(grandchild.get());
  // The grandchild's own flag stays clear, so its silence below comes from the hidden parent.
  child->setHidden(true);
  BitmapImage image = Display(root.get(), root->bounds());
  EXPECT_EQ(child->draws, 0);
  EXPECT_EQ(grandchild->draws, 0);
  // The point lies in both the child and the grandchild. Black would lower red and either colour
  // would lower green, so two values of 255 mean neither was painted.
  EXPECT_EQ(Red(image, 20, 20), 255);
  EXPECT_EQ(Green(image, 20, 20), 255);
  child->setHidden(false);
  image = Display(root.get(), root->bounds());
  EXPECT_EQ(Red(image, 16, 16), 255);  // grandchild at 10 + 5
  EXPECT_EQ(Green(image, 16, 16), 0);
  EXPECT_EQ(Red(image, 30, 30), 0);
}

TEST(DVView, ClippingCutsAChildsOverflow) {
  for (bool clips : {false, true}) {
    auto root = MakeView({0, 0, 100, 100}, kWhite);
    auto child = MakeView({20, 20, 20, 20}, kBlack);
    // In the root this spans 10 to 69, while the child's frame spans 20 to 39. The points (15, 15)
    // and (45, 45) are thus inside the fill but outside the frame.
    child->fillArea = VKCGRect{-10, -10, 60, 60};
    child->setClipsToBounds(clips);
    root->addSubview(child.get());
    BitmapImage image = Display(root.get(), root->bounds());
    EXPECT_EQ(Red(image, 30, 30), 0);
    EXPECT_EQ(Red(image, 15, 15), clips ? 255 : 0) << clips;
    EXPECT_EQ(Red(image, 45, 45), clips ? 255 : 0) << clips;
  }
}

TEST(DVView, DirtyRectangleSkipsSubviewsOutsideIt) {
  auto root = MakeView({0, 0, 100, 100}, kWhite);
  auto left = MakeView({0, 0, 40, 100}, kBlack);
  auto right = MakeView({60, 0, 40, 100}, kBlack);
  auto inner = MakeView({10, 10, 10, 10}, kRed);
  root->addSubview(left.get());
  root->addSubview(right.get());
  right->addSubview(inner.get());
  // The rectangle spans x 5 to 25: it meets left (0 to 40) and misses right, which starts at 60.
  // Skipping right skips inner with it.
  Display(root.get(), {5, 50, 20, 10});
  EXPECT_EQ(root->draws, 1);
  EXPECT_EQ(left->draws, 1);
  EXPECT_EQ(right->draws, 0);
  EXPECT_EQ(inner->draws, 0);
  // The dirty rectangle reaches each view in its own coordinates.
  Display(root.get(), {65, 12, 10, 4});
  EXPECT_EQ(right->draws, 1);
  // 65 - 60 = 5; y is unchanged because right starts at the root's top.
  EXPECT_EQ(right->lastDirty.x, 5);
  EXPECT_EQ(right->lastDirty.y, 12);
  EXPECT_EQ(inner->draws, 1);
  // In right's coordinates the dirty part starts at (5, 12), which is (-5, 2) in inner. The
  // expected 0 shows that it is cut to the view's bounds before being passed on.
  EXPECT_EQ(inner->lastDirty.x, 0);
  EXPECT_EQ(inner->lastDirty.y, 2);
  EXPECT_EQ(left->draws, 1);
}

TEST(DVView, ConvertPointRoundTrips) {
  auto root = MakeView({3, 4, 200, 200}, kWhite);
  auto middle = MakeView({10, 20, 100, 100}, kWhite);
  auto leaf = MakeView({5, 7, 50, 50}, kWhite);
  auto other = MakeView({60, 30, 50, 50}, kWhite);
  // A nonzero origin makes the conversion subtract it at this level, so a sign mistake would show
  // in the sums below.
  middle->setBoundsOrigin({-2, 1});
  root->addSubview(middle.get());
  middle->addSubview(leaf.get());
  root->addSubview(other.get());

  VKPoint inWindow = leaf->convertPointToView({1, 1}, nullptr);
  // From the leaf outwards: 1 + 5 = 6 in middle, 6 - (-2) + 10 = 18 in root, 18 + 3 = 21 in the
  // window.
  EXPECT_DOUBLE_EQ(inWindow.x, 1 + 5 + 10 + 2 + 3);
  EXPECT_DOUBLE_EQ(inWindow.y, 1 + 7 + 20 - 1 + 4);
  // The leaf and other sit in different branches, so the path runs up through their common root
  // and down again. Points outside the bounds convert like any others.
  for (VKPoint point : {VKPoint{0, 0}, VKPoint{12.5, -3.25}, VKPoint{-40, 99}}) {
    VKPoint there = other->convertPoint(point, leaf.get());
    VKPoint back = leaf->convertPoint(there, other.get());
    EXPECT_DOUBLE_EQ(back.x, point.x);
    EXPECT_DOUBLE_EQ(back.y, point.y);
    VKPoint viaWindow = leaf->convertPoint(leaf->convertPointToView(point, nullptr), nullptr);
    EXPECT_DOUBLE_EQ(viaWindow.x, point.x);
    EXPECT_DOUBLE_EQ(viaWindow.y, point.y);
  }
}

class RecordingHost : public DVViewHost {
 public:
  void viewNeedsDisplay(DVView *root, const VKCGRect &rect) override {
    roots.push_back(root);
    rects.push_back(rect);
  }
  std::vector<DVView *> roots;
  std::vector<VKCGRect> rects;
};

TEST(DVView, NeedsDisplayReachesTheHostInRootCoordinates) {
  // Declared before the views so that it outlives them; they hold a bare pointer to it.
  RecordingHost host;
  auto root = MakeView({0, 0, 100, 100}, kWhite);
  auto child = MakeView({10, 20, 50, 50}, kWhite);
  root->addSubview(child.get());
  child->setNeedsDisplay(true);  // no host yet: nothing to tell
  // Set on the root alone; the child finds it through its superviews.
  root->setHost(&host);
  child->setNeedsDisplay(false);
  EXPECT_TRUE(host.rects.empty());
  child->setNeedsDisplayInRect({1, 2, 3, 4});
  ASSERT_EQ(host.rects.size(), 1u);
  EXPECT_EQ(host.roots[0], root.get());
  EXPECT_EQ(host.rects[0].x, 11);
  EXPECT_EQ(host.rects[0].y, 22);
  EXPECT_EQ(host.rects[0].width, 3);
  EXPECT_EQ(child->host(), &host);
  // Hiding asks for the child's whole frame, since what lies beneath it must be painted again.
  child->setHidden(true);
  ASSERT_EQ(host.rects.size(), 2u);
  EXPECT_EQ(host.rects[1].x, 10);
  EXPECT_EQ(host.rects[1].width, 50);
}

TEST(DVView, SubviewsAreRetainedAndCyclesRefused) {
  bool deleted = false;
  auto root = MakeView({0, 0, 100, 100}, kWhite);
  auto other = MakeView({0, 0, 100, 100}, kWhite);
  // Held by a bare pointer, so the reference count checked below contains nothing but superview
  // references.
  FillView *child = new FillView({0, 0, 10, 10}, kBlack, &deleted);
  EXPECT_TRUE(root->addSubview(child));
  child->release();  // the superview's reference remains
  EXPECT_FALSE(deleted);
  // The root already contains the child, so accepting it would close a loop of views retaining
  // each other.
  EXPECT_FALSE(child->addSubview(root.get()));
  EXPECT_FALSE(child->addSubview(child));
  // The root's reference is the last one here, so the move has to keep the view alive between
  // leaving one list and joining the other.
  EXPECT_TRUE(other->addSubview(child));  // moves it
  EXPECT_TRUE(root->subviews().empty());
  EXPECT_EQ(child->superview(), other.get());
  EXPECT_EQ(child->retainCount(), 1);
  // Drops the last reference; child dangles from here on.
  child->removeFromSuperview();
  EXPECT_TRUE(deleted);
}

TEST(DVView, SubviewsStampChangesWithTheList) {
  auto root = MakeView({0, 0, 100, 100}, kWhite);
  auto other = MakeView({0, 0, 100, 100}, kWhite);
  auto first = MakeView({0, 0, 10, 10}, kBlack);
  auto second = MakeView({10, 0, 10, 10}, kRed);
  EXPECT_NE(root->subviewsStamp(), other->subviewsStamp()) << "no two views share a stamp";
  // change returns true when the step did what its name says, so a refusal that is expected counts
  // as success.
  struct Step {
    const char *name;
    std::function<bool()> change;
    bool rootChanges;
    bool otherChanges;
  };
  // The steps run in order on the same two trees, each starting from the list the one before it
  // left.
  const Step steps[] = {
      {"an added view", [&] { return root->addSubview(first.get()); }, true, false},
      {"a refused view", [&] { return !first->addSubview(root.get()); }, false, false},
      {"a second view", [&] { return root->addSubview(second.get()); }, true, false},
      {"a sort",
       [&] {
         // Sorts by falling x, which puts second (10) before first (0) and so really reverses the
         // list.
         root->sortSubviews(
             [](const DVView *a, const DVView *b) { return a->frame().x > b->frame().x; });
         return root->subviews().front() == second.get();
       },
       true, false},
      {"a view moved to another superview", [&] { return other->addSubview(first.get()); }, true,
       true},
      {"a view removed",
       [&] {
         second->removeFromSuperview();
         return root->subviews().empty();
       },
       true, false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    // Read afresh for each step, so a difference belongs to that step alone.
    const uint64_t rootBefore = root->subviewsStamp();
    const uint64_t otherBefore = other->subviewsStamp();
    EXPECT_TRUE(step.change());
    EXPECT_EQ(root->subviewsStamp() != rootBefore, step.rootChanges);
    EXPECT_EQ(other->subviewsStamp() != otherBefore, step.otherChanges);
  }
}

// A view that passes clicks to its superview, as the page views do.
class ForwardingView : public FillView {
 public:
  using FillView::FillView;
  bool acceptsFirstMouse(const DVEvent *) const override { return true; }
  void mouseDown(const DVEvent &event) override {
    ++clicks;
    lastEvent = event;
    // The event goes up unchanged: locationInView stays in the coordinates of the view clicked
    // first, while locationInWindow suits the whole tree.
    if (superview() != nullptr) superview()->mouseDown(event);
  }
  int clicks = 0;
  DVEvent lastEvent;
};

TEST(DVView, MouseDownPassesUpWithTheEvent) {
  auto root = VKRef<ForwardingView>::adopt(new ForwardingView({0, 0, 100, 100}, kWhite));
  auto child = VKRef<ForwardingView>::adopt(new ForwardingView({10, 10, 10, 10}, kWhite));
  root->addSubview(child.get());
  DVEvent event;
  event.locationInWindow = {15, 12};
  // The child's frame starts at (10, 10), so (15, 12) becomes (5, 2).
  event.locationInView = child->convertPoint(event.locationInWindow, nullptr);
  event.modifierFlags = kDVEventModifierCommand;
  event.clickCount = 2;
  child->mouseDown(event);
  EXPECT_EQ(root->clicks, 1);
  EXPECT_TRUE(root->lastEvent.hasModifier(kDVEventModifierCommand));
  EXPECT_FALSE(root->lastEvent.hasModifier(kDVEventModifierShift));
  EXPECT_EQ(root->lastEvent.modifierFlags, uint64_t{1} << 20);
  EXPECT_EQ(root->lastEvent.clickCount, 2);
  EXPECT_DOUBLE_EQ(child->lastEvent.locationInView.x, 5);
  EXPECT_DOUBLE_EQ(child->lastEvent.locationInView.y, 2);
  // FillView overrides neither method, so these are the base class's defaults.
  auto plain = MakeView({0, 0, 1, 1}, kWhite);
  EXPECT_FALSE(plain->acceptsFirstMouse(&event));
  EXPECT_EQ(plain->getViewType(), kDVViewTypeNone);
}

TEST(DVView, CapturesARectangleAsPDFAndBitmap) {
  auto root = MakeView({0, 0, 200, 200}, kWhite);
  auto child = MakeView({50, 60, 20, 20}, kBlack);
  root->addSubview(child.get());
  // At two pixels per unit the 40 by 40 rectangle gives 80 by 80 pixels; pixel p shows the point
  // 40 + p / 2 across and 50 + p / 2 down.
  std::optional<BitmapImage> bitmap = root->cacheDisplayInRect({40, 50, 40, 40}, 2);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 80);
  EXPECT_EQ(Red(*bitmap, 10, 10), 255);  // root's white at (45, 55)
  EXPECT_EQ(Red(*bitmap, 30, 30), 0);    // child at (55, 65)
  // The fourth byte is alpha: captures start transparent, so 255 shows that a view painted here.
  EXPECT_EQ(bitmap->row(30)[4 * 30 + 3], 255);
  std::vector<uint8_t> pdf = root->dataWithPDFInsideRect({40, 50, 40, 40});
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  // The page takes the rectangle's size in view units and starts at 0, wherever the rectangle lay.
  // The text is matched literally, spaces included.
  EXPECT_NE(std::string(pdf.begin(), pdf.end()).find("/MediaBox [ 0 0 40 40 ]"), std::string::npos);
}

}  // namespace
