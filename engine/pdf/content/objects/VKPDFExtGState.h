#pragma once

// Graphics-state parameters: both a cached /ExtGState resource and the
// parameter block of the graphics state itself. Every parameter starts
// unset (kVKPDFUnsetInteger, kVKPDFUnsetReal); applying a record copies only
// the fields it has set.

#include <cstdint>

#include "engine/pdf/content/objects/VKPDFResourceRecord.h"
#include "engine/pdf/file/document/VKPDFUnsetValues.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;

// Entries a dash pattern holds; further ones are dropped.
constexpr int32_t kVKPDFMaxDashEntries = 32;

struct VKPDFDashPattern {
  int32_t count = kVKPDFUnsetInteger;
  double lengths[kVKPDFMaxDashEntries] = {};
  double phase = 0;
};

// Soft-mask subtypes.
constexpr int32_t kVKPDFSoftMaskLuminosity = 1;
constexpr int32_t kVKPDFSoftMaskAlpha = 2;

struct VKPDFExtGState {
  // Its resources are never filled for these records.
  VKPDFResourceRecordHeader header = {};

  int32_t strokeAdjustment = kVKPDFUnsetInteger;
  double ctmScale = kVKPDFUnsetReal;  // written by cm
  double lineWidth = kVKPDFUnsetReal;
  int32_t lineCap = kVKPDFUnsetInteger;
  int32_t lineJoin = kVKPDFUnsetInteger;
  double miterLimit = kVKPDFUnsetReal;
  double flatness = kVKPDFUnsetReal;
  double smoothness = kVKPDFUnsetReal;
  VKPDFDashPattern dash;  // set by the d operator only
  double fillOpacity = kVKPDFUnsetReal;
  int32_t fillOverprint = kVKPDFUnsetInteger;
  int32_t secondFillFlag = kVKPDFUnsetInteger;
  double strokeOpacity = kVKPDFUnsetReal;
  int32_t strokeOverprint = kVKPDFUnsetInteger;
  int32_t secondStrokeFlag = kVKPDFUnsetInteger;
  int32_t overprintMode = kVKPDFUnsetInteger;
  int32_t renderingIntent = kVKPDFUnsetInteger;  // set by ri and inline /RI only
  int32_t alphaIsShape = kVKPDFUnsetInteger;
  int32_t blendMode = kVKPDFUnsetInteger;  // 0 ... 15
  int32_t softMask = kVKPDFUnsetInteger;   // 1 a soft mask, 0 /None
  int32_t softMaskSubtype = kVKPDFUnsetInteger;
  int32_t textKnockout = kVKPDFUnsetInteger;
  int32_t transfer = kVKPDFUnsetInteger;
  int32_t transferIdentity = kVKPDFUnsetInteger;
  int32_t transferDefault = kVKPDFUnsetInteger;
  int32_t softMaskGroup = kVKPDFUnsetInteger;
  VKPDFObjectRef softMaskGroupRef;
  double accumulatedOpacity = kVKPDFUnsetReal;  // fill opacity through nested forms
  int32_t inheritedBlendMode = kVKPDFUnsetInteger;
  int32_t textClipMode = 0;  // 7 after Tr 7; never unset
};

// Every parameter unset, the header and the text clip mode cleared.
void VKPDFExtGStateInit(VKPDFExtGState *state);
// The start values of a page's current parameters: line width 1, miter
// limit 4, the alphas, the matrix scale and the blend mode unset, every other
// parameter 0. The name, the object reference, the dash lengths, the
// soft-mask group reference and the text clip mode keep their values.
void VKPDFGraphicsParamsDefaults(VKPDFExtGState *state);
// Copies the source's name and every field it has set into the target; the
// dash pattern only when its count is set and not 0, the soft-mask group
// with its reference only when the flag is set. The object reference, the
// resources and the text clip mode stay.
void VKPDFApplyExtGState(VKPDFExtGState *target, const VKPDFExtGState *source);
// Reads one graphics-state parameter dictionary into the record (null ref:
// an inline dictionary at the current "<<"); absent keys keep their fields.
// data: the VKPDFExtGState. The callback form of VKPDFForEachReference.
void VKPDFReadExtGState(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// The blend-mode code (0 ... 15) of the name at the token; -1 for any other
// token.
int32_t VKPDFBlendModeForToken(const VKPDFContext *context);
