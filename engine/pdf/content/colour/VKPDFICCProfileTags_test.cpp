/*
 * Builds small ICC profiles in memory, runs them through VKPDFReadICCProfileInfo and checks what
 * is left in the colour space. The helpers make the data of single tags, and profile joins them
 * into a header, a tag table and the data the table points to. Reading holds one space, which is
 * reset only when the Reading is made, so a second read sees what the first one left.
 */
#include "engine/pdf/content/colour/VKPDFICCProfileTags.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"

namespace {

// Most significant byte first, the order in which the reader puts its numbers together: 300
// becomes 00 00 01 2C.
void appendU32(std::string *bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(static_cast<char>(value >> shift));
}

// The data of a textDescriptionType tag with the given ASCII length field.
std::string description(const std::string &text, uint32_t declaredLength) {
  // The reader takes the length from offset 8 and the text from offset 12, so four zero bytes have
  // to stand between the signature and the length.
  std::string data = "desc";
  appendU32(&data, 0);
  appendU32(&data, declaredLength);
  return data + text + '\0';
}

// The declared length counts the terminating NUL: "First" declares 6.
std::string description(const std::string &text) {
  return description(text, static_cast<uint32_t>(text.size() + 1));
}

// Zeros are enough here, since a colorant tag is recognised by its table entry and its data is
// never read.
std::string xyz() { return "XYZ " + std::string(16, '\0'); }

// A profile of the given tags (signature, data), signed unless told not to.
std::string profile(const std::vector<std::pair<std::string, std::string>> &tags,
                    bool signedProfile = true, uint32_t declaredCount = 0) {
  std::string bytes(128, '\0');
  if (signedProfile) bytes.replace(36, 4, "acsp");
  // A declaredCount of 0 means the true number of tags; another value makes the count disagree
  // with the table.
  appendU32(&bytes, declaredCount != 0 ? declaredCount : static_cast<uint32_t>(tags.size()));
  // Offsets count from the start of the profile. The data follows the 128-byte header, the 4-byte
  // count and 12 bytes for each entry, so with two tags it starts at 156.
  uint32_t offset = static_cast<uint32_t>(132 + 12 * tags.size());
  for (const auto &[signature, data] : tags) {
    bytes += signature;
    appendU32(&bytes, offset);
    appendU32(&bytes, static_cast<uint32_t>(data.size()));
    offset += static_cast<uint32_t>(data.size());
  }
  // Must keep the order of the table, because the offsets above were added up in that order.
  for (const auto &tag : tags) bytes += tag.second;
  return bytes;
}

struct Reading {
  VKPDFColorSpace space;
  int32_t result = 0;

  Reading() { VKPDFColorSpaceReset(&space); }
  void read(const std::string &bytes) {
    auto data = VKRef<VKData>::adopt(new VKData(1, 0, static_cast<int64_t>(bytes.size()), 0, true));
    auto *target =
        static_cast<char *>(data->appendElements(static_cast<int64_t>(bytes.size()), true));
    bytes.copy(target, bytes.size());
    // The reader doesn't use its context, so null will do.
    result = VKPDFReadICCProfileInfo(nullptr, data.get(), &space);
  }
  std::string name() const {
    std::string text;
    // Narrowing each unit to a char is right only for ASCII names, such as those used here.
    for (uint32_t index = 0; index < space.iccDescription.count; ++index)
      text.push_back(static_cast<char>(space.iccDescription.units[index]));
    return text;
  }
};

// The wtpt entry matches no branch of the reader and must leave the result unchanged.
TEST(VKPDFICCProfileInfo, NamesAnRGBProfileAndMarksItsColorants) {
  Reading reading;
  reading.read(profile({{"desc", description("sRGB IEC61966-2.1")},
                        {"rXYZ", xyz()},
                        {"gXYZ", xyz()},
                        {"bXYZ", xyz()},
                        {"wtpt", xyz()}}));
  EXPECT_EQ(reading.result, 1);
  EXPECT_EQ(reading.space.iccDescribed, 1);
  EXPECT_EQ(reading.name(), "sRGB IEC61966-2.1");
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_EQ(reading.space.color.rgb[channel], 65535);
    EXPECT_EQ(reading.space.color.cmyk[channel], 0);
  }
  EXPECT_EQ(reading.space.color.cmyk[3], 0);
  EXPECT_EQ(reading.space.iccRedTag, 65535);
  EXPECT_EQ(reading.space.iccGreenTag, 65535);
  EXPECT_EQ(reading.space.iccBlueTag, 65535);
}

