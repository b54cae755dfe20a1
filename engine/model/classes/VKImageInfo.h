#pragma once

// The description of a placed or opened image: its size, resolution, times,
// colour information and the objects the image readers keep with it. A
// picture box keeps one; a single-image document keeps another. Copying a
// description retains its object members.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

enum VKImageInfoFlag : uint32_t {
  kVKImageInfoEPSPreview = 1u << 2,
  kVKImageInfoSpotChannels = 1u << 9,
  kVKImageInfoContentCredentials = 1u << 10,
};

// Number of object members of an image description.
constexpr int kVKImageInfoMemberCount = 11;

struct VKImageInfo {
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  int32_t bitsPerChannel = 0;
  int32_t colorMode = 0;
  int32_t channelCount = 0;
  double horizontalResolution = 0;  // pixels per inch
  double verticalResolution = 0;
  uint64_t creationTime = 0;  // 100-ns ticks since 1601; 0 for none
  uint64_t modificationTime = 0;
  int32_t formatVersion = 0;
  uint32_t flags = 0;  // VKImageInfoFlag bits
  int32_t compression = 0;
  // Colour profile, preview, metadata and the other parts a reader keeps.
  VKRef<VKObject> members[kVKImageInfoMemberCount];
};

// Releases the object members of a description, first to last.
void VKReleaseImageInfo(VKImageInfo *info);
