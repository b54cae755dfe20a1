// The general graphics-state operators (q Q cm w J j M d i ri
// BX EX), the inline graphics-state keys and the page's start values.

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

static_assert(std::is_trivially_copyable_v<VKPDFGraphicsState>,
              "q and Q copy the graphics state as bytes");

namespace {

constexpr double kTransformTolerance = 6.25e-5;
// Pages rarely nest saves more than a few deep; a saved state is large.
constexpr int64_t kStackCapacity = 4;

// The marked-content strings of the state, in the order they lie in it.
constexpr VKUniStr1024 VKPDFProperties::*kPropertyStrings[] = {
    &VKPDFProperties::title, &VKPDFProperties::creator, &VKPDFProperties::author,
    &VKPDFProperties::groupName};

// The colour, shading and pattern: one run of bytes, kept apart from the
// saved states in two parts (VKPDFSavedPart): the colour, which content
// changes often, then the shading and pattern.
constexpr size_t kPaintStart = offsetof(VKPDFGraphicsState, colour);
constexpr size_t kPaintEnd = offsetof(VKPDFGraphicsState, pattern) + sizeof(VKPDFPattern);
struct PartBytes {
  size_t start;
  size_t size;
};
constexpr PartBytes kSavedPartBytes[kVKPDFSavedPartCount] = {
    {kPaintStart, offsetof(VKPDFGraphicsState, shading) - kPaintStart},
    {offsetof(VKPDFGraphicsState, shading), kPaintEnd - offsetof(VKPDFGraphicsState, shading)}};
static_assert(offsetof(VKPDFGraphicsState, shading) > kPaintStart &&
                  offsetof(VKPDFGraphicsState, shading) < offsetof(VKPDFGraphicsState, pattern) &&
                  kPaintEnd <= offsetof(VKPDFGraphicsState, shadingSource),
              "the colour, shading and pattern lie together");
static_assert(kPaintEnd <= offsetof(VKPDFGraphicsState, properties),
              "the colour, shading and pattern lie before the marked-content strings");

// Copies a graphics state as q and Q do, except its colour, shading and
// pattern, and the units past each marked-content string's end and its
// terminating 0: those strings are almost always empty, and their full
// buffers would be most of the bytes copied.
void copyGraphicsState(VKPDFGraphicsState *to, const VKPDFGraphicsState *from) {
  auto *target = reinterpret_cast<unsigned char *>(to);
  const auto *source = reinterpret_cast<const unsigned char *>(from);
  memcpy(target, source, kPaintStart);
  size_t start = kPaintEnd;
  for (VKUniStr1024 VKPDFProperties::*member : kPropertyStrings) {
    const VKUniStr1024 &text = from->properties.*member;
    const size_t offset =
        static_cast<size_t>(reinterpret_cast<const unsigned char *>(&text) - source);
    constexpr size_t kCapacity = sizeof text.units / sizeof text.units[0];
    const size_t units = text.count < kCapacity ? text.count + 1 : kCapacity;
    const size_t end = offset + offsetof(VKUniStr1024, units) + units * sizeof(char16_t);
    memcpy(target + start, source + start, end - start);
    start = offset + sizeof(VKUniStr1024);
  }
  memcpy(target + start, source + start, sizeof(VKPDFGraphicsState) - start);
}

// Gives the state about to be saved its copy of each part: the newest kept
// copy when the part has not changed since that copy was made or copied
// back; else the newest copy is replaced when no saved state holds it, or a
// new one is added.
void saveParts(VKPDFPageReading *reading) {
  const auto *state = reinterpret_cast<const unsigned char *>(&reading->graphicsState);
  for (int32_t index = 0; index < kVKPDFSavedPartCount; ++index) {
    VKPDFSavedPart &part = reading->savedParts[index];
    const PartBytes &range = kSavedPartBytes[index];
    const auto count = static_cast<int64_t>(part.serials.size());
    if (count == 0 || part.serials.back() != part.current) {
      const bool held = count > 0 && !part.ofState.empty() && part.ofState.back() == count - 1;
      const unsigned char *bytes = state + range.start;
      if (count == 0 || held) {
        // Appended as copied: grown first, the new room was zeroed only to be
        // written over.
        part.serials.push_back(part.current);
        part.bytes.insert(part.bytes.end(), bytes, bytes + range.size);
      } else {
        part.serials.back() = part.current;
        memcpy(part.bytes.data() + part.bytes.size() - range.size, bytes, range.size);
      }
    }
    part.ofState.push_back(static_cast<int64_t>(part.serials.size()) - 1);
  }
}

// Puts back each part of the newest saved state where it changed, then
// lets go of the copies after the one the state now holds.
void restoreParts(VKPDFPageReading *reading) {
  auto *state = reinterpret_cast<unsigned char *>(&reading->graphicsState);
  for (int32_t index = 0; index < kVKPDFSavedPartCount; ++index) {
    VKPDFSavedPart &part = reading->savedParts[index];
    const PartBytes &range = kSavedPartBytes[index];
    if (part.ofState.empty()) continue;
    const auto copy = static_cast<size_t>(part.ofState.back());
    part.ofState.pop_back();
    const unsigned char *bytes = part.bytes.data() + copy * range.size;
    if (part.serials[copy] != part.current) {
      memcpy(state + range.start, bytes, range.size);
      part.current = part.serials[copy];
    }
    assert(memcmp(state + range.start, bytes, range.size) == 0 &&
           "a change to the colour, shading or pattern was not noted");
    part.serials.resize(copy + 1);
    part.bytes.resize((copy + 1) * range.size);
  }
}

VKPDFGraphicsState *savedStates(VKPDFPage *page) {
  return reinterpret_cast<VKPDFGraphicsState *>(page->reading->stateStack->bytes());
}

void saveState(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFSaveGraphicsState(context, page);
}

void restoreState(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  VKPDFRestoreGraphicsState(context, page, nested);
}

void concatMatrix(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKMatrix operand = {VKPDFOperandReal(context, 0), VKPDFOperandReal(context, 1),
                            VKPDFOperandReal(context, 2), VKPDFOperandReal(context, 3),
                            VKPDFOperandReal(context, 4), VKPDFOperandReal(context, 5)};
  VKMatrixConcat(&state.ctm, &operand, &state.ctm);
  if (nested == 0) state.formMatrix = state.ctm;
  const VKRect unit = {0, 0, 1, 1};
  VKTransformedRect mapped;
  VKTransformRectCorners(&unit, &state.ctm, kTransformTolerance, &mapped, false);
  const double width =
      std::hypot(mapped.topRight.x - mapped.topLeft.x, mapped.topRight.y - mapped.topLeft.y);
  const double height =
      std::hypot(mapped.bottomLeft.x - mapped.topLeft.x, mapped.bottomLeft.y - mapped.topLeft.y);
  state.parameters.ctmScale = width > height ? width : height;
  state.ctmRotation = mapped.rotation;
  state.paintFlags =
      static_cast<uint16_t>(state.paintFlags & ~(kVKPDFStateCTMFlipH | kVKPDFStateCTMFlipV));
  if (mapped.horizontalFlip != 0) state.paintFlags |= kVKPDFStateCTMFlipH;
  if (mapped.verticalFlip != 0) state.paintFlags |= kVKPDFStateCTMFlipV;
}

void setLineWidth(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->reading->graphicsState.parameters.lineWidth = VKPDFOperandReal(context, 0);
}

void setLineCap(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->reading->graphicsState.parameters.lineCap = VKPDFOperandInteger(context, 0);
}

void setLineJoin(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->reading->graphicsState.parameters.lineJoin = VKPDFOperandInteger(context, 0);
}

void setMiterLimit(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->reading->graphicsState.parameters.miterLimit = VKPDFOperandReal(context, 0);
}

void setFlatness(VKPDFContext *context, VKPDFPage *page, int32_t) {
  page->reading->graphicsState.parameters.flatness = VKPDFOperandReal(context, 0);
}

// The entries come from the array scan before the phase.
void setDash(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFDashPattern &dash = page->reading->graphicsState.parameters.dash;
  const VKPDFInterpreterState &state = context->content->interpreter;
  int32_t count = state.pendingDashCount;
  if (count < 0) count = 0;
  if (count > kVKPDFMaxDashEntries) count = kVKPDFMaxDashEntries;
  dash.count = count;
  for (int32_t index = 0; index < kVKPDFMaxDashEntries; ++index)
    dash.lengths[index] = index < count ? state.pendingDash[index] : 0;
  dash.phase = VKPDFOperandReal(context, 0);
}

void setRenderingIntent(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKUniStr1024 name;
  VKUniStrSetChars(&name, u"/", 1);
  VKUniStrAppend(&name, VKPDFLastName(context));
  context->token = name;
  page->reading->graphicsState.parameters.renderingIntent = VKPDFReadRenderingIntent(context, 0);
  VKPDFClearLastName(context);
}

void ignore(VKPDFContext *, VKPDFPage *, int32_t) {}

constexpr VKPDFOperator kOperators[] = {
    {"q", 0, saveState},           {"Q", 0, restoreState}, {"cm", 6, concatMatrix},
    {"w", 1, setLineWidth},        {"J", 1, setLineCap},   {"j", 1, setLineJoin},
    {"M", 1, setMiterLimit},       {"d", 1, setDash},      {"i", 1, setFlatness},
    {"ri", 0, setRenderingIntent}, {"BX", 0, ignore},      {"EX", 0, ignore},
};

double slotOrZero(VKPDFContext *context) { return VKPDFOperandReal(context, 0); }

}  // namespace

