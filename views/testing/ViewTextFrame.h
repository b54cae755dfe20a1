/*
 * Takes a text through layout to pixels that a test can measure. A TextFrame makes its own
 * document, spread and item, then the box view, layout manager and column views on top of them.
 * DrawInk runs a drawing callback on a bitmap canvas and returns the result as Ink, whose counts
 * and moments tell where the dark pixels lie. The two halves share no state: the test joins them
 * by drawing a frame's views in the callback.
 */
#pragma once

// Text frames for the text-view tests: an item on a test document with its
// box view, layout manager and column views made from a given text.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/model/text/VKStory.h"
#include "platform/canvas/ImageCanvas.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttributes.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/DVTextView.h"
#include "views/VKItemDrawing.h"
#include "views/VKTextFrameColumns.h"
#include "views/VKViewBuilder.h"
#include "views/testing/ViewTestDocument.h"

namespace view_test {

// Where DejaVu Sans is not found the fallback font is used, so glyph widths may differ between
// machines.
inline std::shared_ptr<const ardix::platform::Font> TestFont(double size) {
  std::shared_ptr<const ardix::platform::Font> font =
      ardix::platform::Font::WithFamily("DejaVu Sans", false, false, size);
  if (!font) font = ardix::platform::Font::FallbackFont(size);
  return font;
}

// Text in the test font with a paragraph style (tabs optional).
inline ardix::platform::AttributedString StyledText(
    const std::u16string &characters, double size = 12,
    std::vector<ardix::platform::TextTab> tabs = {}) {
  ardix::platform::TextAttributes attributes;
  attributes[std::string(ardix::platform::NSFontAttributeName)] = TestFont(size);
  auto style = std::make_shared<ardix::platform::ParagraphStyle>();
  // Set even when no tabs are given, so the list is then empty whatever a new style starts with.
  style->tabStops = std::move(tabs);
  attributes[std::string(ardix::platform::NSParagraphStyleAttributeName)] =
      std::shared_ptr<const ardix::platform::ParagraphStyle>(style);
  return ardix::platform::AttributedString(characters, attributes);
}

// A text frame at (x, y) on the first page, width by height, with the
// settings made by configure before its views are built from the text.
struct TextFrame {
  // Holds the document that the raw pointers below depend on; they are borrowed and must not be
  // released.
  VKRef<Document> document;
  VKSpread *spread = nullptr;
  VKPageItem *item = nullptr;
  DVBoxView *box = nullptr;
  DVLayoutManager *layout = nullptr;
  DVTextView *first = nullptr;
  // The item's story link points at this member, so a copied TextFrame would have an item that
  // still refers to the first one's story.
  VKStoryRec story;

  template <typename Configure>
  TextFrame(double x, double y, double width, double height, ardix::platform::AttributedString text,
            Configure configure) {
    document = VKRef<Document>::adopt(new Document());
    spread = document->addSpread();
    item = document->addRect(spread, x, y, width, height);
    item->record.itemKind = kVKPageItemTextFrame;
    item->record.storyLink->story = &story;
    item->record.textFramePreferences->flags |= kVKTextFramePreferenceGiven;
    // Here the item is already a text frame linked to its story, but box, layout and first are
    // still null, so configure can use only document, spread, item and story.
    configure(*this);
    VKPrepareItemDrawing(document.get(), item);
    VKMakeBoxView(document.get(), item);
    box = static_cast<DVBoxView *>(item->drawCache().boxView.get());
    layout = new DVLayoutManager();
    layout->mVKDocumentPtr = document.get();
    // The box takes over the creator's reference, and layout stays as a borrowed pointer to the
    // same object.
    box->mDVLayoutMgr = VKRef<VKObject>::adopt(layout);
    first = VKBuildTextFrameViews(document.get(), box, &item->record.storyLink.get(), text);
    // Replaces the whole range, so the storage ends up with exactly this text whatever the build
    // call put there.
    layout->textStorage().replaceCharacters({0, layout->textStorage().length()}, text);
  }
  TextFrame(double x, double y, double width, double height, ardix::platform::AttributedString text)
      : TextFrame(x, y, width, height, std::move(text), [](TextFrame &) {}) {}

  std::vector<DVTextView *> views() const {
    std::vector<DVTextView *> found;
    // Looks at the box's direct subviews only, keeps their order and skips those of other types.
    for (DVView *view : box->subviews())
      if (auto *text = dynamic_cast<DVTextView *>(view)) found.push_back(text);
    return found;
  }
};

// Ink of an image: dark pixels.
struct Ink {
  ardix::platform::BitmapImage image;
  // Points outside the image count as not dark, so callers need not clip. A pixel needs alpha
  // above 128 and all three colours below 128: grey 127 is dark, grey 128 is not, and neither is
  // pure red.
  bool dark(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const uint8_t *pixel = image.row(y) + 4 * x;
    return pixel[3] > 128 && pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128;
  }
  // Right and bottom are excluded: 0, 0, 10, 10 tests 100 pixels. An empty or reversed range gives
  // 0.
  int64_t countIn(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    int64_t count = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) count += dark(x, y) ? 1 : 0;
    return count;
  }
  // Centroid, bounding box and principal axis (degrees, y downwards) of the
  // dark pixels.
  struct Moments {
    // In image pixels, not points. The box includes its right and bottom pixels, so its width is
    // right - left + 1.
    int64_t count = 0;
    double cx = 0, cy = 0;
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    double axisDegrees = 0;
  };
  Moments moments() const {
    Moments m;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    // Starts beyond the far edges so that the first dark pixel sets both. With no dark pixel, left
    // and top stay at the image size, right and bottom at -1; check count first.
    m.left = image.width;
    m.top = image.height;
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        if (!dark(x, y)) continue;
        ++m.count;
        sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
        m.left = std::min(m.left, x), m.right = std::max(m.right, x);
        m.top = std::min(m.top, y), m.bottom = std::max(m.bottom, y);
      }
    }
    if (m.count == 0) return m;
    const double n = static_cast<double>(m.count);
    // The half moves from a pixel's index to its centre: dark columns 2 and 4 average 3 and give
    // 3.5.
    m.cx = sx / n + 0.5;
    m.cy = sy / n + 0.5;
    const double vxx = sxx / n - (sx / n) * (sx / n);
    const double vyy = syy / n - (sy / n) * (sy / n);
    const double vxy = sxy / n - (sx / n) * (sy / n);
    // Half the angle from the variances gives the long axis, from -90 to 90. A level row gives 0,
    // an upright column 90, and pixels (0,0) and (1,1) have all three at 0.25, which gives 45,
    // falling to the right. For an evenly round spot the angle means nothing.
    m.axisDegrees = 0.5 * std::atan2(2 * vxy, vxx - vyy) * 180 / M_PI;
    return m;
  }
};

// Draws into a white image of width by height points at the scale.
template <typename Draw>
Ink DrawInk(int32_t width, int32_t height, double scale, Draw draw) {
  // The pixel size is cut to whole numbers: 5 points at scale 1.5 make 7 pixels.
  auto canvas = ardix::platform::ImageCanvas::Create(
      static_cast<int64_t>(width * scale), static_cast<int64_t>(height * scale),
      ardix::platform::CanvasColor{1, 1, 1, 1}, scale);
  // The expectation records a failure without stopping the test, so the null case still has to
  // return below.
  EXPECT_NE(canvas, nullptr);
  if (!canvas) return {};
  draw(*canvas);
  return Ink{canvas->image()};
}

}  // namespace view_test
