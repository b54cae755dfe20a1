/*
 * Fills a VKImageInfo from the header of an image file or from the stored property list of a
 * placed image, and reads the description text out of an ICC profile. Two overloads of
 * VKReadImageHeaderInfo share the file type codes between them and hand over to each other: one
 * reads TIFF and JPEG data in place, the other serves the readers that need a VKData. Readers
 * return 0 for success, and the overloads turn that into a bool and set valid. The property list
 * walk goes entry by entry, passing resource blocks and profiles to their own parsers; several
 * entries touch the same flags, so their order in the list matters.
 */
#include "engine/images/VKImageHeaderInfo.h"

#include <cstring>

#include "engine/fonts_colours/fonts/VKPNGHeader.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKImageHeader.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/PhotoshopText.h"
#include "engine/images/VKEPSHeader.h"
#include "engine/images/VKImageBytes.h"
#include "engine/images/VKJPEG2000Header.h"
#include "engine/images/VKJPEGHeader.h"
#include "engine/images/VKTIFFHeader.h"

namespace {

// Offsets into an ICC profile: its header takes 128 bytes, the tag count follows, and the tag
// table of 12-byte entries starts at 132.
constexpr int64_t kICCSignatureOffset = 36;
constexpr int64_t kICCTagCountOffset = 128;
constexpr int64_t kICCTagTableOffset = 132;
constexpr uint32_t kICCMostTags = 100;
// Caps the text of the older description form only; the "mluc" form is bounded by the profile's
// length alone.
constexpr uint32_t kICCDescLimit = 255;

using vk_image_bytes::big16;
using vk_image_bytes::big32;
using vk_image_bytes::fits;

// UTF-16 big-endian units to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16BigEndianToUTF8(const uint8_t *units, int64_t count) {
  // The count is in 16-bit units, not bytes, and the caller must have checked that twice as many
  // bytes are there.
  std::u16string text;
  text.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(big16(units + 2 * i)));
  return PhotoshopUTF16ToUTF8(text);
}

// Native-order 32-bit value of a tagged property, 0 when shorter.
int32_t nativeInt(const uint8_t *value, int32_t length) {
  if (length < 4) return 0;
  int32_t number;
  // Copied rather than read through a cast pointer, because values in the property list follow a
  // 9-byte entry head and are seldom aligned.
  std::memcpy(&number, value, sizeof number);
  return number;
}

// The date conversion of the writer and date properties: digits stay, a
// space becomes "T" and starts the time, any other character becomes "-"
// before it and ":" after it.
void storeDateText(VKImageInfo *info, VKImageInfoMember member, const uint8_t *value,
                   int32_t length) {
  // For example, "2004:05:06 12:30:00" becomes "2004-05-06T12:30:00": the colons before the space
  // turn into dashes, those after it stay colons.
  constexpr int32_t kDateTextLimit = 255;
  std::string text;
  bool time = false;
  for (int32_t i = 0; i < length && i < kDateTextLimit && value[i] != 0; ++i) {
    const char c = static_cast<char>(value[i]);
    if (c >= '0' && c <= '9') {
      text += c;
    } else if (c == ' ') {
      text += 'T';
      time = true;
    } else {
      text += time ? ':' : '-';
    }
  }
  // A leading dash means the text began with neither a digit nor a space, so it is no date and the
  // member keeps what it had.
  if (!text.empty() && text[0] != '-') VKSetImageInfoText(info, member, text.c_str());
}

template <typename T>
void setMember(VKImageInfo *info, VKImageInfoMember member, const VKRef<T> &object) {
  // The description takes a reference of its own, so the caller's local one can go out of scope. A
  // value already in the member is replaced.
  info->members[member] = VKRef<VKObject>::retain(object.get());
}

VKRef<VKData> copyBytes(const uint8_t *bytes, int64_t length) {
  return VKRef<VKData>::adopt(new VKData(bytes, length));
}

// A length-prefixed text inside the bytes, or empty.
std::string pascalText(const uint8_t *bytes, int64_t length) {
  if (length < 1) return {};
  // The length byte is cut to what follows it: a prefix of 10 in a value of 5 bytes gives 4
  // characters.
  const int64_t count = bytes[0] < length - 1 ? bytes[0] : length - 1;
  return std::string(reinterpret_cast<const char *>(bytes + 1), static_cast<size_t>(count));
}

