// The drawing side of the Publisher reader: boxes and paths, Escher
// records, the page content pass, the shape reader's rotation rules and
// settings, tables of page objects, pictures and outlines, on records built
// here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubHeader.h"
#include "engine/readers/publisher/PubImageLoader.h"
#include "engine/readers/publisher/PubPageObject.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/PubTextBox.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/EscherRecords.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"
#include "engine/readers/publisher/model/PubPropertyTable.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::Bytes;

// An Escher record: header word, length, body.
Bytes record(uint16_t type, uint16_t instance, const Bytes &body) {
  Bytes bytes;
  // The header word is little-endian on disk, so the type lands in the upper 16 bits and the
  // instance in bits 4 to 15, with the low nibble left 0. Type 0xF00B with instance 2 gives
  // 0xF00B0020. The mask keeps a large instance from spilling into the type.
  bytes.u32(static_cast<uint32_t>(type) << 16 | static_cast<uint32_t>(instance & 0xFFF) << 4);
  bytes.u32(static_cast<uint32_t>(body.size()));
  return bytes.append(body);
}

// The caller owns the returned header and releases it. Callers pass temporary bytes, and the
// cursor ends with this call, so the later walks over the header cannot lean on the cursor
// declared here.
EscherHeader *parse(const Bytes &bytes) {
  VKByteCursor stream = ardix::testing::cursorOver(bytes.data);
  return new EscherHeader(&stream);
}

// A shape container with an anchor, optionally a group record.
Bytes shapeContainer(int shapeType, const Bytes *groupRect = nullptr,
                     const Bytes *properties = nullptr) {
  // The order of the children matters to the tests: the group record, when there is one, marks the
  // container as describing the group itself. The shape type travels in the instance of the shape
  // record, and the id is 1024 in each container made here. The 4-byte anchor is what lets the
  // shape into a drawing list.
  Bytes children;
  if (groupRect != nullptr) children.append(record(kEscherGroupShape, 1, *groupRect));
  children.append(
      record(kEscherShapeRecord, static_cast<uint16_t>(shapeType), Bytes().u32(1024).u32(0)));
  if (properties != nullptr) children.append(*properties);
  children.append(record(kEscherClientAnchor, 0, Bytes().u32(4)));
  return record(kEscherShapeContainer, 0, children);
}

// The edges are left, top, right and bottom, not a position and a size. A negative edge keeps its
// two's complement bits through the cast, so the reader gets the same signed number back.
Bytes rect(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Bytes()
      .u32(static_cast<uint32_t>(l))
      .u32(static_cast<uint32_t>(t))
      .u32(static_cast<uint32_t>(r))
      .u32(static_cast<uint32_t>(b));
}

// Ties the reader to the scope of a test: the destructor releases it even when a failed ASSERT
// leaves the test early. Do not copy it, since both copies would release the same reader.
struct Reader {
  MSPubReader *reader = new MSPubReader();
  ~Reader() { reader->release(); }
  MSPubReader *operator->() const { return reader; }
};

// A drawing shape of the type with a frame in inches and properties.
EscherShape *shapeOf(int32_t type, double x, double y, double w, double h) {
  auto *shape = new EscherShape();
  shape->shapeKind = type;
  shape->frame[0] = x;
  shape->frame[1] = y;
  shape->frame[2] = w;
  shape->frame[3] = h;
  // The tests add properties through this pointer at once, so the table has to exist before the
  // shape is returned. It belongs to the shape from here on; callers release the shape and not the
  // table.
  shape->properties = new PubPropertyTable();
  return shape;
}

TEST(PublisherBoxes, PathBoundsCountControlPoints) {
  auto *path = new MSP_VKBezierPath();
  path->lineToXY(false, 3, 4);
  // The path starts at (3, 4) and ends at (10, 10), so its end points alone would give a box
  // starting at (3, 4). The corner (0, 0) expected below comes from a control point of the curve.
  path->curveTo({0, 0}, {10, 0}, {10, 10}, true);
  const double *b = path->bounds();
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 10);
  EXPECT_EQ(b[3], 10);
  path->release();

  auto *point = new MSP_VKBezierPath();
  point->lineToXY(false, 5, 5);
  point->lineToXY(false, 5, 5);
  // Both points are (5, 5), so the path has neither width nor height, and computeBounds answers
  // false instead of reporting an empty box.
  EXPECT_FALSE(point->computeBounds());
  // No segments appended: nothing recomputed.
  point->appendSegments(nullptr, 0, true);
  // Two equal points in a row are not merged, and appending zero segments from a null pointer
  // leaves the count as it was.
  EXPECT_EQ(point->segmentCount(), 2);
  point->release();

  const double frame[4] = {10, 20, 100, 50};
  // The frame is x, y, width and height in inches. The local frame keeps the size 100 by 50 and
  // moves the origin to 0, whatever position the box has.
  auto *box = new MSP_VKBox(frame, MSP_VKBox::kItem);
  EXPECT_EQ(box->localFrame()[0], 0);
  EXPECT_EQ(box->localFrame()[2], 100);
  EXPECT_EQ(box->localFrame()[3], 50);
  EXPECT_EQ(box->shapeKind(), MSP_VKBox::kRectangle);
  MSP_VKShape *first = box->newShape();
  // Asking the box for a new shape replaces the one it held. This extra reference keeps the first
  // alive through the comparison; if it were freed, the new shape could be allocated at the same
  // address and look like the old one.
  first->retain();
  EXPECT_NE(box->newShape(), first);
  first->release();
  box->release();
}

TEST(PublisherEscher, GroupsGiveTheirMembersTheirRectangle) {
  // Outer group (100, 200)-(400, 600) with a member, an inner group with its
  // own rectangle and a member, then a last member of the outer group.
  const Bytes outerRect = rect(100, 200, 400, 600);
  const Bytes innerRect = rect(10, 20, 30, 40);
  // The first container of a group describes the group and is not counted among its members. This
  // inner group therefore has one child, and the outer one has three: a member, the inner group
  // and the last member.
  Bytes inner = record(
      kEscherGroup, 0,
      Bytes().append(shapeContainer(kEscherGroupShape, &innerRect)).append(shapeContainer(1)));
  Bytes group = record(kEscherGroup, 0,
                       Bytes()
                           .append(shapeContainer(kEscherGroupShape, &outerRect))
                           .append(shapeContainer(1))
                           .append(inner)
                           .append(shapeContainer(3)));
  EscherHeader *drawing = parse(record(kEscherDrawing, 0, group));
  auto *shapes = new VKArray();
  bool tooDeep = false;
  // The list receives the outermost group alone; its members are reached through children. The
  // flag starts out false and has to stay so for this shallow tree.
  EscherHeader::collectShapes(drawing, shapes, nullptr, &tooDeep);
  ASSERT_EQ(shapes->count(), 1);
  auto *outer = static_cast<EscherShape *>(shapes->objectAtIndex(0));
  EXPECT_TRUE(outer->isGroup());
  ASSERT_NE(outer->children, nullptr);
  ASSERT_EQ(outer->children->count(), 3);
  auto *member = static_cast<EscherShape *>(outer->children->objectAtIndex(0));
  // A member's rectangle is kept as position and size, so the edges (100, 200)-(400, 600) become
  // 100, 200, 300 and 400.
  EXPECT_EQ(member->parentRect[0], 100);
  EXPECT_EQ(member->parentRect[1], 200);
  EXPECT_EQ(member->parentRect[2], 300);
  EXPECT_EQ(member->parentRect[3], 400);
  auto *innerGroup = static_cast<EscherShape *>(outer->children->objectAtIndex(1));
  ASSERT_TRUE(innerGroup->isGroup());
  ASSERT_EQ(innerGroup->children->count(), 1);
  EXPECT_EQ(static_cast<EscherShape *>(innerGroup->children->objectAtIndex(0))->parentRect[0], 10);
  // This member follows the inner group in the stream. Its rectangle must still start at 100 and
  // not at the inner group's 10, so the rectangle in force has to return to the outer one once the
  // inner group is done.
  auto *last = static_cast<EscherShape *>(outer->children->objectAtIndex(2));
  EXPECT_EQ(last->shapeKind, 3);
  EXPECT_EQ(last->parentRect[0], 100);
  EXPECT_FALSE(tooDeep);
  shapes->release();
  drawing->release();

  // Nesting beyond the limit is dropped and said.
  Bytes deep = shapeContainer(1);
  // Wraps one shape in two groups more than the limit allows, with the drawing record around them.
  // The shape sits in the innermost group, so cutting the tree at the limit loses it, and the
  // groups left without content do not show up in the list either.
  for (int i = 0; i < EscherHeader::kMaximumDepth + 2; ++i) deep = record(kEscherGroup, 0, deep);
  EscherHeader *deepDrawing = parse(record(kEscherDrawing, 0, deep));
  auto *none = new VKArray();
  EscherHeader::collectShapes(deepDrawing, none, nullptr, &tooDeep);
  EXPECT_TRUE(tooDeep);
  EXPECT_EQ(none->count(), 0);
  none->release();
  deepDrawing->release();
}

