// Placed graphics: the first child of a graphic frame (an image, PDF, EPS,
// media file or generated image) read into the frame's picture box: its
// bounds and transform, the stored image description, clipping path,
// graphic layers, colour profile and PDF options, its link with the file
// type, and the embedded image data.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKGraphicLayer.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDGraphicReader.h"
#include "engine/readers/indesign/IDInteractiveReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

using namespace vkInDesignVersion;

namespace tag = vkInDesignPacket;

using parts::fittingCount;
using parts::readLong;
using parts::readShort;

namespace {

// Fills a frame's picture box from the object stored as its first child. readFrameContent loads
// the child, or a grandchild when the child has no bounds, and copies its packets into one
// VKPicBoxRec; readGraphicLink then settles the link, file type and flags, and readGraphicImage
// fetches the bytes for linked graphics. The steps share that record, so order matters: the image
// object id, colour profile and QR code have to be in place before the link is read.
// context_.itemPath holds the ids being read and stops an object from containing itself.
constexpr double kDecompositionTolerance = 6.25e-5;
constexpr uint32_t kFileTypeTIFF = 0x54494646;  // 'TIFF'
constexpr uint32_t kFileTypeEPSF = 0x45505346;  // 'EPSF'
// Positions in VKPicBoxRec::values, as the other readers keep them.
constexpr int kPDFPageNumber = 3;
// Positions in VKPicBoxRec::layerValues.
constexpr int kApplyPhotoshopClippingPath = 0;
constexpr int kAllowAutoEmbedding = 1;
constexpr int kPDFCrop = 2;
constexpr int kPDFTransparentBackground = 3;
constexpr int kPlaceOptionsValue = 4;
// Positions in VKPicBoxRec::native.values.
constexpr int kImageObject = 0;
// These two slots decide which stored object supplies the image bytes: a non-zero embedded object
// is tried before the image object.
constexpr int kEmbeddedImageObject = 1;
// Where the bytes of a metadata copy may grow beyond the packet.
constexpr int64_t kMetadataSlack = 64;
constexpr char kGeneratedImagePrefix[] = "genai://assets/text2image?id=";

// readFrameContent uses this to turn away a child whose class is known but is no graphic content.
// The range 83209 to 83218 includes both ends.
bool isFrameContentClass(int32_t classCode) {
  return isGraphicClass(classCode) || classCode == kVKPageItemClassTableGroup ||
         classCode == kGraphicChildClass26119 || classCode == 35892 || classCode == 83416 ||
         (classCode >= 83209 && classCode <= 83218);
}

// Types are compared as whole four-character codes, so each padded spelling needs its own entry:
// PDF followed by a space and PDF followed by a zero byte are different values.
bool isPageDescription(uint32_t type) {
  for (const uint32_t known :
       {VKFileTypeCode("EPS\0"), VKFileTypeCode("EPS "), VKFileTypeCode("EPSF"),
        VKFileTypeCode("EPSP"), VKFileTypeCode("EPSf"), VKFileTypeCode("PDF\0"),
        VKFileTypeCode("PDF "), VKFileTypeCode("PDFf"), VKFileTypeCode("SVG "),
        VKFileTypeCode("TEXT")}) {
    if (type == known) return true;
  }
  return false;
}

bool isMediaType(uint32_t type) {
  for (const uint32_t known :
       {VKFileTypeCode("AIFF"), VKFileTypeCode("ATOM"), VKFileTypeCode("AU\0\0"),
        VKFileTypeCode("AVI\0"), VKFileTypeCode("F4V\0"), VKFileTypeCode("FLV\0"),
        VKFileTypeCode("MOV\0"), VKFileTypeCode("MP3\0"), VKFileTypeCode("MP4\0"),
        VKFileTypeCode("MPG\0"), VKFileTypeCode("POS\0"), VKFileTypeCode("SWF\0"),
        VKFileTypeCode("URL\0"), VKFileTypeCode("WAV\0"), VKFileTypeCode("WMV\0")}) {
    if (type == known) return true;
  }
  return false;
}

// Photoshop image resource blocks ("8BIM", always big-endian): resource
// 1018's value and the clipping path name of resource 2999 (the applied
// path name of the clipping settings).
void readImageResources(const uint8_t *bytes, int64_t length, VKPicBoxRec *picture) {
  int64_t at = 0;
  while (at + 6 <= length && VKLoadBE32(bytes + at) == 0x3842494D) {
    const uint16_t id = VKLoadBE16(bytes + at + 4);
    at += 6;
    if (at >= length) return;
    const int64_t nameLength = bytes[at];
    // A name of 3 characters takes 4 bytes with its length byte; one of 4 characters takes 5,
    // padded to 6.
    at += (nameLength + 2) & ~int64_t{1};  // length byte and name, padded to even
    if (at + 4 > length) return;
    const int64_t size = VKLoadBE32(bytes + at);
    at += 4;
    // Comparing with the remaining bytes before touching the data keeps the reads below inside the
    // block.
    if (size > length - at) return;
    if (id == 1018 && size >= 2) {
      picture->native->moreValues[0] = VKLoadBE16(bytes + at);
    } else if (id == 2999 && size >= 1) {
      const int64_t textLength = bytes[at];
      // The text starts with its own length byte, so a length of 9 needs a block of at least 10
      // bytes; a longer claim leaves the name as it was.
      if (textLength + 1 <= size) {
        const std::string name(reinterpret_cast<const char *>(bytes + at + 1),
                               static_cast<size_t>(textLength));
        picture->fitting.get().name = VKRef<VKString>::adopt(new VKString(name.c_str()));
      }
    }
    // Block data is padded to an even length too: a size of 5 moves on by 6. A last block without
    // its padding byte merely ends the loop.
    at += (size + 1) & ~int64_t{1};
  }
}

}  // namespace

