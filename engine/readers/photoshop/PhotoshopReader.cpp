/*
 * Reads a Photoshop document section by section from one stream into info_ and the document's data
 * record. openFile() supplies the stream, then read() runs the header, the section offsets, the
 * colour data, the resources, the layers and the flattened image in that order, and stops at the
 * first failure or when cancelled. The order matters because later sections depend on the version,
 * size and colour mode from the header. Sections are found through info_.offsets, where 0 means
 * not located and -1 means that the section starts the stream, which lets the colour data and the
 * resources be read alone.
 */
#include "engine/readers/photoshop/PhotoshopReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/images/PhotoshopText.h"
#include "engine/images/PhotoshopVersion.h"
#include "engine/images/VKImageBytes.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKJPEGHeader.h"

// 2^28 is 268,435,456 pixels, as many as an image of 16,384 by 16,384. It is a variable, so the
// limit can be changed while the program runs.
int64_t gPhotoshopMaxPixels = int64_t{1} << 28;

namespace vkReader {

namespace {

using vk_image_bytes::big16;
using vk_image_bytes::big32;
using vk_image_bytes::fits;

// The status for input that is missing, too short or damaged, as opposed to a cancelled read.
constexpr int32_t kStatusNotReadable = -8;
// The fields readHeader takes: 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes.
constexpr int64_t kHeaderLength = 26;
// One length byte and up to 63 characters.
constexpr int64_t kDuotoneNameField = 64;
// Counted in UTF-16 units, so a name may take up to 128 bytes.
constexpr int32_t kLongestVersionName = 64;
constexpr int64_t kDisplayInfoEntry = 14;

// The version estimate in one scale, major x 256: the resource-id bands
// and the writer names give small numbers for majors.
int32_t scaledVersion(int32_t value) { return value >= 256 ? value : value * 256; }

VKRef<VKData> copyBytes(const uint8_t *bytes, int64_t count) {
  return VKRef<VKData>::adopt(new VKData(bytes, count));
}

// The numbers of image resources: big-endian, or little-endian inside a
// little-endian stream whose resources say so.
struct ResourceOrder {
  // Chosen once for a whole section, from its first signature, and then used for every number in
  // it.
  bool little = false;
  uint32_t u16(const uint8_t *p) const { return little ? vk_image_bytes::little16(p) : big16(p); }
  uint32_t u32(const uint8_t *p) const { return little ? vk_image_bytes::little32(p) : big32(p); }
};

// Display-information entries with their three numbers in host order.
void appendDisplayEntry(VKData *list, const uint8_t *entry, ResourceOrder order) {
  // The caller has checked that 14 bytes are there. Only the numbers at 0, 8 and 12 are rewritten;
  // bytes 2 to 7 keep the order of the file. They are moved with memcpy because the entry may lie
  // at any address.
  uint8_t copy[kDisplayInfoEntry];
  std::memcpy(copy, entry, sizeof copy);
  const auto first = static_cast<uint16_t>(order.u16(entry));
  const uint32_t middle = order.u32(entry + 8);
  const auto last = static_cast<uint16_t>(order.u16(entry + 12));
  std::memcpy(copy, &first, 2);
  std::memcpy(copy + 8, &middle, 4);
  std::memcpy(copy + 12, &last, 2);
  // If the list cannot grow, the entry is left out and the walk goes on.
  if (void *slot = list->appendElements(1, false)) std::memcpy(slot, copy, sizeof copy);
}

VKRef<VKData> newDisplayList() {
  return VKRef<VKData>::adopt(new VKData(kDisplayInfoEntry, 0, 4, 0, true));
}

}  // namespace

double PhotoshopFileMgr::readDouble() {
  const int64_t bits = readInt64();
  // The bits are reinterpreted, not converted: 0x3FF0000000000000 becomes 1.0. The byte order is
  // the one readInt64 applies.
  return std::bit_cast<double>(bits);
}

PhotoshopFileMgr::PhotoshopFileMgr(PhotoshopReader *owner, VKInputStream *stream)
    : owner_(owner), stream_(VKRef<VKInputStream>::retain(stream)) {
  // The stream is used without a null test, which openFile makes first. Its length is taken once
  // here, and the section checks compare with this value.
  streamLength_ = stream_->length();
  stream_->seek(0);
}

PhotoshopReader *PhotoshopReader::create(VKFilePath *path, VKAppPreferences *preferences) {
  return new PhotoshopReader(path, preferences);
}

PhotoshopReader::PhotoshopReader(VKFilePath *path, VKAppPreferences *preferences)
    : VKDocument(path, preferences, kVKDocumentTypePhotoshop), sourcePath_(path) {
  // 0x4D4D marks big-endian data; 0x4949 is the little-endian mark that parseImageResources looks
  // for.
  byteOrder = 0x4D4D;
}

PhotoshopReader::~PhotoshopReader() { closeFile(); }

int32_t PhotoshopReader::openFile(VKInputStream *stream) {
  // Any open file is closed first, so the reader can be opened again. A null stream therefore also
  // leaves it closed.
  closeFile();
  if (stream == nullptr) return -1;  // nothing to read: refused input
  fileMgr_ = new PhotoshopFileMgr(this, stream);
  stream_ = fileMgr_->stream();
  return 0;
}

void PhotoshopReader::closeFile() {
  // stream_ is borrowed from the file manager, so it is cleared before the manager is released and
  // never points to a stream that is gone.
  stream_ = nullptr;
  VKReleaseAndNull(&fileMgr_);
}

int64_t PhotoshopReader::prepareToRead() {
  dataRec->progressTotal = 5;
  if (fileMgr_ != nullptr) {
    stream_ = fileMgr_->stream();
    // With an open file the total is 7 and the count starts again from 0. Without one it is 5 and
    // the steps already done are left alone.
    dataRec->progressTotal += 2;
    dataRec->progressDone = 0;
  }
  return dataRec->progressTotal;
}

int32_t PhotoshopReader::read() {
  startReading(true);
  return readSections();
}

int32_t PhotoshopReader::readSections() {
  if (fileMgr_ == nullptr || stream_ == nullptr) return kStatusNotReadable;
  int32_t status = readHeader();
  if (status != 0) return status;
  // This must follow the header: the version decides whether the layer section's length takes 4 or
  // 8 bytes.
  if ((status = locateSections()) != 0) return status;
  // A cancelled read returns at once, and what the earlier sections stored in info_ stays there.
  if (stepProgress()) return kVKStatusCancelled;
  if ((status = readColorModeData()) != 0) return status;
  if (stepProgress()) return kVKStatusCancelled;
  if ((status = readImageResources()) != 0) return status;
  if (stepProgress()) return kVKStatusCancelled;
  if ((status = readLayerAndMaskInfo(true)) != 0) return status;
  if (stepProgress()) return kVKStatusCancelled;
  // The sections were located once above; locating them again would find
  // the same offsets, so an image-data offset of 0 means there is none.
  // Without image data the layers still get their groups: the layer
  // records are read by now, and ending here without grouping them would
  // leave every layer of a group at the top level of the document.
  if (info_.offsets.imageData == 0 || info_.offsets.imageData >= fileMgr_->streamLength()) {
    assignLayerGroups();
    return 0;
  }
  fileMgr_->seek(info_.offsets.imageData);
  // The result is not turned into a status: a document whose flattened image gives nothing is
  // still read with 0, with its layers.
  info_.compositeImage = VKRef<VKData>::adopt(readImageData(
      static_cast<int32_t>(info_.width), static_cast<int32_t>(info_.height), nullptr));
  if (stepProgress()) {
    // A cancelled read does not keep the flattened image.
    info_.compositeImage = VKRef<VKData>();
    return kVKStatusCancelled;
  }
  assignLayerGroups();
  return 0;
}

int32_t PhotoshopReader::locateSections() {
  if (info_.sectionsLocated) return 0;
  if (fileMgr_ == nullptr) return kStatusNotReadable;
  // Set before any check, so the walk is made once even if it fails. A later call returns 0 at
  // once, which is why the section readers look at their offset and not at this status.
  info_.sectionsLocated = true;
  PhotoshopSectionOffsets &offsets = info_.offsets;
  const int64_t length = fileMgr_->streamLength();
  offsets.header = 0;
  offsets.colorModeData = kHeaderLength;
  fileMgr_->seek(kHeaderLength);
  // Each section must end within the stream: a length that points past it
  // is damage, and the sections after it could not be found.
  const int64_t colourLength = fileMgr_->readUInt32();
  // The offsets point to each section's length field, hence the 4. With no colour data the
  // resources start at 26 + 4 + 0 = 30.
  const int64_t resources = kHeaderLength + 4 + colourLength;
  if (resources > length) return kStatusNotReadable;
  offsets.imageResources = resources;
  fileMgr_->seek(resources);
  // With the resources at 30 and 100 bytes long this gives 134. The sum is made in 64 bits, so a
  // 32-bit length cannot overflow it.
  const int64_t layerAndMask = resources + 4 + fileMgr_->readUInt32();
  if (layerAndMask > length) return kStatusNotReadable;
  offsets.layerAndMask = layerAndMask;
  fileMgr_->seek(layerAndMask);
  int64_t sectionLength = isLarge() ? fileMgr_->readInt64() : fileMgr_->readInt32();
  // A negative length is taken as an empty section.
  if (sectionLength < 0) sectionLength = 0;
  const int64_t field = isLarge() ? 8 : 4;
  // The length is compared with what is left rather than added first, since a large 64-bit length
  // could overflow the sum. In a stream of 200 bytes with this section at 134, up to 62 bytes
  // pass.
  if (sectionLength > length - layerAndMask - field) return kStatusNotReadable;
  // When the layer section runs to the end of the stream, this equals the stream's length and
  // readSections takes it to mean that there is no image data.
  offsets.imageData = layerAndMask + field + sectionLength;
  return 0;
}

int32_t PhotoshopReader::readHeader() {
  if (fileMgr_ == nullptr || fileMgr_->streamLength() < kHeaderLength) return kStatusNotReadable;
  fileMgr_->seek(0);
  info_.signature = fileMgr_->readUInt32();
  if (info_.signature != vk_image_bytes::kPhotoshopSignature) return kStatusNotReadable;
  const uint16_t version = fileMgr_->readUInt16();
  if (version != 1 && version != 2) return kStatusNotReadable;
  // A large document (version 2) is known by this version (isLarge); the
  // document data keep no mark of it, since nothing after the reader asks.
  info_.version = version;
  // Six reserved bytes lie between the version and the channel count.
  fileMgr_->skip(6);
  info_.channels = fileMgr_->readUInt16();
  // The height is stored before the width.
  info_.height = fileMgr_->readUInt32();
  info_.width = fileMgr_->readUInt32();
  info_.depth = fileMgr_->readUInt16();
  info_.colorMode = fileMgr_->readUInt16();
  return 0;
}

int32_t PhotoshopReader::readColorModeData() {
  if (fileMgr_ == nullptr) return kStatusNotReadable;
  if (info_.offsets.colorModeData == -1) {
    fileMgr_->seek(0);
  } else {
    // An offset of 0 may only mean that nobody has located the sections yet, so that is tried
    // before giving up.
    if (info_.offsets.colorModeData == 0) locateSections();
    if (info_.offsets.colorModeData == 0) return kStatusNotReadable;
    fileMgr_->seek(info_.offsets.colorModeData);
  }
  const int64_t length = fileMgr_->readUInt32();
  if (length > 0) {
    const int64_t start = fileMgr_->position();
    if (info_.colorMode == kPhotoshopModeIndexed) {
      int64_t count = 0;
      // The smaller length keeps a long section from running over the table. A short one fills
      // only the table's start.
      fileMgr_->stream()->read(info_.colorTable, std::min<int64_t>(length, sizeof info_.colorTable),
                               &count);
    } else if (info_.colorMode == kPhotoshopModeDuotone) {
      readDuotoneData();
    }
    // The next reading starts at the section's end, however much of it was used.
    fileMgr_->seek(start + length);
  }
  return 0;
}

int32_t PhotoshopReader::readDuotoneData() {
  info_.isDuotone = 1;
  PhotoshopDuotoneInfo &duotone = info_.duotone;
  duotone.leading[0] = fileMgr_->readUInt16();
  duotone.leading[1] = fileMgr_->readUInt16();
  // The file groups the data by kind, not by ink: all the colours, then all the names, then all
  // the curves. Each loop must take every one of its entries or the following values are read from
  // the wrong place.
  for (PhotoshopDuotoneInk &ink : duotone.inks) {
    ink.colorSpace = fileMgr_->readUInt16();
    for (uint8_t &component : ink.components) component = fileMgr_->readByte();
  }
  for (PhotoshopDuotoneInk &ink : duotone.inks) {
    // Zeroed first, so a stream that ends here gives an empty name.
    uint8_t field[kDuotoneNameField] = {};
    int64_t count = 0;
    fileMgr_->stream()->read(field, sizeof field, &count);
    // The length byte can say up to 255 but the field holds 63 characters: 200 is cut to 63.
    const int64_t nameLength = std::min<int64_t>(field[0], kDuotoneNameField - 1);
    ink.name = PhotoshopMacRomanToUTF8(field + 1, nameLength);
  }
  for (auto &curve : duotone.curves) {
    for (uint16_t &value : curve) value = fileMgr_->readUInt16();
  }
  duotone.single = fileMgr_->readUInt16();
  for (auto &spec : duotone.furtherSpecs) {
    for (uint16_t &value : spec) value = fileMgr_->readUInt16();
  }
  return 0;
}

int32_t PhotoshopReader::readImageResources() {
  if (fileMgr_ == nullptr) return kStatusNotReadable;
  // A stream that holds nothing but resources has no length field in front of them, so its whole
  // length is the section's.
  const bool single = info_.offsets.imageResources == -1;
  if (single) {
    fileMgr_->seek(0);
  } else {
    if (info_.offsets.imageResources == 0) locateSections();
    if (info_.offsets.imageResources == 0) return kStatusNotReadable;
    fileMgr_->seek(info_.offsets.imageResources);
  }
  // A stream that ends here has no section at all, which is a failure; a section whose length is 0
  // is merely empty and succeeds.
  if (fileMgr_->atEnd()) return kStatusNotReadable;
  const int64_t length = single ? fileMgr_->streamLength() : fileMgr_->readUInt32();
  if (length == 0) return 0;
  const int64_t start = fileMgr_->position();
  const int32_t status = parseImageResources(length);
  // Done even when parsing failed, so the position is the section's end either way.
  fileMgr_->seek(start + length);
  return status;
}

int32_t PhotoshopReader::parseImageResources(int64_t length) {
  if (fileMgr_ == nullptr) return kStatusNotReadable;
  // This number remains if the walk fails. After a good walk it is replaced by the estimate, which
  // starts at 768, or 3 x 256.
  dataRec->versionNumber = 25.0;
  info_.versionEstimate = 768;
  const int64_t start = fileMgr_->position();
  // A length beyond the end of the stream is cut to the bytes that are there.
  const int64_t available = std::clamp<int64_t>(length, 0, fileMgr_->remaining());
  // The blocks are walked in memory: the stream's own bytes when it holds
  // them, else a copy of the section.
  VKRef<VKData> copy;
  const uint8_t *bytes = fileMgr_->stream()->currentBytes();
  if (bytes == nullptr) {
    copy = VKRef<VKData>::adopt(fileMgr_->stream()->readData(available));
    if (!copy) return kStatusNotReadable;
    bytes = copy->bytes();
  }
  // A little-endian stream holds little-endian resources when their first
  // signature reads "MIB8"; resources written big-endian are read as such.
  ResourceOrder order;
  // Both signs are needed. With fewer than 4 bytes, or any other first signature, the numbers are
  // read as big-endian.
  order.little =
      fileMgr_->byteOrder() == 0x4949 && available >= 4 && std::memcmp(bytes, "MIB8", 4) == 0;
  const int32_t status = vk_image_bytes::walkPhotoshopResourcesInOrder(
      bytes, available, 0, true, order.little,
      [&](const vk_image_bytes::PhotoshopResourceBlock &block) {
        // As a signed number an id of 0x8000 or more is negative, so it passes none of the range
        // tests below.
        const auto id = static_cast<int16_t>(block.id);
        const uint8_t *data = bytes + block.dataAt;
        const int64_t size = block.size;
        int32_t &estimate = info_.versionEstimate;
        // These tests move the estimate up by one step per block at most: a first block with id
        // 1058 takes 768 to 1024, not to 1792. The call after the switch may change it again.
        if (estimate == 768 && id >= 1032) {
          estimate = 1024;
        } else if (estimate == 1024 && id >= 1036) {
          estimate = 1280;
        } else if (estimate == 1280 && id >= 1046) {
          estimate = 1536;
        } else if (estimate == 1536 && id >= 1058) {
          estimate = 1792;
        }
        switch (id) {
          case 1000:
            if (size >= 10) {
              for (int index = 0; index < 5; ++index) {
                info_.legacyHeader[index] = static_cast<uint16_t>(order.u16(data + 2 * index));
              }
            }
            break;
          case 1005:
            if (size >= 16) {
              // The raw block is kept in the order of the file; only the number taken from it
              // below is converted.
              std::memcpy(info_.resolutionInfo, data, 16);
              info_.dpi = order.u32(data) / 65536.0;
              // A resolution of 0 would divide by zero, so the sizes in points then stay as they
              // were. At 300 a width of 600 becomes 600 x 0.24 = 144 points. The width and height
              // must already be set.
              if (info_.dpi > 0) {
                info_.pointsPerPixel = 72.0 / info_.dpi;
                info_.heightPoints = info_.height * info_.pointsPerPixel;
                info_.widthPoints = info_.width * info_.pointsPerPixel;
              }
            }
            break;
          case 1006: {
            info_.channelInfoPresent = 1;
            // A second block of this kind replaces the names of the first.
            info_.alphaNames.clear();
            info_.alphaNameCount = 0;
            // The names follow one another, each after its length byte. A zero length or one that
            // passes the end of the block ends the list.
            for (int64_t at = 0; at < size && data[at] != 0;) {
              const int64_t count = data[at];
              if (!fits(size, at + 1, count)) break;
              std::string name = PhotoshopMacRomanToUTF8(data + at + 1, count);
              // Moved on before the test below, since skipping "Transparency" without it would
              // repeat the same name forever.
              at += 1 + count;
              if (name == "Transparency") continue;
              info_.alphaNames.push_back(std::move(name));
              ++info_.alphaNameCount;
            }
            break;
          }
          case 1007: {
            info_.displayInfo = newDisplayList();
            for (int64_t at = kDisplayInfoEntry; fits(size, at, kDisplayInfoEntry);
                 at += kDisplayInfoEntry) {
              appendDisplayEntry(info_.displayInfo.get(), data + at, order);
            }
            break;
          }
          // The presence of one of these blocks is enough; its contents are not read.
          case 1014:
          case 1017:
          case 1018:
            info_.isDuotone = 1;
            break;
          case 1039: {
            std::string description;
            VKICCProfileDescription(data, size, &description);
            // A profile without a description leaves the name as it was.
            if (!description.empty()) info_.iccProfileName = description;
            break;
          }
          case 1046:
            if (size >= 2) info_.indexedColorCount = static_cast<int16_t>(order.u16(data));
            break;
          case 1053:
            info_.channelInfoPresent = 1;
            info_.alphaIdentifiers = copyBytes(data, size);
            break;
          case 1057: {
            // Version, flag, the writer's name and the reader's name.
            int64_t at = 5;
            std::u16string names[2];
            bool complete = true;
            for (std::u16string &name : names) {
              if (!fits(size, at, 4)) {
                complete = false;
                break;
              }
              // Each name is a 32-bit count and that many 16-bit units. If either is empty, too
              // long or cut off, neither is used.
              const uint32_t count = order.u32(data + at);
              at += 4;
              if (count < 1 || count > kLongestVersionName || !fits(size, at, 2 * int64_t{count})) {
                complete = false;
                break;
              }
              for (uint32_t index = 0; index < count; ++index) {
                name.push_back(static_cast<char16_t>(order.u16(data + at + 2 * index)));
              }
              at += 2 * int64_t{count};
            }
            if (!complete) break;
            std::u16string reader = names[1];
            // The text from the last dot on is dropped, so a name ending in "12.0" ends in "12". A
            // dot in first place is left, which keeps the name from becoming empty.
            const size_t dot = reader.rfind(u'.');
            if (dot != std::u16string::npos && dot >= 1) reader.resize(dot);
            info_.versionName = PhotoshopUTF16ToUTF8(reader);
            // A recognised name overrides the estimate made from the ids so far: a major of 13
            // gives 3328.
            if (const int32_t major = VKPhotoshopVersionFromWriterName(info_.versionName)) {
              estimate = scaledVersion(major);
            }
            break;
          }
          case 1060: {
            // The packet is kept; of its parsed values only the dates are
            // used (they become the document's times). The parsed record
            // points into the packet's bytes and nothing after the reader
            // reads it, so it is not kept beside the packet.
            VKRef<VKData> packet = copyBytes(data, size);
            if (std::unique_ptr<VKXMPMetadata> metadata = VKParseXMPPacket(packet.get(), true)) {
              if (metadata->created != 0) {
                info_.xmpCreated = metadata->created;
                dataRec->creationTime = metadata->created;
              }
              if (metadata->modified != 0) {
                info_.xmpModified = metadata->modified;
                dataRec->modificationTime = metadata->modified;
              }
            }
            // The record keeps the packet with a terminating 0.
            packet->appendByte(0);
            // The record's earlier packet is released first, then detach hands the new one over to
            // the record.
            VKReleaseAndNull(&dataRec->xmpMetadata);
            dataRec->xmpMetadata = packet.detach();
            break;
          }
          case 1067:
            info_.channelInfoPresent = 1;
            info_.alternateSpotColors = copyBytes(data, size);
            break;
          case 1077: {
            info_.displayInfo = newDisplayList();
            if (size < 4) break;
            const int64_t count = order.u32(data);
            int64_t at = 4;
            // The list ends at the stated count or at the end of the data, whichever comes first:
            // a count of 1000 in a block of 32 bytes gives (32 - 4) / 14 = 2 entries.
            for (int64_t index = 0; index < count && fits(size, at, kDisplayInfoEntry); ++index) {
              appendDisplayEntry(info_.displayInfo.get(), data + at, order);
              at += kDisplayInfoEntry;
            }
            break;
          }
          case 2999: {
            if (size < 1) break;
            // The name cannot be longer than the block: a length byte of 20 in a block of 6 bytes
            // gives 5 characters.
            const int64_t count = std::min<int64_t>(data[0], size - 1);
            info_.clippingPathName = PhotoshopMacRomanToUTF8(data + 1, count);
            if (!info_.clippingPathName.empty()) {
              // The search covers the paths collected from earlier blocks. The index stored counts
              // from 1, and the first path of that name wins.
              for (size_t index = 0; index < info_.pathList.size(); ++index) {
                if (info_.pathList[index].name == info_.clippingPathName) {
                  info_.clippingPathIndex = static_cast<int32_t>(index + 1);
                  break;
                }
              }
            }
            // The flatness, a 16.16 number, follows the name directly and is read only if all 4
            // bytes are there.
            if (fits(size, 1 + count, 4))
              info_.clippingPathFlatness = order.u32(data + 1 + count) / 65536.0;
            break;
          }
          case 10000:
            if (size >= 10) {
              info_.printFlagsVersion = static_cast<uint16_t>(order.u16(data));
              info_.printFlagsBytes[0] = data[2];
              info_.printFlagsBytes[1] = data[3];
              info_.bleedWidth = order.u32(data + 4);
              info_.bleedWidthScale = static_cast<uint16_t>(order.u16(data + 8));
            }
            break;
          default:
            if (id >= 2000 && id <= 2998) {
              const uint8_t *name = bytes + block.nameAt;
              // A path's data are not read here. Its position in the stream is kept instead, which
              // is the section's start plus the block's offset.
              info_.pathList.push_back(
                  {id, start + block.dataAt, PhotoshopMacRomanToUTF8(name + 1, name[0])});
            }
            break;
        }
        // Runs for every block, including those whose case ended early, and uses the estimate as
        // the switch left it.
        estimate = scaledVersion(VKPhotoshopVersionFromResourceID(id, estimate));
      });
  // What the blocks before the damage stored in info_ is not undone.
  if (status != 0) return kStatusNotReadable;
  const int32_t version = scaledVersion(info_.versionEstimate);
  // An estimate of 1792 gives version 7.0.
  dataRec->versionNumber = version / 256.0;
  setFileVersion(version);
  return 0;
}

std::string PhotoshopReader::readPascalString() {
  const uint8_t count = fileMgr_->readByte();
  // The length is one byte, so 255 at most, and the buffer always holds it. The number of bytes
  // actually read sets the name's length, so a stream that ends early gives a shorter name.
  // Padding after the string is left to the caller.
  uint8_t bytes[256] = {};
  int64_t read = 0;
  fileMgr_->stream()->read(bytes, count, &read);
  return PhotoshopMacRomanToUTF8(bytes, read);
}

}  // namespace vkReader
