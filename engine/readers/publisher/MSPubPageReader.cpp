// The Publisher parser's drawings and pages: the Escher streams, the page
// content pass that places drawing shapes, the page and page-object
// readers, margins and the geometry helpers.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKInflate.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDictionary.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubFieldReaderList.h"
#include "engine/readers/publisher/MSPubPageReader.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubImageLoader.h"
#include "engine/readers/publisher/PubPageObject.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/PubTextBox.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/EscherRecords.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/PubPropertyTable.h"

using namespace vkPublisherBoxSetting;
namespace anchorField = vkPublisherAnchorField;
namespace tableAnchorField = vkPublisherTableAnchorField;
namespace pageField = vkPublisherPageField;
namespace section = vkPublisherSectionField;
using namespace vkPublisherPictureType;

namespace {

constexpr double kPi = 3.141592653589793;

// A cursor over the data's bytes, little-endian.
VKByteCursor cursorOver(const VKData *data) {
  return VKByteCursor(data->bytes(), data->length(), VKByteOrder::littleEndian);
}

}  // namespace

void MSPubPageReader::readPages() {
  // The chunk list holds the master pages first and the document pages after them, and both loops
  // index into that one list.
  if (reader_.record_ == nullptr) return;
  const int32_t masters = reader_.record_->masterPageCount;
  const int32_t pages = reader_.record_->documentPageCount;
  // Pages beyond the page chunk list have no chunk to read.
  const auto listed = static_cast<int64_t>(reader_.record_->pageChunks.size());
  // Masters come first because readPage looks up a document page's master among the entries the
  // delegate already has.
  for (int32_t i = 0; i < masters && i < listed; ++i) readPage(i, 0);
  int64_t documentPagesLeft =
      int64_t{reader_.record_->pageEntryCount} - reader_.record_->extraPageCount;
  for (int64_t i = masters; i < int64_t{masters} + pages && i < listed; ++i) {
    // Once the document pages are used up, the rest are read as kind 2, which makes no page. With
    // 6 entries and 2 extra, the first 4 pages get kind 1 and the fifth kind 2.
    readPage(static_cast<int32_t>(i), documentPagesLeft > 0 ? 1 : 2);
    if (reader_.document_ != nullptr) reader_.document_->stepProgress();
    --documentPagesLeft;
  }
}

void MSPubPageReader::readEscherStreams() {
  VKByteCursor *escher = reader_.escherStream();
  if (escher == nullptr) return;
  escher->moveTo(0);
  bool tooDeep = false;
  while (true) {
    const int64_t before = escher->position();
    auto *record = new EscherHeader(escher);
    // A zero type marks the end of the records. The position test also ends the loop when a header
    // could not be read, which would otherwise repeat for ever.
    if (record->type() == 0 || escher->position() <= before) {
      record->release();
      break;
    }
    escher->next32();
    if (record->type() == kEscherDrawingGroup) {
      VKArray *children = record->children();
      for (int64_t i = 0; i < children->count(); ++i) {
        const auto *child = static_cast<const EscherHeader *>(children->objectAtIndex(i));
        if (child->type() != kEscherPictureStore) continue;
        VKArray *store = EscherHeader::readPictureStore(child, reader_.escherDelayStream());
        reader_.setPictureStore(store);
        VKReleaseAndNull(&store);
      }
      children->release();
    } else if (record->type() == kEscherDrawing) {
      // Shapes from every drawing record gather in one list, and the depth flag is shared too, so
      // a deeply nested file gives one warning after the loop.
      EscherHeader::collectShapes(record, reader_.drawingList_, nullptr, &tooDeep);
    }
    record->release();
  }
  if (tooDeep) reader_.warn("Publisher drawing groups nested too deeply");
  // Placement also fills in each shape's objectChunk, which findShapeForObject searches by. It has
  // to run before page objects are matched with their shapes.
  placeDrawingShapes(reader_.drawingList_);
}

// --- Page content pass

