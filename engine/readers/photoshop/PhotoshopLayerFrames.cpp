// The frames of Photoshop layers, the fonts and fill colours of type layers,
// and the document's image list.

#include <cmath>
#include <cstring>

#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKPlaceImageFromStream.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/swatches/VKColorNames.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopFonts.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace {

using vkReader::PhotoshopReader;

// The 64-bit literal is needed because a shift by 37 does not fit a 32-bit int.
constexpr uint64_t kItemImageListEntry = 1ull << 37;

// Stock CMYK names: their flag on the swatch, and the swatch id (an index
// into the document's standard ids, or a fixed id).
struct StockName {
  // Compared whole with strcmp, so a row matches only when it is spelled exactly as
  // VKColorRecordStandardName writes the name.
  const char *name;
  uint32_t flag;
  int standardIndex;  // -1: the fixed id
  int32_t fixedID;
};

// "C=0 M=100 Y=0 K=0" gets flag 0x10 and the id in standardSwatchIDs[4], while "C=15 M=100 Y=100
// K=0" gets flag 0x100 and the fixed id 22.
constexpr StockName kStockNames[] = {
    {"C=100 M=0 Y=0 K=0", 0x8, 3, 0},      {"C=0 M=100 Y=0 K=0", 0x10, 4, 0},
    {"C=0 M=0 Y=100 K=0", 0x20, 5, 0},     {"C=15 M=100 Y=100 K=0", 0x100, -1, 22},
    {"C=75 M=5 Y=100 K=0", 0x200, -1, 23}, {"C=100 M=90 Y=10 K=0", 0x400, -1, 21},
};

// Matches by layer id, not by position in the list. Null means the spread has no layer list or
// none of its layers is the active one, and VKAddLayerFrame then adds no frame.
VKSpreadLayer *activeSpreadLayer(VKDocumentDataRec *rec, VKSpread *spread) {
  if (!spread->record.itemLayers) return nullptr;
  VKArray *layers = spread->record.itemLayers.get();
  for (int64_t index = 0; index < layers->count(); ++index) {
    auto *candidate = static_cast<VKSpreadLayer *>(layers->objectAtIndex(index));
    if (candidate != nullptr && candidate->record.layerID == rec->ActiveLayer) return candidate;
  }
  return nullptr;
}

}  // namespace

VKPageItem *VKAddLayerFrame(PhotoshopReader *reader, const PhotoshopLayerRec *layer) {
  if (reader == nullptr || reader->dataRec == nullptr) return nullptr;
  VKDocumentDataRec *rec = reader->dataRec;
  auto *spread = static_cast<VKSpread *>(rec->currentSpread);
  if (spread == nullptr) return nullptr;
  VKSpreadLayer *spreadLayer = activeSpreadLayer(rec, spread);
  if (spreadLayer == nullptr) return nullptr;
  const PhotoshopDocInfo &info = reader->docInfo();
  VKPageItem *frame = VKAppendRectangleFrame(rec, spread, spreadLayer, -(info.widthPoints / 2));
  if (frame == nullptr) return nullptr;
  VKPageItemRec &item = frame->record;
  // The record holds its own address, so a plain copy of it would still point at this frame's
  // record.
  item.self = &item;

  const double scale = info.pointsPerPixel;
  const double halfHeight = info.heightPoints / 2;
  if (layer != nullptr) {
    // The order is top, left, bottom, right, in points, with vertical zero at the middle of the
    // document and horizontal zero at its left edge. At 0.5 points per pixel and a height of 400
    // points, a layer with top 100, left 40, bottom 300, right 240 gets -150, 20, -50, 120.
    item.geometricBounds = VKRect{layer->top * scale - halfHeight, layer->left * scale,
                                  layer->bottom * scale - halfHeight, layer->right * scale};
  } else {
    // Without a layer the frame covers the whole document.
    item.geometricBounds = VKRect{-halfHeight, 0, halfHeight, info.widthPoints};
  }
  item.visibleBounds = item.geometricBounds;

  VKFinishPlainFrame(rec, frame);
  return frame;
}

// Needs the layers to be in docInfo already. Each run's colour is resolved through
// VKSwatchForTextColor and the resulting id is written back into the run, so the parsed layers are
// changed as well as the document record.
void VKRegisterTextLayerFontsAndColors(PhotoshopReader *reader) {
  if (reader == nullptr || reader->dataRec == nullptr) return;
  VKDocumentDataRec *rec = reader->dataRec;
  for (const auto &record : reader->docInfo().layers) {
    PhotoshopLayerRec *layer = record.get();
    if (layer == nullptr || !layer->textRec.engineText || layer->textRec.styleRuns.empty())
      continue;
    PhotoshopTextRec &text = layer->textRec;
    for (PhotoshopStyleRun &run : text.styleRuns) {
      // Every font of the layer is entered at every run's size.
      for (PhotoshopFontEntry &font : text.fontSet)
        PhotoshopRegisterTextRunFont(rec, &font, run.properties.fontSize);
      PhotoshopTextColor &fill = run.properties.fillColor;
      // Such a run gets no swatch and keeps its swatchID as it was, but its fonts have been
      // registered by this point.
      if (fill.lastValueIndex == 0) continue;
      VKColorData *swatch = VKSwatchForTextColor(reader, &fill);
      if (swatch == nullptr) continue;
      fill.swatchID = swatch->record.colorID;
      // The swatch is marked used as a text fill (VKMarkSwatchUsed).
      VKMarkColorUsage(rec, nullptr, kVKUseTextFillColor, fill.swatchID, 0, 0, 100);
    }
  }
}

