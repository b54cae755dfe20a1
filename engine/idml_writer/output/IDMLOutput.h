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
// on the way, so no other control byte ever reaches an entry. Only the
// writers' own punctuation and indentation (writeMarkup, writeTabs, the
// tag pieces of writeNamed) and the values of writeAttributeMarkup are
// copied as they are: constants of the writers, which hold none.
//
// Write errors are sticky: the first failing stream write of an entry is kept
// in writeStatus, and the entry's final flush reports it, so a part that lost
// bytes never counts as written. Part writers ignore most write results; the
// one flush at the end of the entry is where a failure is seen.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKObject.h"
#include "engine/idml_writer/output/IDMLNumberMemo.h"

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
  // with the bytes writeText would write for the value; straight into the
  // buffer when they fit.
  int32_t writeAttributeText(std::string_view name, std::string_view value);
  // The same for a value that is a constant of the writers (an
  // enumeration name, "true", digits), copied as it is.
  int32_t writeAttributeMarkup(std::string_view name, std::string_view value);
  // Punctuation of the writers' own, copied as it is; the status of
  // writeText.
  inline int32_t writeMarkup(std::string_view text);
  // A tag's punctuation around an element name ("</", name, ">\n"): the
  // name as writeText writes it, prefix and suffix as writeMarkup does, in
  // one piece when they fit the buffer.
  int32_t writeNamed(std::string_view prefix, std::string_view name, std::string_view suffix);
  // count tabs (none for count 0 or less).
  inline int32_t writeTabs(int32_t count);
  // The numbers as IDML text (VKFormatIDMLNumber) separated by single
  // spaces and a closing double quote, after a space, the name, "=" and a
  // double quote unless name is null; straight into the buffer when they
  // fit.
  int32_t writeNumberListText(const char *name, const double *numbers, int32_t count);
  // Bytes that were written before (a recording): already clean, they are
  // copied as they are.
  inline int32_t writeRecorded(std::string_view bytes);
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
  // The number's IDML text put into text (VKFormatIDMLNumberInto at
  // kVKIDMLNumberDigits, kVKIDMLNumberTextSize bytes of room), for writers
  // that put a number together with markup of their own; its length. The
  // texts of the numbers written last are copied, not printed again.
  int32_t formatNumber(double value, char *text) { return numberTexts.formatInto(value, text); }
  // The string escaped with the flags (VKEscapeIDMLString); null writes
  // nothing.
  int32_t writeEscaped(VKString *value, uint32_t flags);

  // While a Recording lives, every byte written (as it reaches the buffer) is
  // also appended to its string. Recordings nest: an outer recording holds
  // everything written inside the inner ones too, and when one ends
  // (destroyed or finished) the one it was opened in goes on. A recording
  // takes the bytes of the buffer it saw filled in one piece, when the
  // buffer is handed over and when it ends: read its string once it has
  // ended.
  class Recording {
   public:
    Recording(IDMLOutput &output, std::string &bytes)
        : output(output), bytes(bytes), previous(output.recording), from(output.bufferFill) {
      output.recording = this;
    }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
    ~Recording() { finish(); }
    // Ends the recording before the object goes; later calls do nothing.
    void finish() {
      if (finished) return;
      finished = true;
      if (output.recording == this) {
        take();
        output.recording = previous;
        return;
      }
      // Not the innermost (a next entry opened, which stopped every
      // recording, or an inner one was left open): every recording still
      // set takes its bytes, and the one this was opened in goes on from
      // here.
      output.takeRecordedBytes();
      output.recording = previous;
      if (previous != nullptr) previous->from = output.bufferFill;
    }

   private:
    friend class IDMLOutput;
    // Appends the buffer's bytes from from on, and goes on from the fill.
    void take() {
      if (output.buffer != nullptr && output.bufferFill > from) {
        bytes.append(reinterpret_cast<const char *>(output.buffer) + from,
                     static_cast<size_t>(output.bufferFill - from));
      }
      from = output.bufferFill;
    }

    IDMLOutput &output;
    std::string &bytes;
    Recording *previous;
    int32_t from;  // where its bytes not yet taken begin in the buffer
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
  // Whether count more bytes go straight into the buffer, which then keeps
  // room for one more (a full buffer is handed over, in writeInPieces).
  bool fitsInBuffer(size_t count) const {
    return buffer != nullptr && count < static_cast<size_t>(bufferSize - bufferFill);
  }
  // writeAttributeText, or writeAttributeMarkup when cleanValue is false.
  int32_t writeAttributeWith(std::string_view name, std::string_view value, bool cleanValue);
  // Its way when the attribute does not fit the buffer: apart, so that the
  // common way saves no registers for it.
  [[gnu::noinline]] int32_t writeAttributeInPieces(std::string_view name, std::string_view value,
                                                   bool cleanValue);
  // writeMarkup's, writeRecorded's and writeTabs's ways when the bytes do
  // not fit.
  int32_t writeMarkupInPieces(std::string_view text);
  int32_t writeTabsInPieces(int32_t count);
  // Copies the bytes into the buffer (cleaned or as they are), writing it
  // out each time it fills.
  int32_t writeInPieces(const uint8_t *bytes, size_t count, bool clean);
  // The buffer to fill: the stream's lent room when it lends some, else
  // ownBuffer.
  void takeBuffer();
  // Hands the buffer's first count bytes to the stream and lets go of it.
  int32_t handOver(int32_t count);
  // Every recording set takes the buffer's bytes it has not taken yet.
  void takeRecordedBytes() {
    for (Recording *set = recording; set != nullptr; set = set->previous) set->take();
  }
  // The same before the buffer is let go of: the next one fills from its
  // start.
  void takeRecordedBytesOfBuffer() {
    for (Recording *set = recording; set != nullptr; set = set->previous) {
      set->take();
      set->from = 0;
    }
  }

  VKRef<VKOutputStream> entryStream;  // null between entries
  Recording *recording = nullptr;     // the innermost recording set; borrowed
  // Null until the first byte after open or a flush needs it.
  uint8_t *buffer = nullptr;
  int32_t bufferSize = 0;
  bool bufferLent = false;
  int32_t bufferFill = 0;
  // The first failing stream write of the open entry; 0 while none failed.
  int32_t writeStatus = 0;
  uint8_t ownBuffer[kIDMLOutputBufferSize] = {};
  // The texts of the numbers written last, across entries.
  IDMLNumberMemo numberTexts;
};

