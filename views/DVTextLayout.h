#pragma once

// The text layout of a frame: one layout manager per item text, one text
// container per column. The containers keep their lines clear of the wrap
// rectangles of other items; the layout manager draws tab leaders before
// the glyphs.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "platform/text/LayoutManager.h"
#include "platform/text/TextContainer.h"

namespace vkReader {
class VKDocument;
}
class DVBoxView;
class DVTextView;

// One rectangle a column's lines keep clear of, in the coordinates of the
// container it was made for, with the wrapping item's box view (held; an
// entry without one is ignored).
struct DVTextExclusion {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  VKRef<VKObject> wrappingBox;
  int64_t timeStamp = 0;
};

// Entries in ascending order of x.
using DVTextExclusionList = std::vector<DVTextExclusion>;

// The exclusion lists of a text frame, one per column (container index),
// owned by the frame's page item; releasing it releases the wrapping views.
class DVTextExclusions : public VKObject {
 public:
  std::vector<DVTextExclusionList> columns;

 protected:
  ~DVTextExclusions() override = default;
};

// Line fragments narrower than this after wrap are skipped.
inline constexpr double kDVMinimumWrapFragment = 36;

class DVTextContainer : public ardix::platform::TextContainer {
 public:
  DVTextContainer(double width, double height) : TextContainer(width, height) {}

  // Stores the frame's box view and this column's view; no exclusions, the
  // flags cleared, line fragment padding 5.
  void setTextContainer(DVBoxView *boxView, DVTextView *textView);

  // Shortens, splits or moves the proposed line so that it runs through no
  // exclusion.
  ardix::platform::CanvasRect lineFragmentRect(
      const ardix::platform::CanvasRect &proposed, ardix::platform::LineSweepDirection sweep,
      ardix::platform::LineMovementDirection movement,
      ardix::platform::CanvasRect *remaining) const override;
  bool isSimpleRectangularTextContainer() const override;

  // Both borrowed: the box view owns the layout manager, which owns this
  // container, and holds the text view as a subview.
  DVBoxView *mTextBoxView = nullptr;
  DVTextView *mDVTextView = nullptr;
  // This column's list in the page item's exclusions; null without any.
  const DVTextExclusionList *mExclusions = nullptr;
  mutable bool isSimpleRect = true;
  bool hasTabLeader = false;
  bool paraRuleAboveOn = false;
  bool paraRuleBelowOn = false;
  int32_t containerIndex = 0;
};

class DVLayoutManager : public VKObject, public ardix::platform::LayoutManager {
 public:
  DVLayoutManager() = default;

  // Draws the range's tab leaders, then its glyphs; nothing at all without
  // a document.
  void drawGlyphsForGlyphRange(ardix::platform::TextRange glyphRange,
                               ardix::platform::CanvasPoint origin,
                               ardix::platform::Canvas &canvas) override;
  // The views never show invisible characters.
  void setShowsInvisibleCharacters(bool) {}
  bool showsInvisibleCharacters() const { return false; }
  // Reads the attachments of the text run by run; changes nothing.
  void disposeDVTextAttachments();

  vkReader::VKDocument *mVKDocumentPtr = nullptr;

 protected:
  ~DVLayoutManager() override { mVKDocumentPtr = nullptr; }

 private:
  void drawTabLeaders(ardix::platform::TextRange glyphRange, ardix::platform::CanvasPoint origin,
                      const ardix::platform::TextContainer *container,
                      ardix::platform::Canvas &canvas);
};

// The leader of a tab stop: 0 none, 95 underscores, else space and full
// stop alternating.
inline constexpr int32_t kDVUnderscoreLeader = 95;
// The distance between leader characters at 12 points.
inline constexpr double kDVLeaderStep = 3.1641625;

// Where a tab's leader characters go: the size (the integer part of three
// quarters of the tab's glyph box height), the step (that size's share of
// the 12-point step) and the x of each character, from the box's left
// while the next glyph starts more than one step further on.
struct DVLeaderLayout {
  double size = 0;
  double step = 0;
  std::vector<double> xs;
};
DVLeaderLayout DVComputeLeader(const ardix::platform::CanvasRect &tabBox, double endX);
