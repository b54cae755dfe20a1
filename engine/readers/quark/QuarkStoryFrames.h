#pragma once

// The text side finished after a set of spreads: stories tied to the chains
// of text boxes they flow through, boxes anchored in text (tables among
// them) moved into their stories, and frame baseline grids for frames whose
// text locks to the design grid. The class keeps no state of its own;
// through its context it touches the model's stories and master spreads, the
// document's text chains, anchored items, story states, design grids and
// table builder, and reports document errors.

#include "engine/readers/quark/QuarkReadContext.h"

class VKPageItem;

namespace vkReader {

class QuarkStoryFrames {
 public:
  explicit QuarkStoryFrames(QuarkReadContext context) : context_(context) {}

  void linkStoryFrames();
  // Empties the anchored items whether or not their stories were found.
  void attachAnchoredItems();
  void applyFrameBaselineGrids();
  void applyFrameBaselineGrid(VKPageItem *item);

 private:
  QuarkReadContext context_;
};

}  // namespace vkReader