TEST(VKPDFICCProfileInfo, RefusesUnsignedAndOverfullProfilesAndNeedsADescription) {
  Reading unsignedProfile;
  unsignedProfile.read(profile({{"desc", description("Unsigned")}}, false));
  EXPECT_EQ(unsignedProfile.result, 0);
  EXPECT_EQ(unsignedProfile.space.iccDescription.count, 0u);

  // 101 tags: nothing is read, although the signature is right.
  Reading overfull;
  // One more than kVKPDFMaxICCTagCount. The count is checked before any entry is read, so even the
  // two real tags have no effect.
  overfull.read(profile({{"desc", description("Many")}, {"rXYZ", xyz()}}, true, 101));
  EXPECT_EQ(overfull.result, 0);
  EXPECT_EQ(overfull.space.iccDescription.count, 0u);
  EXPECT_EQ(overfull.space.iccRedTag, 0);

  // Colorant tags alone: their effect stays, the answer is 0.
  Reading undescribed;
  undescribed.read(profile({{"rXYZ", xyz()}}));
  EXPECT_EQ(undescribed.result, 0);
  EXPECT_EQ(undescribed.space.iccDescribed, 0);
  EXPECT_EQ(undescribed.space.color.rgb[0], 65535);
  EXPECT_EQ(undescribed.space.iccRedTag, 65535);

  // A device link back to the device: no usable colour.
  Reading deviceLink;
  // Four bytes of data suffice: the entry's signature alone sets RGB to 0 and all four inks to
  // 65535.
  deviceLink.read(profile({{"desc", description("Press")}, {"B2A1", "mft2"}}));
  EXPECT_EQ(deviceLink.result, 1);
  EXPECT_EQ(deviceLink.space.color.rgb[1], 0);
  EXPECT_EQ(deviceLink.space.color.cmyk[2], 65535);
}

TEST(VKPDFICCProfileInfo, CutsLongDescriptionsAndKeepsTheFirstName) {
  Reading longName;
  // Cut twice: 300 declared bytes are read as 255, and the first 64 units of those are kept.
  longName.read(profile({{"desc", description(std::string(300, 'd'), 300)}}));
  EXPECT_EQ(longName.result, 1);
  EXPECT_EQ(longName.name(), std::string(kVKPDFMaxICCDescriptionLength, 'd'));

  Reading emptyLength;
  // A declared length of 0 ends the reading before the text, so the space stays unnamed although
  // "Hidden" is there.
  emptyLength.read(profile({{"desc", description("Hidden", 0)}}));
  EXPECT_EQ(emptyLength.result, 0);

  Reading second;
  second.read(profile({{"desc", description("First")}}));
  // The result is still 1, because it depends on the space having a name, not on this profile
  // having supplied it.
  second.read(profile({{"desc", description("Second")}}));
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.name(), "First");
}

TEST(VKPDFICCProfileInfo, SkipsTagsOutsideTheProfile) {
  // The desc data takes 22 bytes from 156, so the rXYZ data runs from 178 to 198. Cut to 194
  // bytes, the profile no longer holds all of it and that tag is skipped.
  std::string bytes = profile({{"desc", description("Cut short")}, {"rXYZ", xyz()}});
  // The rXYZ tag's data is cut off, so is its entry's size.
  bytes.resize(bytes.size() - 4);
  Reading reading;
  reading.read(bytes);
  EXPECT_EQ(reading.result, 1);
  EXPECT_EQ(reading.space.iccRedTag, 0);
  // A tag table longer than the profile ends where the profile does.
  Reading truncated;
  // The only entry covers bytes 132 to 143, so a profile of 140 bytes ends inside it and the loop
  // stops before reading it.
  truncated.read(profile({{"desc", description("Gone")}}).substr(0, 140));
  EXPECT_EQ(truncated.result, 0);
}

}  // namespace