constexpr int64_t kDisplayInfoRecord = vk_image_bytes::kDisplayInfoRecordSize;

// A display-info record with its words in native order, as bytes.
void appendDisplayRecord(VKData *out, const uint8_t *record) {
  uint8_t copy[kDisplayInfoRecord];
  vk_image_bytes::displayRecordInHostOrder(record, copy);
  // The slot is null when the list cannot grow; that record is then left out.
  if (void *slot = out->appendElements(kDisplayInfoRecord, false))
    std::memcpy(slot, copy, sizeof copy);
}

// Photoshop image resource blocks of tag 128 (big-endian).
void readResourceBlocks(const uint8_t *bytes, int64_t length, VKImageInfo *info) {
  vk_image_bytes::forEachPhotoshopResource(
      bytes, length, 0, [info](uint32_t id, const uint8_t *data, int64_t size) {
        switch (id) {
          // The names lie packed one after another, each behind its length byte. A zero length or
          // a name running past the block ends the list, and the names read until then are kept.
          case 1006: {
            info->flags |= kVKImageInfoChannelInformation;
            auto names = VKRef<VKArray>::adopt(new VKArray());
            for (int64_t p = 0; p < size && data[p] != 0;) {
              const int64_t count = data[p];
              if (!fits(size, p + 1, count)) break;
              auto name = VKRef<VKString>::adopt(
                  new VKString(reinterpret_cast<const char *>(data + p + 1), count));
              names->addObject(name.get());
              ++info->alphaNameCount;
              p += 1 + count;
            }
            setMember(info, kVKImageInfoAlphaNames, names);
            break;
          }
          case 1007: {
            // The first record leads the list and is not kept.
            auto records = VKRef<VKData>::adopt(new VKData(nullptr, 0));
            // Starting one record in skips the first, and an incomplete record at the end is
            // dropped: 42 bytes hold three records, and those at 14 and 28 are kept.
            for (int64_t p = kDisplayInfoRecord; p + kDisplayInfoRecord <= size;
                 p += kDisplayInfoRecord)
              appendDisplayRecord(records.get(), data + p);
            setMember(info, kVKImageInfoDisplayInfo, records);
            break;
          }
          case 1014:
          case 1017:
          case 1018:
            info->flags |= kVKImageInfoDuotone;
            break;
          case 1053:
            setMember(info, kVKImageInfoAlphaIdentifiers, copyBytes(data, size));
            break;
          case 1067:
            setMember(info, kVKImageInfoAlternateSpotColours, copyBytes(data, size));
            break;
          // Fills the same member as block 1007, so whichever block comes later in the data wins.
          case 1077: {
            auto records = VKRef<VKData>::adopt(new VKData(nullptr, 0));
            const int64_t count = size >= 4 ? big32(data) : 0;
            // The stored count is only an upper bound, since each record must also lie whole
            // inside the block: with a count of 5 and 32 bytes, two records are taken (4 + 2 x 14
            // = 32).
            for (int64_t i = 0; i < count && 4 + (i + 1) * kDisplayInfoRecord <= size; ++i)
              appendDisplayRecord(records.get(), data + 4 + i * kDisplayInfoRecord);
            setMember(info, kVKImageInfoDisplayInfo, records);
            break;
          }
          case 2999: {
            const std::string name = pascalText(data, size);
            VKSetImageInfoText(info, kVKImageInfoClippingPathName, name.c_str());
            break;
          }
          default:
            break;
        }
      });
}

// Formats without a channel count in their header: RGB of 8 bits, or a
// bitmap for 1 bit per pixel.
void deriveRGBColour(VKImageInfo *info) {
  // The channel count must be set before the call, which chooses the colour by it and then
  // overwrites the bit depth.
  info->channelCount = info->bitsPerChannel == 1 ? 1 : 3;
  VKDeriveColourFromChannels(info);
}

}  // namespace