void MSPubPageReader::placeDrawingShapes(VKArray *shapes) {
  if (shapes == nullptr) return;
  // Nesting is bounded by the shape collection; this only guards the stack.
  if (reader_.shapeDepth_ >= EscherHeader::kMaximumDepth) return;
  ++reader_.shapeDepth_;
  const double units = reader_.unitsPerInch();
  // Without a document record the page is taken as 8.5 by 11 inches.
  const double pageWidth = reader_.record_ != nullptr ? reader_.record_->pageWidth : 8.5;
  const double pageHeight = reader_.record_ != nullptr ? reader_.record_->pageHeight : 11.0;
  for (int64_t i = 0; i < shapes->count(); ++i) {
    auto *shape = static_cast<EscherShape *>(shapes->objectAtIndex(i));
    // A frame is left, top, width and height in inches. A shape without an anchor keeps the zeros.
    std::fill(std::begin(shape->frame), std::end(shape->frame), 0.0);
    if (shape->anchor == nullptr) continue;
    // The client data decides how the anchor is read: with it the anchor gives the shape's frame
    // and the data its page object; without it the anchor gives a table chunk and cell positions.
    if (shape->clientData != nullptr) {
      VKByteCursor dataBytes = cursorOver(shape->clientData);
      VKByteCursor *data = &dataBytes;
      // The first 4 bytes are passed over; the walk is bounded by the end of the held data
      // instead.
      data->next32();
      while (!MSPubFieldReader::atEnd(data)) {
        int32_t id = 0;
        const int16_t type = reader_.fields().readTagFrom(data, &id);
        int32_t value = 0;
        reader_.fields().skipField(type, data, &value);
        if (id == vkPublisherClientDataField::kObjectChunk) {
          shape->objectChunk = value;
          break;
        }
      }
      VKByteCursor anchorBytes = cursorOver(shape->anchor);
      VKByteCursor *anchor = &anchorBytes;
      // A child anchor is four bare 32-bit numbers without tags, measured in the same coordinates
      // as the parent's rectangle, so the parent's origin is taken off each side.
      if (shape->anchorType == kEscherChildAnchor) {
        const double originX = shape->parentRect[0], originY = shape->parentRect[1];
        const double left = static_cast<int32_t>(anchor->next32());
        const double top = static_cast<int32_t>(anchor->next32());
        const double right = static_cast<int32_t>(anchor->next32());
        const double bottom = static_cast<int32_t>(anchor->next32());
        shape->frame[0] = (left - originX) / units;
        shape->frame[1] = (top - originY) / units;
        // The left edge is already in inches relative to the parent, so a right side 5 inches from
        // the origin and a left side at 2 give a width of 3.
        shape->frame[2] = (right - originX) / units - shape->frame[0];
        shape->frame[3] = (bottom - originY) / units - shape->frame[1];
      } else {
        double sides[4] = {};
        anchor->next32();
        while (!MSPubFieldReader::atEnd(anchor)) {
          int32_t id = 0;
          const int16_t type = reader_.fields().readTagFrom(anchor, &id);
          int32_t value = 0;
          reader_.fields().skipField(type, anchor, &value);
          // The field id picks the slot, so the sides may come in any order, and a missing side
          // stays 0. The ids from left to bottom must stay consecutive for this to work.
          if (type == MSPubReader::kInt32Type && id >= anchorField::kLeftSide &&
              id <= anchorField::kBottomSide)
            sides[id - anchorField::kLeftSide] = value / units;
        }
        shape->frame[2] = sides[2] - sides[0];
        shape->frame[3] = sides[3] - sides[1];
        // The sides are measured from the page's centre, the frame from its top left corner. On a
        // page 8.5 wide, a left side of -4.25 becomes 0, and a right side of -2.25 gives a width
        // of 2.
        shape->frame[0] = sides[0] + pageWidth / 2;
        shape->frame[1] = sides[1] + pageHeight / 2;
      }
    } else {
      VKByteCursor anchorBytes = cursorOver(shape->anchor);
      VKByteCursor *anchor = &anchorBytes;
      anchor->next32();
      while (!MSPubFieldReader::atEnd(anchor)) {
        int32_t id = 0;
        const int16_t type = reader_.fields().readTagFrom(anchor, &id);
        int32_t value = 0;
        // Fields in this id range are read as 32-bit values whatever type their tag gives; the
        // others are skipped by type, with their value ignored by the switch.
        if (id >= tableAnchorField::kTableChunk && id <= tableAnchorField::kLastColumn) {
          value = static_cast<int32_t>(anchor->next32());
        } else {
          reader_.fields().skipField(type, anchor, &value);
        }
        switch (id) {
          case tableAnchorField::kTableChunk:
            shape->tableChunk = value;
            break;
          case tableAnchorField::kCellIndex:
            shape->cellIndex = value;
            break;
          case tableAnchorField::kFirstRow:
            shape->firstRow = value;
            break;
          case tableAnchorField::kFirstColumn:
            shape->firstColumn = value;
            break;
          case tableAnchorField::kLastRow:
            shape->lastRow = value;
            break;
          case tableAnchorField::kLastColumn:
            shape->lastColumn = value;
            break;
          default:
            break;
        }
      }
    }
    // A child's frame is worked out from its own parentRect, not from the frame computed for its
    // parent here.
    if (shape->children != nullptr) placeDrawingShapes(shape->children);
  }
  // The early returns above come before the increment, so the shared depth count stays balanced.
  --reader_.shapeDepth_;
}

