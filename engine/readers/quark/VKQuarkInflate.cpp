/*
 * Inflates a compressed run in 16 KB steps, appending the result to the source's output until the
 * stream ends, the expected size is reached or no progress is possible. Whatever was produced
 * before a stop stays in the output.
 */
#include "engine/readers/quark/VKQuarkInflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "engine/foundation/containers/VKData.h"

int32_t VKQuarkInflate(VKQuarkInflateSource *source) {
  constexpr int64_t kWindow = 16 * 1024;
  if (source == nullptr || source->output == nullptr) return -1;
  z_stream stream{};
  // Negative window bits select raw deflate: no zlib header is expected and no checksum is
  // verified.
  if (inflateInit2(&stream, -15) != Z_OK) return -5;

  const int64_t limit = source->expectedSize > 0 ? source->expectedSize : INT64_MAX;
  int64_t appended = 0;
  unsigned char window[kWindow];
  bool ended = false;
  while (!ended && appended < limit) {
    if (stream.avail_in == 0 && source->position < source->compressedLength) {
      const int64_t piece = std::min<int64_t>(kWindow, source->compressedLength - source->position);
      stream.next_in = const_cast<Bytef *>(source->compressed + source->position);
      stream.avail_in = static_cast<uInt>(piece);
      // Advances by what is handed to zlib, not by what it consumes, so position may end up beyond
      // the stream's real end.
      source->position += piece;
    }
    stream.next_out = window;
    stream.avail_out = static_cast<uInt>(kWindow);
    const uInt inputBefore = stream.avail_in;
    const int code = inflate(&stream, Z_SYNC_FLUSH);
    const int64_t produced = kWindow - stream.avail_out;
    // Trims the last window, so the output never grows by more than expectedSize when that is
    // positive.
    const int64_t kept = std::min(produced, limit - appended);
    if (kept > 0) {
      auto *target = static_cast<uint8_t *>(source->output->appendElements(kept, false));
      if (target == nullptr) break;
      std::copy(window, window + kept, target);
      appended += kept;
    }
    if (code == Z_STREAM_END) {
      ended = true;
    } else if (code == Z_BUF_ERROR) {
      // No progress possible: the input ran out before the stream's end.
      if (produced == 0 && stream.avail_in == inputBefore &&
          (stream.avail_in != 0 || source->position >= source->compressedLength)) {
        ended = true;
      }
    } else if (code != Z_OK) {
      ended = true;
    } else if (produced == 0 && stream.avail_in == 0 && source->position >= source->compressedLength) {
      ended = true;
    }
  }
  inflateEnd(&stream);
  // Damaged or truncated data still counts as success once at least one byte came out; callers
  // needing the full size must compare it themselves.
  return appended > 0 ? 0 : -1;
}
