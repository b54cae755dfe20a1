#pragma once

// The XTension objects of a story once its runs are built: footnotes (their
// text read as a story of its own and tied to the reference), hyperlink
// anchors and ranges, notes, index marks and bookmarks. The class owns the
// footnote stories being read, so a footnote that leads back to an open
// story is skipped, and how often each hyperlink source was placed in text.
// It touches the model's stories, hyperlinks, notes and index, the story
// states and the footnote records and options of the style lists it is
// handed, reads footnote stories through the story reader each splice is
// handed, and reports document errors.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/readers/quark/QuarkFileContext.h"
#include "engine/readers/quark/QuarkStoryState.h"

class VKObject;
class VKPageItem;
class VKStory;

namespace vkReader {

struct QuarkStyleLists;

class QuarkStoryInserts {
 public:
  QuarkStoryInserts(QuarkFileContext context, QuarkStyleLists &styleLists,
                    std::unordered_map<int32_t, QuarkStoryState> &storyStates)
      : context_(context), styleLists_(styleLists), storyStates_(storyStates) {}

  // Reads the story of a text box into the model: the story converter's
  // readTextStory, handed in by the converter that splices the inserts.
  using StoryReader = std::function<int32_t(VKPageItem *)>;

  // Footnotes, notes, hyperlinks and index marks of the item's story (pass 0,
  // then pass 1): 0 also when the story has no markers.
  // A footnote's text is read through readStory.
  int32_t spliceStoryInserts(VKPageItem *item, int32_t pass, const StoryReader &readStory);
  // Ties the hyperlink the end marker names to the text between the begin
  // and end markers (indexes into the story's markers): true when found.
  bool attachHyperlinkSource(VKStory *story, int32_t begin, int32_t end);

 private:
  QuarkFileContext context_;
  QuarkStyleLists &styleLists_;
  std::unordered_map<int32_t, QuarkStoryState> &storyStates_;
  // The content ids of the stories whose inserts are being spliced.
  std::vector<int32_t> openFootnoteStories_;
};

}  // namespace vkReader
