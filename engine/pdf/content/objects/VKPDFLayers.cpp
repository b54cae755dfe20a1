/*
 * Turns the layers a PDF names into document layers. Each named record is matched to an existing
 * layer or gets a new one, and its id is written back into the record; optional-content property
 * lists go through the same matching by way of a temporary record. Scans under recognised text get
 * a separate layer that name matching steps around. The steps share the content state (whether the
 * first layer is taken, the OCR layer's id and whether it goes first) and the order index stored
 * on each layer, so the final ordering has to run after all matching.
 */
#include "engine/pdf/content/objects/VKPDFLayers.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/objects/VKPDFPropertyList.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

constexpr int32_t kFirstLayerColor = 24;
constexpr int64_t kLayerGrowStep = 64;

VKDocLayer *layerAt(const VKBinaryDict *layers, int64_t index) {
  return static_cast<VKDocLayer *>(layers->objectAtIndex(index));
}

// A layer without a name matches nothing, not even an empty name.
bool nameEquals(const VKDocLayer *layer, const VKUniStr1024 &name) {
  if (layer == nullptr || !layer->record.Name) return false;
  VKUniStr1024 text = {};
  layer->record.Name->getUniStr(&text);
  return VKUniStrCompare(&text, &name) == 0;
}

void setName(VKDocLayer *layer, const VKUniStr1024 &name) {
  layer->record.Name = VKRef<VKString>::adopt(new VKString(&name));
}

// Clears the bit as well as setting it, so a layer taken over from the document follows the record
// in both directions.
void setVisible(VKDocLayer *layer, uint32_t recordFlags) {
  if ((recordFlags & kVKPDFLayerVisible) != 0) {
    layer->record.flags |= kVKDocLayerVisible;
  } else {
    layer->record.flags &= ~kVKDocLayerVisible;
  }
}

bool hasName(const VKDocLayer *layer) {
  return layer != nullptr && layer->record.Name && layer->record.Name->length() > 0;
}

// Removes the spread layers of a layer from every spread of the dictionary.
void removeSpreadLayers(const VKBinaryDict *spreads, int32_t layerId) {
  for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(index));
    if (spread == nullptr) continue;
    for (VKArray *list : {spread->record.itemLayers.get(), spread->record.guideLayers.get()}) {
      // Runs backwards because a removal shifts the later entries down; going forwards would step
      // over the entry after each removed one. A missing list starts at -1 and is passed over.
      for (int64_t position = list != nullptr ? list->count() - 1 : -1; position >= 0; --position) {
        auto *layer = static_cast<VKSpreadLayer *>(list->objectAtIndex(position));
        if (layer != nullptr && layer->record.layerID == layerId)
          list->removeObjectAtIndex(position);
      }
    }
  }
}

}  // namespace

void VKPDFMatchLayer(VKPDFContext *context, VKPDFLayerRecord *record) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr || record == nullptr || record->name.count == 0 || record->layerId != 0)
    return;
  // A document may come without a layer dictionary; the tests release it on purpose.
  if (document->layers == nullptr) document->layers = new VKBinaryDict();
  VKBinaryDict *layers = document->layers;
  VKPDFContentState &state = *context->content;
  const bool visible = (record->flags & kVKPDFLayerVisible) != 0;
  // The content drawn outside any group goes to the document's default
  // layer: a hidden group leaves it to that content, so that a document
  // without layers gets its default layer before the hidden one.
  if (!visible && layers->count() == 0) VKAddDefaultLayer(context->owner);
  bool defaultSeen = false;
  for (int64_t index = 0; index < layers->count(); ++index) {
    VKDocLayer *layer = layerAt(layers, index);
    // The OCR layer is neither taken over nor reused, even by a group that happens to have its
    // name.
    if (layer == nullptr || layer->record.Self == state.ocrLayerId) continue;
    if (state.firstLayerTaken == 0 && !defaultSeen) {
      // The first shown group takes over the default layer.
      defaultSeen = true;
      // With one existing layer, a hidden "Images" passes over index 0 here and ends up with a new
      // layer at index 1; a shown "Text" coming later still takes index 0.
      if (!visible) continue;
      state.firstLayerTaken = 1;
      if (!nameEquals(layer, record->name)) setName(layer, record->name);
    } else {
      // Two groups of one name, one shown and one hidden, cannot share a
      // layer: the one read last would show or hide the other's content.
      if (!nameEquals(layer, record->name) ||
          ((layer->record.flags & kVKDocLayerVisible) != 0) != visible) {
        continue;
      }
    }
    record->layerId = layer->record.Self;
    // Changes something only for a layer taken over: one reused by name already has this
    // visibility.
    setVisible(layer, record->flags);
    // The order is the position in the dictionary, not the moment of matching, so reusing a layer
    // gives it the same value again.
    layer->record.orderIndex = static_cast<int32_t>(index);
    return;
  }
  VKDocLayer *layer = VKAddDefaultLayer(context->owner);
  if (layer == nullptr) return;
  // The first layer a shown group makes is the document's default layer:
  // a later group does not take it over.
  if (visible && layers->count() == 1) state.firstLayerTaken = 1;
  setName(layer, record->name);
  layer->record.secondID = layer->record.Self;
  setVisible(layer, record->flags);
  // The new layer is taken to be the last entry, so this equals the index a later match of the
  // same name would store.
  layer->record.orderIndex = static_cast<int32_t>(layers->count() - 1);
  record->layerId = layer->record.Self;
}

