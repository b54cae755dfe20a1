#pragma once

// The byte level of the IDML writer: the output of the open package entry,
// kept in a buffer and handed to the entry's stream whenever the buffer is
// full and on flush. The buffer is room the stream lends at the end of the
// bytes it keeps (VKOutputStream::borrowRoom), filled in place, or else one
// of kIDMLOutputBufferSize bytes whose contents are written to the stream.
//
// Nothing here escapes except writeEscaped: a value handed to the other
// writes must already be XML text (VKEscapeIDMLString, VKEscapeIDMLName).
// Control bytes other than tab, line feed and carriage return become spaces
// on the way, so no other control byte ever reaches an entry.
//
// Write errors are sticky: the first failing stream write of an entry is kept
// in writeStatus, and the entry's final flush reports it, so a part that lost
// bytes never counts as written. Part writers ignore most write results; the
// one flush at the end of the entry is where a failure is seen.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKObject.h"

class VKOutputStream;
class VKString;

// The status of a write without an entry stream.
constexpr int32_t kIDMLStatusCannotCreate = -7;

constexpr int kIDMLOutputBufferSize = 4096;
// The most of a stream's lent room that is filled before it is handed over.
constexpr int kIDMLMostLentRoom = 256 * 1024;

class IDMLOutput {
 public:
  IDMLOutput() = default;
  IDMLOutput(const IDMLOutput &) = delete;
  IDMLOutput &operator=(const IDMLOutput &) = delete;

  // Starts an entry on the stream: the buffer is empty and no failure is
  // kept. A null stream leaves the output without one.
  void open(VKRef<VKOutputStream> stream);
  // Drops the stream (which ends a ZIP entry) without flushing.
  void release();
  bool isOpen() const { return static_cast<bool>(entryStream); }
  VKOutputStream *stream() const { return entryStream.get(); }
  // Bytes waiting in the buffer.
  int32_t fill() const { return bufferFill; }
  // The first failing stream write of the entry; 0 while none failed.
  int32_t status() const { return writeStatus; }

  // The status of writeChar, writeString, writeBlock, flush and writeNumber:
  // kIDMLStatusCannotCreate without a stream, otherwise 0 or the stream's
  // failure.
  int32_t writeChar(uint8_t byte);
  // Stops at the first failure; null writes nothing.
  int32_t writeString(const char *text);
  int32_t writeString(const std::string &text);
  // The count bytes of text as writeString would write them, for a caller
  // that knows the length.
  int32_t writeText(const char *text, size_t count);
  // An attribute, a space, the name, "=" and the value in double quotes,
  // with the bytes writeText would write; straight into the buffer when
  // they fit.
  int32_t writeAttributeText(std::string_view name, std::string_view value);
  // The numbers as IDML text (VKFormatIDMLNumber) separated by single
  // spaces and a closing double quote, after a space, the name, "=" and a
  // double quote unless name is null; straight into the buffer when they
  // fit.
  int32_t writeNumberListText(const char *name, const double *numbers, int32_t count);
  // Bytes that were written before (a recording): already clean, they are
  // copied as they are.
  int32_t writeRecorded(const std::string &bytes);
  // Every byte through writeChar whatever each gives.
  int32_t writeBytes(const void *bytes, int64_t count);
  // Flushes, then hands the bytes over in one write with control bytes
  // turned into spaces; the caller's bytes are not changed.
  int32_t writeBlock(const void *bytes, int64_t count);
  // Hands the buffered bytes to the stream; the sticky failure of the entry
  // when one happened.
  int32_t flush();
  // The number as IDML text (VKFormatIDMLNumber).
  int32_t writeNumber(double value);
  // The string escaped with the flags (VKEscapeIDMLString); null writes
  // nothing.
  int32_t writeEscaped(VKString *value, uint32_t flags);

  // While a Recording lives, every byte written (as it reaches the buffer) is
  // also appended to its string. Recordings nest: when one ends (destroyed or
  // finished), the recording it replaced is set again and gets its bytes
  // too, so an outer recording holds everything written inside it.
  class Recording {
   public:
    Recording(IDMLOutput &output, std::string &bytes)
        : output(output), bytes(bytes), previous(output.recordingTarget) {
      output.recordingTarget = &bytes;
    }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
    ~Recording() { finish(); }
    // Ends the recording before the object goes; later calls do nothing.
    void finish() {
      if (finished) return;
      finished = true;
      output.recordingTarget = previous;
      if (previous != nullptr) previous->append(bytes);
    }

   private:
    IDMLOutput &output;
    std::string &bytes;
    std::string *previous;
    bool finished = false;
  };

 private:
  // Hands bytes to the stream and keeps the first failure.
  int32_t writeToStream(const uint8_t *bytes, int64_t count);
  // Buffers the bytes with control bytes replaced; stops at the first
  // failing stream write.
  int32_t writeCleaned(const uint8_t *bytes, size_t count);
  // writeCleaned for bytes that need no cleaning.
  int32_t writeClean(const uint8_t *bytes, size_t count);
  // Copies the bytes into the buffer (cleaned or as they are), writing it
  // out each time it fills.
  int32_t writeInPieces(const uint8_t *bytes, size_t count, bool clean);
  // The buffer to fill: the stream's lent room when it lends some, else
  // ownBuffer.
  void takeBuffer();
  // Hands the buffer's first count bytes to the stream and lets go of it.
  int32_t handOver(int32_t count);

  VKRef<VKOutputStream> entryStream;       // null between entries
  std::string *recordingTarget = nullptr;  // borrowed while recording
  // Null until the first byte after open or a flush needs it.
  uint8_t *buffer = nullptr;
  int32_t bufferSize = 0;
  bool bufferLent = false;
  int32_t bufferFill = 0;
  // The first failing stream write of the open entry; 0 while none failed.
  int32_t writeStatus = 0;
  uint8_t ownBuffer[kIDMLOutputBufferSize] = {};
};
