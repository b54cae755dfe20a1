#pragma once

// Stories and their tables: the story list and the XML stories, each story
// with its text, attribute runs, owner ranges, anchored objects, records and
// tables, and the text chains that thread the text frames. It writes the
// data record's stories and owns what it keeps beside each story.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDItemRecords.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/IDTextRecords.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;
class VKPageItem;
class VKStory;
class VKTable;
class VKTextIndexAnchor;
struct VKTableCellRec;

namespace vkReader {

class IDPageItemReader;
class IDLinkReader;
class IDDocumentListReader;
class IDObjectAccess;
class IDOptionGroupReader;
class IDTextRangeReader;

class IDStoryReader {
 public:
  IDStoryReader(IDReadContext &context, IDPageItemReader &items, IDLinkReader &links,
                IDDocumentListReader &lists, IDObjectAccess &objects, IDOptionGroupReader &options,
                IDTextRangeReader &textRanges)
      : context_(context),
        items_(items),
        links_(links),
        lists_(lists),
        objects_(objects),
        options_(options),
        textRanges_(textRanges) {}
  IDStoryReader(const IDStoryReader &) = delete;
  IDStoryReader &operator=(const IDStoryReader &) = delete;

  // Stories: the story list (packet 546, else every story object) and
  // the XML stories, each story with its text, runs and owner ranges.
  void readStories();
  // A new story (the caller's), or null when its object is missing or has
  // no component list.
  VKStory *readStory(int32_t objectId);
  void readStoryText(VKStory *story, int32_t strandId);
  // The runs of an attribute strand (the caller's, never null).
  VKArray *readAttributeRuns(int32_t strandId, bool paragraphs);
  void readOwnerRanges(VKStory *story, int32_t strandId);
  // The first and last text position owned by ownerId; false without an
  // owner-range list.
  bool findOwnerRange(VKStory *story, int32_t ownerId, int32_t *first, int32_t *last);
  // The objects anchored in a story's text (footnotes, endnotes, notes,
  // tables, anchored groups, index marks, hyperlink anchors, text variable
  // instances), then every table of the story.
  void readStoryAnchors(VKStory *story, int32_t strandId);
  // Copies an index mark into the page references of its topic that name
  // it, in every index.
  void linkIndexMark(const VKTextIndexAnchor *mark);
  // Marks the story's PDF comment text destinations at their start
  // markers (kind 10) with their ranges.
  void linkCommentDestinations(VKStory *story);
  // Sets the kind of the story's first marker at position and, with both
  // out pointers, the range it owns (kind 10: as given; else the owner's
  // range, left unchanged without one).
  void setMarkerKind(VKStory *story, int32_t position, int32_t kind, int32_t ownerId,
                     int32_t *first, int32_t *end);
  // Fills the table of the story with this marker id and position from the
  // table object the anchor object names; a table read before is left
  // alone. Always 0.
  int32_t readTable(VKStory *story, int32_t anchorObjectId, int32_t markerId, int32_t position);
  // What the story reader keeps beside a story (by story id); null for a
  // story not read.
  const IDStoryExtras *storyExtras(int32_t storyId) const;
  // The parcels of a story's text chain object (packets 517 and 733) into
  // the story's parcelChain; the story keeps the chain object.
  void readTextChain(VKStory *story, int32_t chainId);
  // The text-frame completion (completeTextFrame).
  // For a text frame or an item with text on a path, after the item is
  // built: the text options of its column object and its thread (the story
  // it shows, its text range, its parcels and its neighbours), then the
  // thread of the text on its path.
  void readTextFrameOptions(VKPageItem *item);

 private:
  // The first story of the story list whose text chain is chainId, or null.
  VKStory *storyOfTextChain(int32_t chainId);
  // Ties the item to the parcels its column object's packet 347 starts,
  // at most columnCount of them: its own text, or with a TextPath id the
  // text on its path.
  void threadTextFrame(VKPageItem *item, IDMarkerPacket *columnObject, int32_t columnCount,
                       int32_t textPathId);
  // The story packets beside its text, the hyperlink boundaries among its
  // markers and the table of contents or index that generated it.
  void readStoryRecords(VKStory *story, IDMarkerPacket *object);
  // The Word/RTF or Excel import options of a linked story (packet 35876).
  void readImportOptions(VKStory *story, IDMarkerPacket *object);
  void markHyperlinkBoundaries(VKStory *story, VKData *list);
  // A story generated by an index or a table of contents (generatorId, the
  // generating text-story entry): the index entry that names it, or the
  // table-of-contents style it was made with.
  void linkIndexStory(VKStory *story, int32_t generatorId);
  void applyGeneratorTOCStyle(VKStory *story, int32_t generatorId);
  // Table parts: the continuation entries of packet 66692, one cell entry
  // of the cell strand's content, the sizes the file leaves open and the
  // cells' text ranges.
  void readTableContinuation(VKData *data, int64_t tableCount, IDTableExtras *extras);
  void readCellEntry(VKData *data, int64_t runEnd, VKTable *table, VKTableCellRec *cell,
                     IDTableCellExtras *cellExtras, const VKTableCellRec *above,
                     const IDTableCellExtras *aboveExtras);
  void deriveTableSizes(VKTable *table, IDTableExtras *extras);
  void assignCellTexts(VKStory *story, VKTable *table, IDTableExtras *extras);

  IDReadContext &context_;
  IDPageItemReader &items_;
  IDLinkReader &links_;
  IDDocumentListReader &lists_;
  IDObjectAccess &objects_;
  IDOptionGroupReader &options_;
  IDTextRangeReader &textRanges_;
  std::map<int32_t, IDStoryExtras> storyExtras_;
  // The stories by text chain id, for the stories list as it stood when
  // built (its count then); a story read since leaves it stale.
  struct ChainIndex {
    const VKBinaryDict *stories = nullptr;
    int64_t count = -1;
    std::unordered_map<int32_t, VKStory *> storyByChain;
  };
  ChainIndex chainIndex_;
  // Cells made for the document's tables so far (bounded in total).
  int64_t tableCellsMade_ = 0;
};

}  // namespace vkReader