// Looks the kind up in a fixed table, where the first match wins. An unknown kind counts as a TIFF
// that is not media, so the result is never 0. The media pointer may be null.
uint32_t IDGraphicReader::fileTypeForImageKind(int32_t kindCode, bool *media) {
  struct Entry {
    int32_t kind;
    const char *type;
    bool media;
  };
  // Each type has four characters, with shorter ones filled up by a space or a zero byte.
  static const Entry kEntries[] = {
      {7425, "JPEG", false},   {10753, "TIFF", false},  {14849, "..CT", false},
      {15105, "GIFf", false},  {15361, "BMP\0", false}, {15617, "PCX\0", false},
      {26118, "EPSF", false},  {37124, "PDF ", false},  {37377, "8BPS", false},
      {80897, "PNGf", false},  {95745, "URL\0", true},  {95747, "POS\0", true},
      {95748, "MOV\0", true},  {95761, "MOV\0", true},  {95750, "AVI\0", true},
      {95752, "MPG\0", true},  {95753, "SWF\0", true},  {95757, "AIFF", true},
      {95758, "AU\0\0", true}, {95759, "WAV\0", true},  {95764, "ATOM", true},
      {95766, "FLV\0", false}, {95767, "F4V\0", false}, {95768, "MP3\0", true},
      {147969, "HEIF", false}, {148225, "WEBP", false}, {148481, "JP2\0", false},
  };
  for (const Entry &entry : kEntries) {
    if (entry.kind != kindCode) continue;
    if (media != nullptr) *media = entry.media;
    return VKFileTypeCodeAt(entry.type);
  }
  if (media != nullptr) *media = false;
  return kFileTypeTIFF;
}

// Rebuilds the tagged list entry by entry: numbers go through the data's own readers and are
// written back in the machine's byte order, the rest is copied byte for byte. The layout stays the
// same, a count and then key, size, kind and value for each entry. Returns a new buffer the caller
// owns, or null when an entry does not fit the data.
VKData *IDGraphicReader::copyImageMetadata(VKData *data) {
  const int64_t length = data->length();
  auto copy = VKRef<VKData>::adopt(new VKData(1, length, kMetadataSlack, 64, true));
  int64_t written = 0;
  // Every write is checked against the copy's size: the sizes come from the
  // file.
  auto put = [&](const void *bytes, int64_t count) {
    if (count < 0 || count > copy->length() - written) return false;
    std::memcpy(copy->bytes() + written, bytes, static_cast<size_t>(count));
    written += count;
    return true;
  };
  const int32_t count = readLong(data);
  if (!put(&count, 4)) return nullptr;
  for (int32_t entry = 0; entry < count; ++entry) {
    if (data->isAtEnd()) return nullptr;
    const int32_t key = readLong(data);
    const int32_t size = readLong(data);
    // A negative size ends the list but keeps what was copied so far, unlike the other kinds of
    // damage, which discard the copy.
    if (size < 0) break;
    const uint8_t kind = data->readByte();
    if (!put(&key, 4) || !put(&size, 4) || !put(&kind, 1)) return nullptr;
    const int64_t valueStart = data->position();
    // The value is copied straight from the buffer further down, so its size has to be checked
    // against the packet's end first.
    if (size > length - valueStart) return nullptr;
    // Only the leading 16-bit number is rewritten; with a size of 6 the other 4 bytes are copied
    // unchanged. Kinds 3 and 4 do the same with a 32-bit number.
    if (kind == 2 && size >= 2) {
      const int16_t value = data->readUInt16();
      if (!put(&value, 2) || !put(data->bytes() + valueStart + 2, size - 2)) return nullptr;
    } else if ((kind == 3 || kind == 4) && size >= 4) {
      const int32_t value = readLong(data);
      if (!put(&value, 4) || !put(data->bytes() + valueStart + 4, size - 4)) return nullptr;
    } else {
      if (!put(data->bytes() + valueStart, size)) return nullptr;
    }
    // The branches leave the position at different places, since copying raw bytes does not move
    // it, so the next entry is found from the start of the value.
    data->seek(valueStart + size);
  }
  return copy.detach();
}

