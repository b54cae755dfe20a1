#pragma once

// Inflation of deflate data, with or without the zlib wrapper: a streaming
// inflater and whole-buffer inflation into a buffer or onto a VKData. The
// only place outside the ZIP writer that talks to zlib.

#include <cstdint>

class VKData;

enum class VKInflateFormat : uint8_t {
  raw,   // deflate data alone
  zlib,  // zlib header, deflate data, Adler-32 trailer
};

// How whole-buffer inflation ended. What came out before the end is kept in
// every case.
enum class VKInflateStatus : uint8_t {
  ended,      // the stream's end was reached
  full,       // the output (or its limit) filled up before the end
  truncated,  // the input ran out before the end
  damaged,    // the data is not valid deflate data
  noMemory,   // no inflater could be made or the output could not grow
};

// One inflate call's outcome.
enum class VKInflateStep : uint8_t {
  progress,  // input was taken or output given; call again
  ended,     // the stream's end was reached
  stalled,   // no progress possible: input is needed (or output room)
  damaged,   // invalid data
};

// A streaming inflater. Its zlib state comes from the thread's spare ones
// and goes back there when the inflater is destroyed, so that streams
// inflated in turn share one state and its window.
class VKInflater {
 public:
  explicit VKInflater(VKInflateFormat format);
  ~VKInflater();
  VKInflater(const VKInflater &) = delete;
  VKInflater &operator=(const VKInflater &) = delete;

  // False when zlib could not set up a state: every call then stalls.
  bool isReady() const { return state_ != nullptr; }

  // The input the next calls read from (not copied: it must stay valid while
  // it is being read). Replaces what is left of the previous input.
  void setInput(const uint8_t *bytes, int64_t count);
  // The input not read yet, and where it starts.
  int64_t inputLeft() const;
  const uint8_t *nextInput() const;

  // One inflate step into output (capacity bytes); *produced receives the
  // number of bytes written.
  VKInflateStep inflate(uint8_t *output, int64_t capacity, int64_t *produced);

  // zlib's state, known to the implementation only.
  struct State;

 private:
  void feed();

  State *state_ = nullptr;
  // Input beyond what zlib holds (zlib counts in 32 bits).
  const uint8_t *pending_ = nullptr;
  int64_t pendingCount_ = 0;
};

// Inflates input into output until the output is full, the data ends or
// turns out damaged or truncated; *produced (when given) receives the number
// of bytes written.
VKInflateStatus VKInflateToBuffer(const uint8_t *input, int64_t inputLength, VKInflateFormat format,
                                  uint8_t *output, int64_t outputLength, int64_t *produced);

// Inflates input onto the end of output, at most limit bytes (no limit when
// limit <= 0); *produced (when given) receives the number of bytes appended.
VKInflateStatus VKInflateAppend(const uint8_t *input, int64_t inputLength, VKInflateFormat format,
                                int64_t limit, VKData *output, int64_t *produced);
