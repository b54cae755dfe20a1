#pragma once

// The content interpreter's state held in the reading context,
// shared by every nesting level: the operand slots, the last and previous
// name operands, and the document-wide counters of marked content, placed
// items and annotation appearances.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFXObject;

constexpr int32_t kVKPDFOperandSlotCount = 32;
constexpr int32_t kVKPDFOperandMaxLength = 34;
// The deepest nesting of form XObjects (a form that draws itself stops).
constexpr int32_t kVKPDFMaxFormDepth = 24;

// One operand slot: a number's value when its text is a plain decimal
// (plain set; the units are then not kept), else its text (at most 34
// units), which VKPDFOperandReal reads when it is asked for.
struct VKPDFOperand {
  uint32_t count;
  char16_t units[kVKPDFOperandMaxLength + 2];
  bool plain;
  double value;
};

// Option bits of the content interpreter (VKPDFInterpreterState::options).
constexpr uint32_t kVKPDFSuppressFontWarnings = 1u << 0;
constexpr uint32_t kVKPDFSuspectMark = 1u << 1;
constexpr uint32_t kVKPDFImagesInClipText = 1u << 2;
constexpr uint32_t kVKPDFImagesInClipTextAlternate = 1u << 3;

struct VKPDFInterpreterState {
  VKPDFOperand operands[kVKPDFOperandSlotCount];
  // Numbers pushed since the previous operator (the operands an operator
  // may read).
  int32_t operandCount;
  VKUniStr1024 lastName;      // without "/"
  VKUniStr1024 previousName;  // the marked-content tag
  VKUniStr1024 defaultLanguageTag;
  int32_t defaultLanguageNumber;
  int32_t currentLayerId;
  int32_t placedGraphicCounter;
  int32_t inlineImageCounter;
  int64_t lastTextRecord;  // index of the last text record of the page; -1 none
  // Counts the operators that position text, document-wide, so that a
  // serial restored by Q is never handed out again.
  uint32_t textPositionCounter;
  int32_t annotationId;
  int32_t annotationAppearanceCounter;
  int32_t placedItemCounter;
  uint32_t options;
  int32_t formDepth;  // forms being run
  // Object numbers of the forms being run, outermost first: a form among
  // them is not run again.
  int32_t formObjects[kVKPDFMaxFormDepth];
  int32_t lastRepeatedForm;  // the form last reported as drawing itself
  // The form being run (borrowed from its runner), or null; an image drawn
  // inside takes its group mark.
  const VKPDFXObject *currentForm;
  int32_t groupCounter;  // group starts emitted
  // Transparency groups painted translucent or blended are composed as one
  // (their markers carry the opacity and blend mode): liftedGroups of them
  // are open, together liftedOpacity opaque, the innermost blended with
  // liftedBlendMode. Text inside, which page reconstruction keeps out of
  // groups, takes them on itself.
  int32_t liftedGroups;
  double liftedOpacity;
  int32_t liftedBlendMode;
  // Saved graphics states a Q may not pop: those saved outside the form
  // being run.
  int64_t stateFloor;
  int32_t inContent;
  // Numbers of the last array read at top level: the dash array d takes.
  double pendingDash[32];
  int32_t pendingDashCount;
  // Layer ids in force before each open BMC or BDC, innermost last.
  int32_t layerStack[64];
  int32_t layerDepth;
  // Operators run on the page so far, forms included, and the page's
  // limits already reported (the ...LimitReported bits below).
  int64_t operatorCount;
  uint32_t limitsReported;
  // Tiling-pattern cells drawn on the page so far (forms included).
  int64_t patternCells;
};

constexpr uint32_t kVKPDFOperatorLimitReported = 1u << 0;
constexpr uint32_t kVKPDFSavedStateLimitReported = 1u << 1;