TEST(PublisherEscher, PropertyTables) {
  // Vertices (325, complex) stored as 0x20 bytes but holding 10 elements of
  // 4 bytes; a simple property 4 given twice.
  Bytes vertices;
  // The array header is three 16-bit numbers: elements in use, elements allocated and bytes per
  // element. With the 40 bytes that follow, the value takes 6 + 10 x 4 = 46 bytes, although its
  // entry says 0x20, which is 32.
  vertices.u16(10).u16(10).u16(4);
  for (int i = 0; i < 40; ++i) vertices.data.push_back(static_cast<uint8_t>(i));
  Bytes primary;
  // Bit 0x8000 marks an entry whose 32-bit value is a length, with the data stored after the last
  // fixed entry. The record's instance, 2 here, tells how many fixed entries come first, so a
  // wrong instance would shift the start of the data.
  primary.u16(0x8000 | 325).u32(0x20).u16(4).u32(111);
  primary.append(vertices);
  Bytes tertiary;
  // The same property again, in the table that comes second in the container. The value read first
  // stays: 111 is expected below, not 222.
  tertiary.u16(4).u32(222);
  Bytes container = Bytes()
                        .append(record(kEscherShapeRecord, 1, Bytes().u32(7).u32(0)))
                        .append(record(kEscherProperties, 2, primary))
                        .append(record(kEscherTertiaryProperties, 1, tertiary));
  EscherHeader *header = parse(record(kEscherShapeContainer, 0, container));
  EscherShape *shape = EscherHeader::parseShape(header);
  ASSERT_NE(shape->properties, nullptr);
  // The length is checked as 46 and not 32: for an array the header decides how much is taken.
  // Going by the entry's 32 bytes would lose the last elements and start the next complex value
  // too early.
  auto *data = dynamic_cast<VKData *>(shape->properties->objectValue(325, nullptr));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->length(), 46);
  EXPECT_EQ(shape->properties->intValue(4, 0), 111);
  EXPECT_EQ(shape->shapeKind, 1);
  EXPECT_EQ(shape->shapeId, 7);
  // No anchor: the shape is kept out of drawing lists.
  EXPECT_EQ(shape->anchor, nullptr);
  shape->release();
  header->release();

  // An array header that claims more than the body holds is cut to it.
  Bytes huge;
  // The header claims 6 + 65535 x 8 = 524286 bytes, and the entry claims 8, but just the 6 header
  // bytes follow. The value is cut to those 6.
  huge.u16(0x8000 | 325).u32(8).u16(0xFFFF).u16(0).u16(8);
  EscherHeader *table = parse(record(kEscherProperties, 1, huge));
  auto *properties = new PubPropertyTable();
  EscherHeader::readProperties(table, properties);
  auto *cut = dynamic_cast<VKData *>(properties->objectValue(325, nullptr));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->length(), 6);
  properties->release();
  table->release();
}

TEST(PublisherEscher, PictureStoreEntries) {
  // A PNG entry: size at 20, delay offset at 28.
  Bytes entry;
  // An entry of 36 zero bytes, from which the cases below are made by writing single fields. The
  // unchanged one is used again for the entry of type 1.
  entry.data.assign(36, 0);
  Bytes sized = entry;
  auto put = [](Bytes &b, size_t at, uint32_t v) {
    // Writes the value in little-endian order over bytes already there, so the position plus 4
    // must lie inside the buffer.
    for (int i = 0; i < 4; ++i) b.data[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(sized, 20, 5000);
  put(sized, 28, 1000);
  EscherHeader *png = parse(record(kEscherPictureEntry, 6, sized));
  EscherBLIP *blip = EscherHeader::parseBlip(png, nullptr, 0);
  EXPECT_EQ(blip->pictureType, 6);
  // The picture bytes start 25 bytes after the stored offset, and the stored size counts those 25
  // bytes too: 1000 + 25 = 1025 and 5000 - 25 = 4975. Offset and length have to move together, or
  // the picture would run past its end.
  EXPECT_EQ(blip->dataOffset, 1025);
  EXPECT_EQ(blip->dataLength, 4975);
  blip->release();
  png->release();

  // A length that would go negative drops the picture; type 1 is none.
  Bytes tiny = entry;
  // Ten bytes are fewer than what precedes the picture in its record. The entry still yields an
  // object, but with picture type 0, so callers have to look at the type and not for a null
  // result.
  put(tiny, 20, 10);
  EscherHeader *small = parse(record(kEscherPictureEntry, 5, tiny));
  blip = EscherHeader::parseBlip(small, nullptr, 0);
  EXPECT_EQ(blip->pictureType, 0);
  blip->release();
  small->release();

  // Of the three children, the one that is not a picture entry adds nothing. The entry of type 1
  // has no picture and yet takes its place in the list, which makes the count 2.
  EscherHeader *store = parse(record(kEscherPictureStore, 2,
                                     Bytes()
                                         .append(record(kEscherPictureEntry, 6, sized))
                                         .append(record(0xF00B, 0, Bytes().u32(0)))
                                         .append(record(kEscherPictureEntry, 1, entry))));
  VKArray *entries = EscherHeader::readPictureStore(store, nullptr);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->count(), 2);
  entries->release();
  store->release();

  // One inch by half an inch.
  auto *header = new EscherWMFHeader(0, 0, 914400, 457200);
  const uint8_t *b = header->bytes();
  // The top byte 0x9A is cast to unsigned before the shift, as in a plain int it would move into
  // the sign bit. The bytes are put together one by one, so the check does not depend on the
  // machine's byte order.
  EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24, 0x9AC6CDD7u);
  // The extent is given in 914400ths of an inch and written at 72 units to the inch: 914400
  // becomes 72 and 457200 becomes 36. The 72 in bytes 14 and 15 is that scale, so a change to one
  // needs the same change to the other.
  EXPECT_EQ(b[10] | b[11] << 8, 72);
  EXPECT_EQ(b[12] | b[13] << 8, 36);
  EXPECT_EQ(b[14] | b[15] << 8, 72);
  // The checksum is the exclusive or of the ten 16-bit words before it, bytes 0 to 19. It has to
  // be worked out after those words are final, since a change to one of them changes it.
  uint16_t checksum = 0;
  for (int i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(b[i] | b[i + 1] << 8);
  EXPECT_EQ(b[20] | b[21] << 8, checksum);
  EXPECT_EQ(header->length(), 22);
  header->release();
}

// Tries each length of the stream from empty to whole, and for each length the plain bytes and
// then one inverted byte. No values are compared: the test passes when parsing, collecting and
// placing come to an end for all of these inputs.
TEST(PublisherEscher, DamagedStreamsEndWithoutReadingPastThem) {
  Bytes group = record(kEscherGroup, 0,
                       Bytes().append(shapeContainer(1)).append(shapeContainer(kEscherGroupShape)));
  const Bytes whole = record(kEscherDrawing, 0, group);
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    for (int flip = -1; flip < 16; ++flip) {
      Bytes bytes;
      bytes.data.assign(whole.data.begin(), whole.data.begin() + static_cast<long>(cut));
      // The inverted bytes are 7 apart, so they fall on headers, lengths and bodies alike. The
      // stream is 88 bytes long, so positions from 91 on, and those past the cut, change nothing.
      // The comparison keeps the index inside the shortened copy.
      if (flip >= 0 && static_cast<size_t>(flip * 7) < bytes.size())
        bytes.data[static_cast<size_t>(flip * 7)] ^= 0xFF;
      EscherHeader *drawing = parse(bytes);
      auto *shapes = new VKArray();
      // The depth flag is optional: a null pointer is accepted where the group test passes a
      // variable.
      EscherHeader::collectShapes(drawing, shapes, nullptr, nullptr);
      // A fresh reader for each input, so that nothing left over from one damaged stream can hide
      // or cause a failure in the next.
      Reader reader;
      reader->pageReader().placeDrawingShapes(shapes);
      shapes->release();
      drawing->release();
    }
  }
}

