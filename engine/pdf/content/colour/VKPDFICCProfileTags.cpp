#include "engine/pdf/content/colour/VKPDFICCProfileTags.h"

#include <cstring>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/VKData.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"

namespace {

constexpr uint32_t kHeaderSize = 128;
constexpr uint32_t kTagEntrySize = 12;
constexpr uint32_t kMaxDescriptionBytes = 255;

class ProfileBytes {
 public:
  ProfileBytes(const uint8_t *bytes, uint64_t length) : bytes_(bytes), length_(length) {}

  bool has(uint64_t offset, uint64_t count) const { return offset <= length_ && count <= length_ - offset; }
  uint32_t u32(uint64_t offset) const {
    if (!has(offset, 4)) return 0;
    const uint8_t *at = bytes_ + offset;
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[2]) << 8 | at[3];
  }
  uint16_t u16(uint64_t offset) const {
    if (!has(offset, 2)) return 0;
    return static_cast<uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
  }
  bool signature(uint64_t offset, const char *text) const {
    return has(offset, 4) && memcmp(bytes_ + offset, text, 4) == 0;
  }
  uint8_t byte(uint64_t offset) const { return has(offset, 1) ? bytes_[offset] : 0; }

 private:
  const uint8_t *bytes_;
  uint64_t length_;
};

// The text of a 'desc' (ASCII) or 'mluc' (first record, UTF-16) tag.
void readDescription(const ProfileBytes &profile, uint32_t offset, uint32_t size, VKPDFColorSpace *space) {
  if (space->iccDescription.count != 0 || !profile.has(offset, size)) return;
  VKUniStr1024 text;
  text.count = 0;
  text.units[0] = 0;
  if (profile.signature(offset, "desc")) {
    const uint32_t count = profile.u32(offset + 8);
    for (uint32_t index = 0; index < count && index < kMaxDescriptionBytes && 12 + index < size; ++index) {
      const uint8_t byte = profile.byte(offset + 12 + index);
      if (byte == 0) break;
      VKUniStrAppendChar(&text, byte);
    }
  } else if (profile.signature(offset, "mluc") && profile.u32(offset + 8) > 0) {
    const uint32_t length = profile.u32(offset + 20);
    const uint32_t start = profile.u32(offset + 24);
    for (uint32_t index = 0; index + 1 < length && index < kMaxDescriptionBytes; index += 2) {
      if (static_cast<uint64_t>(start) + index + 2 > size) break;
      VKUniStrAppendChar(&text, profile.u16(static_cast<uint64_t>(offset) + start + index));
    }
  }
  VKUniStr64Copy(&space->iccDescription, &text);
}

void readColorant(const ProfileBytes &profile, uint32_t offset, uint32_t size, int channel, VKPDFColorSpace *space) {
  if (size < 20 || !profile.has(offset, 20) || !profile.signature(offset, "XYZ ")) return;
  uint16_t xyz[3];
  for (int index = 0; index < 3; ++index) {
    const double value = static_cast<int32_t>(profile.u32(offset + 8 + 4 * index)) / 65536.0;
    xyz[index] = value <= 0 ? 0 : value >= 1 ? 65535 : static_cast<uint16_t>(value * 65535);
  }
  uint16_t rgb[3];
  VKXYZ16ToRGB16(xyz, rgb);
  VKPDFColorEntry &color = space->color;
  color.rgb[channel] = rgb[channel];
  color.cmyk[channel] = static_cast<uint16_t>(65535 - rgb[channel]);
  color.cmyk[3] = 0;
  int32_t *tags[] = {&space->iccRedTag, &space->iccGreenTag, &space->iccBlueTag};
  *tags[channel] = 65535;
}

}  // namespace

int32_t VKPDFReadICCProfileTags(VKPDFContext *, const VKData *profileData, VKPDFColorSpace *space) {
  if (profileData == nullptr) return 0;
  const ProfileBytes profile(profileData->bytes(), static_cast<uint64_t>(profileData->length()));
  if (!profile.signature(36, "acsp")) return 0;
  const uint32_t count = profile.u32(kHeaderSize);
  if (count > kVKPDFMaxICCTagCount) return 0;
  for (uint32_t index = 0; index < count; ++index) {
    const uint64_t entry = kHeaderSize + 4 + static_cast<uint64_t>(index) * kTagEntrySize;
    if (!profile.has(entry, kTagEntrySize)) break;
    const uint32_t offset = profile.u32(entry + 4);
    const uint32_t size = profile.u32(entry + 8);
    if (profile.signature(entry, "desc")) {
      readDescription(profile, offset, size, space);
    } else if (profile.signature(entry, "rXYZ")) {
      readColorant(profile, offset, size, 0, space);
    } else if (profile.signature(entry, "gXYZ")) {
      readColorant(profile, offset, size, 1, space);
    } else if (profile.signature(entry, "bXYZ")) {
      readColorant(profile, offset, size, 2, space);
    } else if (profile.signature(entry, "B2A0") || profile.signature(entry, "B2A1") ||
               profile.signature(entry, "B2A2")) {
      VKPDFColorEntry &color = space->color;
      memset(color.rgb, 0, sizeof color.rgb);
      for (uint16_t &ink : color.cmyk) ink = 65535;
    }
  }
  if (space->iccDescription.count == 0) return 0;
  space->iccDescribed = 1;
  return 1;
}