// The short writes of every element and attribute: inline, so that the
// common case (the bytes fit the buffer) is a few stores.

int32_t IDMLOutput::writeMarkup(std::string_view text) {
  if (!fitsInBuffer(text.size())) return writeMarkupInPieces(text);
  uint8_t *target = buffer + bufferFill;
  // An empty view may hold no pointer at all.
  if (!text.empty()) std::memcpy(target, text.data(), text.size());
  bufferFill += static_cast<int32_t>(text.size());
  return 0;
}

int32_t IDMLOutput::writeRecorded(std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (!fitsInBuffer(bytes.size())) return writeMarkupInPieces(bytes);
  std::memcpy(buffer + bufferFill, bytes.data(), bytes.size());
  bufferFill += static_cast<int32_t>(bytes.size());
  return 0;
}

int32_t IDMLOutput::writeTabs(int32_t count) {
  constexpr int32_t kTabRun = 16;
  if (count <= 0) return 0;
  // Sixteen tabs are stored at once whatever the count (the room past the
  // bytes written is the buffer's own), and the fill moves by count.
  if (count > kTabRun || !fitsInBuffer(kTabRun)) return writeTabsInPieces(count);
  std::memset(buffer + bufferFill, '\t', kTabRun);
  bufferFill += count;
  return 0;
}