TEST(PublisherPageContent, AnchorsPlaceShapesOnThePage) {
  Reader reader;
  // Client anchor block in 1/914400 inch from the page centre.
  const auto inch = static_cast<int32_t>(PubRecord::kUnitsPerInch);
  // Fields 1 to 4 are the left, top, right and bottom edges. They are measured from the page
  // centre, so the left and top ones are negative here: the shape is 2 inches wide and 1 inch
  // high, around the centre.
  Bytes anchor = Bytes().block(Bytes()
                                   .int32Field(1, -inch)
                                   .int32Field(2, -inch / 2)
                                   .int32Field(3, inch)
                                   .int32Field(4, inch / 2));
  // Field 1 of the client data names the chunk of the page object that the shape belongs to. It
  // ends up in objectChunk, which findShapeForObject searches by.
  Bytes client = Bytes().block(Bytes().int32Field(1, 42));
  auto *shape = new EscherShape();
  shape->anchorType = kEscherClientAnchor;
  shape->anchor = new VKData(1, static_cast<int64_t>(anchor.size()), 0, 0, true);
  std::copy(anchor.data.begin(), anchor.data.end(), shape->anchor->bytes());
  shape->clientData = new VKData(1, static_cast<int64_t>(client.size()), 0, 0, true);
  std::copy(client.data.begin(), client.data.end(), shape->clientData->bytes());
  // A child-anchored member at its group's origin.
  auto *member = new EscherShape();
  member->anchorType = kEscherChildAnchor;
  // The position of the group in its own coordinates. A child anchor uses the same coordinates, so
  // 500 - 500 and 600 - 600 put the member at 0, 0, and its far edges give a size of one inch.
  member->parentRect[0] = 500;
  member->parentRect[1] = 600;
  Bytes childAnchor = rect(500, 600, 500 + inch, 600 + inch);
  member->anchor = new VKData(1, 16, 0, 0, true);
  std::copy(childAnchor.data.begin(), childAnchor.data.end(), member->anchor->bytes());
  member->clientData = new VKData(1, static_cast<int64_t>(client.size()), 0, 0, true);
  std::copy(client.data.begin(), client.data.end(), member->clientData->bytes());
  shape->children = new VKArray();
  shape->children->addObject(member);
  // The array holds the member now and the list below holds the shape, so both pointers stay
  // usable after these releases, but just until the list itself is released.
  member->release();
  auto *list = new VKArray();
  list->addObject(shape);
  shape->release();

  reader->pageReader().placeDrawingShapes(list);
  // No document was read, so the page is 8.5 by 11 inches with its centre at (4.25, 5.5). The left
  // edge is 4.25 - 1 = 3.25 and the top 5.5 - 0.5 = 5.
  EXPECT_DOUBLE_EQ(shape->frame[0], 3.25);
  EXPECT_DOUBLE_EQ(shape->frame[1], 5.0);
  EXPECT_DOUBLE_EQ(shape->frame[2], 2.0);
  EXPECT_DOUBLE_EQ(shape->frame[3], 1.0);
  EXPECT_EQ(shape->objectChunk, 42);
  EXPECT_DOUBLE_EQ(member->frame[0], 0);
  EXPECT_DOUBLE_EQ(member->frame[1], 0);
  EXPECT_DOUBLE_EQ(member->frame[2], 1);
  int32_t position = -1;
  // The member carries the number 42 as well. The search has to give the shape in the list itself,
  // together with its position there.
  EXPECT_EQ(reader->pageReader().findShapeForObject(list, 42, &position), shape);
  EXPECT_EQ(position, 0);
  list->release();
}

TEST(PublisherPageContent, PageObjectsReadWrapAndTableGrid) {
  const struct {
    Bytes fields;
    // The first case has no field 4 and gets wrap type 1, the default. The second stores 0x13 and
    // gets 3, so the upper bits of the stored value do not belong to the type.
    int32_t wrapType;
  } cases[] = {{Bytes().int32Field(15, 3), 1}, {Bytes().int16Field(4, 0x13), 3}};
  for (const auto &row : cases) {
    VKData *stream = ardix::testing::memoryData(Bytes().block(row.fields).data);
    Reader reader;
    reader->setStream(stream, VKByteOrder::littleEndian);
    auto *object = new PubPageObject(reader.reader, 5);
    EXPECT_EQ(object->wrapType, row.wrapType);
    object->release();
    stream->release();
  }

  // A 2 x 3 table: elements 0-2 are column widths, 3-4 row heights, the
  // sixth is ignored.
  const auto inch = static_cast<int32_t>(PubRecord::kUnitsPerInch);
  // One run of elements serves both directions: the widths of all columns first, then the heights
  // of all rows. Element i measures i + 1 inches, so a value read from the wrong place shows at
  // once in the checks below.
  Bytes grid;
  for (int i = 0; i < 6; ++i) grid.tag(17, 0).block(Bytes().int32Field(2, inch * (i + 1)));
  Bytes fields = Bytes().int32Field(102, 2).int32Field(103, 3);
  fields.tag(17, 109).block(grid);
  fields.int32Field(15, 9);
  VKData *stream = ardix::testing::memoryData(Bytes().block(fields).data);
  Reader reader;
  reader->setStream(stream, VKByteOrder::littleEndian);
  auto *object = new PubPageObject(reader.reader, 5);
  ASSERT_NE(object->table, nullptr);
  // cellAt takes the column first and then the row. Cell (2, 1) is in the third column and the
  // second row, so its width is 3 inches.
  EXPECT_DOUBLE_EQ(object->table->cellAt(0, 0)->width(), 1);
  EXPECT_DOUBLE_EQ(object->table->cellAt(2, 1)->width(), 3);
  EXPECT_DOUBLE_EQ(object->table->cellAt(0, 0)->height(), 4);
  EXPECT_DOUBLE_EQ(object->table->cellAt(0, 1)->height(), 5);
  // The field after the grid is read.
  EXPECT_EQ(object->objectId, 9);
  object->release();
  stream->release();

  // A table past the cell limit is refused.
  Bytes hugeFields = Bytes().int32Field(102, 100000).int32Field(103, 100000);
  hugeFields.tag(17, 109).block(grid);
  VKData *hugeStream = ardix::testing::memoryData(Bytes().block(hugeFields).data);
  reader->setStream(hugeStream, VKByteOrder::littleEndian);
  auto *huge = new PubPageObject(reader.reader, 5);
  EXPECT_EQ(huge->table, nullptr);
  huge->release();
  hugeStream->release();
}