namespace {

// The fields of a GIF or BMP header into the description.
int32_t storeRasterFields(const VKData *data, VKImageInfo *info, bool gif) {
  if (data == nullptr || info == nullptr) return -43;
  const VKRasterHeaderFields fields = gif ? VKReadGIFHeaderFields(data->bytes(), data->length())
                                          : VKReadBMPHeaderFields(data->bytes(), data->length());
  info->pixelWidth = fields.width;
  info->pixelHeight = fields.height;
  // Holds bits per whole pixel for the moment. The last step below turns it into a channel depth:
  // 24 leads to three channels and is then replaced by 8.
  info->bitsPerChannel = fields.bitsPerPixel;
  info->horizontalResolution = fields.xResolution;
  info->verticalResolution = fields.yResolution;
  if (gif) info->formatVersion = 87;
  deriveRGBColour(info);
  return 0;
}

}  // namespace

int32_t VKReadBMPHeaderInfo(const VKData *data, VKImageInfo *info) {
  return storeRasterFields(data, info, false);
}

int32_t VKReadGIFHeaderInfo(const VKData *data, VKImageInfo *info) {
  return storeRasterFields(data, info, true);
}

namespace {

bool startsWith(const VKData *data, const char *signature) {
  // The signature is taken up to its first zero byte, so one containing a zero would be compared
  // only in part.
  const size_t length = std::strlen(signature);
  return data->bytes() != nullptr && data->length() >= static_cast<int64_t>(length) &&
         std::memcmp(data->bytes(), signature, length) == 0;
}

}  // namespace

void VKDeriveColourFromChannels(VKImageInfo *info) {
  // The bitmap case has to come first and return, because the depth is set to 8 for everything
  // after it.
  if (info->channelCount == 1 && info->bitsPerChannel == 1) {
    info->colorMode = 1;
    info->colorType = 83;
    return;
  }
  info->bitsPerChannel = 8;
  switch (info->channelCount) {
    case 1:
      info->colorMode = 2;
      info->colorType = 84;
      break;
    case 3:
      info->colorMode = 3;
      info->colorType = 86;
      break;
    default:
      info->colorMode = 4;
      info->colorType = 88;
      break;
  }
}

bool VKReadImageHeaderInfo(const VKData *data, VKImageInfo *info, uint32_t fileType) {
  if (data == nullptr || info == nullptr) return false;
  // Stored before the reader runs, so the type stays set even when the bytes are refused; valid is
  // what tells success.
  info->fileType = fileType;
  bool read = false;
  switch (fileType) {
    // The header readers trust the signature; a file only named like one
    // is not read.
    case VKFileTypeCode("BMP\0"):
      read = startsWith(data, "BM") && VKReadBMPHeaderInfo(data, info) == 0;
      break;
    case VKFileTypeCode("GIFf"):
      read = startsWith(data, "GIF") && VKReadGIFHeaderInfo(data, info) == 0;
      break;
    // These four codes are exactly the ones the overload below reads itself, and it sends every
    // other code back here. A code moved in one switch must be moved in the other, or the two
    // would call each other without end.
    case VKFileTypeCode("TIFF"):
    case VKFileTypeCode("JPEG"):
    case VKFileTypeCode("JPS\0"):
    case VKFileTypeCode("MPO\0"):
      // Read where the bytes are.
      return VKReadImageHeaderInfo(data->bytes(), data->length(), info, fileType);
    case VKFileTypeCode("PNGf"):
      read = VKReadPNGHeaderInfo(data, info) == 0;
      break;
    case VKFileTypeCode("EPSF"):
      read = VKReadEPSHeaderInfo(data, info) == 0;
      break;
    case VKFileTypeCode("JP2\0"):
    case VKFileTypeCode("JPF\0"):
      // JPEG 2000 files, or JPEG data under their names. A real JPEG 2000
      // file has no JPEG start marker: given to the JPEG reader alone it
      // would always be refused, and the placed picture would get no size.
      read = VKIsJPEG2000Data(data->bytes(), data->length())
                 ? VKReadJPEG2000HeaderInfo(data, info) == 0
                 : VKReadJPEGHeaderInfo(data, info) == 0;
      break;
    default:
      break;
  }
  if (read) info->valid = 1;
  return read;
}

