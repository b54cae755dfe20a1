#pragma once

// Inflation of zlib data (compressed metafiles and pictures) into a caller's
// buffer. Each job has its own zlib state, so inflations may run side by side.

#include <cstdint>

struct MSP_InflateJob {
  const uint8_t *input = nullptr;
  int64_t inputSize = 0;
  uint8_t *output = nullptr;
  int64_t outputSize = 0;
  // 1: zlib format (header and Adler-32 trailer); 0: raw deflate.
  int zlibFormat = 1;
  // Bytes written to the output by the last MSP_InflateToBuffer.
  int64_t produced = 0;
};

// Inflates until the output is full, the data ends or it turns out corrupt:
// 0 when at least one byte came, -1 when none did, -5 when zlib cannot start.
int MSP_InflateToBuffer(MSP_InflateJob *job);
