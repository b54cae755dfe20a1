#pragma once

// Where the prepared text runs of a page start. A run that continues the one
// before it keeps the origin the interpreter gave it, before any advance: it
// starts where that run's advances end.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/VKPoint.h"

struct VKPDFPage;

struct VKPDFRunStarts {
  // By object index: where the run starts (page space, y downwards); 0, 0
  // for objects that are no text runs with characters.
  std::vector<VKPoint> starts;
  // By object index: the index of the next text run with characters, -1
  // when none follows.
  std::vector<int64_t> following;
};

VKPDFRunStarts VKPDFFindRunStarts(VKPDFPage *page);

// Releases the page's objects marked in `joined` (by object index) and
// closes the list over them, the rest keeping their order and taking their
// new indices.
void VKPDFRemoveJoinedRuns(VKPDFPage *page, const std::vector<bool> &joined);
