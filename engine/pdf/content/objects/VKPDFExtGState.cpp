#include "engine/pdf/content/objects/VKPDFExtGState.h"

#include <cstring>

#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

constexpr const char *kBlendModeNames[][2] = {
    {"/Normal", "/Compatible"}, {"/Multiply", nullptr},   {"/Screen", nullptr},
    {"/Overlay", nullptr},      {"/SoftLight", nullptr},  {"/HardLight", nullptr},
    {"/ColorDodge", nullptr},   {"/ColorBurn", nullptr},  {"/Darken", nullptr},
    {"/Lighten", nullptr},      {"/Difference", nullptr}, {"/Exclusion", nullptr},
    {"/Hue", nullptr},          {"/Saturation", nullptr}, {"/Color", nullptr},
    {"/Luminosity", nullptr}};

template <typename T>
void applyIfSet(T *target, T source, T unset) {
  if (source != unset) *target = source;
}

void applyInteger(int32_t *target, int32_t source) {
  applyIfSet(target, source, kVKPDFUnsetInteger);
}
void applyReal(double *target, double source) { applyIfSet(target, source, kVKPDFUnsetReal); }

// The value of a transfer key: a name (also by reference) or an array.
void readTransfer(VKPDFContext *context, VKPDFExtGState *state, const char *flagName) {
  state->transfer = 1;
  VKPDFReadValueToken(context);
  if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  } else if (VKPDFTokenIs(context, flagName)) {
    if (strcmp(flagName, "/Identity") == 0) {
      state->transferIdentity = 1;
    } else {
      state->transferDefault = 1;
    }
  }
}

// Soft-mask dictionaries inside soft-mask dictionaries read at most this deep;
// deeper inline ones are skipped, so hostile nesting cannot exhaust the stack.
constexpr int32_t kMaxSoftMaskNesting = 8;

struct Reading {
  VKPDFExtGState *state;
  int32_t nesting;
};

void readDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data);

void readSoftMask(VKPDFContext *context, const Reading *reading) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "/None")) {
    reading->state->softMask = 0;
  } else if (VKPDFTokenIsNumber(context) || VKPDFTokenIs(context, "<<")) {
    // A soft-mask dictionary, referenced or inline, is read into this same
    // record: its /S, /G, /BC and /TR land in the record's fields.
    reading->state->softMask = 1;
    if (reading->nesting >= kMaxSoftMaskNesting) {
      if (VKPDFTokenIs(context, "<<")) VKPDFSkipDictionary(context, 0);
      return;
    }
    Reading inner{reading->state, reading->nesting + 1};
    VKPDFForEachReference(context, readDictionary, &inner, 0);
  }
}

bool readKey(VKPDFContext *context, const Reading *reading) {
  VKPDFExtGState *state = reading->state;
  if (VKPDFTokenIsAnyOf(context, {"/Type", "/Subtype"})) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "/Name")) {
    VKPDFNextToken(context);
    if (state->header.name[0] == 0) VKPDFTokenToResourceName(context, state->header.name);
  } else if (VKPDFTokenIsAnyOf(context, {"w", "/LW"})) {
    state->lineWidth = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/LC")) {
    state->lineCap = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/LJ")) {
    state->lineJoin = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/ML")) {
    state->miterLimit = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/RI")) {
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/FL")) {
    state->flatness = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/SM")) {
    state->smoothness = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/OP")) {
    state->strokeOverprint = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/op")) {
    state->fillOverprint = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/OPM")) {
    state->overprintMode = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/CA")) {
    state->strokeOpacity = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/ca")) {
    state->fillOpacity = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/BM")) {
    VKPDFReadValueToken(context);
    const int32_t mode = VKPDFBlendModeForToken(context);
    if (mode >= 0) {
      state->blendMode = mode;
    } else if (VKPDFTokenIs(context, "[")) {
      // An array of blend modes (a list of choices) is passed over whole.
      VKPDFSkipArray(context, 0);
    }
  } else if (VKPDFTokenIs(context, "/SA")) {
    state->strokeAdjustment = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/BG", "/BG2", "/UCR", "/UCR2"})) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef dropped;
      VKPDFReadObjectRef(context, &dropped);
    }
  } else if (VKPDFTokenIs(context, "/AIS")) {
    state->alphaIsShape = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/SMask", "/SMASK"})) {
    readSoftMask(context, reading);
  } else if (VKPDFTokenIs(context, "/None")) {
    state->softMask = 0;
  } else if (VKPDFTokenIs(context, "/BC")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef dropped;
      VKPDFReadObjectRef(context, &dropped);
    } else if (VKPDFTokenIs(context, "[")) {
      VKPDFSkipArray(context, 0);
    }
  } else if (VKPDFTokenIs(context, "/G")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFReadObjectRef(context, &state->softMaskGroupRef);
      state->softMaskGroup = 1;
    }
  } else if (VKPDFTokenIs(context, "/S")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "/Luminosity")) {
      state->softMaskSubtype = kVKPDFSoftMaskLuminosity;
    } else if (VKPDFTokenIs(context, "/Alpha")) {
      state->softMaskSubtype = kVKPDFSoftMaskAlpha;
    }
  } else if (VKPDFTokenIs(context, "/TK")) {
    state->textKnockout = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/TR", "/TransferFunction"})) {
    readTransfer(context, state, "/Identity");
  } else if (VKPDFTokenIs(context, "/TR2")) {
    readTransfer(context, state, "/Default");
  } else if (VKPDFTokenIsAnyOf(context, {"/HT", "/HT2", "/HTP", "/CALS_TR2", "/CALS_TK", "/CALS_BM",
                                         "/CALS_SMask", "/XMask"})) {
    VKPDFSkipObjectValue(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/CALS_ca", "/CALS_CA", "/CALS_AIS", "/XA", "/AAPL:AA",
                                         "/xa", "/XIS", "/XM", "/XK", "/UseBlackPtComp"})) {
    VKPDFNextToken(context);
  } else {
    VKPDFSkipValue(context);
  }
  return true;
}

void readDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  const auto *reading = static_cast<const Reading *>(data);
  VKPDFWalkDictionary(context, ref,
                      [reading](VKPDFContext *walking) { return readKey(walking, reading); });
}

}  // namespace

void VKPDFExtGStateInit(VKPDFExtGState *state) { *state = VKPDFExtGState(); }

void VKPDFGraphicsParamsDefaults(VKPDFExtGState *state) {
  state->strokeAdjustment = 0;
  state->ctmScale = kVKPDFUnsetReal;
  state->lineWidth = 1.0;
  state->lineCap = 0;
  state->lineJoin = 0;
  state->miterLimit = 4.0;
  state->flatness = 0;
  state->smoothness = 0;
  state->dash.count = 0;
  state->fillOpacity = kVKPDFUnsetReal;
  state->fillOverprint = 0;
  state->secondFillFlag = 0;
  state->strokeOpacity = kVKPDFUnsetReal;
  state->strokeOverprint = 0;
  state->secondStrokeFlag = 0;
  state->overprintMode = 0;
  state->renderingIntent = 0;
  state->alphaIsShape = 0;
  state->blendMode = kVKPDFUnsetInteger;
  state->softMask = 0;
  state->softMaskSubtype = 0;
  state->textKnockout = 0;
  state->transfer = 0;
  state->transferIdentity = 0;
  state->transferDefault = 0;
  state->softMaskGroup = 0;
  state->accumulatedOpacity = kVKPDFUnsetReal;
  state->inheritedBlendMode = 0;
}

void VKPDFApplyExtGState(VKPDFExtGState *target, const VKPDFExtGState *source) {
  memcpy(target->header.name, source->header.name, sizeof target->header.name);
  applyInteger(&target->strokeAdjustment, source->strokeAdjustment);
  applyReal(&target->ctmScale, source->ctmScale);
  applyReal(&target->lineWidth, source->lineWidth);
  applyInteger(&target->lineCap, source->lineCap);
  applyInteger(&target->lineJoin, source->lineJoin);
  applyReal(&target->miterLimit, source->miterLimit);
  applyReal(&target->flatness, source->flatness);
  applyReal(&target->smoothness, source->smoothness);
  if (source->dash.count != kVKPDFUnsetInteger && source->dash.count != 0)
    target->dash = source->dash;
  applyReal(&target->fillOpacity, source->fillOpacity);
  applyInteger(&target->fillOverprint, source->fillOverprint);
  applyInteger(&target->secondFillFlag, source->secondFillFlag);
  applyReal(&target->strokeOpacity, source->strokeOpacity);
  applyInteger(&target->strokeOverprint, source->strokeOverprint);
  applyInteger(&target->secondStrokeFlag, source->secondStrokeFlag);
  applyInteger(&target->overprintMode, source->overprintMode);
  applyInteger(&target->renderingIntent, source->renderingIntent);
  applyInteger(&target->alphaIsShape, source->alphaIsShape);
  applyInteger(&target->blendMode, source->blendMode);
  applyInteger(&target->softMask, source->softMask);
  applyInteger(&target->softMaskSubtype, source->softMaskSubtype);
  applyInteger(&target->textKnockout, source->textKnockout);
  applyInteger(&target->transfer, source->transfer);
  applyInteger(&target->transferIdentity, source->transferIdentity);
  applyInteger(&target->transferDefault, source->transferDefault);
  if (source->softMaskGroup != kVKPDFUnsetInteger) {
    target->softMaskGroup = source->softMaskGroup;
    target->softMaskGroupRef = source->softMaskGroupRef;
  }
  applyReal(&target->accumulatedOpacity, source->accumulatedOpacity);
  applyInteger(&target->inheritedBlendMode, source->inheritedBlendMode);
}

void VKPDFReadExtGState(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  Reading reading{static_cast<VKPDFExtGState *>(data), 0};
  readDictionary(context, ref, &reading);
}

int32_t VKPDFBlendModeForToken(const VKPDFContext *context) {
  int32_t code = 0;
  for (const auto &names : kBlendModeNames) {
    for (const char *name : names) {
      if (name != nullptr && VKPDFTokenIs(context, name)) return code;
    }
    ++code;
  }
  return -1;
}
