#pragma once

// The records of a version-3 project (format versions below 1024) that the
// document's pass reads in turn: the version words, the trap table, then
// each spread record with its page items, whose kind parts and polygons it
// brings into host order and whose box shapes and picture previews it
// reads. It keeps no state of its own: it reads through the file context,
// has the document's spread steps build each spread and is handed the parts
// and lists the items go to.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/quark/QuarkFileContext.h"
#include "engine/readers/quark/QuarkPassRules.h"

class VKPageItem;
class VKShape;

namespace vkReader {

class QuarkItemPlacement;
class QuarkPageItemConverter;
class QuarkPictureBoxes;
class QuarkPreviewMaker;
class QuarkSpreadSteps;
class QuarkStoryTextReader;

class QuarkPassBefore1024 {
 public:
  // The parts the page items go through: converted into model items, their
  // pictures' previews made, the text of first text boxes read, and the
  // items placed on their layers.
  struct ItemParts {
    QuarkPageItemConverter &converter;
    QuarkPictureBoxes &pictureBoxes;
    QuarkPreviewMaker &previews;
    QuarkStoryTextReader &storyTexts;
    QuarkItemPlacement &placement;
  };
  // The lists the items go to: the spread's items in file order and the
  // items anchored in text with the counter of their anchor ids.
  struct ItemLists {
    VKRef<VKArray> &blockItems;
    VKRef<VKArray> &anchoredItems;
    int32_t &anchorCounter;
  };

  QuarkPassBefore1024(QuarkFileContext context, QuarkSpreadSteps &steps,
                      QuarkSpreadCounters &counters, ItemParts parts, ItemLists lists,
                      const double (&positions)[2], const uint32_t &textEncoding)
      : context_(context),
        steps_(steps),
        counters_(counters),
        parts_(parts),
        lists_(lists),
        positions_(positions),
        textEncoding_(textEncoding) {}
  QuarkPassBefore1024(const QuarkPassBefore1024 &) = delete;
  QuarkPassBefore1024 &operator=(const QuarkPassBefore1024 &) = delete;

  // The format version from the version words (at least 768) into the file
  // manager and the document.
  void readVersionWordsBefore1024();
  void readTrapTableBefore1024();
  void skipRawRecord();
  // 0, -2 when cancelled, or the status of a damaged spread record.
  int32_t readSpreadBefore1024(int32_t index);
  // The page items of the spread record just read: 0, -1 without its
  // spread, -2 cancelled, -3 damaged item data.
  int32_t readPageItemsBefore1024(int32_t index);
  // Host order of an item's kind part and of a polygon record (nothing in
  // "II" files); length bounds the conversion.
  void swapItemKindRecord(int32_t kind, uint8_t *part, int64_t length) const;
  void swapPolygonRecord(uint8_t *record, int64_t length) const;
  // A polygon record read into a new shape (null when the record is empty or
  // holds no point), and the shape's one path from a converted record.
  VKShape *readItemPolygon();
  void buildPolygonPath(VKShape *shape, const uint8_t *polygon, int64_t length) const;
  void readBoxShapeBefore1024(VKPageItem *item);
  void readPicturePreviewBefore1024(VKPageItem *item);

 private:
  QuarkFileContext context_;
  QuarkSpreadSteps &steps_;
  QuarkSpreadCounters &counters_;
  ItemParts parts_;
  ItemLists lists_;
  const double (&positions_)[2];
  const uint32_t &textEncoding_;
};

}  // namespace vkReader
