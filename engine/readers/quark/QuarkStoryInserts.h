#pragma once

// The XTension objects of a story once its runs are built: footnotes (their
// text read as a story of its own and tied to the reference), hyperlink
// anchors and ranges, notes, index marks and bookmarks. The class owns the
// footnote stories being read, so a footnote that leads back to an open
// story is skipped, and how often each hyperlink source was placed in text.
// Through its context it touches the model's stories, hyperlinks, notes and
// index, the document's story states, footnote records and options and
// navigation, reads footnote stories through the document, and reports
// document errors.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/readers/quark/QuarkReadContext.h"

class VKObject;
class VKPageItem;
class VKStory;

namespace vkReader {

class QuarkStoryInserts {
 public:
  explicit QuarkStoryInserts(QuarkReadContext context) : context_(context) {}

  // Footnotes, notes, hyperlinks and index marks of the item's story (pass 0,
  // then pass 1): 0 also when the story has no markers.
  int32_t spliceStoryInserts(VKPageItem *item, int32_t pass);
  // Ties the hyperlink the end marker names to the text between the begin
  // and end markers (indexes into the story's markers): true when found.
  bool attachHyperlinkSource(VKStory *story, int32_t begin, int32_t end);

 private:
  QuarkReadContext context_;
  // The content ids of the stories whose inserts are being spliced.
  std::vector<int32_t> openFootnoteStories_;
  std::map<const VKObject *, int32_t> hyperlinkUses_;
};

}  // namespace vkReader
