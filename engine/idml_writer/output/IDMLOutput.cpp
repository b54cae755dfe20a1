/*
 * Collects the bytes of one package entry in a buffer, cleans control bytes on the way in, and
 * passes the buffer to the entry's stream when it fills or on flush. Short writes copy straight
 * into the buffer if at least one byte stays free afterwards; longer ones go through
 * writeInPieces, which moves from buffer to buffer. A held buffer is therefore never full between
 * calls, which writeChar relies on. Live recordings take their bytes before a buffer is let go of,
 * since its memory is not theirs to read later.
 */
#include "engine/idml_writer/output/IDMLOutput.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/foundation/io/VKOutputStream.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"

namespace {

// Control bytes other than tab, line feed and carriage return become spaces.
uint8_t cleanByte(uint8_t byte) {
  // Bytes from 128 up pass unchanged, so multi-byte UTF-8 characters stay whole.
  if (byte < 32 && byte != '\t' && byte != '\n' && byte != '\r') return ' ';
  return byte;
}

#if defined(__SSE2__)
// The sixteen bytes with every control byte but tab, line feed and carriage
// return made a space. Only the lanes of lanes (a bit per byte) hold bytes
// of the text; when none of those is below 32, as in nearly every text,
// the bytes are given as they are.
[[gnu::always_inline]] inline __m128i cleanVector(__m128i bytes, int lanes = 0xFFFF) {
  // Below 32: none of the top three bits set.
  const __m128i below32 = _mm_cmpeq_epi8(
      _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_setzero_si128());
  // Short loads fill the unused lanes with zeros, which count as below 32. Without the mask every
  // short text would miss this early return.
  if ((_mm_movemask_epi8(below32) & lanes) == 0) return bytes;
  const __m128i kept = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  // Below 32 but not one of the three kept bytes: 0x01 gives 0xFF here, while tab (0x09) and 'A'
  // give 0.
  const __m128i control = _mm_andnot_si128(kept, below32);
  return _mm_or_si128(_mm_andnot_si128(control, bytes), _mm_and_si128(control, _mm_set1_epi8(' ')));
}
#endif

// Copies count bytes with control bytes cleaned. With SSE2 (as every x86-64
// has), sixteen bytes are cleaned at once, and the last piece, or a short
// text, as pieces of 16, 8 or 4 bytes that may overlap the bytes before
// (cleaning a byte twice gives the same byte); elsewhere, eight bytes at a
// time are copied as they are unless one of them is below 32, and only
// those eight are looked at one by one.
[[gnu::always_inline]] inline void copyCleaned(uint8_t *target, const uint8_t *source,
                                               size_t count) {
#if defined(__SSE2__)
  // Each length class returns on its own, so the overlapping tail load never starts before the
  // source: it needs at least one full piece.
  if (count >= 16) {
    size_t index = 0;
    for (; index + 16 <= count; index += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + index));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(target + index), cleanVector(bytes));
    }
    // For 20 bytes the loop has done 0 to 15, and this piece covers 4 to 19. It reads from source
    // again, so the overlap is simply stored twice with the same result.
    if (index < count) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + count - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(target + count - 16), cleanVector(bytes));
    }
    return;
  }
  if (count >= 8) {
    // With 11 bytes the pieces start at 0 and 3; with exactly 8 both start at 0.
    for (const size_t at : {size_t{0}, count - 8}) {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + at));
      _mm_storel_epi64(reinterpret_cast<__m128i *>(target + at), cleanVector(bytes, 0xFF));
    }
    return;
  }
  if (count >= 4) {
    for (const size_t at : {size_t{0}, count - 4}) {
      int32_t word = 0;
      std::memcpy(&word, source + at, sizeof word);
      word = _mm_cvtsi128_si32(cleanVector(_mm_cvtsi32_si128(word), 0xF));
      std::memcpy(target + at, &word, sizeof word);
    }
    return;
  }
  for (size_t index = 0; index < count; ++index) target[index] = cleanByte(source[index]);
#else
  // Subtracting 32 from each byte sets its high bit if the byte was smaller: 0x01 becomes 0xE1,
  // 0x41 becomes 0x21. Masking with ~word drops bytes that had the high bit already, such as those
  // of UTF-8 sequences.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t index = 0;
  for (; index + 8 <= count; index += 8) {
    uint64_t word = 0;
    std::memcpy(&word, source + index, sizeof word);
    std::memcpy(target + index, &word, sizeof word);
    // Non-zero exactly when some byte of the word is below 32.
    if (((word - kOnes * 32) & ~word & kHighBits) == 0) continue;
    // The eight bytes were copied above, so they are cleaned in place in the target.
    for (size_t byte = index; byte < index + 8; ++byte) target[byte] = cleanByte(target[byte]);
  }
  for (; index < count; ++index) target[index] = cleanByte(source[index]);
