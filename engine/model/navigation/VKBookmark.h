#pragma once

// One bookmark of a document, nested by the ids of its child bookmarks. Kept
// in the document's bookmarks dictionary under its id.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKBookmarkRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  int32_t level = 0;  // 0 for a top-level outline entry
  int32_t open = 0;
  VKRef<VKData> children;  // int32 ids of the child bookmarks, in order
  // The id shared with the page destination made for the bookmark.
  int32_t destinationID = 0;
  int32_t childCount = 0;
  int32_t topLevel = 0;  // 1 for a bookmark directly under the document
};

class VKBookmark : public VKModelObject<VKBookmarkRec> {
 protected:
  ~VKBookmark() override = default;
};

// Appends childID to the parent's child list (made with element size 4 and
// grow step 64 when missing) and sets the child count. 0, -1 for a null
// parent, or kVKStatusMemoryFull.
int32_t VKAddBookmarkChild(VKBookmark *parent, int32_t childID);