// Finds or creates the swatch for a colour, with the generated name as its identity: a second
// colour that yields the same name gets the first swatch back unchanged, and alpha is not
// compared.
VKColorData *VKSwatchForTextColor(PhotoshopReader *reader, const PhotoshopTextColor *color) {
  if (reader == nullptr || reader->dataRec == nullptr || color == nullptr) return nullptr;
  VKDocumentDataRec *rec = reader->dataRec;
  // 0 RGB, 1 CMYK, 2 Lab: the naming kind and the swatch's space.
  const int32_t space = color->type == 1 ? 0 : color->type == 3 ? 2 : 1;
  double components[4] = {};
  // values[0] is the alpha, so the components start at index 1, and the array must hold at least
  // five values.
  for (int i = 0; i < 4; ++i) components[i] = color->values[i + 1];
  char name[kVKCStringBufferSize];
  VKColorRecordStandardName(name, space, components);

  if (rec->swatches == nullptr) {
    rec->swatches = new VKBinaryDict();
  } else {
    // The dictionary is keyed by colour id, so a search by name has to walk it. Entries that are
    // not colours, or have no name, are passed over.
    for (int64_t index = 0; index < rec->swatches->count(); ++index) {
      auto *swatch = dynamic_cast<VKColorData *>(rec->swatches->objectAtIndex(index));
      if (swatch != nullptr && swatch->record.Name &&
          std::strcmp(swatch->record.Name->cString(), name) == 0)
        return swatch;
    }
  }

  auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &record = swatch->record;
  record.Name = VKRef<VKString>::adopt(new VKString(name));
  for (const StockName &stock : kStockNames) {
    if (std::strcmp(stock.name, name) != 0) continue;
    record.flags |= stock.flag;
    // A standard id that is still 0 falls through to the check below and is replaced by a new one.
    record.colorID =
        stock.standardIndex >= 0 ? rec->standardSwatchIDs[stock.standardIndex] : stock.fixedID;
    break;
  }
  if (record.colorID == 0) record.colorID = VKNextObjectID(rec);
  record.auxID = -1;
  record.baseColorID = 0;
  record.Model = 1;
  record.Space = space;
  if (space == 0) {
    record.colorValueCount = 3;
    // Components come in as fractions: 0.2 is stored as 51.
    for (int i = 0; i < 3; ++i) record.ColorValue[i] = components[i] * 255.0;
  } else if (space == 1) {
    record.colorValueCount = 4;
    // CMYK is stored in percent, so 0.75 becomes 75.
    for (int i = 0; i < 4; ++i) record.ColorValue[i] = components[i] * 100.0;
  } else {
    record.colorValueCount = 3;
    // Lab components are stored unscaled.
    for (int i = 0; i < 3; ++i) record.ColorValue[i] = components[i];
  }
  record.tint = 100;
  record.alpha = color->values[0] * 100.0;
  record.SwatchCreatorID = kVKReaderSwatchCreatorID;
  record.AlternateSpace = kVKReaderSwatchAlternateSpace;
  // Or-ed in, so that a stock flag set above survives.
  record.flags |=
      kVKColorRecordVisible | kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
  record.auxID2 = -1;
  VKNormalizeSpotColorName(&record);
  // Read back from the record after the last step that receives it, so the key agrees with the id
  // the swatch carries.
  const int32_t id = record.colorID;
  rec->swatches->setObjectForKey(swatch.get(), id, kVKValueTypeObject, 0);
  // Looked up again so that the caller gets the dictionary's entry; the local reference ends with
  // this function.
  return dynamic_cast<VKColorData *>(rec->swatches->objectForKey(id));
}

namespace vkReader {

// Rebuilds the document's image list with a single entry. The entry is added even when no picture
// could be placed, so a result of 1 does not mean that an image was decoded.
int32_t PhotoshopReader::collectImages() {
  VKDocumentDataRec *rec = dataRec;
  if (rec == nullptr) return 0;
  // Dropping the old list first keeps a repeated call from piling up entries.
  VKReleaseAndNull(&rec->images);
  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(rec));
  VKInitPageItemRecord(rec, &item->record);
  item->record.itemFlags |= kItemImageListEntry;
  // No decoder here reads Photoshop files: the composite, a TIFF in
  // memory, stands for the file while the reader still has it; else the
  // file itself, which leaves the entry without a picture when it does not
  // decode.
  VKRef<VKInputStream> stream;
  // An empty composite counts as none and falls back to the file path. With neither, the stream
  // stays null and placing is skipped.
  if (info_.compositeImage && info_.compositeImage->length() > 0) {
    stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(info_.compositeImage->bytes(), info_.compositeImage->length(), 0x4D4D));
  } else if (filePath() != nullptr) {
    stream = VKRef<VKInputStream>::adopt(filePath()->openInputStream());
  }
  if (stream) VKPlaceImageFromStream(rec, item.get(), stream.get(), true);
  if (rec->images == nullptr) rec->images = new VKArray();
  rec->images->addObject(item.get());
  return rec->images->count() > 0 ? 1 : 0;
}

}  // namespace vkReader