TEST(PublisherTables, ATableBoxIsLinkedToTheStoryItsObjectNames) {
  // The same for a table on the page and for a group member with a table.
  Reader reader;
  // Built without a reader, so nothing is read and the fields are set by hand. The second argument
  // is the object's chunk number, the one border lines refer to through tableChunk.
  auto *object = new PubPageObject(nullptr, 7);
  object->table = new MSP_VKTable(1, 2);
  object->textKey = 0x51;
  auto *box = new MSP_VKBox(nullptr, 0);
  // The box and the object share one table, as the comparison of pointers shows. The link to the
  // story is not made here but noted for addTableTextLinks, which has to run after the file's own
  // text boxes are in place.
  reader->pageReader().attachTable(object, box);
  EXPECT_EQ(box->table(), object->table);
  // The link joins the text boxes after the file's own entries.
  EXPECT_EQ(reader->textBoxes(), nullptr);
  reader->textReader().addTableTextLinks();
  ASSERT_NE(reader->textBoxes(), nullptr);
  ASSERT_EQ(reader->textBoxes()->count(), 1);
  auto *link = dynamic_cast<PubTextBox *>(reader->textBoxes()->objectAtIndex(0));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->storyKey(), 0x51);
  EXPECT_EQ(link->component(), box);

  // Without a text key the table names no story; without a table nothing
  // is given.
  object->textKey = 0;
  // Gets the table like the first box but has no story to be linked to. The second call to
  // addTableTextLinks must leave the count at 1: it neither links this box nor adds the first link
  // again.
  auto *keyless = new MSP_VKBox(nullptr, 0);
  reader->pageReader().attachTable(object, keyless);
  EXPECT_EQ(keyless->table(), object->table);
  auto *plain = new PubPageObject(nullptr, 8);
  auto *empty = new MSP_VKBox(nullptr, 0);
  reader->pageReader().attachTable(plain, empty);
  EXPECT_EQ(empty->table(), nullptr);
  reader->textReader().addTableTextLinks();
  EXPECT_EQ(reader->textBoxes()->count(), 1);

  // A story one of the file's own entries names runs through that entry's
  // frames only: the table's link to it is not added.
  object->textKey = 0x52;
  auto *entry = new PubTextBox();
  entry->setStoryKey(0x52);
  // The entry has to be in the list before addTableTextLinks runs, because that call compares the
  // story keys of the entries with those of the tables. Key 0x52 is found, so the count is the old
  // link plus this entry, 2 and not 3.
  reader->textBoxes()->addObject(entry);
  auto *named = new MSP_VKBox(nullptr, 0);
  reader->pageReader().attachTable(object, named);
  reader->textReader().addTableTextLinks();
  ASSERT_EQ(reader->textBoxes()->count(), 2);
  EXPECT_EQ(reader->textBoxes()->objectAtIndex(1), entry);
  for (VKObject *release :
       std::initializer_list<VKObject *>{box, keyless, empty, named, entry, object, plain})
    release->release();
}

TEST(PublisherTables, BorderLinesSpansAndSharedBorders) {
  Reader reader;
  auto *object = new PubPageObject(nullptr, 7);
  object->rows = 2;
  object->columns = 3;
  // The table's constructor takes rows and then columns, while cellAt takes column and then row.
  // Swapping them in a table that is not square reaches cells that do not exist.
  object->table = new MSP_VKTable(2, 3);
  int32_t side = -1;
  // Vertical line at column 1 from row 0 to 2: left sides; at column 3: right sides.
  EXPECT_EQ(object->cellSideAt(1, 0, true, &side), object->table->cellAt(1, 0));
  EXPECT_EQ(side, MSP_VKTableCell::kLeft);
  EXPECT_EQ(object->cellSideAt(3, 1, true, &side), object->table->cellAt(2, 1));
  EXPECT_EQ(side, MSP_VKTableCell::kRight);
  // For a horizontal line the arguments still run column, then row: the line along row 1 is the
  // top of cell (0, 1).
  EXPECT_EQ(object->cellSideAt(0, 1, false, &side), object->table->cellAt(0, 1));
  EXPECT_EQ(side, MSP_VKTableCell::kTop);

  object->release();

  // Border lines anchored to a 2 x 3 table: a vertical one at column 1
  // running far past the grid in the file, a horizontal 1 pt one along row
  // 1 from column 0 to 2.
  auto addLine = [&](int32_t firstColumn, int32_t lastColumn, int32_t firstRow, int32_t lastRow) {
    EscherShape *line = shapeOf(20, 0, 0, 0, 1);
    line->anchor = new VKData(1, 4, 0, 0, true);
    // Matches the chunk number 7 given to the page object below. That is how the table finds its
    // lines in the drawing list.
    line->tableChunk = 7;
    line->cellIndex = -1;
    line->firstColumn = firstColumn;
    line->lastColumn = lastColumn;
    line->firstRow = firstRow;
    line->lastRow = lastRow;
    // Line widths are stored at 12700 to the point, as 914400 to the inch over 72 points makes
    // 12700. The borders below therefore measure 1.
    line->properties->setInt(459, 12700);
    reader->drawingList()->addObject(line);
    line->release();
  };
  // The last row lies far beyond the two rows of the table. The range has to be cut to the grid
  // before it is walked, or the walk would touch missing cells and go on for two thousand million
  // steps.
  addLine(1, 1, 0, 0x7FFFFFFF);
  // The range ends before column 2, so the cells in columns 0 and 1 get the line as their top, and
  // cell (2, 1) keeps a width of 0.
  addLine(0, 2, 1, 1);
  VKData *stream = ardix::testing::memoryData(Bytes().u32(4).data);
  reader->setStream(stream, VKByteOrder::littleEndian);
  auto *table = new PubPageObject(nullptr, 7);
  table->rows = 2;
  table->columns = 3;
  // Takes the rows and columns set above and creates the table itself. The stream holds no
  // elements, so the borders come from the drawing list alone, which must therefore be filled
  // before this call.
  table->readTableGrid(reader.reader);
  ASSERT_NE(table->table, nullptr);
  MSP_VKTable *grid = table->table;
  EXPECT_EQ(grid->cellAt(1, 0)->borderWidth(MSP_VKTableCell::kLeft), 1);
  EXPECT_EQ(grid->cellAt(1, 1)->borderWidth(MSP_VKTableCell::kLeft), 1);
  EXPECT_EQ(grid->cellAt(0, 1)->borderWidth(MSP_VKTableCell::kTop), 1);
  EXPECT_EQ(grid->cellAt(1, 1)->borderWidth(MSP_VKTableCell::kTop), 1);
  EXPECT_EQ(grid->cellAt(2, 1)->borderWidth(MSP_VKTableCell::kTop), 0);
  // Shared: a top shows as the bottom of the cell above, a left as the
  // right of the cell before.
  EXPECT_EQ(grid->cellAt(0, 0)->borderWidth(MSP_VKTableCell::kBottom), 1);
  EXPECT_EQ(grid->cellAt(0, 0)->borderWidth(MSP_VKTableCell::kRight), 1);
  table->release();
  stream->release();
}

