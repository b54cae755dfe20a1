// The Publisher parser's drawings and pages: the Escher streams, the page
// content pass that places drawing shapes, the page and page-object
// readers, margins, the geometry helpers and the pictures of the picture
// store.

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
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/MSPubReaderList.h"
#include "engine/readers/publisher/PubImageLoader.h"
#include "engine/readers/publisher/PubPageObject.h"
#include "engine/readers/publisher/PubRecord.h"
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
// The error id of Publisher read problems.
constexpr int32_t kReadProblem = 17;

// A cursor over the data's bytes, little-endian.
VKByteCursor cursorOver(const VKData *data) {
  // The data must not be null: callers test the shape's client data or anchor before they come
  // here.
  return VKByteCursor(data->bytes(), data->length(), VKByteOrder::littleEndian);
}

}  // namespace

void MSPubReader::warn(const char *text) {
  // With no document set the problem goes unrecorded and reading carries on, so callers need no
  // test of their own.
  if (document_ != nullptr)
    VKAddDocumentError(document_, vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn,
                       kReadProblem, text);
}

double MSPubReader::unitsPerInch() const {
  // A record with zero or negative units falls back to the default, because callers divide file
  // coordinates by this value.
  return record_ != nullptr && record_->unitsPerInch > 0 ? record_->unitsPerInch
                                                         : PubRecord::kUnitsPerInch;
}

void MSPubReader::setPictureStore(VKArray *store) {
  // The new store is retained before the old one is released, so setting the store that is already
  // held cannot free it in between. Null clears the store.
  if (store != nullptr) store->retain();
  VKReleaseAndNull(&pictureStore_);
  pictureStore_ = store;
}

// --- Escher streams

void MSPubReader::readEscherStreams() {
  VKByteCursor *escher = escherStream();
  // Without an Escher stream there are no drawings to place, and the drawing list stays as it was.
  if (escher == nullptr) return;
  escher->moveTo(0);
  bool tooDeep = false;
  while (true) {
    const int64_t before = escher->position();
    auto *record = new EscherHeader(escher);
    // A zero type ends the stream's records. The position test ends the walk when a header took no
    // bytes, which would otherwise loop forever.
    if (record->type() == 0 || escher->position() <= before) {
      record->release();
      break;
    }
    // Another 32 bits follow the record and have to be passed here, or the next header would be
    // read 4 bytes early.
    escher->next32();
    if (record->type() == kEscherDrawingGroup) {
      VKArray *children = record->children();
      for (int64_t i = 0; i < children->count(); ++i) {
        const auto *child = static_cast<const EscherHeader *>(children->objectAtIndex(i));
        if (child->type() != kEscherPictureStore) continue;
        // The store comes back with a reference of its own. setPictureStore retains it again, so
        // the local reference is dropped straight after. If several stores turn up, the last one
        // stays.
        VKArray *store = EscherHeader::readPictureStore(child, escherDelayStream());
        setPictureStore(store);
        VKReleaseAndNull(&store);
      }
      children->release();
    } else if (record->type() == kEscherDrawing) {
      // Shapes from all drawings gather in the one list, and the depth flag is reported once after
      // the loop rather than per drawing.
      EscherHeader::collectShapes(record, drawingList_, nullptr, &tooDeep);
    }
    record->release();
  }
  if (tooDeep) warn("Publisher drawing groups nested too deeply");
  // Placing waits until the whole stream is read. It also fills in the object chunk numbers that
  // findShapeForObject searches by, so page objects can be matched to shapes from here on.
  placeDrawingShapes(drawingList_);
}

// --- Page content pass

