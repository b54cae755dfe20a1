#pragma once

// A text service of the page items' painting that is not built yet: the
// shift of a story's markers after a marker's text changed length.
//
// Stand-in until that service is built: the markers do not shift.

#include <cstdint>
#include <vector>

#include "engine/model/classes/VKPageItemDrawing.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasPath.h"

namespace vkReader {
class VKDocument;
}
struct VKStoryRec;

// Moves the story's later marker positions and its frames' text ranges by
// the change in length at the story position.
void VKShiftStoryMarkers(vkReader::VKDocument *document, VKStoryRec *story, int32_t position, int32_t change);
