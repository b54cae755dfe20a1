#pragma once

// The effective transparency settings of page items and of the graphics
// inside frames, and a page item's drop shadow written back as attributes.

#include "engine/model/attributes/VKTransparencySettings.h"

struct VKDocumentDataRec;
struct VKPageItemRec;
struct VKPicBoxRec;

// The settings of the item's object style (when the document has one under
// the item's AppliedObjectStyle), else the document's page-item defaults,
// overlaid with the item's own attributes.
void VKResolveItemTransparency(const VKDocumentDataRec *document, const VKPageItemRec *item,
                               VKTransparencySettings *settings);

// The document's default settings overlaid with the picture's attributes.
void VKResolvePictureTransparency(const VKDocumentDataRec *document, const VKPicBoxRec *picture,
                                  VKTransparencySettings *settings);

// Writes every field of the drop shadow into the item's attribute
// dictionary, giving the item an empty one first when it has none.
void VKWriteDropShadowAttributes(VKPageItemRec *item, const VKDropShadowSetting *shadow);
