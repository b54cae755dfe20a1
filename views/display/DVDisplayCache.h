#pragma once

// What the display text keeps per document, held by the document data
// record (its displayList) and released with it: the default display
// attributes, the display attributes of each style, the spreads whose
// display text is built, the display bookkeeping of each story and what
// the runs of the stories built so far were given.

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
  // The display attributes runs were given, shared by the stories of every
  // spread built (VKDisplayText.cpp keeps and reads it).
  VKRef<VKObject> runAttributes;

 protected:
  ~DVDisplayCache() override = default;
};

// The document's cache, made on first use; null without document data.
DVDisplayCache *DVDisplayCacheOf(vkReader::VKDocument *document);
