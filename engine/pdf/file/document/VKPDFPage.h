#pragma once

// The record of one PDF page: what its dictionary gave (number, boxes,
// rotation, resources, content), the object list its reading produced, and,
// only while its content is interpreted, the reading record (graphics state,
// drawing object being assembled).

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/file/document/VKPDFUnsetValues.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;
class VKPDFResources;

// One marked-content sequence of a page: at its EMC it takes the number of
// page objects emitted so far.
struct VKPDFMarkedContentRecord {
  int64_t objectCount = 0;
};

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

// Page marks.
constexpr uint8_t kVKPDFMarkInText = 0x1;
constexpr uint8_t kVKPDFMarkInlineImage = 0x2;
constexpr uint8_t kVKPDFMarkFigure = 0x4;
constexpr uint8_t kVKPDFMarkPlacedGraphic = 0x8;
constexpr uint8_t kVKPDFMarkPlacedPDF = 0x10;
constexpr uint8_t kVKPDFMarkArtifact = 0x20;

// Page flags.
constexpr uint8_t kVKPDFPageHasText = 0x1;

struct VKPDFPageReading;

// The turn a viewer shows a page with: a /Rotate that is a multiple of 90
// (450 or -90 as well) as 0, 90, 180 or 270; any other value as 0.
inline int32_t VKPDFShownRotation(int32_t rotation) {
  if (rotation % 90 != 0) return 0;
  return ((rotation % 360) + 360) % 360;
}

struct VKPDFPage {
  int32_t number = 0;  // 1-based
  double width = 0;    // trim width and height, points
  double height = 0;
  // [llx lly urx ury] as read: top = lly, left = llx, bottom = ury, right = urx.
  VKRect boxes[kVKPDFPageBoxCount];
  int32_t rotation = 0;  // /Rotate as written
  VKPDFObjectRef pageRef;
  VKPDFResources *resources = nullptr;  // owned (may be shared with other pages)
  VKData *annotations = nullptr;        // owned: VKPDFObjectRef
  VKData *contents = nullptr;           // owned: VKPDFObjectRef
  VKData *thumbnails = nullptr;         // owned: VKPDFObjectRef
  VKData *objects = nullptr;            // owned: VKPDFPageObject records
  VKPDFPageReading *reading = nullptr;  // owned: only while the content is read
  uint8_t loopFlags =
      0;  // the page marks (kVKPDFMark...); bits 0, 1, 2 and 5 cleared by the page loop
  int32_t loopValue = 0;
  uint8_t pageFlags = 0;  // kVKPDFPageHasText ...
  int32_t imageCount = 0;
  // Owned: VKPDFMarkedContentRecord. Page conversion has no record to give
  // when a marked-content sequence begins (no VKPDFMarkedContentRecordHook
  // is called), so the list stays null; EMC still
  // closes the last record of a list that is kept.
  VKData *markedContentRecords = nullptr;
};
