#pragma once

// Which page item lies under a point of the document view: the spread's
// layers from the top, each layer's items from the front. Text frames,
// groups and graphic frames can be hit; lines, ovals and polygons never
// are, nor hidden layers and invisible items. Points and the items' box
// rectangles are in document-view coordinates. 0 stands for nothing.

#include <cstdint>

#include "engine/foundation/geometry/VKPoint.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

// A bit of the document record's view flag word: while it is set the page
// views ignore clicks.
inline constexpr uint32_t kDVViewFlagClicksDisabled = 1u << 16;

// What a text frame test looks at.
enum VKHitTestTextFrameMode : int32_t {
  kVKHitTestFrameRect = 0,        // the frame's own rectangle
  kVKHitTestAnchoredObjects = 1,  // the objects anchored in its text
};

// The id under the point on any layer of the spread. With command and a
// selected object (the document's selectedObjectID), a click on the selected
// object reaches the object behind it (in a group: the next member under the
// point).
uint32_t VKHitTestSpreadLayer(vkReader::VKDocument *document, VKSpread *spread,
                              VKSpreadLayer *spreadLayer, bool command, VKPoint point);
// The id of the item, or of one of its members or contained items, under
// the point.
uint32_t VKHitTestItem(VKPageItem *item, VKPoint point);
uint32_t VKHitTestTextFrame(VKPageItem *item, int32_t mode, VKPoint point);