void VKPDFLayerForProperties(VKPDFContext *context, VKPDFProperties *properties) {
  if (properties == nullptr || properties->layerId != 0) return;
  VKPDFLayerRecord record;
  record.name = properties->groupName;
  // The list's visibility number becomes the flag bit, since matching compares visibility as well
  // as name.
  record.flags = properties->visibility != 0 ? kVKPDFLayerVisible : 0;
  VKPDFMatchLayer(context, &record);
  properties->layerId = record.layerId;
}

void VKPDFMakeOCRLayer(VKPDFContext *context, bool onTop) {
  if (VKPDFOwnerData(context) == nullptr) return;
  VKPDFContentState &state = *context->content;
  // The stored id doubles as the made-once mark. When making the layer fails it stays 0, and a
  // later call tries again.
  if (state.ocrLayerId != 0) return;
  VKDocLayer *layer =
      onTop ? VKAddDefaultLayer(context->owner) : VKAddLayerToAllSpreads(context->owner);
  if (layer == nullptr) return;
  VKDocLayerRec &record = layer->record;
  state.ocrLayerId = record.Self;
  char name[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedOCRImages, name);
  // The name depends on the interface language, so the layer is recognised by its id everywhere
  // else.
  record.Name = VKRef<VKString>::adopt(new VKString(name));
  record.secondID = record.Self;
  record.flags |= kVKDocLayerNativeFlag;
}

// Builds a second dictionary in the wanted order and swaps it in, since the order of entries is
// the order of layers. A layer not taken into it is gone from the document after the swap.
void VKPDFOrderLayers(VKPDFContext *context) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr || document->layers == nullptr || document->layers->count() < 2) return;
  VKBinaryDict *layers = document->layers;
  const VKPDFContentState &state = *context->content;
  const int64_t count = layers->count();
  auto *ordered = new VKBinaryDict(count, kLayerGrowStep);
  auto take = [&](VKDocLayer *layer) {
    VKDocLayerRec &record = layer->record;
    // The count before insertion is the layer's own position, so colours run 24, 25, 26 in the
    // final order. Inserting first would shift them all by one.
    record.LayerColor = static_cast<int32_t>(ordered->count()) + kFirstLayerColor;
    VKGetStockColorRGB(document, record.LayerColor, record.layerColor);
    ordered->setObjectForKey(layer, record.Self, 0, 0);
  };
  // Without ocrLayerFirst the OCR layer is not taken here, and the loop below passes it over as
  // well, so it is left out of the new dictionary.
  if (state.ocrLayerId != 0 && state.ocrLayerFirst != 0) {
    if (auto *ocr = static_cast<VKDocLayer *>(layers->objectForKey(state.ocrLayerId))) take(ocr);
  }
  for (int64_t order = 0; order < count; ++order) {
    // Looks for the layer holding this order value and takes at most one, then goes on to the next
    // value. Gaps in the values do no harm; a value outside 0 to count - 1 is not found.
    for (int64_t index = 0; index < count; ++index) {
      VKDocLayer *layer = layerAt(layers, index);
      if (!hasName(layer) || layer->record.orderIndex != order ||
          layer->record.Self == state.ocrLayerId)
        continue;
      take(layer);
      break;
    }
  }
  // When no layer has a name the order is empty; the document then keeps
  // its layers, which its items are on, rather than losing every layer.
  if (ordered->count() > 0) {
    layers->release();
    document->layers = ordered;
  } else {
    ordered->release();
  }
  // The OCR layer was left out of the order, so the spread layers pointing to its id go too, on
  // master spreads and ordinary spreads alike.
  if (state.ocrLayerId != 0 && state.ocrLayerFirst == 0) {
    removeSpreadLayers(document->masterSpreads, state.ocrLayerId);
    removeSpreadLayers(document->spreads, state.ocrLayerId);
  }
}
