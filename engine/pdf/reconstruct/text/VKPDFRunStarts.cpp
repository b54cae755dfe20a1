/*
 * Works out where each text run of a page begins by walking the page's objects in order and
 * carrying the end of one run into the next, then compacts the same object list once runs have
 * been joined. Both functions address objects by their index in that list. Removal renumbers the
 * objects, so starts found before it no longer line up afterwards.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunStarts.h"

#include <cmath>
#include <numbers>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

VKPDFRunStarts VKPDFFindRunStarts(VKPDFPage *page) {
  VKPDFRunStarts result;
  if (page == nullptr || page->objects == nullptr) return result;
  const int64_t count = VKPDFPageObjectCount(page->objects);
  result.starts.assign(static_cast<size_t>(count), VKPoint{0, 0});
  result.following.assign(static_cast<size_t>(count), -1);
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  int64_t previous = -1;
  VKPoint end{0, 0};
  for (int64_t index = 0; index < count; ++index) {
    const VKPDFPageObject &run = records[index];
    // Entries from the page end onwards keep the defaults of 0, 0 and -1.
    if (run.kind == kVKPDFObjectPageEnd) break;
    if (run.kind != kVKPDFObjectText || run.text.characters == nullptr ||
        run.text.characters->count() == 0)
      continue;
    VKPoint start = run.text.origin;
    // A continuing run with no earlier text run has no end to start from and keeps its own origin.
    if (run.text.placementMode == kVKPDFRunContinues && previous >= 0) start = end;
    result.starts[static_cast<size_t>(index)] = start;
    if (previous >= 0) result.following[static_cast<size_t>(previous)] = index;
    double advance = 0;
    const auto *characters = reinterpret_cast<const VKPDFTextChar *>(run.text.characters->bytes());
    for (int64_t at = 0; at < run.text.characters->count(); ++at) advance += characters[at].advance;
    const double angle = run.text.state.rotation * std::numbers::pi / 180;
    // The sine is subtracted because y grows downwards: from 100, 200 an advance of 50 at 90
    // degrees ends at 100, 150.
    end = VKPoint{start.x + advance * std::cos(angle), start.y - advance * std::sin(angle)};
    previous = index;
  }
  return result;
}

void VKPDFRemoveJoinedRuns(VKPDFPage *page, const std::vector<bool> &joined) {
  if (page == nullptr || page->objects == nullptr) return;
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  int64_t written = 0;
  for (int64_t index = 0; index < count; ++index) {
    // Objects beyond the end of a shorter mark list are kept.
    if (static_cast<size_t>(index) < joined.size() && joined[static_cast<size_t>(index)]) {
      VKPDFReleasePageObject(&records[index]);
      continue;
    }
    if (written != index) records[written] = records[index];
    records[written].index = static_cast<int32_t>(written);
    ++written;
  }
  // The tail holds only records already moved down or released, so it is cut without releasing
  // them again. With 1 and 3 of five objects marked, 2 and 4 move to 1 and 2, and two elements go
  // from position 3.
  if (written < count) page->objects->removeElements(count - written, written);
}
