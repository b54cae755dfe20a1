/*
 * Turns the little-endian records of a drawing into shapes, property tables and picture entries.
 * The EscherHeader constructor cuts one record from a stream, and children() applies it again to a
 * record's body. collectShapes walks the resulting tree and has parseShape and readProperties fill
 * in the shapes, while readPictureStore hands picture entries to parseBlip, which may also read a
 * second stream. Results pass by reference count: whoever receives a new list or object releases
 * it. EscherWMFHeader stands apart and builds a header from a picture's size.
 */
#include "engine/readers/publisher/model/EscherRecords.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/PubPropertyTable.h"

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr double kEmuPerInch = 914400.0;
namespace drawingProperty = vkPublisherDrawingProperty;
using namespace vkPublisherPictureType;
// Metafile entries: an 8-byte record header and one 16-byte id (two for
// PICT), then a 34-byte metafile header.
constexpr int64_t kMetafilePrefix = 24;
constexpr int64_t kPictPrefix = 40;
constexpr int64_t kMetafileHeader = 34;
constexpr int64_t kBitmapPrefix = 25;
constexpr uint8_t kNotCompressed = 0xFE;

// Little-endian fields of a record's body; 0 outside it.
VKByteCursor bodyCursor(const VKData *data) {
  return data != nullptr ? VKByteCursor(data->bytes(), data->length(), VKByteOrder::littleEndian)
                         : VKByteCursor();
}

int32_t bodyInt32At(const VKData *data, int64_t offset) {
  uint32_t value = 0;
  bodyCursor(data).load32At(offset, &value);
  return static_cast<int32_t>(value);
}

uint16_t bodyUInt16At(const VKData *data, int64_t offset) {
  uint16_t value = 0;
  bodyCursor(data).load16At(offset, &value);
  return value;
}

void putUInt16(uint8_t *bytes, int offset, uint16_t value) { VKStoreLE16(bytes + offset, value); }

// The integer part of a size in EMU as points, within 16 bits.
uint16_t emuToPoints(double emu) {
  const double points = std::trunc(emu * 72.0 / kEmuPerInch);
  // Written as a negation so that a NaN gives 0 too, before the cast. One inch, 914400 EMU, gives
  // 72; 1000000 EMU is 78.74 points and gives 78.
  if (!(points > 0)) return 0;
  return points > 65535 ? 65535 : static_cast<uint16_t>(points);
}

}  // namespace

// --- EscherShape, EscherBLIP

EscherShape::~EscherShape() {
  // Each member holds one reference, either to an object made for the shape or to a record body
  // retained by parseShape.
  VKReleaseAndNull(&properties);
  VKReleaseAndNull(&furtherRecords);
  VKReleaseAndNull(&anchor);
  VKReleaseAndNull(&clientData);
  VKReleaseAndNull(&clientTextBox);
  VKReleaseAndNull(&children);
}

EscherBLIP::~EscherBLIP() { VKReleaseAndNull(&picture); }

// --- EscherHeader

EscherHeader::EscherHeader(VKByteCursor *stream) {
  if (stream == nullptr || stream->length() - stream->position() < 4) return;
  const uint32_t word = stream->next32();
  // A zero word ends the reading before any length is taken.
  if (word == 0) return;
  // The upper half is the type, the next 12 bits the instance, and the lowest 4 bits are dropped:
  // 0xF00B0033 gives type 0xF00B and instance 3.
  type_ = static_cast<uint16_t>(word >> 16);
  instance_ = static_cast<uint16_t>((word >> 4) & 0xFFF);
  int64_t length = static_cast<int32_t>(stream->next32());
  const int64_t left = stream->length() - stream->position();
  // A record that claims more than the stream has is cut to what is left.
  if (length > left) length = left;
  // With a zero or negative length there is no body, and the stream stays just behind the header.
  if (length > 0 && type_ != 0) {
    body_ = new VKData(stream->current(), length);
    stream->moveTo(stream->position() + length);
  }
}

EscherHeader::~EscherHeader() { VKReleaseAndNull(&body_); }

int64_t EscherHeader::bodyLength() const { return body_ != nullptr ? body_->length() : 0; }

VKByteCursor EscherHeader::bodyStream() const { return bodyCursor(body_); }

