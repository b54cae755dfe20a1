#pragma once

// What a conversion tells its delegate: progress, status texts, the outcome
// and the question whether to stop. Implemented by the application side; the
// engine and the conversion driver only borrow the delegate (the engine
// document as its reading observer).
//
// Every message may arrive on the converting thread. shouldCancel is asked
// from whichever thread works, so implementations answer it from state that
// any thread may read (an atomic flag that the driver's cancelConversion
// sets).
//
// The engine documents send only the first three messages; the outcome and
// layout messages come from the conversion driver, which ends every run with
// exactly one of conversionFinished, conversionFinishedWithError and
// conversionCanceled. Delegates that only watch a reading need not answer
// them.

#include <cstdint>

#include "engine/model/VKReadingObserver.h"

class DSConversionController;
enum ConversionType : int32_t;

class DSConversionDelegate : public VKReadingObserver {
 public:
  ~DSConversionDelegate() override = default;

  // percent is 0 ... 100; text is null when the engine reports a step.
  virtual void conversionProgressUpdate(uint32_t percent, const char *text) = 0;
  // text is UTF-8.
  virtual void conversionProgressUpdateText(const char *text) = 0;
  virtual bool shouldCancel() = 0;

  // destinationPath is the UTF-8 path of the file or folder written.
  virtual void conversionFinished(const char *destinationPath, ConversionType type) {
    static_cast<void>(destinationPath);
    static_cast<void>(type);
  }
  virtual void conversionFinishedWithError(int64_t status, ConversionType type) {
    static_cast<void>(status);
    static_cast<void>(type);
  }
  virtual void conversionCanceled(ConversionType type) { static_cast<void>(type); }
  // Offers one more conversion (another layout of the same project); the
  // answer is not consulted. A delegate that takes it keeps a reference.
  virtual bool queueAdditionalConversion(DSConversionController *controller) {
    static_cast<void>(controller);
    return false;
  }
  virtual void setLayoutName(const char *name) { static_cast<void>(name); }
  virtual uint32_t getDocumentType() { return 0; }

  // The engine document's messages, as the conversion's.
  void readingProgress(uint16_t percent) final { conversionProgressUpdate(percent, nullptr); }
  void readingProgressText(const char *text) final { conversionProgressUpdateText(text); }
  bool readingShouldStop() final { return shouldCancel(); }
};
