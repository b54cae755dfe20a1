#pragma once

// Image frames of Affinity Publisher documents: the image node record the
// reader fills, and the builder that turns a node's page item into a
// graphic frame showing the linked image.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

class VKPageItem;
namespace vkReader {
class VKDocument;
}

constexpr uint32_t kVKAFPTagImageNode = 0x496D674E;  // 'ImgN'
constexpr uint32_t kVKAFPTagTextFrame = 0x54787446;  // 'TxtF'
constexpr uint32_t kVKAFPTagTextArea = 0x54787441;   // 'TxtA'
// Node flags.
constexpr uint32_t kVKAFPNodeEmbedded = 1u << 2;  // the image is inside the document

// What an image node says about its image.
struct VKAFPImageDescription {
  VKRef<VKString> fileName;  // may be null or empty
  int32_t value = 0;         // copied into the picture
};

// One layout node as the reader hands it to a content builder.
struct VKAFPNode {
  uint32_t tag = 0;  // four characters read big-endian
  VKAFPImageDescription image;
  uint32_t flags = 0;  // kVKAFPNode bits
};

// Turns the page item made for an image node into a graphic frame with a
// picture the size of the item, linked to the node's file: located beside
// the document when it moved, placed from it when it opens (scaled to fill
// the item), with link information (state 3 for an embedded image) and a
// placeholder when no image data could be had. The item's geometric bounds
// give its size, its visible bounds' top left the picture's position. 0 when
// nothing was placed from a file (also for a node that is not an image
// node, which changes nothing); -8 when the file was found but does not
// open; otherwise VKPlaceImageFromStream's status.
int32_t VKAFPPlaceImageNode(vkReader::VKDocument *reader, VKPageItem *item, const VKAFPNode *node);