// Reads the body as a row of records and returns a new list, which the caller releases. A record
// without a body gives an empty list.
VKArray *EscherHeader::children() const {
  auto *list = new VKArray();
  VKByteCursor body = bodyStream();
  VKByteCursor *stream = &body;
  while (stream->position() < stream->length()) {
    const int64_t before = stream->position();
    auto *record = new EscherHeader(stream);
    // A record of type 0 ends the list, and so does one that did not move the stream, since the
    // loop would otherwise not end.
    const bool end = record->type() == 0 || stream->position() <= before;
    if (!end) list->addObject(record);
    record->release();
    if (end) break;
  }
  return list;
}

// Walks the groups depth first and appends shapes to output. Two values change along the way:
// list, where the next shape goes, and current, the rectangle it is placed in. Both start from the
// caller's values and are passed on to nested groups.
void EscherHeader::collectShapes(const EscherHeader *container, VKArray *output,
                                 const double *parentRect, bool *tooDeep, int depth) {
  if (container == nullptr || output == nullptr) return;
  // Bounds the recursion for deeply nested groups. The shapes found so far stay in output, and
  // tooDeep tells the caller that some were left out.
  if (depth >= kMaximumDepth) {
    if (tooDeep != nullptr) *tooDeep = true;
    return;
  }
  double current[4] = {};
  // A copy, so that what a nested group does to its rectangle does not reach the caller's.
  if (parentRect != nullptr) std::copy(parentRect, parentRect + 4, current);
  VKArray *list = output;
  VKArray *records = container->children();
  for (int64_t i = 0; i < records->count(); ++i) {
    const auto *child = static_cast<const EscherHeader *>(records->objectAtIndex(i));
    if (child->type() == kEscherGroup) {
      // Passes list rather than output, so once a group shape has been met, nested groups land
      // among its children.
      collectShapes(child, list, current, tooDeep, depth + 1);
    } else if (child->type() == kEscherShapeContainer) {
      EscherShape *shape = parseShape(child);
      // A shape without an anchor is dropped, and its rectangle and group role go with it: the
      // shapes after it stay in the same list.
      if (shape->anchor != nullptr) {
        list->addObject(shape);
        // Must come before current changes: a group shape is placed in the outer rectangle, and
        // only the shapes after it use the group's own.
        std::copy(current, current + 4, shape->parentRect);
        if (shape->groupRect[2] != 0 || shape->groupRect[3] != 0)
          std::copy(shape->groupRect, shape->groupRect + 4, current);
        // From here on the records of this container become children of the group shape instead of
        // its siblings.
        if (shape->isGroup()) {
          if (shape->children == nullptr) shape->children = new VKArray();
          list = shape->children;
        }
      }
      shape->release();
    }
  }
  records->release();
}

// Gathers the records of one shape container into a new shape, which the caller releases. A null
// container gives a shape with nothing filled in.
EscherShape *EscherHeader::parseShape(const EscherHeader *container) {
  auto *shape = new EscherShape();
  if (container == nullptr) return shape;
  VKArray *records = container->children();
  for (int64_t i = 0; i < records->count(); ++i) {
    auto *child = static_cast<EscherHeader *>(records->objectAtIndex(i));
    VKData *body = child->body_;
    switch (child->type()) {
      case kEscherGroupShape:
        if (body != nullptr) {
          shape->shapeKind = kEscherGroupShape;
          const double l = bodyInt32At(body, 0), t = bodyInt32At(body, 4);
          const double r = bodyInt32At(body, 8), b = bodyInt32At(body, 12);
          shape->groupRect[0] = l;
          shape->groupRect[1] = t;
          // The record stores four edges, but the shape keeps left, top, width and height: left
          // 100 and right 300 give a width of 200.
          shape->groupRect[2] = r - l;
          shape->groupRect[3] = b - t;
        }
        break;
      case kEscherShapeRecord:
        if (body != nullptr) {
          shape->shapeId = bodyInt32At(body, 0);
          shape->shapeFlags = bodyInt32At(body, 4);
          // The instance carries the kind of shape. A group keeps its group kind whichever of the
          // two records comes first.
          if (child->instance() != 0 && shape->shapeKind != kEscherGroupShape)
            shape->shapeKind = child->instance();
        }
        break;
      case kEscherProperties:
      case kEscherTertiaryProperties:
        // Both kinds of property record fill the same table, where the value read first stays.
        if (shape->properties == nullptr) shape->properties = new PubPropertyTable();
        readProperties(child, shape->properties);
        break;
      case kEscherClientTextBox:
        if (body != nullptr) {
          // A later record of the same type replaces the earlier one. The body itself is still
          // held by its record in the list, so it can be retained after the old one is released.
          VKReleaseAndNull(&shape->clientTextBox);
          shape->clientTextBox = body;
          if (shape->clientTextBox != nullptr) shape->clientTextBox->retain();
        }
        break;
      case kEscherChildAnchor:
      case kEscherClientAnchor:
        if (body != nullptr) {
          // Kept because the two anchor types share one field, and the body alone does not tell
          // which was read.
          shape->anchorType = child->type();
          VKReleaseAndNull(&shape->anchor);
          shape->anchor = body;
          if (shape->anchor != nullptr) shape->anchor->retain();
        }
        break;
      case kEscherClientData:
        if (body != nullptr) {
          VKReleaseAndNull(&shape->clientData);
          shape->clientData = body;
          if (shape->clientData != nullptr) shape->clientData->retain();
        }
        break;
      // Named here so that these records do not fall into furtherRecords.
      case kEscherSecondaryProperties:
        break;
      default:
        if (shape->furtherRecords == nullptr) shape->furtherRecords = new VKArray();
        shape->furtherRecords->addObject(child);
        break;
    }
  }
  // Gives up the list and its records. The bodies and further records that the shape retained live
  // on with it.
  records->release();
  return shape;
}

