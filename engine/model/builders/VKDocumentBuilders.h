#pragma once

// The builders every reader without layers, master spreads or spreads of its
// own uses: each makes what it needs first when it is missing, so any of
// them may be called on an empty document. The returned objects are
// borrowed: the dictionary or list that holds them keeps the only reference.
// A layer id of 0 means the active layer.

#include <cstdint>

class VKDocLayer;
class VKPageItem;
class VKSpread;
class VKSpreadLayer;
struct VKSpreadRec;
struct VKDocumentDataRec;

namespace vkReader {
class VKDocument;
}

// One document layer named "Layer <n>" in the interface language.
VKDocLayer *VKAddDefaultLayer(vkReader::VKDocument *reader);
// One master spread with its prefix letter, base name, pages and spread
// layers; two pages when facing.
VKSpread *VKAddMasterSpread(vkReader::VKDocument *reader, bool facing);
// Marks the spread record as a master of one page, or two in a facing-pages
// document, with its binding, the prefix letter of its place among the
// masters ("A", "B" …) and the localized base name.
void VKMakeMasterSpreadRecord(VKSpreadRec *record, bool facing);
// One document spread below the previous ones with one centred page.
VKSpread *VKAddSpread(vkReader::VKDocument *reader);
// A new layer with its spread layers on every master spread and spread;
// null when no layer could be made.
VKDocLayer *VKAddLayerToAllSpreads(vkReader::VKDocument *reader);
// Appends the item layer and the guide layer of a document layer to the
// spread; nothing for a null spread.
void VKAddSpreadLayer(vkReader::VKDocument *reader, VKSpread *spread, int32_t layerID);
// The first pages of a new spread (a null spread means master spread 0);
// on a master this is the master-page step (VKAddMasterPages).
void VKAddInitialPages(vkReader::VKDocument *reader, VKSpread *spread, int32_t layerID);
// One more page on the spread, placed by its side on facing-pages
// documents; null for a null spread.
VKPageItem *VKAddPageToSpread(vkReader::VKDocument *reader, VKSpread *spread, int32_t layerID);

// A rectangle frame appended to an item layer of the spread, with a new id,
// its spread, layer and first page, moved by singlePageX when pages do not
// face (a single page is centred on its spread). Its bounds are the
// caller's to set; VKFinishPlainFrame completes it. Borrowed like the
// builders' results.
VKPageItem *VKAppendRectangleFrame(VKDocumentDataRec *rec, VKSpread *spread, VKSpreadLayer *layer,
                                   double singlePageX);

// No fill, stroke or gap, visible, and the item's attribute dictionary made
// from its record.
void VKFinishPlainFrame(VKDocumentDataRec *rec, VKPageItem *frame);