TEST(PublisherTables, CellListSpans) {
  ardix::testing::ContentsSpec spec;
  // Fields 1 and 2 are the first and last row, 3 and 4 the first and last column. The spans are
  // plain differences: 2 - 0 = 2 rows and 1 - 1 = 0 columns, stored on the cell at column 1, row
  // 0.
  Bytes cell = Bytes().int32Field(1, 0).int32Field(2, 2).int32Field(3, 1).int32Field(4, 1);
  Bytes list;
  list.tag(4, 0).u32(0);
  list.tag(17, 0).block(cell);
  // The announced count of 2 includes the entry that is no block, so it says how many entries to
  // walk and not how many cells come out.
  Bytes cells = Bytes().int16Field(1, 2);
  cells.tag(18, 2).block(list);
  spec.chunks.push_back(Bytes().block(cells));
  const std::vector<uint8_t> bytes = ardix::testing::buildContents(spec);
  VKData *contents = ardix::testing::memoryData(bytes);
  Reader reader;
  ASSERT_EQ(reader->open(contents, VKByteOrder::littleEndian), 3);
  // The header is read just to learn where the chunk index lies and is released right after. The
  // index has to be loaded before readTableCells, since cellListChunk is a chunk number that is
  // looked up in it. Chunks are numbered from 1.
  auto *header = new PubHeader(reader->stream());
  reader->stream()->moveTo(header->indexOffset);
  header->release();
  ASSERT_TRUE(reader->readChunkIndex());
  auto *object = new PubPageObject(nullptr, 3);
  object->rows = 3;
  object->columns = 2;
  object->table = new MSP_VKTable(3, 2);
  object->cellListChunk = 1;
  object->readTableCells(reader.reader);
  EXPECT_EQ(object->table->cellAt(1, 0)->rowSpan(), 2);
  EXPECT_EQ(object->table->cellAt(1, 0)->columnSpan(), 0);
  // The entry that is not a block added no cell.
  EXPECT_EQ(object->table->listedCellCount(), 1);
  object->release();
  contents->release();
}

TEST(PublisherTables, BorderGroupsLeadingBackToTheirTableEnd) {
  // Chunk 1: a 1 x 2 table with an empty grid. Three border-line shapes of
  // it are groups whose member names the table's chunk again.
  ardix::testing::ContentsSpec spec;
  Bytes fields = Bytes().int32Field(102, 1).int32Field(103, 2);
  fields.tag(17, 109).block(Bytes());
  spec.chunks.push_back(Bytes().block(fields));
  const std::vector<uint8_t> bytes = ardix::testing::buildContents(spec);
  VKData *contents = ardix::testing::memoryData(bytes);
  Reader reader;
  ASSERT_EQ(reader->open(contents, VKByteOrder::littleEndian), 3);
  auto *header = new PubHeader(reader->stream());
  reader->stream()->moveTo(header->indexOffset);
  header->release();
  ASSERT_TRUE(reader->readChunkIndex());
  // Reading chunk 1 builds its table, which visits these groups, whose members ask for chunk 1
  // again. Without a stop that circle has no end, and with three groups the work would also triple
  // at each level. One group would show the circle but not the growth.
  for (int i = 0; i < 3; ++i) {
    EscherShape *group = shapeOf(kEscherGroupShape, 0, 0, 1, 1);
    group->anchor = new VKData(1, 4, 0, 0, true);
    group->tableChunk = 1;
    group->firstColumn = 0;
    group->lastColumn = 2;
    EscherShape *member = shapeOf(1, 0, 0, 1, 1);
    member->anchor = new VKData(1, 4, 0, 0, true);
    member->objectChunk = 1;
    group->children = new VKArray();
    group->children->addObject(member);
    member->release();
    reader->drawingList()->addObject(group);
    group->release();
  }
  EscherShape *shape = nullptr;
  PubPageObject *object = reader->pageReader().readPageObject(1, &shape);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->table, nullptr);
  // Stopping the circle must not cost the table itself: the outermost read still returns it with
  // both columns.
  EXPECT_EQ(object->table->columns(), 2);
  object->release();
  contents->release();
}

TEST(PublisherShapes, RotationRules) {
  const struct {
    int32_t type;
    double rotation;  // property 4, degrees
    double parent;    // parent rotation, 0 for none
    double expected;  // setting 222
    bool turned;      // frame turned a quarter
  } cases[] = {
      {1, 90, 0, -90, true},    // rectangle
      {20, 90, 0, -90, false},  // line: the negations cancel (a line frame turns too)
      {4, 90, 0, 90, true},     // preset diamond
      {173, 0, 0, -12, false},  // turned text type
      {1, 45, 30, -30, false},  // member of a turned group: the group's angle
      {20, 45, 30, 30, false},  // a line member
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.type);
    Reader reader;
    auto *object = new PubPageObject(nullptr, 1);
    EscherShape *shape = shapeOf(row.type, 1, 1, 2, 1);
    // Angles are stored as fixed-point numbers with 16 bits of fraction, so 90 degrees is 90 x
    // 65536 = 5898240. With an angle of 0 the property is left out altogether, as for a shape that
    // was never turned.
    if (row.rotation != 0) shape->properties->setInt(4, static_cast<int32_t>(row.rotation * 65536));
    const double parentFrame[4] = {0, 0, 4, 4};
    // A parent angle of 0 in the table is passed as a null pointer, which means no group at all.
    // The angle and the frame of the group are given together or not at all.
    MSP_VKBox *box =
        reader->shapeReader().readShape(object, shape, row.parent != 0 ? &row.parent : nullptr,
                                        row.parent != 0 ? parentFrame : nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_DOUBLE_EQ(box->doubleValue(222, 0), row.expected);
    if (row.type == 1 && row.parent == 0) {
      // (1, 1, 2, 1) about its centre (2, 1.5) becomes (1.5, 0.5, 1, 2).
      EXPECT_DOUBLE_EQ(box->frame()[0], 1.5);
      EXPECT_DOUBLE_EQ(box->frame()[1], 0.5);
      EXPECT_DOUBLE_EQ(box->frame()[2], 1);
      EXPECT_DOUBLE_EQ(box->frame()[3], 2);
    }
    // The member keeps its width of 2: its own 45 degrees neither swap the frame nor enter the
    // expected angle, which is the group's 30 with the sign its shape type asks for.
    if (row.parent != 0) EXPECT_DOUBLE_EQ(box->frame()[2], 2);
    box->release();
    shape->release();
    object->release();
  }
}

