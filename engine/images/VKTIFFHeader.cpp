/*
 * Turns the first directory of a TIFF into an image description. The byte-level entry point parses
 * the directory, copies the plain header fields, then walks the entries for embedded blocks:
 * Photoshop resources, an ICC profile and layer data. The colour type is settled last, because it
 * depends on the mode, bits and channel count gathered before. A field the file lacks generally
 * keeps the value the caller's record came with, so the record should start out with its defaults.
 */
#include "engine/images/VKTIFFHeader.h"

#include <optional>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKImageHeader.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/PhotoshopText.h"
#include "engine/images/PhotoshopVersion.h"
#include "engine/images/VKImageBytes.h"
#include "engine/images/VKImageHeaderInfo.h"

namespace {

using vk_image_bytes::big16;
using vk_image_bytes::big32;
using vk_image_bytes::fits;

// The one failure status, shared by null arguments, an unreadable directory and an oversized width
// or height, so a caller cannot tell these apart.
constexpr int32_t kStatusMissing = -43;
constexpr int64_t kDisplayInfoEntry = vk_image_bytes::kDisplayInfoRecordSize;
// Counted in UTF-16 units, not in bytes of the resulting UTF-8.
constexpr uint32_t kLongestWriterName = 1024;

VKRef<VKData> copyBytes(const uint8_t *bytes, int64_t count) {
  return VKRef<VKData>::adopt(new VKData(bytes, count));
}

// A display-info record with its numbers in host order.
void appendDisplayRecord(VKData *out, const uint8_t *record) {
  uint8_t copy[kDisplayInfoEntry];
  vk_image_bytes::displayRecordInHostOrder(record, copy);
  // Without a slot the record is left out and the caller's loop simply goes on.
  if (void *slot = out->appendElements(1, false)) std::memcpy(slot, copy, sizeof copy);
}

// One element of this list is one whole display record, which is why appending a single element
// makes room for the full copy.
VKRef<VKData> newDisplayList() {
  return VKRef<VKData>::adopt(new VKData(kDisplayInfoEntry, 0, 4, 0, true));
}

// A 32-bit count and that many big-endian UTF-16 units, at most the limit
// kept; false when the count's bytes are missing.
bool unicodeText(const uint8_t *data, int64_t size, int64_t *at, std::string *text) {
  if (!fits(size, *at, 4)) return false;
  const uint32_t count = big32(data + *at);
  *at += 4;
  std::u16string units;
  // A text cut short is still accepted: a count of 10 with six bytes left gives three units and
  // true. The position moves on even for units beyond the limit, since the next text starts after
  // all of them.
  for (uint32_t index = 0; index < count && fits(size, *at, 2); ++index, *at += 2) {
    if (units.size() < kLongestWriterName)
      units.push_back(static_cast<char16_t>(big16(data + *at)));
  }
  while (!units.empty() && units.back() == 0) units.pop_back();
  *text = PhotoshopUTF16ToUTF8(units);
  return true;
}

// Photoshop image resources of tag 34377: big-endian whatever the TIFF's
// order.
void readPhotoshopResources(const uint8_t *bytes, int64_t length, VKImageInfo *info) {
  // The callback writes straight into info, so when two resources fill the same member, as 1007
  // and 1077 do, the later one in the data stands.
  vk_image_bytes::forEachPhotoshopResource(
      bytes, length, 0, [info](uint32_t id, const uint8_t *data, int64_t size) {
        switch (id) {
          case 1006: {
            info->flags |= kVKImageInfoChannelInformation;
            auto names = VKRef<VKArray>::adopt(new VKArray());
            // Starting again from 0 keeps the count equal to the new list when the resource occurs
            // twice.
            info->alphaNameCount = 0;
            // Each name is a length byte and that many characters. The bytes 3 'R' 'e' 'd' 0 give
            // one name: at goes from 0 to 4, where the zero length ends the list. An empty name
            // therefore ends it too.
            for (int64_t at = 0; at < size && data[at] != 0;) {
              const int64_t count = data[at];
              // A name running past the data is dropped, and those already collected are kept.
              if (!fits(size, at + 1, count)) break;
              const std::string name = PhotoshopMacRomanToUTF8(data + at + 1, count);
              names->addObject(VKRef<VKString>::adopt(new VKString(name.c_str())).get());
              ++info->alphaNameCount;
              at += 1 + count;
            }
            info->members[kVKImageInfoAlphaNames] = VKRef<VKObject>::retain(names.get());
            break;
          }
          case 1007: {
            auto records = newDisplayList();
            // The walk begins at the second record and takes whole records only, so a resource of
            // three records yields two.
            for (int64_t at = kDisplayInfoEntry; at + kDisplayInfoEntry <= size;
                 at += kDisplayInfoEntry)
              appendDisplayRecord(records.get(), data + at);
            info->members[kVKImageInfoDisplayInfo] = VKRef<VKObject>::retain(records.get());
            break;
          }
          case 1014:
          case 1017:
          case 1018:
            info->flags |= kVKImageInfoDuotone;
            break;
          case 1053:
            // The bytes are kept as found, so numbers in them stay big-endian, unlike those of the
            // display records, which are converted.
            info->flags |= kVKImageInfoChannelInformation;
            info->members[kVKImageInfoAlphaIdentifiers] =
                VKRef<VKObject>::retain(copyBytes(data, size).get());
            break;
          case 1057: {
            // Version, a flag byte, the writer's name, then the reader's name.
            int64_t at = 5;
            std::string writer;
            std::string reader;
            // The first text is parsed only to move the position past it; the second is the one
            // stored and searched for a version. If either count is missing, nothing changes.
            if (unicodeText(data, size, &at, &writer) && unicodeText(data, size, &at, &reader)) {
              VKSetImageInfoText(info, kVKImageInfoWriterName, reader.c_str());
              // A name that yields no version leaves formatVersion as it was.
              if (const int32_t version = VKPhotoshopVersionFromWriterName(reader); version != 0)
                info->formatVersion = version;
            }
            break;
          }
          case 1067:
            info->flags |= kVKImageInfoChannelInformation;
            info->members[kVKImageInfoAlternateSpotColours] =
                VKRef<VKObject>::retain(copyBytes(data, size).get());
            break;
          case 1077: {
            auto records = newDisplayList();
            const int64_t count = size >= 4 ? big32(data) : 0;
            // The stated count is held to what the data can contain: a count of 5 over two whole
            // records gives two. An empty list is still stored and replaces an earlier one.
            for (int64_t i = 0; i < count && 4 + (i + 1) * kDisplayInfoEntry <= size; ++i)
              appendDisplayRecord(records.get(), data + 4 + i * kDisplayInfoEntry);
            info->members[kVKImageInfoDisplayInfo] = VKRef<VKObject>::retain(records.get());
            break;
          }
          case 2999: {
            if (size < 1) break;
            // The length byte is capped by the bytes after it: 10 in a resource of four bytes
            // gives three characters.
            const int64_t count = data[0] < size - 1 ? data[0] : size - 1;
            const std::string name = PhotoshopMacRomanToUTF8(data + 1, count);
            VKSetImageInfoText(info, kVKImageInfoClippingPathName, name.c_str());
            break;
          }
          default:
            break;
        }
      });
}

// True when every entry of the colour map (tag 320: the reds, the greens,
// then the blues) is a grey, or when there is no readable map.
bool colourMapIsGrey(const VKTIFFDirectory &tiff) {
  const VKTIFFEntry *map = tiff.find(320);
  int64_t size = 0;
  const uint8_t *bytes = map != nullptr && map->type == 3 ? tiff.valueBytes(*map, &size) : nullptr;
  if (bytes == nullptr) return true;
  // With six values there are two colours: reds at 0 and 1, greens at 2 and 3, blues at 4 and 5.
  // Index 0 thus compares values 0, 2 and 4.
  const int64_t colours = map->count / 3;
  for (int64_t index = 0; index < colours; ++index) {
    const uint32_t red = tiff.u16(bytes + 2 * index);
    if (tiff.u16(bytes + 2 * (colours + index)) != red ||
        tiff.u16(bytes + 2 * (2 * colours + index)) != red)
      return false;
  }
  return true;
}

// The colour mode of the photometric interpretation; an interpretation
// without one of its own keeps the mode so far (a transparency mask) or is
// taken for CMYK.
int32_t photometricColour(uint32_t photometric, int32_t bits, int32_t current) {
  if (photometric == 4) return current;
  const int32_t mode = VKTIFFPhotometricColourMode(photometric, static_cast<uint32_t>(bits));
  return mode != 0 ? mode : 4;
}

}  // namespace