void VKPDFSaveGraphicsState(VKPDFContext *context, VKPDFPage *page) {
  if (page->reading->stateStack == nullptr) page->reading->stateStack = VKPDFTakeSpareStateStack();
  if (page->reading->stateStack == nullptr) {
    page->reading->stateStack =
        new VKData(sizeof(VKPDFGraphicsState), 0, kStackCapacity, kVKPDFStateStackGrowth, false);
  }
  if (page->reading->stateStack->count() >= context->limits.savedGraphicsStates) {
    uint32_t &reported = context->content->interpreter.limitsReported;
    if ((reported & kVKPDFSavedStateLimitReported) == 0) {
      reported |= kVKPDFSavedStateLimitReported;
      VKPDFReportLimitReached(context, "saved graphics states");
    }
    return;
  }
  auto *element =
      static_cast<VKPDFGraphicsState *>(page->reading->stateStack->appendElements(1, false));
  if (element == nullptr) return;
  VKReleaseAndNull(&page->reading->currentObject.characters);
  copyGraphicsState(element, &page->reading->graphicsState);
  saveParts(page->reading);
  ++element->saveCounter;
  VKPDFCopyPathList(&element->clipPaths);
}

void VKPDFRestoreGraphicsState(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  VKPDFClearLastName(context);
  // Inside a form, states saved outside it stay on the stack.
  if (page->reading->stateStack == nullptr || page->reading->stateStack->count() == 0 ||
      page->reading->stateStack->count() <= context->content->interpreter.stateFloor)
    return;
  VKReleaseAndNull(&page->reading->graphicsState.clipPaths);
  const int64_t last = page->reading->stateStack->count() - 1;
  copyGraphicsState(&page->reading->graphicsState, &savedStates(page)[last]);
  restoreParts(page->reading);
  if (nested == 0) VKPDFResetCurrentObject(&page->reading->currentObject);
  // An emptied stack stays for the next q: a page saves and restores at its
  // top level many times, and the stack's first block is large.
  page->reading->stateStack->setCount(last);
}

