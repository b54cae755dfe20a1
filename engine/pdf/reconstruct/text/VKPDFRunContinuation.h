#pragma once

// Runs shown without a positioning operator between them continue one
// another. The interpreter cannot know where a run ends; once the runs'
// advances are known the preparation places each continuing run: with the
// same rise it continues the run before it (the moves of TJ numbers between
// the two become part of that run's last advance); with another rise it is
// placed absolutely where the run before it ended.

#include "engine/foundation/geometry/VKPoint.h"

struct VKPDFPageObject;

struct VKPDFRunContinuation {
  VKPDFPageObject *previous = nullptr;  // the last prepared run with characters
  VKPoint emittedOrigin = {0, 0};       // its origin as the interpreter gave it
  VKPoint end = {0, 0};                 // where it ended, page space
};

// Places a prepared run after the previous one and makes it the previous.
void VKPDFContinueRun(VKPDFRunContinuation *continuation, VKPDFPageObject *run);