EscherShape *MSPubPageReader::findShapeForObject(VKArray *shapes, int32_t chunkNumber,
                                                 int32_t *position) {
  if (shapes == nullptr || reader_.shapeDepth_ >= EscherHeader::kMaximumDepth) return nullptr;
  for (int64_t i = 0; i < shapes->count(); ++i) {
    auto *shape = static_cast<EscherShape *>(shapes->objectAtIndex(i));
    // The search goes depth first and tests a shape before its children, so the first match in
    // that order wins.
    if (shape->objectChunk == chunkNumber) {
      if (position != nullptr) *position = static_cast<int32_t>(i);
      return shape;
    }
    if (shape->children != nullptr) {
      int32_t inner = 0;
      // The depth count is the one placeDrawingShapes uses. It must be back at its old value after
      // each search, or later searches would give up too soon.
      ++reader_.shapeDepth_;
      EscherShape *found = findShapeForObject(shape->children, chunkNumber, &inner);
      --reader_.shapeDepth_;
      if (found != nullptr) {
        // A nested shape's position is the sum of the indexes on the way to it: the shape at index
        // 2 inside the group at index 3 gets 5.
        if (position != nullptr) *position = inner + static_cast<int32_t>(i);
        return found;
      }
    }
  }
  return nullptr;
}

// --- Pages

void MSPubPageReader::attachTable(const PubPageObject *object, MSP_VKBox *box) {
  if (object == nullptr || box == nullptr || object->table == nullptr) return;
  box->setTable(object->table);
  // The table's text is the story its object names by its text key: a
  // text-box link for it finds the story when the text is read, as the
  // text-box list's own entries do (it is added after them, for a story
  // none of them names). A table without a text key names no story.
  if (object->textKey == 0) return;
  auto *link = new PubTextBox();
  link->setStoryKey(object->textKey);
  link->setComponent(box);
  // The list is made with the first link, so it stays null while no table with a text key has been
  // met.
  if (reader_.tableTextLinks_ == nullptr) reader_.tableTextLinks_ = new VKArray();
  reader_.tableTextLinks_->addObject(link);
  link->release();
}

