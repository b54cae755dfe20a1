#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

class VKFilePath;
class VKString;

// Reads a file, or bytes held in memory, with byte-order-aware typed reads.
// A file stream can be turned into a stream over memory once
// (loadIntoMemory); the file then stays open until destruction.
//
// The status word holds the result of the latest operation that gives one:
// 0 or -1. A short read is not an error: the count read tells, and the end
// flag is set.
//
// Nothing derives from the stream, so its operations are plain member
// functions rather than virtual ones.
class VKInputStream final : public VKObject {
 public:
  // Opens the path's file for reading; status -1 when it does not open. A
  // folder counts as a file that does not open: the C library opens one for
  // reading here, and every read of it would then fail.
  explicit VKInputStream(VKFilePath *path);
  // A stream over a copy of count bytes, in the given byte order.
  VKInputStream(const void *bytes, int64_t count, uint16_t byteOrder);

  // Not retained.
  VKFilePath *filePath() const { return filePath_.get(); }
  FILE *fileHandle() const { return file_; }
  uint16_t byteOrder() const { return byteOrder_; }
  bool isAtEndFlagSet() const { return endFlag_; }
  // The order of the typed reads: "II" (0x4949) little-endian, any other
  // word big-endian.
  void setByteOrder(uint16_t byteOrder) { byteOrder_ = byteOrder == 0x4949 ? 0x4949 : 0x4D4D; }

  // Reads up to n bytes; *outCount (when given) receives the number read.
  // Fewer than n (or none) sets the end flag and moves the position to the
  // end. -1 for a file stream without a file. A read of 0 bytes changes
  // nothing on either kind of stream. The position advances by what was read
  // also when no count is asked for, so that it never trails the file's.
  int read(void *destination, int64_t n, int64_t *outCount);
  int getPosition(int64_t *position);
  // The position of the next read; -1 for a file stream without a file.
  int64_t position();
  // An offset below 0 or past the end moves to the end and gives -1.
  int seek(int64_t offset);
  // The total length (0 for a file stream without a file, status -1).
  int64_t length();
  // The next byte; 0 at the end (the end flag is then set).
  uint8_t readByte();
  uint8_t readByteAt(int64_t offset);
  int skip(int64_t delta);
  bool atEnd();
  // Pointer at the position in memory; null for a file stream.
  const uint8_t *currentBytes() const;

  // Makes this a stream over memory holding the whole file (files below
  // 4 GiB); true when the stream now works from memory. Position 0.
  bool loadIntoMemory();
  // Reads the whole file into memory when it is below 4 GiB, keeping the
  // position.
  void bufferWholeFile();

  // New objects owned by the caller with the next n bytes; null when fewer
  // remain.
  VKString *readString(int64_t n);
  VKData *readData(int64_t n);

  // Typed reads in the stream's byte order; bytes missing at the end read
  // as 0. readUInt16 gives the 16 bits as a signed value (FF FF gives -1).
  int16_t readUInt16();
  uint32_t readUInt32();
  int64_t readInt64();
  double readDouble();
  // The reads at an offset seek there first (a failed seek leaves the
  // position at the end, where the read gives 0). The readers here parse
  // their files from memory through their own cursors (VKByteCursor), so
  // only recognition reads a stream this way; readUInt32At and
  // readInt64WithOrderAt complete the set for any caller.
  uint32_t readUInt32At(int64_t offset);

  // Typed reads in a byte order given by the caller (0x4949 little-endian).
  int16_t readUInt16WithOrder(uint16_t byteOrder);
  uint32_t readUInt32WithOrder(uint16_t byteOrder);
  int64_t readInt64WithOrder(uint16_t byteOrder);
  uint32_t readUInt32WithOrderAt(int64_t offset, uint16_t byteOrder);
  int64_t readInt64WithOrderAt(int64_t offset, uint16_t byteOrder);

 protected:
  ~VKInputStream() override;

 private:
  bool isInMemory() const { return memory_.get() != nullptr; }
  // Bytes from the position to the end; 0 for a file stream without a file.
  int64_t remainingLength();

  VKRef<VKFilePath> filePath_;
  FILE *file_ = nullptr;
  int64_t length_ = 0;
  bool endFlag_ = false;
  uint16_t byteOrder_ = kVKByteOrderLittleEndian;
  VKRef<VKData> memory_;
  int64_t position_ = 0;
};
