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
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;
class VKPDFResources;

// Unset markers of graphics-state parameter fields.
constexpr int32_t kVKPDFUnsetInteger = 2147483647;
constexpr double kVKPDFUnsetReal = 2147483647.0;
// A coordinate that is not known yet (no current point).
constexpr double kVKPDFNoCoordinate = -2147483647.0;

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

// The drawing object being assembled.
struct VKPDFCurrentObject {
  int32_t kind = 0;
  VKRect bounds;
  double rotation = 0;
  double skew = 0;
  VKObject *payload = nullptr;  // owned
  VKPDFCurrentObject *link = nullptr;  // borrowed
  uint8_t flags = 0;  // bits 0 ... 2 cleared by the reset
};

struct VKPDFGraphicsState {
  VKMatrix ctm;
  VKMatrix pageMatrix;  // PDF space to top-down page space
  VKMatrix formMatrix;
  VKPoint currentPoint;
  VKArray *clipPaths = nullptr;  // owned list of VKPath
};

struct VKPDFPage {
  int32_t number = 0;  // 1-based
  double width = 0;    // trim width and height, points
  double height = 0;
  // [llx lly urx ury] as read: top = lly, left = llx, bottom = ury, right = urx.
  VKRect boxes[kVKPDFPageBoxCount];
  int32_t rotation = 0;  // /Rotate as written
  VKPDFObjectRef pageRef;
  VKPDFResources *resources = nullptr;  // owned (may be shared with other pages)
  VKData *annotations = nullptr;   // owned: VKPDFObjectRef
  VKData *contents = nullptr;      // owned: VKPDFObjectRef
  VKData *thumbnails = nullptr;    // owned: VKPDFObjectRef
  VKData *resourceStack = nullptr; // owned: VKData * (resource lists), innermost last
  VKData *objects = nullptr;       // owned: emitted page objects
  VKArray *paths = nullptr;        // owned: the current path list
  VKPDFGraphicsState graphicsState;
  VKPDFCurrentObject currentObject;
  uint8_t loopFlags = 0;  // bits 0, 1, 2, 5 and 6 cleared by the page loop
  int32_t loopValue = 0;
};

// Prepares the page's graphics state from its rotation and trim box and
// copies the page and initial matrices into the context.
void VKPDFInitPageState(VKPDFContext *context, VKPDFPage *page);
// Kind 0, bounds empty, rotation and skew 0, flag bits 0 ... 2 cleared.
void VKPDFResetCurrentObject(VKPDFCurrentObject *object);
// Releases the current object's payload and zeroes it.
void VKPDFClearCurrentObject(VKPDFCurrentObject *object);
// Copies a page record: the boxes, rotation and number, and new references
// to the lists it holds (each list is shared, retained once more).
void VKPDFPageCopy(VKPDFPage *destination, const VKPDFPage *source);
// Releases every list the page holds; the record keeps its boxes.
void VKPDFPageReleaseObjects(VKPDFPage *page);