PubPageObject *MSPubPageReader::readPageObject(int32_t chunkNumber, EscherShape **shape) {
  // The shape is cleared before any return, so callers can test it whatever the outcome.
  if (shape != nullptr) *shape = nullptr;
  if (chunkNumber <= 0 || reader_.chunkOffset(chunkNumber) <= 0 || reader_.stream() == nullptr)
    return nullptr;
  // A page object read again while it is being read (a table whose border
  // shapes lead back to it through a group) is left out: that loop could
  // only repeat itself.
  if (std::find(reader_.objectsInProgress_.begin(), reader_.objectsInProgress_.end(),
                chunkNumber) != reader_.objectsInProgress_.end())
    return nullptr;
  // Building the object moves the shared stream, so the place is kept and restored for a caller
  // that is in the middle of its own reading.
  const int64_t position = reader_.stream()->position();
  if (!reader_.seekChunk(chunkNumber)) return nullptr;
  // The number must be listed before the constructor runs, because the constructor itself may come
  // back here for other objects. Nested reads push and pop in pairs, so the last entry is this one
  // again afterwards.
  reader_.objectsInProgress_.push_back(chunkNumber);
  auto *object = new PubPageObject(&reader_, chunkNumber);
  reader_.objectsInProgress_.pop_back();
  reader_.stream()->moveTo(position);
  int32_t order = 0;
  EscherShape *found = findShapeForObject(reader_.drawingList_, chunkNumber, &order);
  if (found != nullptr) object->orderPosition = order;
  // An object without a shape is still returned, with a null shape, and the caller has to release
  // it.
  if (shape != nullptr) *shape = found;
  return object;
}