#endif
}

}  // namespace

void IDMLOutput::open(VKRef<VKOutputStream> stream) {
  // Bytes still buffered go to the live recordings but not to the old stream, so an entry must be
  // flushed before the next one is opened.
  takeRecordedBytesOfBuffer();
  entryStream = std::move(stream);
  buffer = nullptr;
  bufferFill = 0;
  writeStatus = 0;
  recording = nullptr;
}

void IDMLOutput::release() {
  // Unlike open, this leaves writeStatus and the recordings set, so status() still tells of a
  // failure after the stream is gone.
  takeRecordedBytesOfBuffer();
  entryStream = VKRef<VKOutputStream>();
  buffer = nullptr;
  bufferFill = 0;
}

int32_t IDMLOutput::writeToStream(const uint8_t *bytes, int64_t count) {
  int32_t status = entryStream->write(bytes, count);
  if (status != 0 && writeStatus == 0) writeStatus = status;
  return status;
}

void IDMLOutput::takeBuffer() {
  int64_t available = 0;
  uint8_t *room = entryStream->borrowRoom(&available);
  bufferFill = 0;
  // A stream that lends nothing, or lends no bytes, falls back to ownBuffer, so the buffer taken
  // always has room for at least one byte.
  if (room != nullptr && available > 0) {
    buffer = room;
    // The limit is applied in 64 bits before narrowing, so lent room of 1 MiB gives 262144 and a
    // huge one cannot overflow bufferSize.
    bufferSize = static_cast<int32_t>(std::min<int64_t>(available, kIDMLMostLentRoom));
    bufferLent = true;
  } else {
    buffer = ownBuffer;
    bufferSize = kIDMLOutputBufferSize;
    bufferLent = false;
  }
}

int32_t IDMLOutput::handOver(int32_t count) {
  // Must run before buffer is cleared: recordings copy out of it, and their start positions go
  // back to 0 for the next buffer.
  takeRecordedBytesOfBuffer();
  uint8_t *bytes = buffer;
  const bool lent = bufferLent;
  buffer = nullptr;
  bufferFill = 0;
  // Empty lent room is dropped without a commit, and no empty write reaches the stream.
  if (count <= 0) return 0;
  const int32_t status = lent ? entryStream->commitRoom(count) : entryStream->write(bytes, count);
  // The caller gets this write's own status, while writeStatus keeps the first failure even if
  // later writes succeed.
  if (status != 0 && writeStatus == 0) writeStatus = status;
  return status;
}

int32_t IDMLOutput::writeChar(uint8_t byte) {
  if (!entryStream) return kIDMLStatusCannotCreate;
  if (buffer == nullptr) takeBuffer();
  buffer[bufferFill++] = cleanByte(byte);
  // Handing over as soon as the last byte is filled keeps the next unchecked store within the
  // buffer.
  if (bufferFill < bufferSize) return 0;
  return handOver(bufferFill);
}

int32_t IDMLOutput::writeString(const char *text) {
  // Tested before the stream, so null or empty text gives 0 even when no entry is open.
  if (text == nullptr || *text == 0) return 0;
  if (!entryStream) return kIDMLStatusCannotCreate;
  return writeCleaned(reinterpret_cast<const uint8_t *>(text), std::strlen(text));
}

int32_t IDMLOutput::writeCleaned(const uint8_t *bytes, size_t count) {
  // writeChar's steps for each byte.
  return writeInPieces(bytes, count, true);
}

int32_t IDMLOutput::writeClean(const uint8_t *bytes, size_t count) {
  return writeInPieces(bytes, count, false);
}

// Bytes that exactly fill the room take the loop, not the short way, because the loop is what
// hands a full buffer over.
int32_t IDMLOutput::writeInPieces(const uint8_t *bytes, size_t count, bool clean) {
  // Most writes are short and fit the buffer: copied at once.
  if (buffer != nullptr && count < static_cast<size_t>(bufferSize - bufferFill)) {
    uint8_t *target = buffer + bufferFill;
    if (clean) {
      copyCleaned(target, bytes, count);
    } else {
      std::memcpy(target, bytes, count);
    }
    bufferFill += static_cast<int32_t>(count);
    return 0;
  }
  // A buffer's room at a time.
  while (count > 0) {
    if (buffer == nullptr) takeBuffer();
    const size_t room = static_cast<size_t>(bufferSize - bufferFill);
    // With 4096-byte buffers and 4000 bytes waiting, 5000 more go in as 96, 4096 and 808; the
    // first two pieces each fill a buffer and hand it over.
    const size_t taken = count < room ? count : room;
    uint8_t *target = buffer + bufferFill;
    if (clean) {
      copyCleaned(target, bytes, taken);
    } else {
      std::memcpy(target, bytes, taken);
    }
    bufferFill += static_cast<int32_t>(taken);
    bytes += taken;
    count -= taken;
    if (bufferFill < bufferSize) break;
    // The rest of the bytes is dropped after a failure; the failure itself stays in writeStatus.
    if (const int32_t status = handOver(bufferFill); status != 0) return status;
  }
  return 0;
}