int32_t VKReadTIFFImageInfo(const VKData *data, VKImageInfo *info) {
  if (info == nullptr || data == nullptr) return kStatusMissing;
  return VKReadTIFFImageInfo(data->bytes(), data->length(), info);
}

int32_t VKReadTIFFImageInfo(const uint8_t *bytes, int64_t length, VKImageInfo *info) {
  if (info == nullptr) return kStatusMissing;
  VKTIFFDirectory tiff;
  if (!tiff.read(bytes, length)) return kStatusMissing;
  // Nothing is written to info before the size check below has passed, so a failed read leaves the
  // record untouched.
  const VKTIFFHeaderFields fields = VKReadTIFFHeaderFields(tiff);
  // A size beyond the record's 32-bit fields would read as a negative one.
  if (fields.width.value_or(0) > INT32_MAX || fields.height.value_or(0) > INT32_MAX)
    return kStatusMissing;
  if (fields.width) info->pixelWidth = static_cast<int32_t>(*fields.width);
  if (fields.height) info->pixelHeight = static_cast<int32_t>(*fields.height);
  // Any other depth is stored as 0 for now and becomes 8 further down; 12 bits, for example, end
  // up as 8.
  if (const std::optional<uint32_t> bits = fields.bitsPerSample)
    info->bitsPerChannel =
        *bits == 1 || *bits == 8 || *bits == 16 || *bits == 32 ? static_cast<int32_t>(*bits) : 0;
  // Has to follow the bits, which help to choose the mode.
  if (fields.photometric)
    info->colorMode = photometricColour(*fields.photometric, info->bitsPerChannel, info->colorMode);
  if (fields.samplesPerPixel) info->channelCount = static_cast<int32_t>(*fields.samplesPerPixel);
  VKTIFFResolutionPerInch(fields, &info->horizontalResolution, &info->verticalResolution);
  // The old two-bit value is cleared before the new one is merged in; masking with 3 keeps a
  // larger number from spilling into neighbouring flags.
  if (fields.planarConfiguration)
    info->flags = (info->flags & ~(3u << kVKImageInfoPlanarShift)) |
                  ((*fields.planarConfiguration & 3u) << kVKImageInfoPlanarShift);
  if (fields.resolutionUnit) info->resolutionUnit = static_cast<int32_t>(*fields.resolutionUnit);
  if (fields.extraSamples) info->hasAlpha = static_cast<int32_t>(*fields.extraSamples);
  for (const VKTIFFEntry &entry : tiff.entries()) {
    switch (entry.tag) {
      case 34377: {
        int64_t size = 0;
        if (const uint8_t *bytes = tiff.valueBytes(entry, &size))
          readPhotoshopResources(bytes, size, info);
        break;
      }
      case 34675: {
        int64_t size = 0;
        std::string description;
        if (const uint8_t *bytes = tiff.valueBytes(entry, &size))
          VKICCProfileDescription(bytes, size, &description);
        // The flag and the text are set together, so the flag is not raised for a profile without
        // a readable description.
        if (!description.empty()) {
          info->flags |= kVKImageInfoProfileDescription;
          VKSetImageInfoText(info, kVKImageInfoProfileDescriptionText, description.c_str());
        }
        break;
      }
      // Only the presence of layers is noted; their bytes are not read here.
      case 37724:
        info->flags |= kVKImageInfoLayerData;
        break;
      default:
        break;
    }
  }
  // One bit per pixel is a bitmap, but for a palette of colours: as a bitmap
  // its two colours would print as black and white.
  const bool colourPalette = info->colorMode == 255 && !colourMapIsGrey(tiff);
  if (info->channelCount == 1 && info->bitsPerChannel == 1 && !colourPalette) {
    // This replaces whatever mode the photometric interpretation gave.
    info->colorMode = 1;
    info->colorType = 83;
  } else {
    // The type follows the channel count first and the mode second. Four channels in mode 3 give
    // 86 like plain three-channel colour, while four in mode 4 give 88. A count other than 1 or 3,
    // including one never set, takes the last branch.
    if (info->bitsPerChannel == 0) info->bitsPerChannel = 8;
    if (info->channelCount == 1)
      info->colorType = info->colorMode == 255 ? 85 : 84;
    else if (info->channelCount == 3)
      info->colorType = info->colorMode == 311 ? 87 : 86;
    else
      info->colorType = info->colorMode == 3 ? 86 : 88;
  }
  // Absent fields are not an error: a readable directory without a width still returns 0.
  return 0;
}