TEST(PublisherShapes, SettingsFromProperties) {
  Reader reader;
  auto *object = new PubPageObject(nullptr, 1);
  EscherShape *shape = shapeOf(1, 0, 0, 2, 1);
  // 0x4000 is a quarter of 0x10000 and comes out as 75, which is 100 less 25. The second shape
  // below stores the full 0x10000 and gets 100, not 0, so the upper end is not covered by the same
  // subtraction.
  shape->properties->setInt(388, 0x4000);
  shape->properties->setInt(140, 3);
  shape->properties->setInt(384, 4);
  shape->properties->setInt(385, 0x0000FF);
  shape->properties->setInt(459, 25400);
  MSP_VKBox *box = reader->shapeReader().readShape(object, shape, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(box->doubleValue(205, 0), 75);
  EXPECT_DOUBLE_EQ(box->doubleValue(207, 0), 75);
  EXPECT_EQ(box->intValue(103, -1), 2);
  EXPECT_DOUBLE_EQ(box->doubleValue(221, 0), 90);
  // 25400 at 12700 to the point is a line of 2 points.
  EXPECT_DOUBLE_EQ(box->doubleValue(210, 0), 2);
  EXPECT_EQ(box->intValue(201, 0), 1);
  // No inset was given among the properties, so 0.04 inch is the value used by default.
  EXPECT_DOUBLE_EQ(box->textInsets()[0], 0.04);
  box->release();
  shape->release();

  EscherShape *full = shapeOf(1, 0, 0, 2, 1);
  full->properties->setInt(388, 0x10000);
  box = reader->shapeReader().readShape(object, full, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(box->doubleValue(205, 0), 100);
  // The second shape lacks property 140 and others set on the first. The answer is 0 and not the
  // -1 passed as fallback, so the setting is written even then.
  EXPECT_EQ(box->intValue(103, -1), 0);
  box->release();
  full->release();
  object->release();

  const double wordArt[4] = {0, 0, 2, 1};
  // The size is half of the available height in points. One inch is 72 points, which gives 36 for
  // type 24. Type 172 has half the frame's height for its text, so it gets 18.
  EXPECT_DOUBLE_EQ(MSPubShapeReader::wordArtSize(wordArt, 24), 36);
  EXPECT_DOUBLE_EQ(MSPubShapeReader::wordArtSize(wordArt, 172), 18);
}

// UTF-16 text as a complex drawing property holds it, 0-terminated.
VKData *utf16Property(const char16_t *text) {
  size_t units = 0;
  while (text[units] != 0) ++units;
  // The length counts bytes and includes the terminator: "Hello" takes 2 x 6 = 12, and an empty
  // text still takes 2.
  return new VKData(text, static_cast<int64_t>(2 * (units + 1)));
}

TEST(PublisherShapes, WordArtBecomesAStoryScaledToItsFrame) {
  struct Row {
    int32_t type;
    double fontSize;
  };
  for (const Row row : {Row{24, 36}, Row{172, 18}}) {
    SCOPED_TRACE(row.type);
    Reader reader;
    auto *object = new PubPageObject(nullptr, 1);
    EscherShape *shape = shapeOf(row.type, 0, 0, 2, 1);
    VKData *text = utf16Property(u"Hello");
    VKData *font = utf16Property(u"Impact");
    shape->properties->setObject(192, text);
    shape->properties->setObject(197, font);
    shape->properties->setInt(385, 0x0000FF);
    shape->properties->setInt(575, 0x2);
    // The property table keeps its own hold on both objects, so they can be let go here, before
    // readShape uses them.
    text->release();
    font->release();
    MSP_VKBox *box = reader->shapeReader().readShape(object, shape, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    // The same flag makes convertBox give a text wrap mode of 0, as the conversion test further
    // down shows.
    EXPECT_TRUE(box->boolValue(260, false));
    // WordArt dresses its text, not its frame.
    EXPECT_FALSE(box->has(204));
    EXPECT_FALSE(box->has(210));
    auto *story = dynamic_cast<MSP_VKTextStory *>(box->story());
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(story->textLength(), 5);
    EXPECT_EQ(std::u16string(story->text16()->units(), 5), u"Hello");
    // A single run covers the whole text, so its range length equals the text length of 5. The
    // terminator belongs to neither.
    ASSERT_EQ(story->characterRuns()->count(), 1);
    auto *style = static_cast<MSP_VKStyle *>(story->characterRuns()->objectAtIndex(0));
    EXPECT_DOUBLE_EQ(style->numberAttribute(202, 0), row.fontSize);
    EXPECT_STREQ(style->fontName(), "Impact");
    EXPECT_EQ(style->range().length, 5);
    EXPECT_NE(style->colour(), nullptr);
    EXPECT_TRUE(style->flagAttribute(214, false));
    EXPECT_NE(style->thirdColour(), nullptr);
    // The measuring stub gives 100 for the line: 72 x 2 / 106 across.
    EXPECT_DOUBLE_EQ(style->numberAttribute(227, 0), 144.0 / 106);
    // g is the height for the text in points and f the line height, 1.25 times the font size. For
    // type 24 these are 72 and 45: the scale is 72 / 45 = 1.6 and the shift (72 - 115.2) / 3 =
    // -14.4. For type 172 they are 36 and 22.5, giving 1.6 again and -7.2.
    const double side = row.type == 24 ? 1 : 0.5, g = 72 * side, f = 1.25 * row.fontSize;
    EXPECT_DOUBLE_EQ(style->numberAttribute(228, 0), g / f);
    EXPECT_DOUBLE_EQ(style->numberAttribute(231, 0), (g - g * g / f) / 3);
    box->release();
    shape->release();
    object->release();
  }
}

TEST(PublisherShapes, EmptyWordArtSetsNeitherTextNorDrawing) {
  Reader reader;
  auto *object = new PubPageObject(nullptr, 1);
  EscherShape *shape = shapeOf(24, 0, 0, 2, 1);
  // Holds nothing but the terminator, so the property is present and its text is empty. The shape
  // still yields a box, and it is not drawn as an ordinary shape in place of the missing text.
  VKData *text = utf16Property(u"");
  shape->properties->setObject(192, text);
  text->release();
  MSP_VKBox *box = reader->shapeReader().readShape(object, shape, nullptr, nullptr);
  EXPECT_EQ(box->story(), nullptr);
  EXPECT_FALSE(box->has(210));
  box->release();
  shape->release();
  object->release();
}

TEST(PublisherGeometry, TurnsSwapsAndExtends) {
  double x = 1, y = 0;
  // The point (1, 0) goes to (0, 1); with y running down the page that is a clockwise turn. The
  // result is compared with a tolerance because the cosine of 90 degrees does not come out as
  // exactly 0 in floating point.
  MSPubPageReader::rotatePoint(&x, &y, 90, 0, 0);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  // The order is left, top, right, bottom. The zeros at the start count like a point: the smallest
  // y passed in is 1, and yet the top stays 0. After the second point the box is -1, 0, 2, 5, and
  // (0, 1) lies inside it and changes nothing.
  double bounds[4] = {0, 0, 0, 0};
  MSPubPageReader::extendBounds({2, 3}, bounds);
  MSPubPageReader::extendBounds({-1, 5}, bounds);
  MSPubPageReader::extendBounds({0, 1}, bounds);
  EXPECT_EQ(bounds[0], -1);
  EXPECT_EQ(bounds[1], 0);
  EXPECT_EQ(bounds[2], 2);
  EXPECT_EQ(bounds[3], 5);
}

TEST(PublisherOutlines, PresetAndVertexPaths) {
  const double frame[4] = {1, 1, 2, 2};
  auto *box = new MSP_VKBox(frame, MSP_VKBox::kItem);
  MSPubShapeReader::buildPresetOutline(box, 4, nullptr);
  ASSERT_EQ(box->outline()->pathCount(), 1);
  MSP_VKBezierPath *diamond = box->outline()->pathAt(0);
  // The corners are the middles of the sides of the frame (1, 1)-(3, 3), from the top clockwise.
  // The first is repeated at the end, which makes five segments for four corners. points[2] is the
  // point where a segment ends.
  const VKPoint expected[] = {{2, 1}, {3, 2}, {2, 3}, {1, 2}, {2, 1}};
  ASSERT_EQ(diamond->segmentCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(diamond->segmentAt(i).points[2].x, expected[i].x);
    EXPECT_EQ(diamond->segmentAt(i).points[2].y, expected[i].y);
  }
  EXPECT_TRUE(diamond->isClosed());
  const double parent[4] = {10, 20, 5, 5};
  // Builds the outline a second time, replacing the first. Just the parent's origin is added: (2,
  // 1) becomes (12, 21), and its size of 5 by 5 does not scale anything.
  MSPubShapeReader::buildPresetOutline(box, 4, parent);
  EXPECT_EQ(box->outline()->pathAt(0)->segmentAt(0).points[2].x, 12);
  EXPECT_EQ(box->outline()->pathAt(0)->segmentAt(0).points[2].y, 21);

  // Three vertices, move, two lines, close, end: one closed path of three
  // points, scaled to the 2 x 1 frame.
  const double wide[4] = {0, 0, 2, 1};
  auto *shape = new MSP_VKBox(wide, MSP_VKBox::kItem);
  Bytes vertices = Bytes().u16(3).u16(3).u16(4);
  vertices.u16(0).u16(0).u16(21600).u16(0).u16(21600).u16(21600);
  Bytes segments = Bytes().u16(4).u16(4).u16(2).u16(0x4000).u16(0x0002).u16(0x6001).u16(0x8000);
  auto data = [](const Bytes &b) {
    auto *d = new VKData(1, static_cast<int64_t>(b.size()), 0, 0, true);
    std::copy(b.data.begin(), b.data.end(), d->bytes());
    return d;
  };
  VKData *v = data(vertices);
  VKData *s = data(segments);
  // Both directions of the drawing space run to 21600 but are scaled on their own, by the width 2
  // and the height 1. Vertex (21600, 0) becomes x = 2, and the last vertex gets y = 1. The move
  // counts as a segment and the close does not, which leaves 3.
  MSPubShapeReader::buildVertexOutline(shape, v, s, 21600, 21600, nullptr);
  ASSERT_EQ(shape->outline()->pathCount(), 1);
  MSP_VKBezierPath *path = shape->outline()->pathAt(0);
  EXPECT_EQ(path->segmentCount(), 3);
  EXPECT_TRUE(path->isClosed());
  EXPECT_DOUBLE_EQ(path->segmentAt(1).points[2].x, 2);
  EXPECT_DOUBLE_EQ(path->segmentAt(2).points[2].y, 1);
  // No segment information: all points, closed.
  MSPubShapeReader::buildVertexOutline(shape, v, nullptr, 21600, 21600, nullptr);
  EXPECT_EQ(shape->outline()->pathAt(0)->segmentCount(), 3);
  v->release();
  s->release();

  // Element size 0xFFF0 reads 16-bit pairs; counts beyond the bytes stop.
  Bytes odd = Bytes().u16(200).u16(0).u16(0xFFF0).u16(1).u16(2).u16(3).u16(4);
  VKData *o = data(odd);
  MSPubShapeReader::buildVertexOutline(shape, o, nullptr, 1, 1, nullptr);
  EXPECT_EQ(shape->outline()->pathAt(0)->segmentCount(), 2);
  o->release();
  shape->release();
  box->release();
}

TEST(PublisherPictures, ExtensionsAndUniqueNames) {
  const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  const uint8_t gif[] = {'G', 'I', 'F', '8'};
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
  EXPECT_STREQ(MSPubPictureReader::extensionFor(6, png, 4), ".png");
  // The leading bytes win over the stored type: both this picture and the next say type 5, and
  // their content tells them apart.
  EXPECT_STREQ(MSPubPictureReader::extensionFor(5, gif, 4), ".gif");
  EXPECT_STREQ(MSPubPictureReader::extensionFor(5, jpeg, 4), ".jpg");
  // Three bytes are too few to recognise the picture, and the result is ".jpg" although type 6 was
  // given.
  EXPECT_STREQ(MSPubPictureReader::extensionFor(6, png, 3), ".jpg");
  EXPECT_STREQ(MSPubPictureReader::extensionFor(17, nullptr, 0), ".tif");
  EXPECT_STREQ(MSPubPictureReader::extensionFor(7, nullptr, 0), ".bmp");
  EXPECT_STREQ(MSPubPictureReader::extensionFor(3, nullptr, 0), ".wmf");
  // Without bytes the type decides, and type 8, which matches none of the types above, falls back
  // to ".jpg".
  EXPECT_STREQ(MSPubPictureReader::extensionFor(8, nullptr, 0), ".jpg");

  Reader reader;
  // No store: no picture for any index.
  EXPECT_EQ(reader->pictureReader().readPicture(0), nullptr);
  EXPECT_EQ(reader->pictureReader().readPicture(1), nullptr);

  auto uni = [](const char *text) {
    auto *s = new PubText();
    s->appendCString(text);
    return s;
  };
  const char *names[] = {"C:\\Pictures\\logo.png", "C:\\Pictures\\logo.png", "logo", "x\\.hidden"};
  // The folder is dropped up to the last backslash, and the extension is split off at the last
  // dot. Uniqueness is judged by the name without its extension, so the plain "logo" becomes
  // "logo2" after two PNG files. A name that starts with its dot is kept whole and serves as the
  // extension too.
  const char *expectedNames[] = {"logo", "logo1", "logo2", ".hidden"};
  const char *expectedExtensions[] = {".png", ".png", "", ".hidden"};
  for (int i = 0; i < 4; ++i) {
    // Each picture is released at the end of its round, but the names it took stay taken, because
    // they are remembered by the reader shared across the loop.
    auto *picture = new MSP_VKImage(reader->imageLoader(), 1);
    PubText *name = uni(names[i]);
    reader->pictureReader().namePicture(picture, name);
    EXPECT_STREQ(picture->name()->cString(), expectedNames[i]);
    EXPECT_STREQ(picture->extension()->cString(), expectedExtensions[i]);
    // Loading without a store keeps the name and gives no bytes.
    EXPECT_EQ(picture->data(), nullptr);
    EXPECT_STREQ(picture->name()->cString(), expectedNames[i]);
    name->release();
    picture->release();
  }
}

// A facing-pages document of two master pages and four pages: chunk 1 the
// record, chunks 2 and 3 the masters, 4 to 7 the pages. Page 4 uses the
// second master, page 5 too but ignores it.
std::vector<uint8_t> twoMasterDocument() {
  ardix::testing::ContentsSpec spec;
  Bytes list;
  // Masters come before pages in this list, and its order gives the order in which they are
  // counted.
  for (int chunk = 2; chunk <= 7; ++chunk) list.tag(13, 0).u32(static_cast<uint32_t>(chunk));
  Bytes record = Bytes().int32Field(1, 6).int16Field(45, 2);
  record.tag(1, 11);
  record.tag(20, 2).block(list);
  spec.chunks.push_back(Bytes().block(record));
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(1, 0)));
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(1, 0)));
  // Field 13 holds the chunk number of the page's master, here 3, the second one. Pages without
  // the field name no master.
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(13, 3)));
  Bytes ignoring = Bytes().int32Field(13, 3);
  // A tag of this kind has no value after it: being present is what makes the page ignore the
  // master it names.
  ignoring.tag(1, 7);
  spec.chunks.push_back(Bytes().block(ignoring));
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(1, 0)));
  spec.chunks.push_back(Bytes().block(Bytes().int32Field(1, 0)));
  return ardix::testing::buildContents(spec);
}

