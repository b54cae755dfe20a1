#pragma once

// The picture shown for an image that has no preview of its own.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"

// A new LZW-compressed RGBA TIFF of width x height pixels, plain grey; with
// a non-empty label path, its last component is written in red in a white
// box at the centre. Null when a size is below 1, the image would be too
// large, or encoding fails. Owned by the caller.
VKData *VKMakePlaceholderImage(int32_t width, int32_t height, const VKUniStr1024 *label);

// The longest side, in pixels, of the placeholder of a missing linked
// picture: the size of a preview. Placeholders were the picture's size in
// points, up to 4096 pixels a side, and their previews took longer to make
// than all the rest of a conversion.
constexpr int32_t kVKPlaceholderPreviewSide = 1024;

// The placeholder of a missing linked picture of width x height points:
// VKMakePlaceholderImage's picture, made smaller when a side is longer than
// kVKPlaceholderPreviewSide (the other side in proportion), its resolution
// then keeping the size in points (72 ppi times the scale). Null as for
// VKMakePlaceholderImage.
VKData *VKMakeLinkPlaceholderImage(int32_t width, int32_t height, const VKUniStr1024 *label);
