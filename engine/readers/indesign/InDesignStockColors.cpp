// The UI colour list of an InDesign document: the 37 named stock colours,
// then the custom colours the document defines. Layers, guides, grids, tags
// and pages name their colours by ids into this list.

#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDSwatchReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

namespace {

constexpr int32_t kOlderBaseID = 21;
constexpr int32_t kNewerBaseID = 24;

VKStockColor *namedStockColor(int32_t id, int row) {
  auto *color = new VKStockColor();
  color->stockID = id;
  color->reservedID = 0;
  const VKStockColorTableRow &entry = VKStockColorTable[row];
  std::strncpy(color->name, entry.name, VKStockColor::kNameCapacity - 1);
  color->rgb[0] = static_cast<uint16_t>(entry.red * 65535);
  color->rgb[1] = static_cast<uint16_t>(entry.green * 65535);
  color->rgb[2] = static_cast<uint16_t>(entry.blue * 65535);
  return color;
}

uint16_t componentFrom255(double value) {
  const double scaled = value / 255 * 65535;
  if (!(scaled > 0)) return 0;
  return scaled >= 65535 ? 65535 : static_cast<uint16_t>(scaled);
}

void replaceList(VKDocumentDataRec *rec) {
  VKReleaseAndNull(&rec->stockColors);
  rec->stockColors = new VKArray(45, 8);
}

}  // namespace

void IDSwatchReader::buildDefaultStockColors() {
  const int32_t base = context_.versionCode >= kVersion5 ? kNewerBaseID : kOlderBaseID;
  context_.dataRec()->uiColorBase = base;
  context_.dataRec()->uiColorBaseCopy = kNewerBaseID;
  replaceList(context_.dataRec());
  for (int row = 0; row < kVKStockColorCount; ++row) {
    VKStockColor *color = namedStockColor(base + row, row);
    context_.dataRec()->stockColors->addObject(color);
    color->release();
  }
}

void IDSwatchReader::readStockColors() {
  buildDefaultStockColors();
  IDPacket *packet = InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kColorList);
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  const int32_t count = parts::readCount(data);
  replaceList(context_.dataRec());
  const auto firstID = static_cast<int32_t>(data->readUInt32());
  data->skip(-4);
  // An empty list has no first id (the word read is whatever follows), so
  // the base id stays.
  if (count > 0 && context_.dataRec()->uiColorBase != firstID)
    context_.dataRec()->uiColorBase = firstID;

  for (int32_t position = 0; position < count && data->length() - data->position() >= 4;
       ++position) {
    const auto id = static_cast<int32_t>(data->readUInt32());
    if (position < kVKStockColorCount) {
      VKStockColor *color = namedStockColor(id, position);
      context_.dataRec()->stockColors->addObject(color);
      color->release();
      continue;
    }
    auto *color = new VKStockColor();
    color->stockID = id;
    color->reservedID = -1;
    // Custom colours without a readable colour object keep "Light Blue".
    const VKStockColorTableRow &fallback = VKStockColorTable[0];
    color->rgb[0] = static_cast<uint16_t>(fallback.red * 65535);
    color->rgb[1] = static_cast<uint16_t>(fallback.green * 65535);
    color->rgb[2] = static_cast<uint16_t>(fallback.blue * 65535);
    if (context_.fileMgr) {
      auto object = VKRef<IDMarkerPacket>::adopt(context_.fileMgr->readObject(id, false));
      if (object) {
        auto record = VKRef<VKColorData>::adopt(new VKColorData());
        readColorRecord(object.get(), record.get());
        // Only a record that the colour reader filled for this object (its
        // id set) gives the RGB; otherwise "Light Blue" stays.
        if (record->record.colorID == object->objectId()) {
          for (int component = 0; component < 3; ++component) {
            color->rgb[component] = componentFrom255(record->record.ColorValue[component]);
          }
        }
      }
    }
    context_.dataRec()->stockColors->addObject(color);
    color->release();
  }
}

}  // namespace vkReader
