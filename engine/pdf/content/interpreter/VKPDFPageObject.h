#pragma once

// Page-object records: everything the content interpreter
// draws reaches page reconstruction as a list of these records, one list
// per page, from a start record (32767) to an end record (32766).
//
// A drawing object is assembled in the page's current object; the operator
// sets its kind (and bounds, paths, characters or image) and calls
// VKPDFEmitPageObject, which appends a record with the graphics-state values
// in force and clears what it moved.

#include <cstdint>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/content/interpreter/VKPDFImagePlacement.h"
#include "engine/pdf/content/interpreter/VKPDFPaint.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

class VKArray;
class VKData;
class VKObject;
struct VKPDFContext;
struct VKPDFXObject;

// Kinds of page objects.
enum VKPDFPageObjectKind : int32_t {
  kVKPDFObjectEmpty = 0,
  kVKPDFObjectPath = 256,
  kVKPDFObjectText = 512,
  kVKPDFObjectRectangle = 1024,
  kVKPDFObjectImage = 2048,
  kVKPDFObjectMerged = 4096,  // page reconstruction's own
  kVKPDFObjectAnnotationFrame = 8192,
  kVKPDFObjectPageEnd = kVKPDFPageEndKind,      // 32766
  kVKPDFObjectPageStart = kVKPDFPageStartKind,  // 32767
  kVKPDFObjectGroupStart = 32781,
  kVKPDFObjectGroupEnd = 32782,
  kVKPDFObjectAppearanceStart = 32787,
  kVKPDFObjectAppearanceEnd = 32788
};

// Line styles.
enum VKPDFLineStyle : int32_t {
  kVKPDFLineSolid = 0,
  kVKPDFLineDashed = 1,
  kVKPDFLineLongDashed = 2,
  kVKPDFLineIrregularDash = 3,
  kVKPDFLineDotted = 4
};

// Object flag bits.
constexpr uint32_t kVKPDFObjectFlagRectangle = 1u << 0;
constexpr uint32_t kVKPDFObjectFlagEvenOddFill = 1u << 1;
constexpr uint32_t kVKPDFObjectFlagEvenOddStroke = 1u << 2;
constexpr uint32_t kVKPDFObjectFlagEvenOddClip = 1u << 3;
constexpr uint32_t kVKPDFObjectFlagSharedClip = 1u << 4;
constexpr uint32_t kVKPDFObjectFlagAnnotation = 1u << 13;
constexpr uint32_t kVKPDFObjectFlagPatternFill = 1u << 14;
constexpr uint32_t kVKPDFObjectFlagPatternStroke = 1u << 15;
constexpr uint32_t kVKPDFObjectFlagSoftMask = 1u << 16;
constexpr uint32_t kVKPDFObjectFlagAlphaIsShape = 1u << 17;
constexpr uint32_t kVKPDFObjectFlagSoftMaskGroup = 1u << 22;
// A group start whose transparency group is composed first and then painted
// as one, at the marker's fill alpha and blend mode.
constexpr uint32_t kVKPDFObjectFlagTransparencyGroup = 1u << 20;
// The single image of a scanned page under recognised text.
constexpr uint32_t kVKPDFObjectFlagOCRImage = 1u << 23;
constexpr uint32_t kVKPDFObjectFlagKeepTab = 1u << 10;
constexpr uint32_t kVKPDFObjectFlagHidden = 1u << 24;
constexpr uint32_t kVKPDFObjectFlagAbsorbed = 1u << 25;
constexpr int32_t kVKPDFObjectFlagLineCapShift = 26;
constexpr int32_t kVKPDFObjectFlagLineJoinShift = 28;

// The largest line width a record carries.
constexpr double kVKPDFMaxLineWidth = 800.0;

struct VKPDFPageObject {
  void *modelObject;  // page reconstruction's
  int32_t index;
  int32_t secondaryKind;  // 512 for text runs placed by the table-cell builder
  int64_t reserved2[2];
  int32_t graphicsStateNumber;
  int32_t kind;
  int32_t savedKind;  // the kind before a step that can be undone hid it
  VKRect bounds;
  VKObject *payload[3];  // moved from the current object
  VKPDFPaint paint;
  double lineWidth;
  int32_t lineStyle;
  VKPDFTextRecord text;           // text records only
  VKPDFImagePlacement placement;  // image records only
  VKPDFObjectRef reservedRef;
  VKPDFObjectRef softMaskGroupRef;
  VKData *imageHolder;  // owned: one VKPDFXObject
  VKPDFXObject *image;  // inside imageHolder
  VKArray *paths;       // owned (retained when shared with the clip)
  VKArray *clipPaths;   // owned: page reconstruction's second path list
  // A drawn path's clip when that is one upright rectangle (page
  // coordinates); all zero when the path has no such clip.
  VKRect clipRectangle;
  int32_t reconstructionValue;
  int32_t renderingIntent;
  int32_t blendMode;
  int32_t placedItemNumber;
  int32_t annotationId;
  int32_t annotationAppearanceNumber;
  int32_t layerId;
  uint32_t objectFlags;
  double miterLimit;
  VKData *dashPattern;  // owned: one VKPDFDashPattern
  int64_t reconstructionFields[4];
  // 1 for an object drawn in marked content whose property list has a
  // drop-shadow /Style: the shadow of the object drawn after it.
  int32_t shadowStyle;
};

// Emits the page's current object. 0, or -108 when the list
// could not grow (the context's page-object error code is then set).
int32_t VKPDFEmitPageObject(VKPDFContext *context, VKPDFPage *page);
// Appends the page's end record (32766) unless the list already ends with
// one; when appending is impossible turns the last record into it.
void VKPDFEndPageObjects(VKPDFContext *context, VKPDFPage *page);
// Sets a stroked record's line style from its dash pattern.
void VKPDFClassifyDashPattern(VKPDFContext *context, VKPDFPageObject *record);
// Releases the record's owned lists and clears their slots (the page-object
// release, VKPDFPageObjectRelease).
void VKPDFReleasePageObject(VKPDFPageObject *record);
// Releases each record's owned lists, then the list; clears the slot
// (VKPDFPageObjectListRelease).
void VKPDFReleasePageObjectList(VKData **slot);
// The records of a list, and their count (0 for null).
VKPDFPageObject *VKPDFPageObjects(VKData *list);
int64_t VKPDFPageObjectCount(VKData *list);