// Reads a list of entries, each a 16-bit kind, two skipped bytes, a 32-bit length and a payload,
// followed by two sized blocks. Kinds not handled here are stepped over. The position is set again
// after each entry, so a case may read as much or as little as it needs.
void IDGraphicReader::readImageInformation(VKData *data, VKPicBoxRec *picture) {
  const int64_t count = fittingCount(data, data->readUInt32(), 8);
  for (int64_t entry = 0; entry < count && !data->isAtEnd(); ++entry) {
    const uint16_t kind = static_cast<uint16_t>(data->readUInt16());
    data->skip(2);
    const int64_t length = std::clamp<int64_t>(readLong(data), 0, parts::bytesLeft(data));
    const int64_t start = data->position();
    const uint8_t *payload = data->bytes() + start;
    switch (kind) {
      case 30:
        readImageResources(payload, length, picture);
        break;
      case 33:
        objects_.readBounds(data, &picture->clip->bounds);
        break;
      case 34: {
        // The text is cut to the fixed buffer, with room left for the terminating zero written
        // after it.
        const int64_t kept = std::min<int64_t>(length, kVKPicBoxFixedTextLength - 3);
        std::memcpy(picture->fixedText->text, payload, static_cast<size_t>(kept));
        picture->fixedText->text[kept] = 0;
        break;
      }
      case 37: {
        // The seven numbers lie in the first block behind the payload, and skipping 4 bytes passes
        // that block's size. The seek after the switch returns to the block so that it is stepped
        // over in the usual way.
        data->seek(start + length);
        data->skip(4);
        int32_t values[7];
        for (int32_t &value : values) value = readShort(data);
        std::copy(std::begin(values), std::end(values), picture->clip->values);
        picture->clip->value = 1;
        const double width = picture->clip->bounds.right - picture->clip->bounds.left;
        // Pixels across divided by the width in points, times 72, gives pixels per inch: 600
        // pixels over 144 points make 300. The width comes from the clip bounds, which a kind 33
        // entry sets, so that entry has to come earlier in the list. A zero width falls back to
        // 72.
        const double resolution = width != 0 ? values[0] / width * 72 : 72;
        picture->clip->tolerance = resolution;
        VKImageInfo &info = picture->imageInfo;
        // A pixel size already known from the image metadata is kept, and these values only fill
        // the gap.
        if (info.pixelWidth == 0 || info.pixelHeight == 0) {
          info.pixelWidth = values[0];
          info.pixelHeight = values[1];
          info.bitsPerChannel = values[2];
          info.horizontalResolution = info.verticalResolution = resolution;
          switch (values[3]) {
            case 1:
              // A single channel is either a one-bit image or treated as 8 bits, whatever other
              // depth values[2] gives.
              if (values[2] == 1) {
                info.channelCount = 1, info.colorMode = 1, info.colorType = 83;
              } else {
                info.bitsPerChannel = 8, info.channelCount = 1, info.colorMode = 2,
                info.colorType = 84;
              }
              break;
            case 2:
              info.channelCount = 3, info.bitsPerChannel = 8, info.colorMode = 311,
              info.colorType = 87;
              break;
            case 3:
              info.channelCount = 3, info.bitsPerChannel = 8, info.colorMode = 3,
              info.colorType = 86;
              break;
            // Values other than 1, 2 and 3 are all taken as four channels of 8 bits.
            default:
              info.channelCount = 4, info.bitsPerChannel = 8, info.colorMode = 4,
              info.colorType = 88;
              break;
          }
        }
        break;
      }
      default:
        break;
    }
    // The payload, then two blocks of a size and that many bytes.
    data->seek(start + length);
    for (int block = 0; block < 2; ++block) {
      const int64_t size = std::clamp<int64_t>(readLong(data), 0, parts::bytesLeft(data));
      data->skip(size);
    }
  }
}

