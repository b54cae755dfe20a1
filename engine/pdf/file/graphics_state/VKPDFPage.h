#pragma once

// The record of one PDF page being read: what its dictionary gave (number,
// boxes, rotation, resources, content) and, while its content is
// interpreted, the graphics state and the drawing object being assembled.

#include <cstdint>

#include "engine/foundation/VKArray.h"
#include "engine/foundation/VKData.h"
#include "engine/foundation/VKMatrix.h"
#include "engine/foundation/VKPoint.h"
#include "engine/foundation/VKRect.h"
#include "engine/foundation/VKUniStr.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/content/objects/VKPDFPropertyList.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/graphics_state/VKPDFUnsetValues.h"
#include "engine/pdf/content/interpreter/VKPDFColourState.h"
#include "engine/pdf/content/interpreter/VKPDFImagePlacement.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;
class VKPDFResources;


// Page object kinds that mark the start and the end of a page.
constexpr int32_t kVKPDFPageStartKind = 32767;
constexpr int32_t kVKPDFPageEndKind = 32766;

// The page boxes in the order the record holds them.
enum VKPDFPageBox : int32_t {
  kVKPDFMediaBox = 0,
  kVKPDFArtBox = 1,
  kVKPDFTrimBox = 2,
  kVKPDFCropBox = 3,
  kVKPDFBleedBox = 4,
  kVKPDFRectBox = 5,
  kVKPDFPageBoxCount = 6
};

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

// Clip flags.
constexpr int32_t kVKPDFClipGeneral = 1;
constexpr int32_t kVKPDFClipEvenOdd = 2;
constexpr int32_t kVKPDFClipRectangle = 4;

// The graphics state: one block that q copies whole onto the stack and Q
// copies back. Trivially copyable; the clip list is owned by
// each level (q gives the copy its own list of the same paths); the other
// pointers inside the parts are borrowed from the resource caches.
struct VKPDFGraphicsState {
  int32_t saveCounter = 0;
  VKMatrix ctm;
  VKMatrix pageMatrix;  // the base matrix: PDF space to top-down page space
  VKMatrix formMatrix;  // the top-level CTM, copied by cm outside forms
  VKPoint currentPoint;
  VKArray *clipPaths = nullptr;  // owned list of VKPath
  int32_t clipFlags = 0;
  double rectRotation = 0;  // of the last rectangle's CTM, snapped
  double rectSkew = 0;
  uint16_t paintFlags = 0;         // kVKPDFState...
  double ctmRotation = 0;          // raw angle of the CTM (cm, sh)
  VKPDFExtGState parameters = {};  // line, dash, transparency, CTM scale
  VKPDFColourState colour = {};
  VKPDFProperties properties = {};  // marked-content property list
  VKPDFTextState text = {};
};

// Page marks.
constexpr uint8_t kVKPDFMarkInText = 0x1;
constexpr uint8_t kVKPDFMarkInlineImage = 0x2;
constexpr uint8_t kVKPDFMarkFigure = 0x4;
constexpr uint8_t kVKPDFMarkPlacedGraphic = 0x8;
constexpr uint8_t kVKPDFMarkPlacedPDF = 0x10;
constexpr uint8_t kVKPDFMarkArtifact = 0x20;

// Page flags.
constexpr uint8_t kVKPDFPageHasText = 0x1;

struct VKPDFPage {
  int32_t number = 0;  // 1-based
  double width = 0;    // trim width and height, points
  double height = 0;
  // [llx lly urx ury] as read: top = lly, left = llx, bottom = ury, right = urx.
  VKRect boxes[kVKPDFPageBoxCount];
  int32_t rotation = 0;  // /Rotate as written
  VKPDFObjectRef pageRef;
  VKPDFResources *resources = nullptr;      // owned (may be shared with other pages)
  VKData *annotations = nullptr;            // owned: VKPDFObjectRef
  VKData *contents = nullptr;               // owned: VKPDFObjectRef
  VKData *thumbnails = nullptr;             // owned: VKPDFObjectRef
  VKData *resourceStack = nullptr;          // owned: VKPDFResources * (borrowed), innermost last
  VKPDFResources *formResources = nullptr;  // borrowed: of the form being run
  VKData *objects = nullptr;                // owned: VKPDFPageObject records
  VKArray *paths = nullptr;                 // owned: the current path list
  VKPDFGraphicsState graphicsState;
  VKData *stateStack = nullptr;  // owned: saved VKPDFGraphicsState blocks
  VKPDFCurrentObject currentObject;
  uint8_t loopFlags =
      0;  // the page marks (kVKPDFMark...); bits 0, 1, 2 and 5 cleared by the page loop
  int32_t loopValue = 0;
  uint8_t pageFlags = 0;  // kVKPDFPageHasText ...
  int32_t imageCount = 0;
  VKData *markedContentRecords = nullptr;  // owned; no producer of records yet
  VKUniStr1024 actualText = {};
  VKUniStr1024 languageTag = {};
  int32_t languageNumber = 0;
};

// Prepares the page's graphics state from its rotation and trim box, copies
// the page and initial matrices into the context, and gives the parameters,
// colours and text state their start values.
void VKPDFInitPageState(VKPDFContext *context, VKPDFPage *page);
// Kind 0, bounds empty, rotation, skew and shear offset 0, payload slots
// released, flag bits 0 ... 2 cleared.
void VKPDFResetCurrentObject(VKPDFCurrentObject *object);
// Releases the current object's payload, characters and XObject record and
// zeroes it.
void VKPDFClearCurrentObject(VKPDFCurrentObject *object);
// Releases the graphics state's clip list and every saved state of the
// stack (each owns its clip list), then the stack.
void VKPDFReleaseGraphicsStateStack(VKPDFPage *page);
// Copies a page record: the boxes, rotation and number, and new references
// to the lists it holds (each list is shared, retained once more).
void VKPDFPageCopy(VKPDFPage *destination, const VKPDFPage *source);
// Releases every list the page holds; the record keeps its boxes.
void VKPDFPageReleaseObjects(VKPDFPage *page);