bool VKReadImageHeaderInfo(const uint8_t *bytes, int64_t length, VKImageInfo *info,
                           uint32_t fileType) {
  if (bytes == nullptr || info == nullptr) return false;
  bool read = false;
  switch (fileType) {
    case VKFileTypeCode("TIFF"):
      info->fileType = fileType;
      read = VKReadTIFFImageInfo(bytes, length, info) == 0;
      break;
    case VKFileTypeCode("JPEG"):
    case VKFileTypeCode("JPS\0"):
    case VKFileTypeCode("MPO\0"):
      info->fileType = fileType;
      read = VKReadJPEGHeaderInfo(bytes, length, info) == 0;
      break;
    default: {
      // The remaining readers take a VKData, so the bytes are wrapped in one that lives until the
      // call returns. A code without a reader ends in the other overload's default and gives
      // false.
      auto data = VKRef<VKData>::adopt(new VKData(bytes, length));
      return VKReadImageHeaderInfo(data.get(), info, fileType);
    }
  }
  if (read) info->valid = 1;
  return read;
}

int32_t VKICCProfileDescription(const uint8_t *bytes, int64_t length, std::string *description) {
  // Cleared before any test, so no earlier text is left behind when the bytes are refused.
  if (description != nullptr) description->clear();
  // Asks for the whole 132 bytes up to the tag table, which also covers the signature and the tag
  // count read below.
  if (bytes == nullptr || !fits(length, kICCTagTableOffset, 0)) return 0;
  if (std::memcmp(bytes + kICCSignatureOffset, "acsp", 4) != 0) return 0;
  const uint32_t count = big32(bytes + kICCTagCountOffset);
  if (count > kICCMostTags) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes: tag name, offset of the element from the start of the profile, and its
    // size. Entry 2, for instance, starts at 132 + 24 = 156.
    const int64_t entry = kICCTagTableOffset + 12 * static_cast<int64_t>(i);
    if (!fits(length, entry, 12)) break;
    if (std::memcmp(bytes + entry, "desc", 4) != 0) continue;
    const int64_t element = big32(bytes + entry + 4);
    // From here on, an element that does not fit ends the search with an empty description, yet
    // the result is still 1, because the profile itself was recognised.
    if (description == nullptr || !fits(length, element, 12)) break;
    const uint8_t *start = bytes + element;
    if (std::memcmp(start, "mluc", 4) == 0) {
      // The first text record's length and offset fill bytes 20 to 27 of the element, hence 28.
      // The offset counts from the element, not from the profile, and the length is in bytes, two
      // to each unit.
      if (!fits(length, element, 28)) break;
      const int64_t textLength = big32(start + 20);
      const int64_t textAt = element + big32(start + 24);
      if (!fits(length, textAt, textLength)) break;
      *description = utf16BigEndianToUTF8(bytes + textAt, textLength / 2);
    } else {
      // The older form has a character count at 8 and the text at 12. The count is cut to the
      // limit and then to the bytes left, and the text also stops at its first zero byte. The
      // earlier test for 12 bytes keeps the remainder from being negative.
      int64_t textLength = big32(start + 8);
      if (textLength > kICCDescLimit) textLength = kICCDescLimit;
      if (!fits(length, element + 12, textLength)) textLength = length - element - 12;
      const char *text = reinterpret_cast<const char *>(start + 12);
      *description = std::string(text, strnlen(text, static_cast<size_t>(textLength)));
    }
    break;
  }
  return 1;
}