// Going through c_str ends the text at its first zero byte; writeText would turn that byte into a
// space and go on.
int32_t IDMLOutput::writeString(const std::string &text) { return writeString(text.c_str()); }

int32_t IDMLOutput::writeText(const char *text, size_t count) {
  if (count == 0) return 0;
  if (!entryStream) return kIDMLStatusCannotCreate;
  return writeCleaned(reinterpret_cast<const uint8_t *>(text), count);
}

int32_t IDMLOutput::writeAttributeText(std::string_view name, std::string_view value) {
  return writeAttributeWith(name, value, true);
}

int32_t IDMLOutput::writeAttributeMarkup(std::string_view name, std::string_view value) {
  return writeAttributeWith(name, value, false);
}

int32_t IDMLOutput::writeAttributeWith(std::string_view name, std::string_view value,
                                       bool cleanValue) {
  if (!entryStream) return kIDMLStatusCannotCreate;
  // The 4 counts the space, the equals sign and the two quotes: name Self with value u1a takes 4 +
  // 3 + 4 = 11 bytes.
  const size_t count = name.size() + value.size() + 4;
  if (buffer == nullptr) takeBuffer();
  if (count < static_cast<size_t>(bufferSize - bufferFill)) {
    uint8_t *const start = buffer + bufferFill;
    uint8_t *target = start;
    *target++ = ' ';
    copyCleaned(target, reinterpret_cast<const uint8_t *>(name.data()), name.size());
    target += name.size();
    *target++ = '=';
    *target++ = '"';
    if (cleanValue) {
      copyCleaned(target, reinterpret_cast<const uint8_t *>(value.data()), value.size());
    } else if (!value.empty()) {
      std::memcpy(target, value.data(), value.size());
    }
    target += value.size();
    *target = '"';
    bufferFill += static_cast<int32_t>(count);
    return 0;
  }
  return writeAttributeInPieces(name, value, cleanValue);
}

int32_t IDMLOutput::writeAttributeInPieces(std::string_view name, std::string_view value,
                                           bool cleanValue) {
  // The results of the earlier pieces are not looked at. A failure in one of them is still kept in
  // writeStatus, though the status returned is the closing quote's.
  writeChar(' ');
  writeText(name.data(), name.size());
  writeMarkup("=\"");
  if (cleanValue) {
    writeText(value.data(), value.size());
  } else {
    writeMarkup(value);
  }
  return writeChar('"');
}

