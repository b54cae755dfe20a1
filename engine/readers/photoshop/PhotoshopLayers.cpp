// The layer and mask information section: layer records, their additional
// information blocks, their pixels and the groups that enclose them.

#include <algorithm>
#include <cstdlib>

#include "engine/images/PhotoshopText.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace vkReader {

namespace {

constexpr int32_t kStatusNotReadable = -8;
constexpr uint32_t kResourceSignature = PhotoshopKey("8BIM");
constexpr uint32_t kLargeSignature = PhotoshopKey("8B64");
constexpr uint32_t kUnicodeLimit = 1024;

// Keys whose block length is 64-bit in a large-document file.
bool hasWideLength(uint32_t key) {
  static const uint32_t kKeys[] = {
      PhotoshopKey("Alph"), PhotoshopKey("FEid"), PhotoshopKey("FMsk"), PhotoshopKey("FXid"),
      PhotoshopKey("LMsk"), PhotoshopKey("Layr"), PhotoshopKey("Lr16"), PhotoshopKey("Lr32"),
      PhotoshopKey("Mt16"), PhotoshopKey("Mt32"), PhotoshopKey("Mtrn"), PhotoshopKey("PxSD"),
      PhotoshopKey("cinf"), PhotoshopKey("lnk2"), PhotoshopKey("lnk3"), PhotoshopKey("lnkD"),
      PhotoshopKey("lnkE"), PhotoshopKey("lnkd"), PhotoshopKey("lnke"), PhotoshopKey("lyvr"),
      PhotoshopKey("tySh"),
  };
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

bool isAdjustmentKey(uint32_t key) {
  static const uint32_t kKeys[] = {
      PhotoshopKey("GdFl"), PhotoshopKey("PtFl"), PhotoshopKey("SoCo"), PhotoshopKey("blnc"),
      PhotoshopKey("blwh"), PhotoshopKey("brit"), PhotoshopKey("clrL"), PhotoshopKey("curv"),
      PhotoshopKey("expA"), PhotoshopKey("grdm"), PhotoshopKey("hue "), PhotoshopKey("hue2"),
      PhotoshopKey("levl"), PhotoshopKey("mixr"), PhotoshopKey("nvrt"), PhotoshopKey("phfl"),
      PhotoshopKey("post"), PhotoshopKey("selc"), PhotoshopKey("thrs"), PhotoshopKey("vibA"),
  };
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

int64_t roundUp(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

// The name a group is known by: the Unicode name when there is one, since the
// Pascal name is in the writer's code page and cut at 255 bytes.
std::string layerName(const PhotoshopLayerRec &layer) {
  return layer.unicodeName.count > 0 ? PhotoshopUTF8(layer.unicodeName) : layer.name;
}

}  // namespace

int32_t PhotoshopReader::readLayerAndMaskInfo(bool readRecords) {
  if (fileMgr_ == nullptr) return kStatusNotReadable;
  if (info_.offsets.layerAndMask == 0) locateSections();
  if (info_.offsets.layerAndMask == 0) return kStatusNotReadable;
  fileMgr_->seek(info_.offsets.layerAndMask);
  if (fileMgr_->atEnd()) return kStatusNotReadable;
  const int64_t sectionLength =
      isLarge() ? fileMgr_->readInt64() : static_cast<int64_t>(fileMgr_->readUInt32());
  if (sectionLength <= 0) return 0;
  const int64_t start = fileMgr_->position();
  // A section length past the stream's end is cut to what the stream holds.
  const int64_t end = start + std::min(sectionLength, fileMgr_->remaining());
  const int64_t layerInfoLength = roundUp(fileMgr_->readLength(isLarge()), 2);
  const int64_t layerInfoStart = fileMgr_->position();
  // An empty layer information part holds no count.
  int16_t count = 0;
  if (layerInfoLength > 0) count = fileMgr_->readInt16();
  info_.storedLayerCount = count;
  info_.layerCount = std::abs(static_cast<int32_t>(count));
  if (readRecords) {
    for (int32_t index = 0; index < info_.layerCount; ++index) {
      if (fileMgr_->atEnd() || fileMgr_->position() >= end) break;
      if (readLayerRecord() != 0) break;
    }
  }
  info_.offsets.layerChannelData = fileMgr_->position();
  readLayerImages();
  // The global information follows the layer information part, whose length
  // says where: channel data padded to an even length, or channel lengths
  // that do not add up, would otherwise have it read from a wrong place.
  if (layerInfoLength > 0 && layerInfoLength <= end - layerInfoStart) {
    fileMgr_->seek(layerInfoStart + layerInfoLength);
  }
  const int32_t status = readGlobalLayerInfo();
  fileMgr_->seek(end);
  return status;
}

void PhotoshopReader::readLayerMask(PhotoshopLayerRec *layer) {
  layer->maskLength = fileMgr_->readUInt32();
  if (layer->maskLength == 0) return;
  const int64_t start = fileMgr_->position();
  layer->maskTop = fileMgr_->readInt32();
  layer->maskLeft = fileMgr_->readInt32();
  layer->maskBottom = fileMgr_->readInt32();
  layer->maskRight = fileMgr_->readInt32();
  layer->maskDefaultColor = fileMgr_->readByte();
  layer->maskFlags = fileMgr_->readByte();
  if (layer->maskLength == 20) {
    fileMgr_->skip(2);
  } else if ((layer->maskFlags & 0x10) != 0) {
    layer->maskParameters = fileMgr_->readByte();
    if (layer->maskParameters == 0) {
      layer->realFlags = fileMgr_->readByte();
      if (layer->realFlags != 0) {
        layer->realMaskTop = fileMgr_->readInt32();
        layer->realMaskLeft = fileMgr_->readInt32();
        layer->realMaskBottom = fileMgr_->readInt32();
        layer->realMaskRight = fileMgr_->readInt32();
        layer->maskParameters = fileMgr_->readByte();
      }
    }
    if (layer->maskParameters & 1) layer->userMaskDensity = fileMgr_->readByte();
    if (layer->maskParameters & 2) layer->userMaskFeather = fileMgr_->readDouble();
    if (layer->maskParameters & 4) layer->vectorMaskDensity = fileMgr_->readByte();
    if (layer->maskParameters & 8) layer->vectorMaskFeather = fileMgr_->readDouble();
  }
  fileMgr_->seek(start + layer->maskLength);
}

int32_t PhotoshopReader::readLayerRecord() {
  if (fileMgr_ == nullptr) return kStatusNotReadable;
  info_.layers.push_back(std::make_unique<PhotoshopLayerRec>());
  PhotoshopLayerRec *layer = info_.layers.back().get();
  layer->index = static_cast<int32_t>(info_.layers.size());
  layer->top = fileMgr_->readInt32();
  layer->left = fileMgr_->readInt32();
  layer->bottom = fileMgr_->readInt32();
  layer->right = fileMgr_->readInt32();
  layer->channelCount = fileMgr_->readUInt16();
  layer->hasChannelTable = true;
  const int64_t entryBytes = isLarge() ? 10 : 6;
  layer->channels.reserve(
      std::min<int64_t>(layer->channelCount, fileMgr_->remaining() / entryBytes));
  for (uint16_t index = 0; index < layer->channelCount && !fileMgr_->atEnd(); ++index) {
    PhotoshopChannelInfo channel;
    channel.id = fileMgr_->readInt16();
    channel.dataLength = fileMgr_->readLength(isLarge());
    // A length no stream holds is cut to what remains.
    channel.dataLength = std::clamp<int64_t>(channel.dataLength, 0, fileMgr_->streamLength());
    layer->channelDataLength += channel.dataLength;
    layer->channels.push_back(channel);
  }
  layer->blendSignature = fileMgr_->readUInt32();
  if (layer->blendSignature != kResourceSignature) return kStatusNotReadable;
  layer->blendMode = fileMgr_->readUInt32();
  layer->opacity = fileMgr_->readByte();
  layer->clipping = fileMgr_->readByte();
  layer->flags = fileMgr_->readByte();
  layer->filler = fileMgr_->readByte();
  const int64_t extraLength = fileMgr_->readUInt32();
  // Extra data past the stream's end is cut to what the stream holds.
  layer->extraDataEnd = fileMgr_->position() + std::min(extraLength, fileMgr_->remaining());
  readLayerMask(layer);
  layer->blendingRangesLength = static_cast<uint32_t>(roundUp(fileMgr_->readUInt32(), 4));
  fileMgr_->skip(layer->blendingRangesLength);
  const int64_t nameStart = fileMgr_->position();
  layer->name = readPascalString();
  fileMgr_->seek(nameStart + roundUp(fileMgr_->stream()->readByteAt(nameStart) + 1, 4));

  while (true) {
    if (fileMgr_->atEnd()) return 0;
    // Extra data that ends with the name holds no blocks: a signature read
    // there would be the next record's first bytes.
    if (fileMgr_->position() >= layer->extraDataEnd) {
      fileMgr_->seek(layer->extraDataEnd);
      return 0;
    }
    // Large documents mark some blocks "8B64"; they are laid out as "8BIM"
    // blocks, and ending the record there would lose the blocks after them.
    const uint32_t signature = fileMgr_->readUInt32();
    if (signature != kResourceSignature && signature != kLargeSignature) return 0;
    const uint32_t key = fileMgr_->readUInt32();
    const int64_t length = fileMgr_->readLength(isLarge() && hasWideLength(key));
    const int64_t dataStart = fileMgr_->position();
    // Handlers read within the record's extra data.
    const int64_t blockLength =
        std::max<int64_t>(0, std::min(length, layer->extraDataEnd - dataStart));
    const int64_t blockEnd = dataStart + blockLength;
    if (key == PhotoshopKey("luni")) {
      readUnicodeString(&layer->unicodeName);
    } else if (key == PhotoshopKey("lnsr")) {
      layer->nameSource = fileMgr_->readUInt32();
    } else if (key == PhotoshopKey("lyid")) {
      layer->layerID = fileMgr_->readUInt32();
    } else if (key == PhotoshopKey("lsct")) {
      layer->hasSectionDivider = blockLength > 4 ? 1 : 0;
      // The divider's type is kept as well: the groups are told by it (see
      // assignLayerGroups).
      if (blockLength >= 4) layer->sectionType = fileMgr_->readUInt32();
    } else if (key == PhotoshopKey("knko")) {
      layer->knockout = fileMgr_->readByte();
    } else if (key == PhotoshopKey("lspf")) {
      layer->protection = fileMgr_->readUInt32();
    } else if (key == PhotoshopKey("TySh")) {
      readTypeLayer(layer, blockLength);
    } else if (key == PhotoshopKey("PlLd") || key == PhotoshopKey("plLd")) {
      layer->placedKey = key;
      layer->placedType = fileMgr_->readUInt32();
      if (layer->placedType == PhotoshopKey("plcL")) {
        fileMgr_->skip(4);
        layer->placedID = readPascalString();
      }
    } else if (key == PhotoshopKey("SoLd") || key == PhotoshopKey("SoLE")) {
      layer->placedKey = key;
      layer->placedType = fileMgr_->readUInt32();
      if (layer->placedType == PhotoshopKey("soLD")) {
        fileMgr_->skip(8);
        parseDescriptor(layer, blockLength - 12);
      }
    } else if (key == PhotoshopKey("shmd")) {
      if (blockLength > 72) {
        if (auto prompt = readGenerativePrompt(blockLength))
          layer->generativePrompt = std::move(prompt);
      }
    } else if (isAdjustmentKey(key)) {
      layer->adjustmentKey = key;
    }
    fileMgr_->seek(blockEnd);
    if (blockEnd >= layer->extraDataEnd) {
      fileMgr_->seek(layer->extraDataEnd);
      return 0;
    }
  }
}

int32_t PhotoshopReader::readLayerImages() {
  if (fileMgr_ == nullptr) return 0;
  for (const auto &record : info_.layers) {
    PhotoshopLayerRec *layer = record.get();
    if (!layer->hasChannelTable) continue;
    const int64_t next = fileMgr_->position() + layer->channelDataLength;
    const int64_t width = int64_t{layer->right} - layer->left;
    const int64_t height = int64_t{layer->bottom} - layer->top;
    // A layer with empty or inverted bounds has no pixels to make an image
    // of; its channel data are passed over all the same.
    if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX) {
      layer->image = VKRef<VKData>::adopt(
          readImageData(static_cast<int32_t>(width), static_cast<int32_t>(height), layer));
    }
    fileMgr_->seek(next);
  }
  return 0;
}

// Groups are told by the section divider's type (1 and 2 an open or closed
// group, 3 its end marker) rather than by the name source and the
// "</Layer group>" name: writers leave out the name source on plain layers,
// which would make every such layer close the group around it, and the end
// marker's name is localised.
void PhotoshopReader::assignLayerGroups() {
  std::vector<std::string> open;
  for (auto record = info_.layers.rbegin(); record != info_.layers.rend(); ++record) {
    PhotoshopLayerRec &layer = **record;
    const bool divider = layer.hasSectionDivider != 0 || layer.sectionType != 0;
    if (divider && (layer.sectionType == 1 || layer.sectionType == 2)) {
      open.push_back(layerName(layer));
    } else if (divider && layer.sectionType == 3) {
      if (!open.empty()) open.pop_back();
    } else {
      layer.groupPath = open;
    }
  }
}

uint32_t PhotoshopReader::readUnicodeString(VKUniStr1024 *destination) {
  const uint32_t count = fileMgr_->readUInt32();
  const uint32_t kept = std::min(count, kUnicodeLimit);
  destination->count = 0;
  for (uint32_t index = 0; index < kept && !fileMgr_->atEnd(); ++index) {
    destination->units[destination->count++] = static_cast<char16_t>(fileMgr_->readUInt16());
  }
  if (destination->count > 0 && destination->units[destination->count - 1] == 0)
    --destination->count;
  destination->units[destination->count] = 0;
  if (count > kept) fileMgr_->skip(2 * int64_t{count - kept});
  return count;
}

PhotoshopLayerRec *PhotoshopReader::findLayerByUniqueID(const std::string &uniqueID) {
  if (uniqueID.empty()) return nullptr;
  for (const auto &layer : info_.layers) {
    if (layer->placedID == uniqueID) return layer.get();
  }
  return nullptr;
}

}  // namespace vkReader