// Reads the first child into the record's picture box, creating the box if the record has none. It
// returns early, without a box, when there is no child, the child's class is wrong, the nesting is
// circular or too deep, or the object cannot be loaded. After that the box exists even if no
// bounds are found.
void IDGraphicReader::readFrameContent(VKPageItemRec *record) {
  const int32_t childId = record->native.read().nativeValues[kItemFirstChild];
  if (record->native.read().nativeValues[kItemChildCount] == 0 || childId == 0) return;
  // A child that the file manager has no tag for is still tried; only a known class can rule it
  // out here.
  if (const IDTagRecord *tag =
          context_.fileMgr ? context_.fileMgr->findTag(childId, false) : nullptr) {
    if (!isFrameContentClass(tag->classCode)) return;
  }
  // A graphic whose poster or grandchild names an object being read, or a
  // chain deeper than any document holds, is not read again.
  if (std::find(context_.itemPath.begin(), context_.itemPath.end(), childId) !=
          context_.itemPath.end() ||
      context_.itemPath.size() >= 64) {
    items_.addPageItemError("Page Item");
    return;
  }
  auto graphic = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(childId));
  if (!graphic) return;
  context_.itemPath.push_back(childId);
  // The destructor removes the id on each return below, so the path stays in step with the nesting
  // of calls.
  struct PathEntry {
    std::vector<int32_t> &path;
    ~PathEntry() { path.pop_back(); }
  } pathEntry{context_.itemPath};
  record->itemFlags |= kVKPageItemPictureContainer;
  // Defaults are set only for a new box; one that already exists keeps the values it has.
  if (!record->graphicContent) {
    record->graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKInitPicBoxRecord(context_.dataRec(), &record->graphicContent->record);
  }
  VKPicBoxRec &picture = record->graphicContent->record;
  // Kept in the context because readGraphicLink later checks these flags for a poster item when it
  // decides whether to load a preview.
  context_.currentItemFlags = record->itemFlags;
  picture.Self = childId;
  VKMarkObjectIDUsed(context_.dataRec(), childId);
  if (VKData *data = parts::packetData(
          InDesignFileMgr::packetOfObject(graphic.get(), tag::kImageIOPreference))) {
    picture.layerValues[kApplyPhotoshopClippingPath] = readLong(data);
    picture.layerValues[kAllowAutoEmbedding] = readLong(data);
    picture.fifthValue = childId;
  }

  IDPacket *boundsPacket = InDesignFileMgr::packetOfObject(graphic.get(), tag::kItemBounds);
  if (!objects_.hasPacketData(boundsPacket)) {
    boundsPacket = nullptr;
    VKData *children =
        parts::packetData(InDesignFileMgr::packetOfObject(graphic.get(), tag::kChildren));
    int32_t grandchild = 0;
    // The first grandchild's id is the 32-bit value at byte 12, so the list must hold at least 16
    // bytes.
    if (children != nullptr && children->length() >= 16) {
      children->skip(12);
      grandchild = readLong(children);
    }
    graphic = VKRef<IDMarkerPacket>();
    // A grandchild already on the path would lead back into an object being read, so it counts as
    // missing.
    if (grandchild != 0 && std::find(context_.itemPath.begin(), context_.itemPath.end(),
                                     grandchild) == context_.itemPath.end()) {
      graphic = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(grandchild));
      boundsPacket = InDesignFileMgr::packetOfObject(graphic.get(), tag::kItemBounds);
      if (!objects_.hasPacketData(boundsPacket)) boundsPacket = nullptr;
    }
    if (boundsPacket == nullptr) {
      // Without bounds in either object there is nothing to place, so the frame is marked and the
      // box stays with its defaults, its own id and any image preferences read above.
      record->itemFlags |= kItemHasNestedItems;
      return;
    }
  }
  // From here on the packets come from whichever object had the bounds. That may be the
  // grandchild, although picture.Self still holds the child's id.
  IDMarkerPacket *object = graphic.get();
  objects_.readBounds(boundsPacket->data.get(), &picture.rectangle);

  if (VKData *data =
          parts::packetData(InDesignFileMgr::packetOfObject(object, tag::kItemTransform))) {
    data->readMatrix(&picture.ItemTransform);
    // The rectangle is moved to the origin in the order top, left, bottom, right: bounds of 10,
    // 20, 110, 220 give 0, 0, 100, 200. Only the size then enters the decomposition.
    const VKRect origin{0, 0, picture.rectangle.bottom - picture.rectangle.top,
                        picture.rectangle.right - picture.rectangle.left};
    VKTransformedRect parts;
    VKTransformRectCorners(&origin, &picture.ItemTransform, kDecompositionTolerance, &parts, true);
    // Rotation and skew are stored with the opposite sign to the decomposed values.
    picture.rotation = -parts.rotation;
    picture.skew = -parts.skew;
    picture.horizontalScale = parts.scaleX;
    picture.verticalScale = parts.scaleY;
    // Bit 0 is a horizontal flip and bit 1 a vertical one, so both together give 3.
    picture.flipBits = (parts.horizontalFlip != 0 ? 1u : 0u) | (parts.verticalFlip != 0 ? 2u : 0u);
    picture.horizontalOffset = picture.ItemTransform.tx;
    picture.verticalOffset = picture.ItemTransform.ty;
    // This takes the whole record, so it follows once the scales, flips and offsets have been
    // filled in.
    VKNormalizeImageScale(&picture);
  }

  // Each lookup starts at the beginning of the packet and gives null for a missing or empty one,
  // so a field without its packet keeps the value set before.
  auto packet = [&](int32_t tag) {
    return parts::packetData(InDesignFileMgr::packetOfObject(object, tag));
  };
  // The stored value has the opposite sense: zero turns the flag on.
  if (VKData *data = packet(tag::kAllowOverrides))
    parts::setBit(&picture.lastFlags, kPictureAllowOverrides, readLong(data) == 0);
  if (VKData *data = packet(tag::kGraphicIDs)) {
    picture.fourthValue = readLong(data);
    // The count is cut to the 4-byte ids the packet can hold before it sizes the buffer, and no
    // buffer is made for an empty list.
    const int64_t n = fittingCount(data, data->readUInt32(), 4);
    if (n > 0) {
      picture.secondBuffer = VKRef<VKData>::adopt(new VKData(4, 0, n, 8, true));
      for (int64_t entry = 0; entry < n; ++entry) {
        const int32_t value = readLong(data);
        if (void *slot = picture.secondBuffer->appendElements(1, false))
          std::memcpy(slot, &value, 4);
      }
    }
  }
  if (VKData *data = packet(tag::kVisible))
    parts::setBit(&picture.flags, kVKPicBoxVisible, (data->readUInt16() & 1) != 0);
  if (VKData *data = packet(tag::kLayoutConstraints)) {
    const uint8_t value = data->readByte();
    // One byte holds both settings, horizontal in the upper four bits: 0x21 gives 2 horizontally
    // and 1 vertically.
    picture.HorizontalLayoutConstraints = value >> 4;
    picture.VerticalLayoutConstraints = value & 0x0F;
  } else {
    // As for page items, a graphic without the packet has the width fixed
    // and both margins flexible (the document's own IDML says so).
    picture.HorizontalLayoutConstraints = 2;
    picture.VerticalLayoutConstraints = 2;
  }
  if (VKData *data = packet(tag::kLabel)) {
    if (data->length() > 6) {
      data->skip(6);
      picture.list = VKRef<VKArray>::adopt(options_.readLabel(data));
    }
  }
  // Has to come before the image information, which supplies a pixel size only where this metadata
  // gave none. A packet of 4 bytes holds just the count and is ignored.
  if (VKData *data = packet(tag::kImageMetadata)) {
    if (data->length() > 4) {
      picture.buffer = VKRef<VKData>::adopt(copyImageMetadata(data));
      if (picture.buffer) VKImageInfoFromTaggedProperties(picture.buffer.get(), &picture.imageInfo);
    }
  }
  if (VKData *data = packet(tag::kContentBounds)) objects_.readBounds(data, &picture.contentBounds);
  if (VKData *data = packet(tag::kImageInformation)) readImageInformation(data, &picture);
  if (VKData *data = packet(tag::kAppliedObjectStyle)) picture.AppliedObjectStyle = readLong(data);
  if (VKData *data = packet(tag::kGraphicAttributes)) {
    picture.attributes = VKRef<VKBinaryDict>::adopt(
        objects_.readAttributeList(data, VKGraphicAttributeTypes(), true, true));
    if (picture.attributes) {
      // Nonprinting arrives as an attribute instead of a packet of its own; without the attribute
      // the flag is left alone.
      if (auto *attribute = static_cast<VKAttribute *>(picture.attributes->objectForKey(28280))) {
        parts::setBit(&picture.flags, kVKPicBoxNonprinting,
                      (attribute->attributeValue.value.int16 & 1) != 0);
      }
    }
  }
  if (VKData *data = packet(tag::kTextWrap))
    options_.readTextWrapOptions(data, &picture.textWrap, false);
  if (VKData *data = packet(tag::kContour))
    options_.readContourOptions(data, &picture.contour.get());
  VKData *clipping = packet(tag::kClippingPath);
  // The second packet is consulted only when the first is missing or empty.
  if (clipping == nullptr) clipping = packet(tag::kClippingPathBefore);
  if (clipping != nullptr) {
    // Kept in the picture's clipping settings, where the package writer
    // reads them, as the IDML reader keeps a ClippingPathSettings.
    VKPicBoxFittingRecord &clip = picture.fitting.get();
    clip.values[1] = 1;                                          // present
    clip.values[0] = readLong(clipping);                         // clipping type
    clip.factors[0] = clipping->readDouble();                    // tolerance
    clip.factors[1] = clipping->readDouble();                    // inset frame
    clip.code = clipping->readByte();                            // threshold
    clip.ids[0] = static_cast<int16_t>(clipping->readUInt16());  // path index
    clip.ids[1] = static_cast<int16_t>(clipping->readUInt16());  // alpha channel index
    const uint32_t bits = clipping->readUInt32();
    // The bits are rearranged: 0 stays, 2 moves to 1, 3 moves to 2 and 1 moves to 3. A stored 6
    // (bits 1 and 2) becomes 10.
    clip.flags = (bits & 1) | ((bits & 4) >> 1) | ((bits & 8) >> 1) | ((bits & 2) << 2);
    // The outline is read only along with the clipping settings and is null if it holds no usable
    // path. readPathGeometry may reset the page transform passed here to identity when its scale
    // part is all zero.
    picture.secondMember =
        VKRef<VKObject>::adopt(paths_.readGraphicPath(object, &record->setup->pageTransform));
  }
  // Set before the colour settings are read, so -1 remains when the graphic has none.
  picture.ImageRenderingIntent = -1;
  if (VKData *data = packet(tag::kObjectReference))
    interactive_.readQRCode(readLong(data), &picture);
  if (VKData *data = packet(tag::kImageColorSettings)) {
    // This flag decides later, in readGraphicLink, whether the profile read below is compared with
    // the image's own.
    parts::setBit(&picture.lastFlags, kPictureColorSettingsOverride, (data->readUInt16() & 1) != 0);
    picture.ImageRenderingIntent = readLong(data);
  }
  // The packet only names the profile by id; its name and values come from separate packets of
  // that object, and each one may be missing.
  if (VKData *data = packet(tag::kColorProfile)) {
    auto profile = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(data)));
    if (VKData *name =
            parts::packetData(InDesignFileMgr::packetOfObject(profile.get(), tag::kName))) {
      picture.profile->profileName = VKRef<VKString>::adopt(objects_.readString(name));
    }
    if (VKData *values = parts::packetData(
            InDesignFileMgr::packetOfObject(profile.get(), tag::kProfileValues))) {
      for (int index = 2; index < 5; ++index)
        picture.profile->lastValues[index - 2] = readLong(values);
    }
    if (VKData *value = parts::packetData(
            InDesignFileMgr::packetOfObject(profile.get(), tag::kProfileValue1))) {
      picture.profile->values[0] = readLong(value);
    }
    if (VKData *value = parts::packetData(
            InDesignFileMgr::packetOfObject(profile.get(), tag::kProfileValue2))) {
      picture.profile->values[1] = readLong(value);
    }
  }
  if (VKData *data = packet(tag::kPlaceOptions)) {
    data->skip(76);
    const int32_t value = readLong(data);
    // A value outside 0 to 2 is replaced by 0.
    picture.layerValues[kPlaceOptionsValue] = value >= 0 && value <= 2 ? value : 0;
  }
  if (VKData *data = packet(tag::kPDFPlaceOptions)) {
    picture.values[kPDFPageNumber] = readLong(data);
    data->skip(2);
    picture.layerValues[kPDFTransparentBackground] = readShort(data);
    picture.layerValues[kPDFCrop] = readLong(data);
  } else if (VKData *data = packet(tag::kPDFPageIndex)) {
    // Used only without place options. The index counts from 0 and the page number from 1, so
    // index 0 is page 1.
    picture.values[kPDFPageNumber] = readLong(data) + 1;
  }
  if (VKData *data = packet(tag::kGraphicLayers)) readGraphicLayers(data, &picture);

  if (VKData *data = packet(tag::kMedia)) interactive_.readMedia(data, &picture);
  if (VKData *data = packet(tag::kMediaContent)) interactive_.readMediaContent(data, &picture);
  interactive_.readMediaPathAndPoster(object, record);

  // The kind of image the graphic holds.
  uint32_t kindType = 0;
  bool kindIsMedia = false;
  if (VKData *data = packet(tag::kImageObject)) {
    auto image = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(data)));
    int32_t kindCode = 0;
    if (VKData *kind =
            parts::packetData(InDesignFileMgr::packetOfObject(image.get(), tag::kImageKind)))
      kindCode = readLong(kind);
    if (VKData *id = parts::packetData(
            InDesignFileMgr::packetOfObject(image.get(), tag::kObjectReference))) {
      picture.native->values[kImageObject] = readLong(id);
    }
    // Without an image id the type stays 0, which readGraphicLink takes as no known kind. With an
    // id but no kind packet, the lookup falls back to TIFF.
    if (picture.native->values[kImageObject] != 0) {
      kindType = fileTypeForImageKind(kindCode, &kindIsMedia);
      picture.native->moreValues[1] = static_cast<int32_t>(kindType);
      if (kindIsMedia) picture.flags |= kPictureMedia;
    }
  }

  // Comes last because it relies on the object ids, profile, QR code and flags gathered above.
  readGraphicLink(object, &picture, kindType);
}