void MSPubPageReader::readPage(int32_t index, int32_t kind) {
  if (reader_.record_ == nullptr || index < 0 ||
      index >= static_cast<int64_t>(reader_.record_->pageChunks.size()))
    return;
  const double width = reader_.record_->pageWidth;
  const double height = reader_.record_->pageHeight;
  const int32_t masters = reader_.record_->masterPageCount;
  double frame[4] = {0, 0, width, height};
  int32_t boxType = MSP_VKBox::kDocumentPage;
  // Kind 0 is a master page, 1 a document page, and any other kind reads the objects without
  // making a page.
  if (kind == 0) {
    boxType = MSP_VKBox::kMasterPage;
    // Masters are laid side by side: with a page width of 8.5, the third of three starts at 17.
    if (masters > 1) frame[0] = width * (index % masters);
  } else if (index > masters && reader_.pagesPerSheet_ > 1) {
    // The first document page stays at 0 and the sheets are counted from the one after it. With
    // one master and two pages per sheet, indexes 1 and 2 start at 0 and index 3 one page width to
    // the right.
    const int32_t q = index - masters - 1;
    frame[0] = width * (q % reader_.pagesPerSheet_);
  }
  const int32_t chunk = reader_.record_->pageChunks[static_cast<size_t>(index)];
  if (chunk == 0 || !reader_.seekChunk(chunk)) return;

  VKByteCursor *contents = reader_.stream();
  std::vector<int32_t> objects;
  int32_t marginChunk = 0;
  int32_t masterChunk = 0;
  bool ignoresMaster = false;
  const auto length = static_cast<int32_t>(contents->next32());
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(contents)) {
    int32_t id = 0;
    const int16_t type = reader_.fields().readTag(&id);
    left -= 2;
    // The list is read only once the count has sized the vector. A list that comes before its
    // count is skipped like any other block.
    if (id == pageField::kObjectChunks &&
        (type == MSPubReader::kListType || type == MSPubReader::kOtherListType) &&
        !objects.empty()) {
      size_t i = 0;
      left -= reader_.fields().readList(static_cast<int64_t>(objects.size()), [&] {
        const int16_t elementType = reader_.fields().readTag(nullptr);
        int32_t value = 0;
        reader_.fields().skipField(elementType, nullptr, &value);
        // An element that is not a reference leaves 0 in its slot, which readPageObject later
        // turns down, while the index still moves on so that the others keep their places.
        if (i < objects.size() && (elementType == MSPubReader::kReferenceType ||
                                   elementType == MSPubReader::kOtherReferenceType))
          objects[i] = value;
        ++i;
      });
      // The list's bytes are already consumed and counted, so the skip below must not run for it.
      continue;
    }
    // This flag has no value to read: the field type itself says true or not.
    if (id == pageField::kIgnoresMaster) ignoresMaster = type == MSPubReader::kTrueType;
    int32_t value = 0;
    left -= reader_.fields().skipField(type, nullptr, &value);
    switch (id) {
      case pageField::kObjectCount: {
        // The list cannot hold more chunk numbers than the chunk has bytes.
        const int64_t most = std::max<int64_t>(0, (contents->length() - contents->position()) / 2);
        // The clamp keeps a damaged count from asking for a huge vector: with 1000 bytes left, at
        // most 500 slots are made, and a negative count gives none.
        objects.assign(static_cast<size_t>(std::clamp<int64_t>(value, 0, most)), 0);
        break;
      }
      case pageField::kMarginGuidesChunk:
        marginChunk = value;
        break;
      case pageField::kMasterChunk:
        masterChunk = value;
        break;
      default:
        break;
    }
  }

  MSP_VKBox *page = nullptr;
  if (kind == 0 || kind == 1) {
    page = new MSP_VKBox(frame, boxType);
    // The chunk number serves as the page's key; for a master it is what document pages compare
    // their master chunk with below.
    page->setObjectKey(chunk);
    if (kind == 1 && masterChunk != 0 && !ignoresMaster && reader_.delegate_ != nullptr) {
      for (int32_t i = 0; i < reader_.delegate_->pageCount(true); ++i) {
        // An entry that is not a box gives null and is passed over.
        auto *entry = dynamic_cast<MSP_VKBox *>(reader_.delegate_->pageEntryAt(i, true, -1));
        if (entry != nullptr && entry->objectKey() == masterChunk) {
          // The setting counts masters from 1, so the first master is stored as 1.
          page->setInt(kMasterSetting, i + 1);
          break;
        }
      }
    }
  }
  // The objects are read only after the walk over the page's fields has ended, since each one
  // seeks elsewhere in the same stream.
  for (int32_t number : objects) {
    EscherShape *shape = nullptr;
    PubPageObject *object = readPageObject(number, &shape);
    // Both parts are needed, the object for its content and the shape for its place in the
    // drawing; a number with only one of them adds nothing.
    if (object != nullptr && shape != nullptr) {
      MSP_VKBox *box = reader_.shapeReader().readShape(object, shape, nullptr, nullptr);
      if (box != nullptr) {
        if (page != nullptr) {
          reader_.shapeList_->addObject(box);
          page->addChild(box);
        } else {
          // Without a page the box is filed under its object id, so it can be looked up later
          // instead of being drawn on a page.
          reader_.objectTable_->setObject(object->objectId, box);
        }
        attachTable(object, box);
        box->release();
      }
    }
    // The object is released on every path, also when no shape was found for it.
    VKReleaseAndNull(&object);
  }
  if (page != nullptr) {
    page->sortChildren(false, true);
    // The finished page is handed over twice, as a page and as a page entry; the entries are what
    // the master search above goes through.
    if (reader_.delegate_ != nullptr) {
      reader_.delegate_->addPage(page, kind == 0);
      reader_.delegate_->addPageEntry(page, kind == 0, -1);
    }
    page->release();
  }
  // The guides come last because reading them moves the stream to another chunk. They set the
  // delegate's margins, not the page's, so a later page with guides sets them again.
  if (marginChunk != 0) readMarginGuides(marginChunk);
}

void MSPubPageReader::readMarginGuides(int32_t chunkNumber) {
  if (chunkNumber == 0 || !reader_.seekChunk(chunkNumber)) return;
  VKByteCursor *contents = reader_.stream();
  const auto length = static_cast<int32_t>(contents->next32());
  int64_t left = int64_t{length} - 4;
  int32_t count = 0;
  while (left > 0 && !MSPubFieldReader::atEnd(contents)) {
    int32_t id = 0;
    const int16_t type = reader_.fields().readTag(&id);
    left -= 2;
    if (id == section::kList && MSPubFieldReader::isBlockType(type)) {
      // The count must come before the list. With a count still at 0 no element is read, and the
      // stream only moves to the list's end.
      left -= readMarginList(count);
      continue;
    }
    int32_t value = 0;
    left -= reader_.fields().skipField(type, nullptr, &value);
    if (id == section::kCount) count = value;
  }
}

