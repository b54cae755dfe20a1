#pragma once

// What the display text keeps per document, held by the document data
// record (its displayList) and released with it: the default display
// attributes, the display attributes of each style, the spreads whose
// display text is built and the display bookkeeping of each story.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "views/display/DVStoryMarkers.h"
#include "views/display/DVTextAttributes.h"

class VKSpread;

class DVDisplayCache : public VKObject {
 public:
  VKRef<DVTextAttributes> defaults;
  std::unordered_map<int64_t, VKRef<DVTextAttributes>> styles;
  std::unordered_set<const VKSpread *> builtSpreads;
  std::unordered_map<const VKStoryRec *, DVStoryMarkers> storyMarkers;

 protected:
  ~DVDisplayCache() override = default;
};

// The document's cache, made on first use; null without document data.
DVDisplayCache *DVDisplayCacheOf(vkReader::VKDocument *document);