// Works in two halves. A graphic with a link takes its type, size and flags from the link record,
// then loads its image and preview and returns. Without a link packet the rest handles generated
// and unlinked graphics, where kindType supplies the image type.
void IDGraphicReader::readGraphicLink(IDMarkerPacket *object, VKPicBoxRec *picture,
                                      uint32_t kindType) {
  VKRef<IDMarkerPacket> linkObject;
  IDPacket *linkPacket = graphicLinkPacket(object, &linkObject);
  // The embedded file's object: the link's when it names one, else the
  // graphic's own packet.
  auto embeddedId = [&](int32_t linked) {
    picture->native->values[kEmbeddedImageObject] = linked;
    VKData *data =
        linked == 0
            ? parts::packetData(InDesignFileMgr::packetOfObject(object, tag::kEmbeddedImage))
            : nullptr;
    if (data != nullptr) picture->native->values[kEmbeddedImageObject] = readLong(data);
    // Counts the graphics that have an embedded object, whether the id came from the link or from
    // the graphic's own packet.
    if (picture->native->values[kEmbeddedImageObject] != 0) {
      picture->lastFlags |= kPictureEmbeddedObject;
      ++embeddedImageCount_;
    }
  };

  if (objects_.hasPacketData(linkPacket)) {
    auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
    links_.readLink(linkPacket, link.get(), &picture->file);
    VKLinkFileInfoRec &record = link->record;
    if (record.linkKind == 0 || (record.flags & kIDLinkNoLocalFile) != 0) {
      picture->lastFlags |= kPictureNoFileLink;
      // The same bit is passed on to the image information, so code that sees only that record can
      // tell as well.
      if ((record.flags & kIDLinkNoLocalFile) != 0) picture->imageInfo.flags |= kIDLinkNoLocalFile;
      const std::string uri = record.LinkResourceURI ? record.LinkResourceURI->cString() : "";
      const size_t prefix = sizeof kGeneratedImagePrefix - 1;
      // The prefix is matched without regard to case, and what follows it is the image's id: a
      // rest of 42 gives the name GenAIImage_42, the value 42 and the prompt listed under 42.
      if (uri.size() >= prefix && strncasecmp(uri.c_str(), kGeneratedImagePrefix, prefix) == 0) {
        const std::string rest = uri.substr(prefix);
        picture->file.names[3] =
            VKRef<VKString>::adopt(new VKString(("GenAIImage_" + rest).c_str()));
        int32_t id = 0;
        VKParseInt(rest.c_str(), &id);
        picture->file.value = id;
        picture->file.seventhName = VKRef<VKString>::adopt(lists_.text2ImagePrompt(id));
      }
    }
    // A link that states no type gets one in steps: EPSF for a QR code, else the type the path
    // suggests, else TIFF. The image type below is therefore not 0 on this way.
    if (record.fileType == 0) {
      if (picture->qrCode) {
        record.fileType = kFileTypeEPSF;
      } else {
        const VKString *path = picture->file.location.get();
        record.fileType = path != nullptr ? VKFileTypeFromPathString(path->cString()) : 0;
        if (record.fileType == 0) record.fileType = kFileTypeTIFF;
      }
    }
    picture->link = link;
    picture->imageType = record.fileType;
    if (isMediaType(record.fileType)) picture->flags |= kPictureMedia;
    if (isPageDescription(record.fileType)) picture->lastFlags |= kPicturePageDescription;
    picture->value = static_cast<uint64_t>(record.times[kVKLinkCreationTime]);
    picture->fileSize = static_cast<int64_t>(record.resourceSize);
    parts::setBit(&picture->flags, kPictureFileFound, record.flag != 0);
    // Stores the embedded object's id, which readGraphicImage reads first, so these two calls
    // cannot change places.
    embeddedId(record.embeddedObjectID);
    readGraphicImage(object, picture);
    // The first of the four packets with data settles the search, even if the object it names
    // holds no preview longer than 10 bytes.
    for (const int32_t tag :
         {tag::kPreviewObject1, tag::kPreviewObject2, tag::kPreviewObject3, tag::kPreviewObject4}) {
      VKData *data = parts::packetData(InDesignFileMgr::packetOfObject(object, tag));
      if (data == nullptr) continue;
      auto preview = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(data)));
      IDPacket *stored = InDesignFileMgr::packetOfObject(preview.get(), tag::kPreviewData);
      if (stored != nullptr && stored->data && stored->data->length() > 10)
        picture->embeddedData = stored->data;
      break;
    }
    VKReadLinkedImageInfo(context_.dataRec(), picture, false);
    // The comparison makes sense only where the graphic overrides its colour settings and names a
    // profile.
    if ((picture->lastFlags & kPictureColorSettingsOverride) != 0 &&
        picture->profile.read().profileName && picture->profile.read().profileName->length() > 0) {
      const auto *description = static_cast<const VKString *>(
          picture->imageInfo.members[kVKImageInfoProfileDescriptionText].get());
      // A non-zero first profile value is enough. Otherwise the image must have a description of
      // its own that is not exactly the profile's name; an image without one does not count as
      // different.
      const bool differs = picture->profile.read().values[0] != 0 ||
                           (description != nullptr && description->length() > 0 &&
                            std::strcmp(description->cString(),
                                        picture->profile.read().profileName->cString()) != 0);
      if (differs) picture->lastFlags |= kPictureProfileDiffers;
    }
    return;
  }

  // An unlinked or generated graphic.
  bool generated = false;
  for (const int32_t tag : {tag::kGeneratedGraphic, tag::kGeneratedPrompt, tag::kGeneratedSettings,
                            tag::kPlacedBounds}) {
    // The mere presence of one of these packets marks the graphic as generated, even when the
    // packet is empty.
    if (InDesignFileMgr::packetOfObject(object, tag) != nullptr) generated = true;
  }
  if (VKData *data =
          parts::packetData(InDesignFileMgr::packetOfObject(object, tag::kGeneratedPrompt))) {
    picture->strings[1] = VKRef<VKString>::adopt(objects_.readString(data));
  }
  // Without a settings packet the value stays 1; a packet can turn it to 0.
  picture->byteValue = 1;
  if (VKData *data =
          parts::packetData(InDesignFileMgr::packetOfObject(object, tag::kGeneratedSettings))) {
    picture->byteValue = data->readUInt16() != 0 ? 1 : 0;
    picture->lastString = VKRef<VKString>::adopt(objects_.readString(data));
  }
  if (VKData *data =
          parts::packetData(InDesignFileMgr::packetOfObject(object, tag::kPlacedBounds))) {
    objects_.readBounds(data, &picture->placement->placedBounds);
  }
  if (generated) picture->lastFlags |= kPictureGenerated;
  picture->lastFlags |= kPictureNoFileLink;
  // The kind found earlier is used only if a file extension is known for it; otherwise the image
  // is treated as a TIFF.
  char extension[kVKFileTypeTextSize] = {};
  picture->imageType =
      kindType != 0 && VKExtensionForFileType(kindType, extension) != 0 ? kindType : kFileTypeTIFF;
  if (kindType == 0) picture->imageType = kFileTypeTIFF;
  // Zero stands for no link, which makes the helper look at the graphic's own embedded image
  // packet.
  embeddedId(0);
  const int32_t embedded = picture->native->values[kEmbeddedImageObject];
  if (embedded != 0) {
    picture->imageData = VKRef<VKData>::adopt(context_.fileMgr->readEmbeddedImage(embedded));
  } else if (picture->native->values[kImageObject] != 0) {
    const VKAppPreferences *settings = context_.document.preferences;
    const bool poster = (context_.currentItemFlags & kItemPosterItem) != 0;
    const int32_t mode = settings != nullptr ? settings->previews : 0;
    // The stored image is loaded when there are no preferences, when linktolores is off, for a
    // poster item, in mode 2, or in mode 1 if the file was not found. With linktolores on and mode
    // 0, an ordinary item gets no image data here.
    if (settings == nullptr || settings->linktolores == 0 || poster || mode == 2 ||
        (mode == 1 && (picture->flags & kPictureFileFound) == 0)) {
      picture->imageData = VKRef<VKData>::adopt(
          context_.fileMgr->readEmbeddedImage(picture->native->values[kImageObject]));
      if (picture->imageData) picture->lastFlags |= kPictureEmbeddedPreview;
    }
  }
}

