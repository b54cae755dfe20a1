/*
 * Builds a story with boxes tied to their text in three ways and asks the direct lookup and the
 * index for the same positions, so the two cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/text/VKAnchoredItems.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// A negative textPosition means that the box gives no position, which leaves 0 usable as a real
// one. The returned pointer is borrowed from the story's box list.
VKAnchorBox *addBox(VKStoryRec *story, int32_t anchorID, int32_t textPosition = -1) {
  if (!story->inlineBoxes) story->inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
  auto box = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
  box->record.anchorID = anchorID;
  box->record.positionGiven = textPosition >= 0;
  box->record.textPosition = textPosition >= 0 ? textPosition : 0;
  story->inlineBoxes->addObject(box.get());
  return box.get();
}

// Each reader's way of tying a box to its marker finds it, and only there.
TEST(AnchoredItems, BoxesAreFoundAtTheirTextPosition) {
  VKStoryRec story;
  EXPECT_EQ(VKAnchorBoxAt(&story, 3), nullptr);
  // The three boxes cover one route each: id 3 equals the position, the second box gives position
  // 7, and the third is reached only through the marker at 12.
  const VKAnchorBox *byPosition = addBox(&story, 3);
  const VKAnchorBox *withPosition = addBox(&story, 0x414D0000, 7);
  const VKAnchorBox *byMarker = addBox(&story, 0x414D0001);
  story.textMarkers = VKRef<VKArray>::adopt(new VKArray());
  auto marker = VKRef<VKTextMarker>::adopt(new VKTextMarker());
  marker->record.kind = 1;
  marker->record.position = 12;
  marker->record.Self = 0x414D0001;
  story.textMarkers->addObject(marker.get());

  // A marker naming no box, and a second box at a given position, change
  // nothing: the first of each kind counts.
  auto missing = VKRef<VKTextMarker>::adopt(new VKTextMarker());
  missing->record.kind = 1;
  missing->record.position = 12;
  missing->record.Self = 0x414D0009;
  // Put in front of the valid marker at 12, so a lookup that stopped at the first marker would
  // find no box.
  story.textMarkers->insertObjectAtIndex(missing.get(), 0);
  addBox(&story, 0x414D0002, 7);

  // Made after the last box and marker are added, since the index does not follow later changes.
  const VKAnchorBoxIndex index(&story);
  const VKAnchorBoxIndex empty(nullptr);
  const struct {
    int32_t position;
    const VKAnchorBox *box;
  } cases[] = {{3, byPosition}, {7, withPosition}, {12, byMarker}, {4, nullptr}};
  for (const auto &c : cases) {
    EXPECT_EQ(VKAnchorBoxAt(&story, c.position), c.box) << c.position;
    EXPECT_EQ(index.at(c.position), c.box) << c.position;
    EXPECT_EQ(empty.at(c.position), nullptr);
  }
  EXPECT_EQ(VKAnchorBoxAt(nullptr, 3), nullptr);
}

}  // namespace