int32_t MSPubPageReader::readMarginList(int32_t count) {
  const double width = reader_.record_ != nullptr ? reader_.record_->pageWidth : 8.5;
  const double height = reader_.record_ != nullptr ? reader_.record_->pageHeight : 11.0;
  const double units = reader_.unitsPerInch();
  int32_t i = 0;
  return reader_.fields().readList(count, [&] {
    const int16_t type = reader_.fields().readTag(nullptr);
    if (type != MSPubReader::kBlockType) {
      reader_.fields().skipField(type, nullptr, nullptr);
      // The index moves on for an element that is no block too, because the position in the list
      // alone tells which margin a guide is for.
      ++i;
      return;
    }
    const int64_t start = reader_.stream()->position();
    const auto length = static_cast<int32_t>(reader_.stream()->next32());
    int64_t left = int64_t{length} - 4;
    double v = 0;
    while (left > 0 && !MSPubFieldReader::atEnd(reader_.stream())) {
      int32_t id = 0;
      const int16_t fieldType = reader_.fields().readTag(&id);
      left -= 2;
      int32_t value = 0;
      left -= reader_.fields().skipField(fieldType, nullptr, &value);
      if (id == vkPublisherGuideField::kGuidePosition) v = value / units;
    }
    // The next element starts at the block's end, whatever the fields inside it consumed.
    reader_.stream()->moveTo(start + MSPubFieldReader::blockBytes(length));
    if (reader_.delegate_ != nullptr) {
      switch (i) {
        case 0:
          reader_.delegate_->setDouble(MSP_ReaderDelegate::kLeftMargin, v);
          break;
        case 1:
          // Guides are positions from the left or top edge, while a margin is the distance to its
          // own edge. On a page 8.5 wide, a right guide at 7.5 gives a margin of 1.
          reader_.delegate_->setDouble(MSP_ReaderDelegate::kRightMargin, width - v);
          break;
        case 2:
          reader_.delegate_->setDouble(MSP_ReaderDelegate::kTopMargin, v);
          break;
        case 3:
          // The same turn from position to distance: on a page 11 high, a guide at 10.25 gives a
          // bottom margin of 0.75.
          reader_.delegate_->setDouble(MSP_ReaderDelegate::kBottomMargin, height - v);
          break;
        default:
          break;
      }
    }
    ++i;
  });
}

// --- Geometry

void MSPubPageReader::rotatePoint(double *x, double *y, double angle, double cx, double cy) {
  // The angle is in degrees. Turning the point (1, 0) by 90 about the origin gives (0, 1).
  const double a = angle * kPi / 180;
  // Both differences are taken before the point is written, since the new y still needs the old x.
  const double dx = *x - cx, dy = *y - cy;
  *x = dx * std::cos(a) - dy * std::sin(a) + cx;
  *y = dx * std::sin(a) + dy * std::cos(a) + cy;
}

void MSPubPageReader::swapRectAxes(double rect[4]) {
  // The pairs are swapped separately, so {1, 2, 3, 4} becomes {2, 1, 4, 3}.
  std::swap(rect[0], rect[1]);
  std::swap(rect[2], rect[3]);
}

void MSPubPageReader::extendBounds(VKPoint point, double bounds[4]) {
  // The bounds are least x, least y, greatest x and greatest y, not an origin and a size. The four
  // tests are independent, so one point can move both sides when the caller starts from inverted
  // bounds.
  if (point.x < bounds[0]) bounds[0] = point.x;
  if (point.x > bounds[2]) bounds[2] = point.x;
  if (point.y < bounds[1]) bounds[1] = point.y;
  if (point.y > bounds[3]) bounds[3] = point.y;
}

// --- Colours