void MSPubReader::placeDrawingShapes(VKArray *shapes) {
  if (shapes == nullptr) return;
  // Nesting is bounded by the shape collection; this only guards the stack.
  if (shapeDepth_ >= EscherHeader::kMaximumDepth) return;
  // The depth counter is shared with findShapeForObject. A return added between this line and the
  // decrement at the end would leave it raised, and later walks would stop too early.
  ++shapeDepth_;
  const double units = unitsPerInch();
  const double pageWidth = record_ != nullptr ? record_->pageWidth : 8.5;
  const double pageHeight = record_ != nullptr ? record_->pageHeight : 11.0;
  for (int64_t i = 0; i < shapes->count(); ++i) {
    auto *shape = static_cast<EscherShape *>(shapes->objectAtIndex(i));
    std::fill(std::begin(shape->frame), std::end(shape->frame), 0.0);
    // A shape without an anchor keeps the zero frame set above, and the walk does not go down to
    // its children.
    if (shape->anchor == nullptr) continue;
    // Client data decides how the anchor is read. With it, the shape stands for a page object and
    // the anchor gives a rectangle; without it, the anchor names a table and a range of cells.
    if (shape->clientData != nullptr) {
      VKByteCursor dataBytes = cursorOver(shape->clientData);
      VKByteCursor *data = &dataBytes;
      // The block's length is passed over, not used: the cursor covers just this shape's bytes, so
      // their end stops the walk.
      data->next32();
      while (!atEnd(data)) {
        int32_t id = 0;
        const int16_t type = readTagFrom(data, &id);
        int32_t value = 0;
        skipField(type, data, &value);
        if (id == vkPublisherClientDataField::kObjectChunk) {
          shape->objectChunk = value;
          break;
        }
      }
      VKByteCursor anchorBytes = cursorOver(shape->anchor);
      VKByteCursor *anchor = &anchorBytes;
      if (shape->anchorType == kEscherChildAnchor) {
        // A child anchor holds four plain 32-bit edges, in the coordinates of the group whose
        // origin is parentRect. The frame is x, y, width and height in inches. With 100 units to
        // the inch, an origin of 50, a left of 150 and a right of 350, x is 1 and the width is 3 -
        // 1 = 2.
        const double originX = shape->parentRect[0], originY = shape->parentRect[1];
        const double left = static_cast<int32_t>(anchor->next32());
        const double top = static_cast<int32_t>(anchor->next32());
        const double right = static_cast<int32_t>(anchor->next32());
        const double bottom = static_cast<int32_t>(anchor->next32());
        shape->frame[0] = (left - originX) / units;
        shape->frame[1] = (top - originY) / units;
        shape->frame[2] = (right - originX) / units - shape->frame[0];
        shape->frame[3] = (bottom - originY) / units - shape->frame[1];
      } else {
        // A top-level anchor is a block of tagged fields, one per side. A side the block leaves
        // out stays 0.
        double sides[4] = {};
        anchor->next32();
        while (!atEnd(anchor)) {
          int32_t id = 0;
          const int16_t type = readTagFrom(anchor, &id);
          int32_t value = 0;
          skipField(type, anchor, &value);
          // The side ids run on from left through top and right to bottom, so the distance from
          // the first id is the index into the array. The type test keeps a field of another kind
          // from being taken as a coordinate.
          if (type == kInt32Type && id >= anchorField::kLeftSide && id <= anchorField::kBottomSide)
            sides[id - anchorField::kLeftSide] = value / units;
        }
        shape->frame[2] = sides[2] - sides[0];
        shape->frame[3] = sides[3] - sides[1];
        // The sides are measured from the centre of the page, the frame from its top left corner.
        // On a page 8.5 by 11 inches, a left side of -3.25 gives x = 1 and a top side of -4.5
        // gives y = 1.
        shape->frame[0] = sides[0] + pageWidth / 2;
        shape->frame[1] = sides[1] + pageHeight / 2;
      }
    } else {
      VKByteCursor anchorBytes = cursorOver(shape->anchor);
      VKByteCursor *anchor = &anchorBytes;
      anchor->next32();
      while (!atEnd(anchor)) {
        int32_t id = 0;
        const int16_t type = readTagFrom(anchor, &id);
        int32_t value = 0;
        // These ids are read as 32 bits whatever type their tag carries; other ids are skipped by
        // type. The range test relies on the table anchor ids being consecutive, from the table
        // chunk to the last column.
        if (id >= tableAnchorField::kTableChunk && id <= tableAnchorField::kLastColumn) {
          value = static_cast<int32_t>(anchor->next32());
        } else {
          skipField(type, anchor, &value);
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
    // Children are placed by the same rules, one level deeper.
    if (shape->children != nullptr) placeDrawingShapes(shape->children);
  }
  --shapeDepth_;
}

// Searches depth first and returns the first shape whose object chunk matches, as a borrowed
// pointer. Those chunk numbers are set by placeDrawingShapes, which must have run before. When
// nothing matches, the position is left untouched.
EscherShape *MSPubReader::findShapeForObject(VKArray *shapes, int32_t chunkNumber,
                                             int32_t *position) {
  if (shapes == nullptr || shapeDepth_ >= EscherHeader::kMaximumDepth) return nullptr;
  for (int64_t i = 0; i < shapes->count(); ++i) {
    auto *shape = static_cast<EscherShape *>(shapes->objectAtIndex(i));
    if (shape->objectChunk == chunkNumber) {
      if (position != nullptr) *position = static_cast<int32_t>(i);
      return shape;
    }
    if (shape->children != nullptr) {
      int32_t inner = 0;
      ++shapeDepth_;
      EscherShape *found = findShapeForObject(shape->children, chunkNumber, &inner);
      --shapeDepth_;
      if (found != nullptr) {
        // The position of a nested shape is the sum of its indexes on the way down: the third
        // child (2) of the fourth shape (3) gives 5.
        if (position != nullptr) *position = inner + static_cast<int32_t>(i);
        return found;
      }
    }
  }
  return nullptr;
}

// --- Pages

PubPageObject *MSPubReader::readPageObject(int32_t chunkNumber, EscherShape **shape) {
  // Cleared first, so the early returns below leave the caller with null and not a stale shape.
  if (shape != nullptr) *shape = nullptr;
  if (chunkNumber <= 0 || chunkOffset(chunkNumber) <= 0 || stream() == nullptr) return nullptr;
  // A page object read again while it is being read (a table whose border
  // shapes lead back to it through a group) is left out: that loop could
  // only repeat itself.
  if (std::find(objectsInProgress_.begin(), objectsInProgress_.end(), chunkNumber) !=
      objectsInProgress_.end())
    return nullptr;
  // The caller may be in the middle of another chunk, so its place in the stream is kept and
  // restored once the object is read.
  const int64_t position = stream()->position();
  if (!seekChunk(chunkNumber)) return nullptr;
  // The number is listed just while the constructor runs, since the constructor reads the object's
  // fields and may come back to this method.
  objectsInProgress_.push_back(chunkNumber);
  auto *object = new PubPageObject(this, chunkNumber);
  objectsInProgress_.pop_back();
  stream()->moveTo(position);
  int32_t order = 0;
  EscherShape *found = findShapeForObject(drawingList_, chunkNumber, &order);
  if (found != nullptr) object->orderPosition = order;
  if (shape != nullptr) *shape = found;
  // The caller owns the returned object and must release it. The shape is borrowed and can be null
  // although the object was read, so both need a test.
  return object;
}

// Reads one page chunk in two passes: first its fields, which give the object, master and margin
// chunk numbers, then the objects themselves, which move the stream elsewhere. Kind 0 makes a
// master page and kind 1 a document page. Any other kind makes no page, and its boxes go to the
// object table by object id.
void MSPubReader::readPage(int32_t index, int32_t kind) {
  if (record_ == nullptr || index < 0 || index >= static_cast<int64_t>(record_->pageChunks.size()))
    return;
  const double width = record_->pageWidth;
  const double height = record_->pageHeight;
  const int32_t masters = record_->masterPageCount;
  double frame[4] = {0, 0, width, height};
  int32_t boxType = MSP_VKBox::kDocumentPage;
  if (kind == 0) {
    boxType = MSP_VKBox::kMasterPage;
    // Masters stand side by side: with two masters on 8.5 inch pages, index 1 starts at x = 8.5.
    if (masters > 1) frame[0] = width * (index % masters);
  } else if (index > masters && pagesPerSheet_ > 1) {
    // Document pages are counted from the one after the index equal to the master count, and are
    // laid out across their sheet. With one master and two pages per sheet, index 2 gives q = 0
    // and x = 0, index 3 gives q = 1 and x = one page width, and index 4 is back at 0.
    const int32_t q = index - masters - 1;
    frame[0] = width * (q % pagesPerSheet_);
  }
  const int32_t chunk = record_->pageChunks[static_cast<size_t>(index)];
  if (chunk == 0 || !seekChunk(chunk)) return;

  VKByteCursor *contents = stream();
  std::vector<int32_t> objects;
  int32_t marginChunk = 0;
  int32_t masterChunk = 0;
  bool ignoresMaster = false;
  const auto length = static_cast<int32_t>(contents->next32());
  // The bytes left are counted down by 2 for a tag plus whatever its payload took. The end of the
  // stream is tested as well, because the length comes from the file and may claim more than there
  // is.
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !atEnd(contents)) {
    int32_t id = 0;
    const int16_t type = readTag(&id);
    left -= 2;
    // The list can be taken only after the count field has sized the vector. A list that comes
    // earlier falls through and is skipped by type.
    if (id == pageField::kObjectChunks && (type == kListType || type == kOtherListType) &&
        !objects.empty()) {
      size_t i = 0;
      left -= readList(static_cast<int64_t>(objects.size()), [&] {
        const int16_t elementType = readTag(nullptr);
        int32_t value = 0;
        skipField(elementType, nullptr, &value);
        // An element that is no reference leaves a 0 in its slot, which readPageObject later turns
        // down. The index test guards the vector if the list yields more elements than were
        // counted.
        if (i < objects.size() &&
            (elementType == kReferenceType || elementType == kOtherReferenceType))
          objects[i] = value;
        ++i;
      });
      continue;
    }
    if (id == pageField::kIgnoresMaster) ignoresMaster = type == kTrueType;
    int32_t value = 0;
    left -= skipField(type, nullptr, &value);
    switch (id) {
      case pageField::kObjectCount: {
        // The list cannot hold more chunk numbers than the chunk has bytes.
        const int64_t most = std::max<int64_t>(0, (contents->length() - contents->position()) / 2);
        // An element takes at least its 2-byte tag, hence the half: with 100 bytes left, a count
        // of 5000 becomes 50 and a negative one 0. A further count field would wipe the numbers
        // read so far.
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
    // The chunk number serves as the page's key, by which document pages find their master below.
    page->setObjectKey(chunk);
    if (kind == 1 && masterChunk != 0 && !ignoresMaster && delegate_ != nullptr) {
      // Finds the master among those already handed to the delegate, so master pages must be read
      // before the pages that use them. The setting holds the master's number counted from 1;
      // without a match it is not set.
      for (int32_t i = 0; i < delegate_->pageCount(true); ++i) {
        auto *entry = dynamic_cast<MSP_VKBox *>(delegate_->pageEntryAt(i, true, -1));
        if (entry != nullptr && entry->objectKey() == masterChunk) {
          page->setInt(kMasterSetting, i + 1);
          break;
        }
      }
    }
  }
  for (int32_t number : objects) {
    EscherShape *shape = nullptr;
    PubPageObject *object = readPageObject(number, &shape);
    if (object != nullptr && shape != nullptr) {
      // The box comes back with a reference that belongs to this loop, released below once the box
      // has been handed on.
      MSP_VKBox *box = readShape(object, shape, nullptr, nullptr);
      if (box != nullptr) {
        if (page != nullptr) {
          shapeList_->addObject(box);
          page->addChild(box);
        } else {
          objectTable_->setObject(object->objectId, box);
        }
        if (object->table != nullptr) box->setTable(object->table);
        box->release();
      }
    }
    VKReleaseAndNull(&object);
  }
  if (page != nullptr) {
    // The children are sorted once all of them are in, and before the delegate receives the page.
    page->sortChildren(false, true);
    if (delegate_ != nullptr) {
      delegate_->addPage(page, kind == 0);
      delegate_->addPageEntry(page, kind == 0, -1);
    }
    page->release();
  }
  // Margins come last because reading them moves the stream to another chunk. They are set on the
  // delegate, not the page, so the guides of a later page replace those of an earlier one.
  if (marginChunk != 0) readMarginGuides(marginChunk);
}

void MSPubReader::readMarginGuides(int32_t chunkNumber) {
  if (chunkNumber == 0 || !seekChunk(chunkNumber)) return;
  VKByteCursor *contents = stream();
  const auto length = static_cast<int32_t>(contents->next32());
  int64_t left = int64_t{length} - 4;
  int32_t count = 0;
  while (left > 0 && !atEnd(contents)) {
    int32_t id = 0;
    const int16_t type = readTag(&id);
    left -= 2;
    if (id == section::kList && isBlockType(type)) {
      // The number of guides comes from the count field, which has to stand before the list: until
      // it is read the count is 0.
      left -= readMarginList(count);
      continue;
    }
    int32_t value = 0;
    left -= skipField(type, nullptr, &value);
    if (id == section::kCount) count = value;
  }
}

// Reads the guides in their fixed order of left, right, top and bottom, and returns the bytes the
// list took so that the caller can count them off.
int32_t MSPubReader::readMarginList(int32_t count) {
  const double width = record_ != nullptr ? record_->pageWidth : 8.5;
  const double height = record_ != nullptr ? record_->pageHeight : 11.0;
  const double units = unitsPerInch();
  int32_t i = 0;
  return readList(count, [&] {
    const int16_t type = readTag(nullptr);
    if (type != kBlockType) {
      skipField(type, nullptr, nullptr);
      // An element that is no block still uses up its place, so the guides after it keep their
      // meaning.
      ++i;
      return;
    }
    const int64_t start = stream()->position();
    const auto length = static_cast<int32_t>(stream()->next32());
    int64_t left = int64_t{length} - 4;
    double v = 0;
    while (left > 0 && !atEnd(stream())) {
      int32_t id = 0;
      const int16_t fieldType = readTag(&id);
      left -= 2;
      int32_t value = 0;
      left -= skipField(fieldType, nullptr, &value);
      if (id == vkPublisherGuideField::kGuidePosition) v = value / units;
    }
    // Moves to the end of the element as its length gives it, wherever the field walk stopped, so
    // the next element starts at its own tag.
    stream()->moveTo(start + blockBytes(length));
    if (delegate_ != nullptr) {
      switch (i) {
        case 0:
          delegate_->setDouble(MSP_ReaderDelegate::kLeftMargin, v);
          break;
        case 1:
          // Guides are positions from the left and top edges, while the right and bottom margins
          // are distances from the opposite edges. On a page 8.5 inches wide, a guide at 7.5 gives
          // a right margin of 1.
          delegate_->setDouble(MSP_ReaderDelegate::kRightMargin, width - v);
          break;
        case 2:
          delegate_->setDouble(MSP_ReaderDelegate::kTopMargin, v);
          break;
        case 3:
          delegate_->setDouble(MSP_ReaderDelegate::kBottomMargin, height - v);
          break;
        default:
          break;
      }
    }
    ++i;
  });
}

// --- Geometry

void MSPubReader::rotatePoint(double *x, double *y, double angle, double cx, double cy) {
  // The angle is in degrees, and with y growing downwards a positive one turns clockwise.
  const double a = angle * kPi / 180;
  // Both offsets are taken before either coordinate is written, as the new y also needs the old x.
  // Turning (2, 1) by 90 degrees about (1, 1) gives offsets 1 and 0, and so the point (1, 2).
  const double dx = *x - cx, dy = *y - cy;
  *x = dx * std::cos(a) - dy * std::sin(a) + cx;
  *y = dx * std::sin(a) + dy * std::cos(a) + cy;
}

// Exchanges the horizontal and vertical values pairwise: {1, 2, 3, 4} becomes {2, 1, 4, 3}. This
// suits a rectangle held as position and size as well as one held as two corners.
void MSPubReader::swapRectAxes(double rect[4]) {
  std::swap(rect[0], rect[1]);
  std::swap(rect[2], rect[3]);
}

void MSPubReader::extendBounds(VKPoint point, double bounds[4]) {
  // The bounds are smallest x, smallest y, largest x, largest y. The tests are independent, so
  // bounds that start inside out take both limits from the first point.
  if (point.x < bounds[0]) bounds[0] = point.x;
  if (point.x > bounds[2]) bounds[2] = point.x;
  if (point.y < bounds[1]) bounds[1] = point.y;
  if (point.y > bounds[3]) bounds[3] = point.y;
}

// --- Colours

MSP_VKColor *MSPubReader::registerColour(MSP_VKColor *colour) {
  // Takes over the caller's reference and returns one in exchange, possibly to an equal colour the
  // delegate already has. The caller must go on with the returned colour, since the one passed in
  // may have been released.
  if (colour == nullptr) return nullptr;
  if (delegate_ == nullptr) return colour;
  if (MSP_VKColor *found = delegate_->findColour(colour)) {
    colour->release();
    found->retain();
    return found;
  }
  colour->setDocumentNumber(delegate_->addColour(colour, false));
  return colour;
}

// --- Pictures

const char *MSPubReader::extensionFor(int32_t pictureType, const uint8_t *bytes, int64_t length) {
  switch (pictureType) {
    case kEMFPicture:
      return ".emf";
    case kWMFPicture:
      return ".wmf";
    case kPICTPicture:
      return ".pict";
    case kJPEGPicture:
    case kPNGPicture:
    case kHeadedPicture:
      // For these types the bytes outweigh the recorded type: a picture marked as JPEG that holds
      // PNG data gets ".png". The "PNG" letters follow a first signature byte, so the test reads
      // up to the fourth byte.
      if (bytes != nullptr && length >= 4) {
        if (std::memcmp(bytes, "GIF", 3) == 0) return ".gif";
        if (std::memcmp(bytes + 1, "PNG", 3) == 0) return ".png";
      }
      return ".jpg";
    case kBitmapPicture:
      return ".bmp";
    case kTIFFPicture:
      return ".tif";
    default:
      return ".jpg";
  }
}

VKData *MSPubReader::inflatedData(const uint8_t *compressed, int64_t compressedSize,
                                  int64_t declaredSize) {
  int64_t size = 0;
  if (compressed != nullptr && compressedSize > 0 && declaredSize > 0) {
    // The declared size comes from the file, so it is capped both outright and by a ratio to the
    // compressed bytes before memory is taken. Dividing in the test keeps the multiplication from
    // overflowing.
    const int64_t ratioLimit = compressedSize > kMaximumInflatedBytes / kMaximumInflateRatio
                                   ? kMaximumInflatedBytes
                                   : compressedSize * kMaximumInflateRatio;
    size = std::min({declaredSize, kMaximumInflatedBytes, ratioLimit});
  }
  auto *data = new VKData(1, size, 0, 0, true);
  int64_t produced = 0;
  if (size > 0 && data->bytes() != nullptr) {
    VKInflateToBuffer(compressed, compressedSize, VKInflateFormat::zlib, data->bytes(),
                      data->length(), &produced);
  }
  // The count is cut to the bytes really produced, so a stream that yields less than declared
  // leaves no unfilled tail. Unusable input gives empty data, not null, and the caller releases
  // the result.
  data->setCount(produced);
  return data;
}

// The index counts from 1. The picture belongs to its store entry and is returned without a
// reference for the caller.
MSP_VKImage *MSPubReader::readPicture(int32_t index) {
  if (escherDelayStream() == nullptr || pictureStore_ == nullptr || index <= 0 ||
      index - 1 >= pictureStore_->count())
    return nullptr;
  auto *entry = static_cast<EscherBLIP *>(pictureStore_->objectAtIndex(index - 1));
  if (entry == nullptr || entry->pictureType == kNoPicture) return nullptr;
  if (entry->picture != nullptr) {
    // A picture whose data is still there is reused. One emptied by PubImageLoader::load is
    // released and read again from the delay stream.
    if (entry->picture->currentData() != nullptr) return entry->picture;
    VKReleaseAndNull(&entry->picture);
  }
  VKByteCursor *delay = escherDelayStream();
  // An entry reaching past the stream is cut short: offset 100 and length 50 in a stream of 120
  // bytes leave 20. An entry with nothing left is refused.
  const int64_t end = std::min(entry->dataOffset + entry->dataLength, delay->length());
  if (entry->dataOffset < 0 || entry->dataOffset >= end) return nullptr;
  delay->moveTo(entry->dataOffset);
  VKByteCursor stored;
  delay->takeCursor(end - entry->dataOffset, &stored);
  VKData *bytes = nullptr;
  // A non-zero uncompressed size marks zlib data; otherwise the bytes are taken as they are.
  if (entry->uncompressedSize != 0) {
    bytes = inflatedData(stored.current(), stored.length(), entry->uncompressedSize);
    if (entry->pictureType == kWMFPicture) {
      // The header is rebuilt from the entry's bounds and size and put in front of the inflated
      // bytes, in a gap opened at their start.
      auto *header =
          new EscherWMFHeader(entry->boundsLeft, entry->boundsTop, entry->sizeX, entry->sizeY);
      void *gap =
          header->length() > 0 ? bytes->insertElements(header->length(), 0, false) : nullptr;
      if (gap != nullptr) std::memcpy(gap, header->bytes(), static_cast<size_t>(header->length()));
      header->release();
    }
  } else {
    // These pictures start after a 25-byte header of their own.
    if (entry->pictureType == kHeadedPicture) stored.moveTo(25);
    bytes = new VKData(stored.current(), stored.remaining());
  }
  auto *picture = new MSP_VKImage(bytes);
  bytes->release();
  entry->picture = picture;
  const VKData *data = picture->currentData();
  picture->setExtension(extensionFor(entry->pictureType, data != nullptr ? data->bytes() : nullptr,
                                     data != nullptr ? data->length() : 0));
  return picture;
}

void PubImageLoader::load(MSP_VKImage *picture) {
  if (parser_ == nullptr || picture == nullptr) return;
  // The stored picture is borrowed from the parser, which must not be null here.
  MSP_VKImage *stored = parser_->readPicture(picture->storeIndex());
  if (stored == nullptr) return;
  // The picture keeps the name it was given: the stored one has none.
  picture->setExtension(stored->extension()->cString());
  if (VKData *data = stored->currentData()) picture->setData(data);
  // The data is dropped from the store after the picture has received it, so the store does not
  // hold on to it. A later load of the same index reads it again.
  stored->dropData();
}

void MSPubReader::namePicture(MSP_VKImage *picture, const PubText *fileName) {
  if (picture == nullptr || fileName == nullptr) return;
  auto *units = const_cast<PubText *>(fileName);
  const char *text = units->cString();
  VKString *name = new VKString(text != nullptr ? text : "");
  // Only a name with a backslash is taken apart. A plain "sun.png" stays whole as the name and
  // sets no extension.
  const int64_t backslash = [&] {
    for (int64_t i = name->length() - 1; i >= 0; --i)
      if (name->cString()[i] == '\\') return i;
    return int64_t{-1};
  }();
  if (backslash >= 0) {
    // The file name after the last backslash: its extension from its last
    // "." (a leading "." starts no extension of the base name).
    const std::string tail = name->cString() + backslash + 1;
    // For "C:\art\sun.v2.png" the tail is "sun.v2.png", which gives the extension ".png" and the
    // base name "sun.v2".
    const size_t dot = tail.rfind('.');
    if (dot != std::string::npos) picture->setExtension(tail.c_str() + dot);
    std::string file = tail;
    if (file.size() > 1 && file.back() == '/') file.pop_back();
    file = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
    const size_t baseDot = file.rfind('.');
    if (baseDot != std::string::npos && baseDot > 0) file.resize(baseDot);
    VKReleaseAndNull(&name);
    name = new VKString(file.c_str());
  }
  const std::string baseName = name->cString();
  std::string unique = baseName;
  // A name already in use gets the first free number: after "sun" come "sun1" and "sun2".
  for (int64_t k = 1; pictureNames_->objectForKey(unique.c_str()) != nullptr; ++k)
    unique = baseName + std::to_string(k);
  picture->setName(unique.c_str());
  pictureNames_->setObjectForKey(picture, unique.c_str(), kVKValueTypeObject, 0);
  name->release();
}