// The body has two parts: as many 6-byte entries as the instance says, each a 16-bit id word and a
// 32-bit value, then the data of the complex ones in the same order. For a complex entry the value
// is the length of its data.
void EscherHeader::readProperties(const EscherHeader *record, PubPropertyTable *table) {
  if (record == nullptr || table == nullptr || record->body_ == nullptr) return;
  const VKData *body = record->body_;
  const int64_t length = body->length();
  const int64_t n = record->instance();
  // The data begins behind the entries, at 18 for three properties, and complexAt then moves on
  // with each complex entry.
  int64_t complexAt = 6 * n;
  for (int64_t i = 0; i < n && 6 * i + 6 <= length; ++i) {
    const uint16_t opid = bodyUInt16At(body, 6 * i);
    int64_t value = bodyInt32At(body, 6 * i + 2);
    // The low 14 bits are the id and the top bit marks complex data; bit 14 is masked away.
    const int32_t id = opid & 0x3FFF;
    const bool complex = (opid & 0x8000) != 0;
    if (complex && value > 0) {
      // The geometry properties, stored as arrays with a 6-byte header.
      if (id >= drawingProperty::kGeometryLeft && id <= drawingProperty::kLastGeometry) {
        // The array's own header gives the element count at 0 and the element size at 4, from
        // which the real length is worked out below.
        const int64_t e = bodyUInt16At(body, complexAt);
        const int64_t s = bodyUInt16At(body, complexAt + 4);
        switch (id) {
          case drawingProperty::kVertices:
            // The larger of the stated and computed lengths counts. Ten vertices of 8 bytes need
            // 10 * 8 + 6 = 86, so a stated 80 becomes 86. Any element size other than 8 is counted
            // as 4 bytes.
            value = std::max(value, (e * (s == 8 ? 8 : 4) + 6) % 65536);
            break;
          case drawingProperty::kSegments:
            value = std::max(value, (e * 2 + 6) % 65536);
            break;
          case drawingProperty::kHandles:
            // Here the count alone decides and the stated length is replaced: two handles give 2 *
            // 36 + 6 = 78.
            value = e * 36 + 6;
            break;
          case drawingProperty::kGuides:
          case drawingProperty::kInscribe:
            value = e * 8 + 6;
            break;
          default:
            value += 6;
            break;
        }
      }
      // Lengths never reach past the record's body.
      const int64_t available = std::max<int64_t>(0, length - complexAt);
      const int64_t taken = std::min(value, available);
      // The first value of an id wins, across both property records of a shape.
      if (!table->has(id)) {
        auto *data = new VKData(1, taken, 0, 0, true);
        if (taken > 0 && data->bytes() != nullptr)
          std::copy(body->bytes() + complexAt, body->bytes() + complexAt + taken, data->bytes());
        table->setObject(id, data);
        data->release();
      }
      // Moves on even when the id was already there, because the data of the next complex property
      // starts behind this one.
      complexAt += taken;
    } else if (!table->has(id)) {
      // Also reached by a complex property whose length is 0 or negative; it is stored as that
      // plain number.
      table->setInt(id, static_cast<int32_t>(value));
    }
  }
}

