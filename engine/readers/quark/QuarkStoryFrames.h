#pragma once

// The text side finished after a set of spreads: stories tied to the chains
// of text boxes they flow through, boxes anchored in text (tables among
// them) moved into their stories, and frame baseline grids for frames whose
// text locks to the design grid. The class keeps no state of its own; it
// touches the model's stories and master spreads and reports document
// errors, and it is handed the text chains, anchored items, story states,
// design grids and table builder it works with.

#include <cstdint>
#include <unordered_map>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/readers/quark/QuarkFileContext.h"
#include "engine/readers/quark/QuarkStoryState.h"

class VKPageItem;

namespace vkReader {

struct QuarkStyleLists;
class QuarkTableBuilder;

class QuarkStoryFrames {
 public:
  // Stories are tied to the frames of textChains; anchoredItems move into
  // the stories storyStates marks, tables through tables; frame baseline
  // grids come from styleLists' design grids when frameBaselineGrids is set.
  QuarkStoryFrames(QuarkFileContext context, const VKRef<VKBinaryDict> &textChains,
                   VKRef<VKArray> &anchoredItems,
                   std::unordered_map<int32_t, QuarkStoryState> &storyStates,
                   QuarkTableBuilder &tables, QuarkStyleLists &styleLists,
                   const bool &frameBaselineGrids, const double &baselineGridIncrement)
      : context_(context),
        textChains_(textChains),
        anchoredItems_(anchoredItems),
        storyStates_(storyStates),
        tables_(tables),
        styleLists_(styleLists),
        frameBaselineGrids_(frameBaselineGrids),
        baselineGridIncrement_(baselineGridIncrement) {}

  // The passes' three story-frame steps, run in this order: linking each
  // story's box chain (linkStoryBoxes), placing the pending anchored items
  // (placeAnchoredItems) and finishing the story frames when a paragraph
  // locks to the design grid (finishStoryFrames).
  void linkStoryFrames();
  // Empties the anchored items whether or not their stories were found.
  void attachAnchoredItems();
  void applyFrameBaselineGrids();
  void applyFrameBaselineGrid(VKPageItem *item);

 private:
  QuarkFileContext context_;
  const VKRef<VKBinaryDict> &textChains_;  // VKTextChain by link id
  VKRef<VKArray> &anchoredItems_;          // VKAnchorBox
  std::unordered_map<int32_t, QuarkStoryState> &storyStates_;
  QuarkTableBuilder &tables_;
  QuarkStyleLists &styleLists_;
  const bool &frameBaselineGrids_;
  const double &baselineGridIncrement_;
};

}  // namespace vkReader
