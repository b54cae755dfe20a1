#pragma once

// The state of interpreting one page's content: the graphics state and its
// saved copies, the current path list, the drawing object being assembled,
// the resource stack and the marked-content text. It exists only while the
// page is read, so that a document keeps no interpreter state for the pages
// it is not reading.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/colour/VKPDFShading.h"
#include "engine/pdf/content/interpreter/VKPDFColourState.h"
#include "engine/pdf/content/interpreter/VKPDFImagePlacement.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/content/objects/VKPDFPropertyList.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"

class VKPDFResources;

// Current-object flag bits: rectangle or annotation frame,
// even-odd fill, even-odd stroke, even-odd clip.
constexpr uint8_t kVKPDFCurrentRectangle = 0x1;
constexpr uint8_t kVKPDFCurrentEvenOddFill = 0x2;
constexpr uint8_t kVKPDFCurrentEvenOddStroke = 0x4;
constexpr uint8_t kVKPDFCurrentEvenOddClip = 0x8;

// The drawing object being assembled.
struct VKPDFCurrentObject {
  int32_t kind = 0;
  VKRect bounds;
  double rotation = 0;
  double skew = 0;
  double shearOffset = 0;
  VKObject *payload[3] = {};           // owned; moved into the emitted record
  VKPDFCurrentObject *link = nullptr;  // borrowed
  uint8_t flags = 0;             // bits 0 ... 3 (kVKPDFCurrent...); 0 ... 2 cleared by the reset
  VKData *characters = nullptr;  // owned: the character list of a text object
  VKUniStr1024 languageTag = {};
  int32_t languageNumber = 0;
  VKPDFImagePlacement placement = {};
  VKPDFXObject xobject = {};  // the image or form being drawn; owns its lists
};

// Graphics-state paint flags.
constexpr uint16_t kVKPDFStateRectFlipH = 0x2;
constexpr uint16_t kVKPDFStateRectFlipV = 0x4;
constexpr uint16_t kVKPDFStateFill = 0x8;
constexpr uint16_t kVKPDFStateFillSet = 0x10;
constexpr uint16_t kVKPDFStateStroke = 0x20;
constexpr uint16_t kVKPDFStateShading = 0x40;
constexpr uint16_t kVKPDFStateCTMFlipH = 0x80;
constexpr uint16_t kVKPDFStateCTMFlipV = 0x100;
constexpr uint16_t kVKPDFStatePatternFillCell = 0x200;
constexpr uint16_t kVKPDFStatePatternStrokeCell = 0x400;

// Where the current shading came from: sh, or the fill or stroke pattern.
constexpr int32_t kVKPDFShadingFromSh = 0;
constexpr int32_t kVKPDFShadingFromFillPattern = 1;
constexpr int32_t kVKPDFShadingFromStrokePattern = 2;

// Clip flags.
constexpr int32_t kVKPDFClipGeneral = 1;
constexpr int32_t kVKPDFClipEvenOdd = 2;
constexpr int32_t kVKPDFClipRectangle = 4;

// The graphics state: one block that q copies onto the stack and Q copies
// back, except the colour, shading and pattern, which the saved states hold
// apart (VKPDFSavedPart), and the unused tails of the marked-content
// strings. Trivially copyable; the clip list is owned by each level (q gives
// the copy its own list of the same paths); the other pointers inside the
// parts are borrowed from the resource caches.
struct VKPDFGraphicsState {
  int32_t saveCounter = 0;
  VKMatrix ctm;
  VKMatrix pageMatrix;  // the base matrix: PDF space to top-down page space
  VKMatrix formMatrix;  // the top-level CTM, copied by cm outside forms
  // The CTM at the start of the content being read (the page's, or a
  // form's once its matrix applies): a pattern's matrix maps the pattern's
  // space onto this one.
  VKMatrix patternBase;
  VKPoint currentPoint;
  VKArray *clipPaths = nullptr;  // owned list of VKPath
  int32_t clipFlags = 0;
  double rectRotation = 0;  // of the last rectangle's CTM, snapped
  double rectSkew = 0;
  uint16_t paintFlags = 0;         // kVKPDFState...
  double ctmRotation = 0;          // raw angle of the CTM (cm, sh)
  VKPDFExtGState parameters = {};  // line, dash, transparency, CTM scale
  VKPDFColourState colour = {};
  // The current shading and pattern: copies of cached records, whose lists
  // and gradient they borrow. shadingSource says where the shading came
  // from (kVKPDFShadingFrom...).
  VKPDFShading shading = {};
  VKPDFPattern pattern = {};
  int32_t shadingSource = 0;
  VKPDFProperties properties = {};  // marked-content property list
  VKPDFTextState text = {};
  // The text records (first and last index in the page's list) that clip
  // what is painted after them: text in render modes 4 to 7 from its ET
  // until the state is restored; -1 when no text clips.
  int32_t textClipFirst = -1;
  int32_t textClipLast = -1;
};

