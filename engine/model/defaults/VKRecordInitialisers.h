#pragma once

// The values of fresh model records whose neutral value is not zero:
// identity transforms, unset ids, scales of 1 and percentages of 100, the
// pasteboard of a spread and the document's frame defaults.

struct VKAnchoredObjectSettingRec;
struct VKBaselineFrameGridOption;
struct VKBaselineFrameGridRec;
struct VKDocumentDataRec;
struct VKLinkFileInfoRec;
struct VKPageItemRec;
struct VKPicBoxRec;
struct VKRect;
struct VKSpreadLayerRec;
struct VKSpreadRec;

// Also sets the document's MinimumSpaceAboveAndBelow to 72 when it is 0 or
// less.
void VKInitSpreadRecord(VKDocumentDataRec *rec, VKSpreadRec *spread);
void VKInitSpreadLayerRecord(VKDocumentDataRec *rec, VKSpreadLayerRec *layer);
void VKInitPageItemRecord(VKDocumentDataRec *rec, VKPageItemRec *item);
// A frame's baseline grid of the given option's five values (not marked
// present), and the option set from a grid's five values.
VKBaselineFrameGridRec VKBaselineFrameGridOf(const VKBaselineFrameGridOption &option);
void VKSetBaselineFrameGridOption(VKBaselineFrameGridOption *option,
                                  const VKBaselineFrameGridRec &grid);
// The document's baseline frame grid of text frames, as an item's grid
// (value 0: not set on the item).
VKBaselineFrameGridRec VKDocumentBaselineFrameGrid(const VKDocumentDataRec &rec);
// Layout constraints 1 (not 2 as for a page item).
void VKInitPicBoxRecord(VKDocumentDataRec *rec, VKPicBoxRec *box);
void VKInitLinkFileInfoRecord(VKDocumentDataRec *rec, VKLinkFileInfoRec *link);
void VKInitAnchoredObjectSettingRecord(VKDocumentDataRec *rec, VKAnchoredObjectSettingRec *setting);

// The page of a document without a size of its own: Letter for English (or
// an unset language type), A4 for every other interface language.
void VKDefaultPageRect(VKRect *rect);
