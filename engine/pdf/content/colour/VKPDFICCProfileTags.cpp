#include "engine/pdf/content/colour/VKPDFICCProfileTags.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"

namespace {

constexpr uint64_t kHeaderSize = 128;
constexpr uint64_t kTagEntrySize = 12;
constexpr uint32_t kMaxDescriptionBytes = 255;

class ProfileBytes {
 public:
  ProfileBytes(const uint8_t *bytes, uint64_t length) : bytes_(bytes), length_(length) {}

  bool has(uint64_t offset, uint64_t count) const {
    return offset <= length_ && count <= length_ - offset;
  }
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

// The text of a textDescriptionType tag: its ASCII part, read as UTF-8.
void readTextDescription(const ProfileBytes &profile, uint64_t offset, uint64_t size,
                         VKUniStr1024 *text) {
  const auto declared = static_cast<int32_t>(profile.u32(offset + 8));
  if (declared <= 0) return;
  const uint32_t length = declared > static_cast<int32_t>(kMaxDescriptionBytes)
                              ? kMaxDescriptionBytes
                              : static_cast<uint32_t>(declared);
  char bytes[kMaxDescriptionBytes + 1];
  uint32_t count = 0;
  while (count < length && 12 + count < size) {
    bytes[count] = static_cast<char>(profile.byte(offset + 12 + count));
    // The declared length counts the text's terminating NUL.
    if (bytes[count] == 0) break;
    ++count;
  }
  bytes[count] = 0;
  VKUTF8ToUniStr(bytes, text);
}

// The text of the first record of a multiLocalizedUnicodeType tag (the form
// version 4 profiles give their description in). Read as a text description
// only, every version 4 profile would leave its space without a name and so
// count as not valid, though its description is there.
void readLocalizedDescription(const ProfileBytes &profile, uint64_t offset, uint64_t size,
                              VKUniStr1024 *text) {
  if (profile.u32(offset + 8) == 0) return;
  const uint64_t length = profile.u32(offset + 20);
  const uint64_t start = profile.u32(offset + 24);
  for (uint64_t index = 0; index + 1 < length && index < 2 * kMaxDescriptionBytes; index += 2) {
    if (start + index + 2 > size) break;
    VKUniStrAppendChar(text, profile.u16(offset + start + index));
  }
}

// Keeps the first kVKPDFMaxICCDescriptionLength units of the description,
// never half of a surrogate pair, when the space has no name yet.
void describe(const ProfileBytes &profile, uint64_t offset, uint64_t size, VKPDFColorSpace *space) {
  if (space->iccDescription.count != 0) return;
  VKUniStr1024 text;
  VKUniStrClear(&text);
  if (profile.signature(offset, "desc")) {
    readTextDescription(profile, offset, size, &text);
  } else if (profile.signature(offset, "mluc")) {
    readLocalizedDescription(profile, offset, size, &text);
  }
  uint32_t count =
      text.count < kVKPDFMaxICCDescriptionLength ? text.count : kVKPDFMaxICCDescriptionLength;
  if (count < text.count && count > 0 && text.units[count - 1] >= 0xD800 &&
      text.units[count - 1] <= 0xDBFF)
    --count;
  memcpy(space->iccDescription.units, text.units, count * sizeof(char16_t));
  space->iccDescription.units[count] = 0;
  space->iccDescription.count = count;
}

// A colorant tag: its channel is full in RGB and empty in CMYK.
void markColorant(int channel, VKPDFColorSpace *space) {
  int32_t *marks[] = {&space->iccRedTag, &space->iccGreenTag, &space->iccBlueTag};
  *marks[channel] = 65535;
  space->color.rgb[channel] = 65535;
  space->color.cmyk[channel] = 0;
  space->color.cmyk[3] = 0;
}

}  // namespace

int32_t VKPDFReadICCProfileInfo(VKPDFContext *, const VKData *profileData, VKPDFColorSpace *space) {
  space->iccDescribed = 0;
  if (profileData == nullptr) return 0;
  const ProfileBytes profile(profileData->bytes(), static_cast<uint64_t>(profileData->length()));
  if (!profile.signature(36, "acsp")) return 0;
  const uint32_t count = profile.u32(kHeaderSize);
  if (count > kVKPDFMaxICCTagCount) return 0;
  for (uint32_t index = 0; index < count; ++index) {
    const uint64_t entry = kHeaderSize + 4 + index * kTagEntrySize;
    if (!profile.has(entry, kTagEntrySize)) break;
    const uint64_t offset = profile.u32(entry + 4);
    const uint64_t size = profile.u32(entry + 8);
    if (!profile.has(offset, size)) continue;
    if (profile.signature(entry, "desc")) {
      describe(profile, offset, size, space);
    } else if (profile.signature(entry, "rXYZ")) {
      markColorant(0, space);
    } else if (profile.signature(entry, "gXYZ")) {
      markColorant(1, space);
    } else if (profile.signature(entry, "bXYZ")) {
      markColorant(2, space);
    } else if (profile.signature(entry, "B2A0") || profile.signature(entry, "B2A1") ||
               profile.signature(entry, "B2A2")) {
      memset(space->color.rgb, 0, sizeof space->color.rgb);
      for (uint16_t &ink : space->color.cmyk) ink = 65535;
    }
  }
  if (space->iccDescription.count == 0) return 0;
  space->iccDescribed = 1;
  return 1;
}
