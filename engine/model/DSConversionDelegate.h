#pragma once

// What an engine document sends to the conversion driver's delegate while it
// is read or written: progress, status texts and the question whether to
// stop. Implemented by the application side; the engine only borrows the
// delegate.
//
// Every message may arrive on the converting thread. shouldCancel is asked
// from whichever thread works, so implementations answer it from state that
// any thread may read (an atomic flag that the driver's cancelConversion
// sets).

#include <cstdint>

class DSConversionDelegate {
 public:
  virtual ~DSConversionDelegate() = default;

  // percent is 0 ... 100; text is null when the engine reports a step.
  virtual void conversionProgressUpdate(uint32_t percent, const char *text) = 0;
  // text is UTF-8.
  virtual void conversionProgressUpdateText(const char *text) = 0;
  virtual bool shouldCancel() = 0;
};