// Tries up to three sources in turn and stops at the first that yields data: the embedded object,
// the object named by the image data packet, and the image object id stored earlier. If all of
// them fail, imageData stays null.
void IDGraphicReader::readGraphicImage(IDMarkerPacket *object, VKPicBoxRec *picture) {
  const int32_t embedded = picture->native->values[kEmbeddedImageObject];
  if (embedded != 0)
    picture->imageData = VKRef<VKData>::adopt(context_.fileMgr->readEmbeddedImage(embedded));
  if (picture->imageData) return;
  if (VKData *data =
          parts::packetData(InDesignFileMgr::packetOfObject(object, tag::kImageDataObject))) {
    const int32_t id = readLong(data);
    picture->imageData = VKRef<VKData>::adopt(context_.fileMgr->readEmbeddedImage(id));
    // The id is replaced only after a successful load, so a failed one leaves the earlier image
    // object for the last attempt.
    if (picture->imageData) picture->native->values[kImageObject] = id;
  }
  if (!picture->imageData && picture->native->values[kImageObject] != 0) {
    picture->imageData = VKRef<VKData>::adopt(
        context_.fileMgr->readEmbeddedImage(picture->native->values[kImageObject]));
  }
}

// Reads the layer options and, from version 4 on, the list of layers. Older data gives just the
// first value, but the option object is attached to the picture in either case.
void IDGraphicReader::readGraphicLayers(VKData *data, VKPicBoxRec *picture) {
  auto option = VKRef<VKGraphicLayerOption>::adopt(new VKGraphicLayerOption());
  VKGraphicLayerOptionRec &record = option->record;
  record.value = readShort(data);
  if (context_.versionCode >= kVersion4) {
    record.UpdateLinkOption = readLong(data);
    record.secondValue = readLong(data);
    // A layer takes at least its name's length word and five 32-bit values.
    const int64_t count = fittingCount(data, data->readUInt32(), 22);
    if (count != 0) {
      record.graphicLayers = VKRef<VKArray>::adopt(new VKArray(count, 2));
      for (int64_t index = 0; index < count; ++index) {
        auto layer = VKRef<VKGraphicLayer>::adopt(new VKGraphicLayer());
        VKGraphicLayerRec &entry = layer->record;
        entry.Name = VKRef<VKString>::adopt(objects_.readString(data));
        entry.Id = readLong(data);
        uint32_t flags = 0;
        // Two separate 32-bit words hold one flag each, and only their lowest bit counts.
        if (data->readUInt32() & 1) flags |= 1;
        if (data->readUInt32() & 1) flags |= 2;
        // Both words are read before any bit is tested, because the state bits matter only
        // together with bits of the second word.
        const uint32_t state = data->readUInt32();
        const uint32_t word = data->readUInt32();
        // Bit n of the word becomes flag 4 shifted left by n, so bit 4 gives 64 and bit 8 gives
        // 1024. The flags between them, 128, 512 and 2048, come from the state below.
        const struct {
          uint32_t bit;
          uint32_t flag;
        } kLayerBits[] = {{0, 4}, {1, 8}, {2, 16}, {3, 32}, {4, 64}, {6, 256}, {8, 1024}};
        for (const auto &entryBit : kLayerBits) {
          if (word & (1u << entryBit.bit)) flags |= entryBit.flag;
        }
        // A state bit counts only if the word has the bit just below it set. A word of 0x10 with a
        // state of 0x20 gives 64 + 128 = 192, while the same state with a word of 0 adds nothing.
        if ((word & (1u << 4)) && (state & (1u << 5))) flags |= 128;
        if ((word & (1u << 6)) && (state & (1u << 7))) flags |= 512;
        if ((word & (1u << 8)) && (state & (1u << 9))) flags |= 2048;
        entry.flags = flags;
        record.graphicLayers->addObject(layer.get());
      }
    }
  }
  picture->graphicLayerOption = option;
}

}  // namespace vkReader