void VKImageInfoFromTaggedProperties(const VKData *properties, VKImageInfo *info) {
  if (properties == nullptr || info == nullptr) return;
  // The old contents are released before the reset, so a description can be reused for another
  // image.
  VKReleaseImageInfo(info);
  *info = VKImageInfo{};
  // Set before the list is read, so an empty or broken list still leaves a valid description
  // holding the defaults and whatever was read before the break.
  info->valid = 1;
  const uint8_t *bytes = properties->bytes();
  const int64_t length = properties->length();
  if (bytes == nullptr || length < 4) return;
  const int32_t count = nativeInt(bytes, 4);
  int64_t at = 4;
  // Each entry needs its 9-byte head: tag, length and a type byte that is not looked at. The first
  // entry starts at 4 and its value at 13; with a 4-byte value the next entry starts at 17.
  for (int32_t entry = 0; entry < count && fits(length, at, 9); ++entry) {
    uint32_t tag;
    std::memcpy(&tag, bytes + at, 4);
    const int32_t size = nativeInt(bytes + at + 4, 4);
    if (size < 0) break;
    const int64_t valueAt = at + 9;
    if (!fits(length, valueAt, size)) break;
    const uint8_t *value = bytes + valueAt;
    // Worked out for every tag, though just the numeric ones use it. A value under 4 bytes counts
    // as 0, so a short entry sets its field to 0 instead of being ignored.
    const int32_t number = nativeInt(value, size);
    switch (tag) {
      case 100:
        info->pixelWidth = number;
        break;
      case 101:
        info->pixelHeight = number;
        break;
      case 102:
        info->bitsPerChannel = number;
        break;
      case 103:
        // The stored numbering differs from the description's: 1 becomes 2 (grey), 2 becomes 3
        // (RGB), 8 becomes 311, and anything else becomes 4 (CMYK).
        info->colorMode = number == 1 ? 2 : number == 2 ? 3 : number == 8 ? 311 : 4;
        break;
      case 106:
        info->channelCount = number;
        break;
      case 108:
        // The number is fixed point with 16 fraction bits, and adding a half before the cast
        // rounds it: 4718592 / 65536 gives 72, and a stored 72.5 gives 73.
        info->horizontalResolution = static_cast<int32_t>(number / 65536.0 + 0.5);
        break;
      case 109:
        info->verticalResolution = static_cast<int32_t>(number / 65536.0 + 0.5);
        break;
      case 110:
        // The two-bit field is emptied first, so a repeated entry replaces the old value instead
        // of mixing with it. Only the number's low two bits are kept.
        info->flags = (info->flags & ~(3u << kVKImageInfoPlanarShift)) |
                      ((static_cast<uint32_t>(number) & 3u) << kVKImageInfoPlanarShift);
        break;
      case 111:
        info->colorType = 85;
        break;
      case 122: {
        std::string description;
        VKICCProfileDescription(value, size, &description);
        // A profile without readable text changes neither the flag nor the text member.
        if (!description.empty()) {
          info->flags |= kVKImageInfoProfileDescription;
          VKSetImageInfoText(info, kVKImageInfoProfileDescriptionText, description.c_str());
        }
        break;
      }
      case 125: {
        const std::string text = pascalText(value, size);
        VKSetImageInfoText(info, kVKImageInfoText125, text.c_str());
        break;
      }
      case 128:
        readResourceBlocks(value, size, info);
        break;
      case 134:
        // The value is a run of 32-bit numbers in native order, and odd bytes at the end are
        // ignored: 10 bytes count as two. A 3 anywhere sets the same flag as resource block 1006.
        info->property134Count = size / 4;
        for (int32_t i = 0; i + 4 <= size; i += 4) {
          if (nativeInt(value + i, 4) == 3) info->flags |= kVKImageInfoChannelInformation;
        }
        break;
      case 135:
        setMember(info, kVKImageInfoData135, copyBytes(value, size));
        break;
      case 137:
        if (size > 0 && (value[0] & 1) != 0)
          info->flags |= kVKImageInfoTaggedProperty137;
        else
          info->flags &= ~kVKImageInfoTaggedProperty137;
        break;
      case 139:
        // This is the flag an entry 122 sets as well, so the later of the two in the list decides.
        // An empty value clears it, but the description text stays.
        if (size > 0 && (value[0] & 1) != 0)
          info->flags |= kVKImageInfoProfileDescription;
        else
          info->flags &= ~kVKImageInfoProfileDescription;
        break;
      case 0x17000131:
        storeDateText(info, kVKImageInfoWriterName, value, size);
        break;
      case 0x17000132:
        storeDateText(info, kVKImageInfoDateTime, value, size);
        break;
      default:
        break;
    }
    // Moves on by the stored size whatever the case above used, so unknown tags are passed over.
    at = valueAt + size;
  }
  // Done after the walk because the depth and colour entries may come in either order; a depth of
  // 1 overrides the colour mode from entry 103.
  if (info->bitsPerChannel == 1) info->colorMode = 1;
}