TEST(PublisherPages, SheetsAndMasters) {
  VKData *stream = ardix::testing::memoryData(twoMasterDocument());
  Reader reader;
  auto *delegate = new MSP_ReaderDelegate(nullptr);
  reader->setStream(stream, VKByteOrder::littleEndian);
  ASSERT_EQ(reader->parse(delegate), 0);
  ASSERT_EQ(delegate->pageCount(true), 2);
  ASSERT_EQ(delegate->pageCount(false), 4);
  const double width = 8.5;
  // The frame's x is the position on the sheet, in inches. Pages and masters are counted apart, so
  // the same index means a different entry for each.
  auto frameX = [&](int32_t i, bool master) {
    return dynamic_cast<MSP_VKBox *>(delegate->pageEntryAt(i, master, -1))->frame()[0];
  };
  EXPECT_EQ(frameX(0, true), 0);
  EXPECT_EQ(frameX(1, true), width);
  // Two pages a sheet: the first page alone, then pairs.
  const double xs[] = {0, 0, width, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frameX(i, false), xs[i]) << i;
  // The master is given by its number counted from 1, so the second one is 2 and 0 means none. The
  // second page names the same master and still gets 0, because it ignores it.
  EXPECT_EQ(delegate->pageEntryAt(0, false, -1)->intValue(100, 0), 2);
  EXPECT_EQ(delegate->pageEntryAt(1, false, -1)->intValue(100, 0), 0);
  EXPECT_EQ(dynamic_cast<MSP_VKBox *>(delegate->pageEntryAt(1, true, -1))->boxType(),
            MSP_VKBox::kMasterPage);
  delegate->release();
  stream->release();
}