int32_t IDMLOutput::writeMarkupInPieces(std::string_view text) {
  // Empty text gets here when no buffer is held, since fitsInBuffer is false then; it needs no
  // stream.
  if (text.empty()) return 0;
  if (!entryStream) return kIDMLStatusCannotCreate;
  return writeClean(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

int32_t IDMLOutput::writeNamed(std::string_view prefix, std::string_view name,
                               std::string_view suffix) {
  const size_t count = prefix.size() + name.size() + suffix.size();
  // False as well right after open or flush, when no buffer is held; the piecewise writes below
  // then take one.
  if (fitsInBuffer(count)) {
    uint8_t *const start = buffer + bufferFill;
    uint8_t *target = start;
    if (!prefix.empty()) std::memcpy(target, prefix.data(), prefix.size());
    target += prefix.size();
    copyCleaned(target, reinterpret_cast<const uint8_t *>(name.data()), name.size());
    target += name.size();
    if (!suffix.empty()) std::memcpy(target, suffix.data(), suffix.size());
    bufferFill += static_cast<int32_t>(count);
    return 0;
  }
  if (count == 0) return 0;
  if (!entryStream) return kIDMLStatusCannotCreate;
  // All three parts are attempted even if one fails, and the first non-zero status is returned.
  int32_t status = writeMarkup(prefix);
  const int32_t named = writeText(name.data(), name.size());
  if (status == 0) status = named;
  const int32_t closed = writeMarkup(suffix);
  return status != 0 ? status : closed;
}

int32_t IDMLOutput::writeTabsInPieces(int32_t count) {
  if (!entryStream) return kIDMLStatusCannotCreate;
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int32_t kTabCount = sizeof kTabs - 1;
  int32_t status = 0;
  // 40 tabs go out as 16, 16 and 8. The last step takes left below zero, which ends the loop.
  for (int32_t left = count; left > 0; left -= kTabCount) {
    const auto taken = static_cast<size_t>(left < kTabCount ? left : kTabCount);
    const int32_t written = writeClean(reinterpret_cast<const uint8_t *>(kTabs), taken);
    if (status == 0) status = written;
  }
  return status;
}

int32_t IDMLOutput::writeNumberListText(const char *name, const double *numbers, int32_t count) {
  if (!entryStream) return kIDMLStatusCannotCreate;
  const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
  // A negative count is treated as an empty list, so the closing quote is still written and the
  // attribute stays well formed.
  if (count < 0) count = 0;
  // The most the text can take: every number at its longest with its
  // terminating zero (written and then overwritten).
  const size_t most =
      nameLength + 4 + static_cast<size_t>(count) * static_cast<size_t>(kVKIDMLNumberTextSize);
  if (buffer == nullptr) takeBuffer();
  // The test uses the worst case, so a list that would really fit may still take the slower way
  // below; both ways give the same bytes.
  if (most < static_cast<size_t>(bufferSize - bufferFill)) {
    uint8_t *const start = buffer + bufferFill;
    uint8_t *target = start;
    if (name != nullptr) {
      *target++ = ' ';
      copyCleaned(target, reinterpret_cast<const uint8_t *>(name), nameLength);
      target += nameLength;
      *target++ = '=';
      *target++ = '"';
    }
    // Number texts hold digits, signs, points and exponents only: nothing
    // to clean.
    for (int32_t index = 0; index < count; ++index) {
      if (index > 0) *target++ = ' ';
      // The length leaves out the terminating zero, so the next space or the closing quote lands
      // on it. Texts of 1 and 3 characters take 1 + 1 + 3 + 1 = 6 bytes after the opening quote.
      target += formatNumber(numbers[index], reinterpret_cast<char *>(target));
    }
    *target++ = '"';
    const auto written = static_cast<size_t>(target - start);
    bufferFill += static_cast<int32_t>(written);
    return 0;
  }
  if (name != nullptr) {
    writeChar(' ');
    writeText(name, nameLength);
    writeMarkup("=\"");
  }
  for (int32_t index = 0; index < count; ++index) {
    if (index > 0) writeChar(' ');
    writeNumber(numbers[index]);
  }
  return writeChar('"');
}

int32_t IDMLOutput::writeBytes(const void *bytes, int64_t count) {
  if (!entryStream) return kIDMLStatusCannotCreate;
  const uint8_t *cursor = static_cast<const uint8_t *>(bytes);
  // A failed write does not stop the loop or change the 0 returned; it is seen on flush.
  for (int64_t index = 0; index < count; ++index) writeChar(cursor[index]);
  return 0;
}

int32_t IDMLOutput::writeBlock(const void *bytes, int64_t count) {
  if (!entryStream) return kIDMLStatusCannotCreate;
  // Buffered bytes must reach the stream before the block to keep the order. Flushing also brings
  // recordings up to date and leaves no buffer held.
  int32_t status = flush();
  if (count <= 0) return status;
  // Cleaned in a copy: the caller's bytes may be the document's own.
  std::vector<uint8_t> clean(static_cast<size_t>(count));
  copyCleaned(clean.data(), static_cast<const uint8_t *>(bytes), clean.size());
  // The block bypasses the buffer, where recordings normally collect their bytes, so it is
  // appended to each nested recording here.
  for (Recording *set = recording; set != nullptr; set = set->previous)
    set->bytes.append(clean.begin(), clean.end());
  // The block is written even if the flush failed, and the result is this write's own; the earlier
  // failure stays in writeStatus.
  return writeToStream(clean.data(), count);
}

int32_t IDMLOutput::flush() {
  if (!entryStream) return kIDMLStatusCannotCreate;
  // Lent room is let go of even when empty: the stream may be written
  // directly after a flush.
  if (buffer != nullptr) handOver(bufferFill);
  // Returns the kept failure rather than the last hand-over's, so each flush repeats it until open
  // clears it.
  return writeStatus;
}

int32_t IDMLOutput::writeNumber(double value) {
  // Formatted aside first, because formatInto may store bytes past the text's end and needs the
  // full room, which the buffer may not have left.
  char text[kVKIDMLNumberTextSize];
  const int32_t length = formatNumber(value, text);
  return writeText(text, static_cast<size_t>(length));
}

int32_t IDMLOutput::writeEscaped(VKString *value, uint32_t flags) {
  // Control bytes still in the escaped text are turned into spaces by writeString.
  return writeString(VKEscapeIDMLString(value, flags));
}