// Works out where a picture's bytes start, how many there are and whether they are compressed.
// Instances 0 and 1 stand for no picture and return the new blip as it was made.
EscherBLIP *EscherHeader::parseBlip(const EscherHeader *record, VKByteCursor *delay,
                                    int64_t offsetOverride) {
  auto *blip = new EscherBLIP();
  if (record == nullptr || record->instance() == 0 || record->instance() == 1) return blip;
  const VKData *body = record->body_;
  blip->pictureType = static_cast<int16_t>(record->instance());
  blip->dataLength = static_cast<uint32_t>(bodyInt32At(body, 20));
  blip->dataOffset = static_cast<uint32_t>(bodyInt32At(body, 28));
  // An offset from the caller, if not 0, takes the place of the one in the entry.
  if (offsetOverride != 0) blip->dataOffset = offsetOverride;
  switch (blip->pictureType) {
    case kEMFPicture:
    case kWMFPicture:
    case kPICTPicture: {
      const int64_t prefix = blip->pictureType == kPICTPicture ? kPictPrefix : kMetafilePrefix;
      if (delay != nullptr) {
        // Past the record header and ids begins the 34-byte metafile header, and the reads below
        // must keep its field order.
        delay->moveTo(blip->dataOffset + prefix);
        blip->uncompressedSize = delay->next32();
        blip->boundsLeft = static_cast<int32_t>(delay->next32());
        blip->boundsTop = static_cast<int32_t>(delay->next32());
        // Passes over the right and bottom edges, 4 bytes each.
        delay->moveTo(delay->position() + 8);
        blip->sizeX = static_cast<int32_t>(delay->next32());
        blip->sizeY = static_cast<int32_t>(delay->next32());
        blip->dataLength = delay->next32();
        // An uncompressed size of 0 marks data that is stored as it is.
        if (delay->next8() == kNotCompressed) blip->uncompressedSize = 0;
      } else {
        // Without the second stream the length can only be estimated from the entry: 58 is the
        // 24-byte prefix and the 34-byte header.
        blip->dataLength -= 58;
      }
      // Moves from the start of the record to the picture data: 58 bytes on for EMF and WMF, 74
      // for PICT.
      blip->dataOffset += prefix + kMetafileHeader;
      break;
    }
    case kJPEGPicture:
    case kPNGPicture:
    case kBitmapPicture:
    case kTIFFPicture:
      blip->dataOffset += kBitmapPrefix;
      // The entry's length covers the whole record, so what was skipped is taken off: 1000 bytes
      // leave 975.
      blip->dataLength -= kBitmapPrefix;
      blip->uncompressedSize = 0;
      break;
    default:
      break;
  }
  // A length that went negative leaves nothing to read: no picture.
  if (blip->dataLength <= 0) {
    blip->pictureType = kNoPicture;
    blip->dataLength = 0;
  }
  return blip;
}

// Returns a new list that the caller releases, or null when the record is missing or its instance,
// the number of entries, is 0.
VKArray *EscherHeader::readPictureStore(const EscherHeader *record, VKByteCursor *delay) {
  if (record == nullptr || record->instance() == 0) return nullptr;
  auto *store = new VKArray();
  VKArray *records = record->children();
  const int64_t n = record->instance();
  for (int64_t i = 0; i < records->count() && store->count() < n; ++i) {
    const auto *child = static_cast<const EscherHeader *>(records->objectAtIndex(i));
    if (child->type() != kEscherPictureEntry) continue;
    EscherBLIP *blip = parseBlip(child, delay, 0);
    // Added even when no picture could be read, so that the entries after it keep their positions.
    store->addObject(blip);
    blip->release();
  }
  records->release();
  return store;
}

// --- EscherWMFHeader

EscherWMFHeader::EscherWMFHeader(double, double, double sizeX, double sizeY) {
  putUInt16(bytes_, 0, static_cast<uint16_t>(kPlaceableKey & 0xFFFF));
  putUInt16(bytes_, 2, static_cast<uint16_t>(kPlaceableKey >> 16));
  putUInt16(bytes_, 10, emuToPoints(sizeX));
  putUInt16(bytes_, 12, emuToPoints(sizeY));
  // The units per inch. With 72 the sizes above can be given in points: an inch is 72 units wide.
  putUInt16(bytes_, 14, 72);
  uint16_t checksum = 0;
  // XORs the ten words in front of the checksum, so it has to run after they are set. For 72 by 72
  // points, with the remaining words 0, 0xCDD7, 0x9AC6 and three times 0x48 give 0x5759.
  for (int i = 0; i < 20; i += 2) checksum ^= VKLoadLE16(bytes_ + i);
  putUInt16(bytes_, 20, checksum);
}
