// The document's layers: the list of the document object and one layer
// object each. A layer whose object is missing gets a default layer under
// its id, so that the page items that name it keep a layer.

#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::kCorruptData;

namespace {

// The code reported when neither the document's list nor a search by class gives a layer id.
constexpr int32_t kCorruptLayersList = 15;
// Looks at the lowest bit alone, so a value of 2 sets nothing. It never clears a bit, which is
// enough for a layer record that has just been made.
void setLayerFlag(VKDocLayerRec *record, uint32_t bit, int16_t value) {
  if (value & 1) record->flags |= bit;
}

}  // namespace

// Runs once per document: an existing layer dictionary ends it. As readLayer creates that
// dictionary when it is absent, a direct call to readLayer has to come after this one, or the list
// would not be read.
void IDSpreadReader::readLayers() {
  if (context_.dataRec()->layers != nullptr) return;
  IDPacket *list = InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kLayerList);
  VKRef<VKData> ids;
  // The document's own list is preferred. Without it, the ids of the file's layer objects are
  // used, if there is a file manager to ask.
  if (objects_.hasPacketData(list)) {
    ids = VKRef<VKData>::adopt(objects_.readIDList(list->data.get(), list->data->readUInt32()));
  } else if (context_.fileMgr) {
    ids =
        VKRef<VKData>::adopt(context_.fileMgr->objectIdsOfClass(vkInDesignClass::kLayer, nullptr));
  }
  // The ids are packed as four-byte integers, so 12 bytes hold 3 layers.
  const int64_t count = ids ? ids->length() / 4 : 0;
  if (count == 0) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                       kCorruptLayersList, nullptr);
    return;
  }
  context_.dataRec()->layers = new VKBinaryDict(count, 8);
  for (int64_t index = 0; index < count; ++index) {
    const int32_t id = reinterpret_cast<const int32_t *>(ids->bytes())[index];
    // An id of 0 ends the list; ids after it are not read.
    if (id == 0) break;
    readLayer(id);
  }
  // Read after the layers, so the stored active layer replaces whatever readLayer may have set
  // while adding a default layer.
  IDPacket *active = InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kActiveLayer);
  if (objects_.hasPacketData(active))
    context_.dataRec()->ActiveLayer = static_cast<int32_t>(active->data->readUInt32());
}

// Ends in one of three ways: a missing or empty object gives a default layer, an object without a
// layer packet gives none, and a readable packet is filed if its native value is 1.
void IDSpreadReader::readLayer(int32_t layerId) {
  if (context_.dataRec()->layers == nullptr) context_.dataRec()->layers = new VKBinaryDict(4, 8);
  // Taken before the layer is filed, so it is the number of layers already kept. A layer that is
  // not filed leaves no gap: after two kept layers the next gets 2.
  const auto order = static_cast<int32_t>(context_.dataRec()->layers->count());
  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(layerId));
  if (!object || object->count() == 0) {
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorCritical,
                       kCorruptData, "Document Layer");
    if (VKDocLayer *layer = VKAddDefaultLayer(&context_.document)) {
      // The default layer is filed under a fresh id; it stands for this one,
      // so that the page items naming this id find it.
      const int32_t freshId = layer->record.Self;
      context_.dataRec()->layers->removeObjectForKey(freshId);
      auto kept = VKRef<VKDocLayer>::adopt(layer);
      // If the default layer was the active one under its fresh id, the active layer has to follow
      // it to the new id.
      if (context_.dataRec()->ActiveLayer == freshId) context_.dataRec()->ActiveLayer = layerId;
      layer->record.Self = layerId;
      layer->record.orderIndex = order;
      context_.dataRec()->layers->setObjectForKey(layer, layerId, 0, 0);
    }
    return;
  }
  IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), tag::kLayer);
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
  VKDocLayerRec &record = layer->record;
  record.Self = layerId;
  record.orderIndex = order;
  setLayerFlag(&record, kVKDocLayerLocked, data->readUInt16());
  setLayerFlag(&record, kVKDocLayerVisible, data->readUInt16());
  // Older files have no printable word. Reading one would shift all later fields by two bytes, so
  // the layer is simply marked printable.
  if (context_.versionCode >= kVersion5) {
    setLayerFlag(&record, kVKDocLayerPrintable, data->readUInt16());
  } else {
    record.flags |= kVKDocLayerPrintable;
  }
  setLayerFlag(&record, kVKDocLayerLockGuides, data->readUInt16());
  setLayerFlag(&record, kVKDocLayerShowGuides, data->readUInt16());
  record.LayerColor = static_cast<int32_t>(data->readUInt32());
  VKGetStockColorRGB(context_.dataRec(), record.LayerColor, record.layerColor);
  record.nativeValues[0] = data->readUInt16();
  setLayerFlag(&record, kVKDocLayerExpendable, data->readUInt16());
  record.Name = VKRef<VKString>::adopt(objects_.readString(data));
  if (context_.versionCode >= kVersion3)
    setLayerFlag(&record, kVKDocLayerIgnoreWrap, data->readUInt16());
  record.flags |= kVKDocLayerUI;
  // Tested after all fields are read. With any other value the layer is not filed and is released
  // when the method returns.
  if (record.nativeValues[0] != 1) return;
  if (record.Name->length() == 0) {
    // Page items name the layer by id: file it under a name of its own.
    const std::string name = "Layer " + std::to_string(order + 1);
    record.Name = VKRef<VKString>::adopt(new VKString(name.c_str()));
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, kCorruptData,
                       "Document Layer");
  }
  context_.dataRec()->layers->setObjectForKey(layer.get(), layerId, 0, 0);
}

}  // namespace vkReader
