#pragma once

// The description of a placed or opened image: its size, resolution, times,
// colour information and the objects the image readers keep with it. A
// picture box keeps one; a single-image document keeps another. Copying a
// description retains its object members.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKString;
class VKData;
class VKArray;

enum VKImageInfoFlag : uint32_t {
  kVKImageInfoTaggedProperty137 = 1u << 0,
  kVKImageInfoIllustratorEPS = 1u << 2,  // the EPS file was written by Adobe Illustrator
  kVKImageInfoProfileDescription = 1u << 3,
  kVKImageInfoDuotone = 1u << 4,
  kVKImageInfoChannelInformation = 1u << 5,  // alpha or spot channel information
  kVKImageInfoPlanarShift = 6,               // two bits of planar configuration
  kVKImageInfoLayerData = 1u << 8,
  kVKImageInfoContentCredentials = 1u << 9,  // C2PA
  kVKImageInfoGenerativeAI = 1u << 10,       // made with generative AI
  // The image names extra (spot) channels: its link colour says so.
  kVKImageInfoSpotChannels = kVKImageInfoChannelInformation,
};

// The object members of an image description, by position in members.
enum VKImageInfoMember : int {
  kVKImageInfoCredentialsPath,         // VKString: the ".c2paws" file beside the image
  kVKImageInfoWriterName,              // VKString
  kVKImageInfoDateTime,                // VKString
  kVKImageInfoClippingPathName,        // VKString
  kVKImageInfoText125,                 // VKString
  kVKImageInfoData135,                 // VKData
  kVKImageInfoAlphaNames,              // VKArray of VKString
  kVKImageInfoAlphaIdentifiers,        // VKData
  kVKImageInfoAlternateSpotColours,    // VKData
  kVKImageInfoDisplayInfo,             // VKData of 14-byte records
  kVKImageInfoProfileDescriptionText,  // VKString
  kVKImageInfoMemberCount,
};

struct VKImageInfo {
  int32_t valid = 0;      // 1 once a reader has filled the record
  uint32_t fileType = 0;  // code of the file the header came from
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  int32_t bitsPerChannel = 0;
  int32_t colorMode = 0;  // 1 bitmap, 2 grey, 3 RGB, 4 CMYK, 255 indexed, 311 Lab
  int32_t channelCount = 0;
  int32_t property134Count = 0;
  int32_t hasAlpha = 0;  // extra (alpha) samples
  int32_t resolutionUnit = 0;
  double horizontalResolution = 0;  // pixels per inch
  double verticalResolution = 0;
  int32_t colorType = 0;      // 83 bitmap, 84 grey, 85 indexed, 86 RGB, 87 Lab, 88 CMYK
  uint64_t creationTime = 0;  // 100-ns ticks since 1601; 0 for none
  uint64_t modificationTime = 0;
  int32_t formatVersion = 0;
  uint32_t flags = 0;  // VKImageInfoFlag bits
  int32_t compression = 0;
  uint64_t xmpCreated = 0;  // the XMP packet's dates, 100-ns ticks since 1601
  uint64_t xmpModified = 0;
  int32_t alphaNameCount = 0;
  int32_t imageDataQuality = 0;   // JPEG quality step of EPS image data (1-4)
  int32_t imageDataEncoding = 0;  // encoding of that data (0, 1, 2, 3 or -1)
  uint16_t app14Version = 0;      // the JPEG "Adobe" segment
  uint16_t app14Flags0 = 0;
  uint16_t app14Flags1 = 0;
  uint8_t app14Transform = 0;
  // Colour profile, preview, metadata and the other parts a reader keeps,
  // by VKImageInfoMember.
  VKRef<VKObject> members[kVKImageInfoMemberCount];
};

// Releases the object members of a description, first to last.
void VKReleaseImageInfo(VKImageInfo *info);

// A text member (null when absent or not a string), and its replacement
// by a new string of the text (null text clears it).
const VKString *VKImageInfoText(const VKImageInfo *info, VKImageInfoMember member);
void VKSetImageInfoText(VKImageInfo *info, VKImageInfoMember member, const char *text);
// A data member, null when absent or not data.
const VKData *VKImageInfoData(const VKImageInfo *info, VKImageInfoMember member);
