#pragma once

// The Contents record primitives of the Publisher parser: field tags, field
// payloads, pairs, strings and lists. "stream" null means the reader's
// current stream, whose byte order decides. Streams are byte cursors: the
// byte order a cursor is made with (the compound file's, when the parser
// opens a stream) is its byte-swap setting, so no separate flag is set
// (setByteSwap).
//
// The cursor also does the rest of the library stream's work: moveTo is
// setPosition, order() and setOrder() are byteSwap and setByteSwap (a read
// in a given order, readInt16InOrder, sets it for the read and back),
// load16At reads at an offset without moving (peekInt16), every load takes
// the cursor's order, so no value is put in order afterwards (orderInt16,
// orderInt32) and no reader needs a float (readFloat); a cursor over held bytes is
// attachData, takeCursor gives a window (its start moved on is
// advanceWindow), and reading at a position (readAt) is the cursor's reads
// over bytes already in memory, so no source or container is set
// (setContainer). Bytes inserted into a stream's memory (insertBytes) are
// VKData::insertElements.

#include <cstdint>

#include "engine/foundation/bytes/VKByteCursor.h"

class VKData;
class VKString;
class PubText;
class MSPubReader;

class MSPubFieldReader {
 public:
  explicit MSPubFieldReader(MSPubReader &reader) : reader_(reader) {}

  // Reads a field tag; stores the field id when asked and returns the type.
  int16_t readTag(int32_t *fieldId);
  // The same from the given stream; the current stream's byte order decides
  // (reading the tag in that order is the tag swap, swapTag).
  int16_t readTagFrom(VKByteCursor *stream, int32_t *fieldId);
  // Consumes the payload of a field whose tag was read and answers the bytes
  // consumed (a block's length, at least its 4 length bytes). The value
  // receives the 16- or 32-bit integer, minus the length for blocks, or 0.
  int32_t skipField(int16_t type, VKByteCursor *stream, int32_t *value);
  // The value of a 2- or 4-byte field, read by its type (0 for other types,
  // whose payload is skipped).
  int32_t scalar(VKByteCursor *stream, int16_t type) {
    int32_t value = 0;
    skipField(type, stream, &value);
    return isBlockType(type) ? 0 : value;
  }
  // Walks the fields of a block of `left` bytes: field(id, type) reads what
  // it knows and answers true; other fields are skipped by type. What the
  // stream moved by is counted against the block.
  template <typename Field>
  void walkFields(VKByteCursor *stream, int64_t left, Field field) {
    while (left > 0 && !atEnd(stream)) {
      int32_t id = 0;
      const int16_t type = readTagFrom(stream, &id);
      left -= 2;
      const int64_t before = stream->position();
      const bool whole = !stream->failed();
      if (!field(id, type)) skipField(type, stream, nullptr);
      left -= stream->position() - before;
      // A field cut short by the end of the stream ends the walk.
      if (whole && stream->failed()) break;
    }
  }
  // Reads a tag; a 32-bit field's value, otherwise -1 (payload left unread).
  int32_t readInt32Field();
  // One chunk-index entry: the value of the first type-23 field of a type-17
  // block (0 when none, or when the tag is not of type 17). The stream ends
  // at the block's end.
  int32_t readIndexEntry();
  // A block whose fields 1 and 2 give the two values; answers its length.
  int32_t readPair(double *first, double *second);
  // A length-prefixed string of 16-bit units (the length counts its own 4
  // bytes), owned by the caller: the low byte of each unit, or the units.
  // The length is stored when asked.
  VKString *readByteString(int32_t *length, VKByteCursor *stream);
  PubText *readUniString(int32_t *length, VKByteCursor *stream);
  // At most n units, ending after the first unit whose low byte (or whole
  // value) is 0; owned by the caller.
  VKString *readCString(VKByteCursor *stream, int32_t n);
  PubText *readUniCString(VKByteCursor *stream, int32_t n);
  // A 0-terminated little-endian UTF-16 string from the data's bytes.
  PubText *uniStringFromData(const VKData *data);
  // True when no field tag is left to read: block walks end there whatever
  // length their block claims. A jump by a length past the end stands at the
  // end (the cursor's moveTo), so the walks after it read nothing.
  static bool atEnd(const VKByteCursor *stream);
  // Types whose payload is a length-prefixed block.
  static bool isBlockType(int16_t type) { return (type >= 16 && type <= 20) || type == 24; }
  // The bytes a length-prefixed value of length L took: at least its 4. A
  // length below 4 is a damaged block; taken as it stands it would move the
  // stream back before the field, and the fields or index entries after it
  // would be read again from there.
  static int32_t blockBytes(int32_t length) { return length > 4 ? length : 4; }
  // Appends the value cut (not rounded) to hundredths, with exactly the given
  // number of decimals (at most 6; none for 0 or fewer): version numbers and
  // tint percentages in names.
  static void appendNumber(VKString *text, double value, int decimals);
  // Reads list elements: a list field's length, then count elements through
  // the reader, never past the list's end; the stream then stands at the
  // list's end. Answers the bytes the list took.
  template <typename ReadElement>
  int32_t readList(int64_t count, ReadElement readElement);
  // A section holding one counted list, the stream at its length: field 1
  // gives the count, a block in field 2 the elements. onList runs when the
  // block is found, before its elements are read.
  template <typename OnList, typename ReadElement>
  void readCountedListSection(OnList onList, ReadElement readElement);

 private:
  // The stream a primitive reads: the given one or the current one.
  VKByteCursor *streamOr(VKByteCursor *stream) const;

  MSPubReader &reader_;
};
