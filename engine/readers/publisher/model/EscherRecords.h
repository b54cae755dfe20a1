#pragma once

// The Office drawing (Escher) records of a Publisher file's
// "Escher/EscherStm" stream: record headers with their bodies, the shapes of
// the drawings through their groups, property tables and the picture store
// with its entries, and the placeable header put before WMF pictures. All
// values are little-endian.

#include <cstdint>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKObject.h"

class VKArray;
class VKData;
class PubPropertyTable;
class MSP_VKImage;

// Record types used.
enum EscherRecordType : uint16_t {
  kEscherDrawingGroup = 0xF000,
  kEscherPictureStore = 0xF001,
  kEscherDrawing = 0xF002,
  kEscherGroup = 0xF003,
  kEscherShapeContainer = 0xF004,
  kEscherPictureEntry = 0xF007,
  kEscherGroupShape = 0xF009,
  kEscherShapeRecord = 0xF00A,
  kEscherProperties = 0xF00B,
  kEscherClientTextBox = 0xF00D,
  kEscherChildAnchor = 0xF00F,
  kEscherClientAnchor = 0xF010,
  kEscherClientData = 0xF011,
  kEscherSecondaryProperties = 0xF121,
  kEscherTertiaryProperties = 0xF122,
};

// One drawing shape with what the page content pass places on it.
class EscherShape : public VKObject {
 public:
  EscherShape() = default;

  int32_t shapeId = 0;
  // 0xF009 for a group shape, else the shape type.
  int32_t shapeKind = 0;
  int32_t shapeFlags = 0;
  // 0xF00F or 0xF010.
  int32_t anchorType = 0;
  int32_t objectChunk = 0;
  // Table anchoring: table object chunk, cell index (below 0: a border
  // line), first column, first row, last column, last row.
  int32_t tableChunk = 0;
  int32_t cellIndex = -1;
  int32_t firstColumn = 0;
  int32_t firstRow = 0;
  int32_t lastColumn = 0;
  int32_t lastRow = 0;
  // left, top, width, height in drawing units.
  double parentRect[4] = {};
  double groupRect[4] = {};
  // x, y, width, height in inches, set by the page content pass.
  double frame[4] = {};

  PubPropertyTable *properties = nullptr;  // owned; null without a table
  VKArray *furtherRecords = nullptr;       // owned EscherHeaders
  VKArray *children = nullptr;             // owned EscherShapes of a group
  VKData *anchor = nullptr;                // retained
  VKData *clientData = nullptr;            // retained
  VKData *clientTextBox = nullptr;         // retained

  bool isGroup() const { return shapeKind == kEscherGroupShape; }

 protected:
  ~EscherShape() override;
};

// One picture-store entry: where the picture's bytes lie in the delay
// stream and, for metafiles, their inflated size and extent.
class EscherBLIP : public VKObject {
 public:
  EscherBLIP() = default;

  // 2 EMF, 3 WMF, 4 PICT, 5 JPEG, 6 PNG, 7 DIB, 17 TIFF, 18 CMYK JPEG.
  int16_t pictureType = 0;
  int64_t dataOffset = 0;
  int64_t dataLength = 0;
  int64_t uncompressedSize = 0;
  double boundsLeft = 0;
  double boundsTop = 0;
  double sizeX = 0;  // EMU
  double sizeY = 0;
  // The picture made from the entry (retained); null until read.
  MSP_VKImage *picture = nullptr;

 protected:
  ~EscherBLIP() override;
};

class EscherHeader : public VKObject {
 public:
  // Group nesting past this depth is dropped: every level is one more call,
  // so a stream of nested containers cannot run the reader out of stack.
  static constexpr int kMaximumDepth = 64;

  // Reads one record at the stream's position. Fewer than 4 bytes, or a
  // header word of 0, give a type-0 record; a length past the stream's end
  // is cut to what is there.
  explicit EscherHeader(VKByteCursor *stream);

  uint16_t type() const { return type_; }
  uint16_t instance() const { return instance_; }
  const VKData *body() const { return body_; }
  VKData *body() { return body_; }
  int64_t bodyLength() const;

  // The records of the body in order, up to a type-0 record (count 1).
  VKArray *children() const;
  // A cursor over the body, little-endian; empty without a body.
  VKByteCursor bodyStream() const;

  // Appends the shapes with an anchor of a drawing or group container to
  // the list; a group shape's following siblings become its members.
  // Nesting past kMaximumDepth is dropped and sets *tooDeep.
  static void collectShapes(const EscherHeader *container, VKArray *output,
                            const double *parentRect, bool *tooDeep, int depth = 0);
  // A new shape (count 1) from a shape container.
  static EscherShape *parseShape(const EscherHeader *container);
  // Reads a property table into the table; values already there stay.
  static void readProperties(const EscherHeader *record, PubPropertyTable *table);
  // A new entry (count 1) from a picture-store entry record. With a delay
  // stream a metafile's header is read there; override not 0 replaces the
  // data offset.
  static EscherBLIP *parseBlip(const EscherHeader *record, VKByteCursor *delay,
                               int64_t offsetOverride);
  // The entries of a picture store (count 1); null when it names none.
  static VKArray *readPictureStore(const EscherHeader *record, VKByteCursor *delay);

 protected:
  ~EscherHeader() override;

 private:
  uint16_t type_ = 0;
  uint16_t instance_ = 0;
  VKData *body_ = nullptr;
};

// The 22-byte placeable header of a WMF picture (a 24-byte block).
class EscherWMFHeader : public VKObject {
 public:
  static constexpr int kLength = 22;

  // Size in EMU (914400 per inch).
  EscherWMFHeader(double left, double top, double sizeX, double sizeY);

  const uint8_t *bytes() const { return bytes_; }
  int length() const { return kLength; }

 private:
  uint8_t bytes_[24] = {};
};
