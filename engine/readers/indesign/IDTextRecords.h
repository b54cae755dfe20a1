#pragma once

// What the story, table and text-range readers keep beside the model: the
// text-range nodes, story markers, anchors, owner ranges and table extras.

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/indesign/IDPacket.h"

// One text-range node: w7 parent id, w9 node id, w13 the child whose offset
// counts forward, w14 offset (absolute for a root), w15 length, w16 end,
// w17 owner key, w18 the child on the path last resolved.
struct IDTextRangeNode {
  int32_t w[19] = {};
};

// The node table of one chain of text-range objects.
struct IDTextRangeTable {
  int32_t chainId = 0;
  std::vector<IDTextRangeNode> nodes;
};

// A special character of a story's text: its marker id (a two-letter tag
// in the high 16 bits and a counter), kind (102 a table end) and position.
// Anchored objects set its kind and the text range they own.
struct IDStoryMarker {
  int32_t id = 0;
  int32_t kind = 0;
  int32_t position = 0;
  int32_t first = 0;
  int32_t end = 0;
  // A hyperlink boundary: 104 at the source's start, 105 at its end, with
  // the source object and hyperlink ids.
  int32_t boundary = 0;
  int32_t owner = 0;
  int32_t hyperlink = 0;
};

// An object anchored in a story as read: its class and object id, marker
// id (0 for a text variable), position, the text range it owns and the
// values its packets give that the model has no field for.
struct IDStoryAnchor {
  int32_t classCode = 0;
  int32_t objectId = 0;
  int32_t markerId = 0;
  int32_t position = 0;
  int32_t first = 0;
  int32_t end = 0;
  int32_t values[8] = {};
  double doubles[2] = {};
};

// What the table reader keeps of a cell beside its model record.
struct IDTableCellExtras {
  int32_t rawColumnSpan = 0;
  int32_t blockRows = 0;
  int32_t blockColumns = 0;
  int32_t pairValues[2] = {};
  double outerWidth = 0;
  double outerHeight = 0;
};

// One table continuation entry.
struct IDTableContinuation {
  int32_t flags = 0;
  int32_t values[2] = {};
  double doubles[2] = {};
  int32_t more[6] = {};
};

// What the table reader keeps of a table beside its model record.
struct IDTableExtras {
  int32_t objectId = 0;
  int32_t tableStyleId = 0;
  int32_t bodyRows = 0;
  double width = 0;
  double height = 0;
  VKRef<VKBinaryDict> attributes;
  std::vector<IDTableCellExtras> cells;
  std::vector<IDTableContinuation> continuation;
};

// An owner range: the text from first to last (inclusive) belongs to the
// owner object (the story itself, a footnote, a table, a note).
struct IDOwnerRange {
  int32_t owner = 0;
  int32_t kind = 0;
  int32_t first = 0;
  int32_t last = 0;
};

// What the story reader keeps beside a story: its component ids, markers
// and owner ranges.
struct IDStoryExtras {
  int32_t characterStrand = 0;
  int32_t paragraphStrand = 0;
  int32_t textStrand = 0;
  int32_t anchorStrand = 0;
  int32_t ownerStrand = 0;
  // The component list's further ids, kept as read: the one of version 6
  // on, the one before the tracked-change strands and up to three more.
  int32_t furtherIds[5] = {};
  // The first and the second tracked-change strand; tracked changes are not
  // read from them.
  int32_t trackedChangeStrands[2] = {};
  int32_t textChain = 0;
  // The text chain object, kept once its parcel list and lengths were read
  // (the frames read its parcel list again); null for a story without a
  // chain. The parcels themselves are the story's parcelChain.
  VKRef<IDMarkerPacket> chainObject;
  // The chain's trailing text count (the text after the last parcel but
  // one), at least 0.
  int32_t trailingTextCount = 0;
  std::vector<IDStoryMarker> markers;
  // Whether the markers' positions ascend (as they do for text read in one
  // piece): -1 not yet known; reset whenever a marker is added.
  int markersAscending = -1;
  // Calls visit for each marker at the position, in list order: a binary
  // search where the positions ascend, so that marking every anchor of a
  // long story stays linear.
  template <typename Visit>
  void forEachMarkerAt(int32_t position, Visit visit) {
    if (markersAscending < 0) {
      markersAscending = std::is_sorted(markers.begin(), markers.end(),
                                        [](const IDStoryMarker &a, const IDStoryMarker &b) {
                                          return a.position < b.position;
                                        })
                             ? 1
                             : 0;
    }
    if (markersAscending == 0) {
      for (IDStoryMarker &marker : markers) {
        if (marker.position == position) visit(marker);
      }
      return;
    }
    auto at = std::lower_bound(
        markers.begin(), markers.end(), position,
        [](const IDStoryMarker &marker, int32_t value) { return marker.position < value; });
    for (; at != markers.end() && at->position == position; ++at) visit(*at);
  }
  std::vector<IDOwnerRange> ownerRanges;
  bool hasOwnerRanges = false;
  std::vector<IDStoryAnchor> anchors;
  VKRef<VKArray> indexMarks;  // VKTextIndexAnchors
  // The id of the table-of-contents or index entry that generated the
  // story, the same id when an index entry took the story, and the value
  // of packet 140824.
  int32_t generatorId = 0;
  int32_t indexLink = 0;
  int32_t storyValue = 0;
  // By table object id.
  std::map<int32_t, IDTableExtras> tables;
};