VKPDFOperatorFamily VKPDFGraphicsStateOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}

bool VKPDFHandleInlineStateKey(VKPDFContext *context, VKPDFPage *page) {
  VKPDFExtGState &parameters = page->reading->graphicsState.parameters;
  bool handled = true;
  if (VKPDFTokenIs(context, "/LW")) {
    parameters.lineWidth = slotOrZero(context);
  } else if (VKPDFTokenIs(context, "/LC")) {
    parameters.lineCap = VKPDFOperandInteger(context, 0);
  } else if (VKPDFTokenIs(context, "/LJ")) {
    parameters.lineJoin = VKPDFOperandInteger(context, 0);
  } else if (VKPDFTokenIs(context, "/ML")) {
    parameters.miterLimit = slotOrZero(context);
  } else if (VKPDFTokenIs(context, "/OP")) {
    parameters.strokeOverprint = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/op")) {
    parameters.fillOverprint = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/OPM")) {
    parameters.overprintMode = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/FL")) {
    parameters.flatness = slotOrZero(context);
  } else if (VKPDFTokenIs(context, "/SM")) {
    parameters.smoothness = slotOrZero(context);
  } else if (VKPDFTokenIs(context, "/BM")) {
    VKPDFNextToken(context);
    const int32_t mode = VKPDFBlendModeForToken(context);
    if (mode >= 0) parameters.blendMode = mode;
  } else if (VKPDFTokenIs(context, "/RI")) {
    parameters.renderingIntent = VKPDFReadRenderingIntent(context, 1);
  } else if (VKPDFTokenIs(context, "/Indexed")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "/DeviceRGB") || VKPDFTokenIs(context, "/RGB"))
      VKPDFReadInteger(context);
  } else if (!(VKPDFTokenIs(context, "/Group") || VKPDFTokenIs(context, "/CalGray") ||
               VKPDFTokenIs(context, "/CalRGB") || VKPDFTokenIs(context, "/CalCMYK") ||
               VKPDFTokenIs(context, "/Lab"))) {
    handled = false;
  }
  if (handled) VKPDFClearOperands(context);
  return handled;
}

void VKPDFInitGraphicsState(VKPDFContext *context, VKPDFPage *page) {
  context->content->interpreter.operatorCount = 0;
  context->content->interpreter.limitsReported = 0;
  context->content->interpreter.patternCells = 0;
  VKPDFGraphicsState &state = page->reading->graphicsState;
  VKReleaseAndNull(&state.clipPaths);
  VKPDFReleaseGraphicsStateStack(page->reading);
  state.saveCounter = 0;
  VKMatrixSetIdentity(&state.formMatrix);
  state.currentPoint = {kVKPDFNoCoordinate, kVKPDFNoCoordinate};
  state.clipFlags = 0;
  state.rectRotation = 0;
  state.rectSkew = 0;
  state.paintFlags = 0;
  state.ctmRotation = 0;
  state.properties = VKPDFProperties();
}
