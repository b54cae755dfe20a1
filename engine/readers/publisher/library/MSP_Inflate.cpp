/*
 * Feeds compressed input to zlib in pieces, handing over a new piece once the last is used up, and
 * collects the output in the job's buffer until it is full or zlib stops.
 */
#include "engine/readers/publisher/library/MSP_Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

int MSP_InflateToBuffer(MSP_InflateJob *job) {
  if (job == nullptr) return -5;
  job->produced = 0;
  z_stream stream{};
  const int opened = job->zlibFormat ? inflateInit(&stream) : inflateInit2(&stream, -15);
  if (opened != Z_OK) return -5;
  int64_t inputTaken = 0;
  int result = Z_OK;
  // zlib counts in 32-bit words: large buffers go through in steps.
  while (result == Z_OK && job->produced < job->outputSize) {
    if (stream.avail_in == 0 && inputTaken < job->inputSize) {
      const int64_t step = std::min<int64_t>(job->inputSize - inputTaken, UINT_MAX / 2);
      stream.next_in = const_cast<Bytef *>(job->input + inputTaken);
      stream.avail_in = static_cast<uInt>(step);
      inputTaken += step;
    }
    const int64_t room = std::min<int64_t>(job->outputSize - job->produced, UINT_MAX / 2);
    stream.next_out = job->output + job->produced;
    stream.avail_out = static_cast<uInt>(room);
    const uInt inputBefore = stream.avail_in;
    result = inflate(&stream, Z_SYNC_FLUSH);
    const int64_t made = room - static_cast<int64_t>(stream.avail_out);
    job->produced += made;
    // Nothing read and nothing written, as when the input is cut short: without this exit the next
    // line would turn the result back into Z_OK and the loop would not end.
    if (result == Z_BUF_ERROR && made == 0 && stream.avail_in == inputBefore) break;
    if (result == Z_BUF_ERROR) result = Z_OK;
  }
  inflateEnd(&stream);
  return job->produced > 0 ? 0 : -1;
}