// Parts of the graphics state that saved states hold apart: the colour,
// and the shading and pattern. Most q ... Q pairs leave them alone, so saved
// states share one copy of a part while it stays unchanged, and Q copies a
// part back only when it changed. Every change to a part goes through
// VKPDFColourChanged or VKPDFPaintChanged.
constexpr int32_t kVKPDFSavedColour = 0;
constexpr int32_t kVKPDFSavedShadingAndPattern = 1;
constexpr int32_t kVKPDFSavedPartCount = 2;

// The kept copies of one part. All but the newest are held by saved states.
struct VKPDFSavedPart {
  uint64_t current = 0;              // the serial of the part as the state holds it
  uint64_t given = 0;                // the last serial given
  std::vector<uint64_t> serials;     // of each kept copy, oldest first
  std::vector<unsigned char> bytes;  // the kept copies
  std::vector<int64_t> ofState;      // the copy of each saved state
};

// An emptied list kept for the next page on the same thread, the largest
// offered: a page's object list and saved-state stack run to megabytes, and
// memory fresh from the system costs a fault for every 4 KB touched.
// How many saved graphics states a page's stack grows by at a time.
constexpr int64_t kVKPDFStateStackGrowth = 64;

class VKPDFSpareList {
 public:
  // Keeps lists of elementSize-byte elements that grow by growStep.
  VKPDFSpareList(int64_t elementSize, int64_t growStep)
      : elementSize_(elementSize), growStep_(growStep) {}
  VKPDFSpareList(const VKPDFSpareList &) = delete;
  VKPDFSpareList &operator=(const VKPDFSpareList &) = delete;
  ~VKPDFSpareList();

  // The kept list, emptied, or null.
  VKData *take();
  // Keeps the list (its elements already let go of) when nothing else holds
  // it, it grows as the kept kind does (a list made to stay small would
  // grow a page's list a few elements at a time), it is larger than the one
  // kept and at most kMostKeptBytes (the thread keeps it until it ends);
  // otherwise releases it.
  void offer(VKData *list);

 private:
  static constexpr int64_t kMostKeptBytes = int64_t{16} << 20;

  int64_t elementSize_;
  int64_t growStep_;
  VKData *list_ = nullptr;
};

struct VKPDFPageReading {
  VKPDFPageReading() = default;
  VKPDFPageReading(const VKPDFPageReading &) = delete;
  VKPDFPageReading &operator=(const VKPDFPageReading &) = delete;
  // Releases every list the reading holds; it takes the place of the page's
  // list-by-list releases (VKPDFReleaseEntryList and the like).
  ~VKPDFPageReading();

  VKData *resourceStack = nullptr;          // owned: VKPDFResources * (borrowed), innermost last
  VKPDFResources *formResources = nullptr;  // borrowed: of the form being run
  VKArray *paths = nullptr;                 // owned: the current path list
  VKPDFGraphicsState graphicsState;
  VKData *stateStack = nullptr;                     // owned: saved VKPDFGraphicsState blocks
  VKPDFSavedPart savedParts[kVKPDFSavedPartCount];  // what the saved states hold apart
  VKPDFCurrentObject currentObject;
  VKUniStr1024 actualText = {};
  VKUniStr1024 languageTag = {};
  int32_t languageNumber = 0;
  // The clipping text records of the text object being read (BT ... ET),
  // which clip from its ET on; -1 when none.
  int32_t clipTextFirst = -1;
  int32_t clipTextLast = -1;
};

// Kind 0, bounds empty, rotation, skew and shear offset 0, payload slots
// released (the payload release of the page loop and of form drawing,
// VKPDFReleasePayload), flag bits 0 ... 2 cleared.
void VKPDFResetCurrentObject(VKPDFCurrentObject *object);
// Releases the current object's payload, characters and XObject record and
// zeroes it.
void VKPDFClearCurrentObject(VKPDFCurrentObject *object);
// Releases every saved state of the stack (each owns its clip list), then
// the stack, which the next page's first q may take up again
// (VKPDFTakeSpareStateStack).
void VKPDFReleaseGraphicsStateStack(VKPDFPageReading *reading);
// An emptied saved-state stack of an earlier page, or null.
VKData *VKPDFTakeSpareStateStack();
// To be called by everything that changes the graphics state's colour
// (before or after the change, before the next q or Q).
inline void VKPDFColourChanged(VKPDFPageReading *reading) {
  VKPDFSavedPart &part = reading->savedParts[kVKPDFSavedColour];
  part.current = ++part.given;
}
// The same for a change that may touch the shading or the pattern too.
inline void VKPDFPaintChanged(VKPDFPageReading *reading) {
  VKPDFColourChanged(reading);
  VKPDFSavedPart &part = reading->savedParts[kVKPDFSavedShadingAndPattern];
  part.current = ++part.given;
}