TEST(PublisherConversion, PagesTakeTheirMasterSpread) {
  const ardix::testing::ReadPublisherFile file =
      ardix::testing::readPublisherContents(twoMasterDocument());
  ASSERT_EQ(file.opened, 0);
  ASSERT_EQ(file.read, 0);
  // A borrowed pointer, valid as long as file lives; nothing here releases it.
  vkReader::VK_MSPubReader *reader = file.reader.get();
  ASSERT_EQ(reader->masterSpreads()->count(), 2);
  const int32_t second =
      static_cast<VKSpread *>(reader->masterSpreads()->objectAtIndex(1))->record.Self;
  auto appliedMaster = [&](int64_t i) {
    auto *spread = static_cast<VKSpread *>(reader->spreads()->objectAtIndex(i));
    VKArray *pages = spread->record.pageLayer->record.items.get();
    return static_cast<VKPageItem *>(pages->objectAtIndex(0))->record.AppliedMaster;
  };
  // A page refers to its master spread by the spread's Self value, not by the number used in the
  // delegate. The number has to be translated after the master spreads exist.
  EXPECT_EQ(appliedMaster(0), second);
  EXPECT_NE(appliedMaster(1), second);

  // Boxes onto the first spread (an 11-inch page).
  reader->dataRec->currentSpread = reader->spreads()->objectAtIndex(0);
  const double frame[4] = {1, 2, 3, 4};
  auto *box = new MSP_VKBox(frame, MSP_VKBox::kItem);
  VKPageItem *item = reader->convertBox(box, 0, false);
  ASSERT_NE(item, nullptr);
  // Inches become points, and y is counted from the middle of the page, 396 points down. The top
  // is 2 x 72 - 396 = -252 and the bottom 6 x 72 - 396 = 36; left and right are 72 and 4 x 72 =
  // 288, with no shift.
  EXPECT_EQ(item->record.geometricBounds.top, -252);
  EXPECT_EQ(item->record.geometricBounds.left, 72);
  EXPECT_EQ(item->record.geometricBounds.bottom, 36);
  EXPECT_EQ(item->record.geometricBounds.right, 288);
  EXPECT_EQ(item->record.textWrap.read().TextWrapMode, 0);
  // The box's line style becomes the stroke type it stands for: 3 dashed,
  // 7 the thick-thin lines.
  for (const auto [style, type] : {std::pair{3, 23097}, std::pair{7, 45061}}) {
    // The same box is converted once for each style, each time into a new item, so the conversion
    // must read the settings afresh and leave the box as it was.
    box->setInt(290, style);
    item = reader->convertBox(box, 0, false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->record.StrokeType, type) << style;
  }
  // A box with a story is a text frame whatever its kind.
  box->setShapeKind(7);
  // An empty data object is enough as the story: the kind of item depends on a story being there,
  // not on its text.
  auto *story = new VKData(1, 0, 0, 0, true);
  box->setStory(story, true, 0);
  story->release();
  item = reader->convertBox(box, 0, false);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->record.itemKind, 3);
  EXPECT_EQ(item->record.ContentType, 2);
  box->release();
  // A table's frame is 2 points larger; a line box keeps its line shape.
  auto *tableBox = new MSP_VKBox(frame, MSP_VKBox::kItem);
  auto *table = new MSP_VKTable(1, 1);
  tableBox->setTable(table);
  table->release();
  tableBox->setInt(201, 1);
  tableBox->setInt(202, 3);
  item = reader->convertBox(tableBox, 0, false);
  ASSERT_NE(item, nullptr);
  // Compared with the plain box of the same frame, the bottom goes from 36 to 38 and the right
  // from 288 to 290.
  EXPECT_EQ(item->record.geometricBounds.bottom, 38);
  EXPECT_EQ(item->record.geometricBounds.right, 290);
  EXPECT_EQ(item->record.textWrap.read().TextWrapMode, 3);
  EXPECT_EQ(item->record.textWrap.read().TextWrapSide, 5);
  // The flag overrides the wrap settings 201 and 202, which are still set on the box: the mode
  // falls from 3 to 0.
  tableBox->setBool(260, true);
  item = reader->convertBox(tableBox, 0, false);
  EXPECT_EQ(item->record.textWrap.read().TextWrapMode, 0);
  tableBox->release();
  reader->closeFile();
}

TEST(PublisherConversion, BoxBoundsInPoints) {
  const double rect[4] = {1, 2, 3, 4};
  // Needs no open file and gives bounds from the top of the page. The shift by half the page
  // height is applied afterwards, so a caller that uses these bounds directly must subtract it,
  // here 144 - 396 = -252.
  const VKRect bounds = vkReader::VK_MSPubReader::boxBounds(rect);
  // Before the origin (y minus half of an 11-inch page, 396 points).
  EXPECT_EQ(bounds.top - 396, -252);
  EXPECT_EQ(bounds.left, 72);
  EXPECT_EQ(bounds.bottom - 396, 36);
  EXPECT_EQ(bounds.right, 288);
}

}  // namespace
