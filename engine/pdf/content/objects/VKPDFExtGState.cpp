/*
 * Reads graphics state parameter dictionaries into VKPDFExtGState records and merges one record
 * into another. VKPDFReadExtGState walks a dictionary, and readKey looks each key up in
 * kKeyHandlers, whose handler consumes the value and stores what is needed. A soft mask goes back
 * through the same walk and fills the same record, with a nesting count as its limit.
 * VKPDFApplyExtGState then copies the fields that are set, so the difference between zero and
 * unset matters throughout.
 */
#include "engine/pdf/content/objects/VKPDFExtGState.h"

#include <cstring>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// The row number is the blend mode code, so /Multiply is 1 and /Luminosity is 15, and moving a row
// changes the codes. The second column holds another name for the same code: /Compatible is 0,
// like /Normal.
constexpr const char *kBlendModeNames[][2] = {
    {"/Normal", "/Compatible"}, {"/Multiply", nullptr},   {"/Screen", nullptr},
    {"/Overlay", nullptr},      {"/SoftLight", nullptr},  {"/HardLight", nullptr},
    {"/ColorDodge", nullptr},   {"/ColorBurn", nullptr},  {"/Darken", nullptr},
    {"/Lighten", nullptr},      {"/Difference", nullptr}, {"/Exclusion", nullptr},
    {"/Hue", nullptr},          {"/Saturation", nullptr}, {"/Color", nullptr},
    {"/Luminosity", nullptr}};

template <typename T>
void applyIfSet(T *target, T source, T unset) {
  // Zero is a value like any other and overwrites the target; just the unset marker is passed
  // over.
  if (source != unset) *target = source;
}

void applyInteger(int32_t *target, int32_t source) {
  applyIfSet(target, source, kVKPDFUnsetInteger);
}
void applyReal(double *target, double source) { applyIfSet(target, source, kVKPDFUnsetReal); }

// The value of a transfer key: a name (also by reference) or an array.
void readTransfer(VKPDFContext *context, VKPDFExtGState *state, const char *flagName) {
  // Marked for any value at all. The two flags below single out a named value and are not cleared
  // here, so /TR /Identity followed by /TR2 /Default leaves both set.
  state->transfer = 1;
  VKPDFReadValueToken(context);
  if (VKPDFTokenIs(context, "[")) {
    // The "[" is already the current token, hence 0; callers still standing on the key pass 1.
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

// What the handlers share during one walk. The state belongs to the caller and is written through
// this pointer even though Reading itself is passed as const. The nesting is 0 for the graphics
// state dictionary and one more for each soft mask inside it.
struct Reading {
  VKPDFExtGState *state;
  int32_t nesting;
};

void readDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data);

// /SMask /None ends any soft mask, its group too: the forms and images take
// a group mark as a soft mask, and one left from an earlier state would keep
// them masked.
void clearSoftMask(VKPDFExtGState *state) {
  // Zero, not unset: VKPDFApplyExtGState copies a zero, so the end of the mask reaches the target,
  // while an unset field would leave the target's old mask in force.
  state->softMask = 0;
  state->softMaskGroup = 0;
}

void readSoftMask(VKPDFContext *context, const Reading *reading) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "/None")) {
    clearSoftMask(reading->state);
  } else if (VKPDFTokenIsNumber(context) || VKPDFTokenIs(context, "<<")) {
    // A soft-mask dictionary, referenced or inline, is read into this same
    // record: its /S, /G, /BC and /TR land in the record's fields. Only a
    // reference marks the soft mask; an inline dictionary shows through its
    // group (/G), which the image and form handling take as a soft mask too.
    if (VKPDFTokenIsNumber(context)) reading->state->softMask = 1;
    // The mask dictionaries read have nesting 1 to 8. One met at nesting 8 is not read, though a
    // referenced one has already been marked in softMask.
    if (reading->nesting >= kMaxSoftMaskNesting) {
      if (VKPDFTokenIs(context, "<<")) VKPDFSkipDictionary(context, 0);
      return;
    }
    Reading inner{reading->state, reading->nesting + 1};
    VKPDFForEachReference(context, readDictionary, &inner, 0);
  }
}

// One handler per key, the key the current token.
void readTypeKey(VKPDFContext *context, const Reading *) { VKPDFReadValueToken(context); }

// The first name stays: a record that already has one keeps it, but the token is consumed either
// way.
void readName(VKPDFContext *context, const Reading *reading) {
  VKPDFNextToken(context);
  if (reading->state->header.name[0] == 0)
    VKPDFTokenToResourceName(context, reading->state->header.name);
}

void readLineWidth(VKPDFContext *context, const Reading *reading) {
  reading->state->lineWidth = VKPDFReadReal(context);
}
void readLineCap(VKPDFContext *context, const Reading *reading) {
  reading->state->lineCap = VKPDFReadInteger(context);
}
void readLineJoin(VKPDFContext *context, const Reading *reading) {
  reading->state->lineJoin = VKPDFReadInteger(context);
}
void readMiterLimit(VKPDFContext *context, const Reading *reading) {
  reading->state->miterLimit = VKPDFReadReal(context);
}
// For values of a single token, which moving on by one passes over. Values that can be compound go
// through skipObjectValue instead.
void skipToken(VKPDFContext *context, const Reading *) { VKPDFNextToken(context); }
void readFlatness(VKPDFContext *context, const Reading *reading) {
  reading->state->flatness = VKPDFReadReal(context);
}
void readSmoothness(VKPDFContext *context, const Reading *reading) {
  reading->state->smoothness = VKPDFReadReal(context);
}
void readStrokeOverprint(VKPDFContext *context, const Reading *reading) {
  reading->state->strokeOverprint = VKPDFReadBoolean(context);
}
void readFillOverprint(VKPDFContext *context, const Reading *reading) {
  reading->state->fillOverprint = VKPDFReadBoolean(context);
}
void readOverprintMode(VKPDFContext *context, const Reading *reading) {
  reading->state->overprintMode = VKPDFReadInteger(context);
}
void readStrokeOpacity(VKPDFContext *context, const Reading *reading) {
  reading->state->strokeOpacity = VKPDFReadReal(context);
}
void readFillOpacity(VKPDFContext *context, const Reading *reading) {
  reading->state->fillOpacity = VKPDFReadReal(context);
}

void readBlendMode(VKPDFContext *context, const Reading *reading) {
  VKPDFReadValueToken(context);
  const int32_t mode = VKPDFBlendModeForToken(context);
  // An unknown name gives -1 and leaves blendMode as it was. No mode is picked out of an array
  // either.
  if (mode >= 0) {
    reading->state->blendMode = mode;
  } else if (VKPDFTokenIs(context, "[")) {
    // An array of blend modes (a list of choices) is passed over whole.
    VKPDFSkipArray(context, 0);
  }
}

void readStrokeAdjustment(VKPDFContext *context, const Reading *reading) {
  reading->state->strokeAdjustment = VKPDFReadBoolean(context);
}

// A value that may be a reference, which is read and dropped.
void dropReference(VKPDFContext *context, const Reading *) {
  VKPDFNextToken(context);
  // A name such as /Default is a single token and has been consumed by now, so just a reference
  // needs more reading.
  if (VKPDFTokenIsNumber(context)) {
    VKPDFObjectRef dropped;
    VKPDFReadObjectRef(context, &dropped);
  }
}

void readAlphaIsShape(VKPDFContext *context, const Reading *reading) {
  reading->state->alphaIsShape = VKPDFReadBoolean(context);
}
// Serves /None standing where a key is expected. It has no value, so no token is read.
void readNoSoftMask(VKPDFContext *, const Reading *reading) { clearSoftMask(reading->state); }

// The backdrop color is consumed but not stored, whether it is a reference or an array such as [0
// 0 0].
void readBackdropColor(VKPDFContext *context, const Reading *) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFObjectRef dropped;
    VKPDFReadObjectRef(context, &dropped);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  }
}

void readSoftMaskGroup(VKPDFContext *context, const Reading *reading) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    // The reference and its mark are set together. The mark tells whether the reference means
    // anything, because clearing a mask resets the mark and leaves the reference behind.
    VKPDFReadObjectRef(context, &reading->state->softMaskGroupRef);
    reading->state->softMaskGroup = 1;
  }
}

void readSoftMaskSubtype(VKPDFContext *context, const Reading *reading) {
  VKPDFNextToken(context);
  // Any other subtype leaves the field unchanged.
  if (VKPDFTokenIs(context, "/Luminosity")) {
    reading->state->softMaskSubtype = kVKPDFSoftMaskLuminosity;
  } else if (VKPDFTokenIs(context, "/Alpha")) {
    reading->state->softMaskSubtype = kVKPDFSoftMaskAlpha;
  }
}

void readTextKnockout(VKPDFContext *context, const Reading *reading) {
  reading->state->textKnockout = VKPDFReadBoolean(context);
}
// The name passed on is the one value this key flags: /TR recognizes /Identity and /TR2 recognizes
// /Default. The other way round, as in /TR2 /Identity, sets transfer alone.
void readTransferKey(VKPDFContext *context, const Reading *reading) {
  readTransfer(context, reading->state, "/Identity");
}
void readTransfer2(VKPDFContext *context, const Reading *reading) {
  readTransfer(context, reading->state, "/Default");
}
void skipObjectValue(VKPDFContext *context, const Reading *) { VKPDFSkipObjectValue(context); }

// One table serves both graphics state and soft-mask dictionaries, which is why /S, /G and /BC
// stand among the rest. Case matters: /OP and /CA are for strokes, /op and /ca for fills. A
// handler has to leave the key's value consumed, or the walk would go on in the middle of it.
constexpr VKPDFKeyHandler<const Reading> kKeyHandlers[] = {
    {"/Type", readTypeKey},
    {"/Subtype", readTypeKey},
    {"/Name", readName},
    {"w", readLineWidth},
    {"/LW", readLineWidth},
    {"/LC", readLineCap},
    {"/LJ", readLineJoin},
    {"/ML", readMiterLimit},
    {"/RI", skipToken},
    {"/FL", readFlatness},
    {"/SM", readSmoothness},
    {"/OP", readStrokeOverprint},
    {"/op", readFillOverprint},
    {"/OPM", readOverprintMode},
    {"/CA", readStrokeOpacity},
    {"/ca", readFillOpacity},
    {"/BM", readBlendMode},
    {"/SA", readStrokeAdjustment},
    {"/BG", dropReference},
    {"/BG2", dropReference},
    {"/UCR", dropReference},
    {"/UCR2", dropReference},
    {"/AIS", readAlphaIsShape},
    {"/SMask", readSoftMask},
    {"/SMASK", readSoftMask},
    {"/None", readNoSoftMask},
    {"/BC", readBackdropColor},
    {"/G", readSoftMaskGroup},
    {"/S", readSoftMaskSubtype},
    {"/TK", readTextKnockout},
    {"/TR", readTransferKey},
    {"/TransferFunction", readTransferKey},
    {"/TR2", readTransfer2},
    {"/HT", skipObjectValue},
    {"/HT2", skipObjectValue},
    {"/HTP", skipObjectValue},
    {"/CALS_TR2", skipObjectValue},
    {"/CALS_TK", skipObjectValue},
    {"/CALS_BM", skipObjectValue},
    {"/CALS_SMask", skipObjectValue},
    {"/XMask", skipObjectValue},
    {"/CALS_ca", skipToken},
    {"/CALS_CA", skipToken},
    {"/CALS_AIS", skipToken},
    {"/XA", skipToken},
    {"/AAPL:AA", skipToken},
    {"/xa", skipToken},
    {"/XIS", skipToken},
    {"/XM", skipToken},
    {"/XK", skipToken},
    {"/UseBlackPtComp", skipToken},
};

// Handles one key; any other key's value is passed over.
bool readKey(VKPDFContext *context, const Reading *reading) {
  // A key that is not in the table still needs its value skipped, or its tokens would be read as
  // keys.
  if (!VKPDFReadTableKey(kKeyHandlers, context, reading)) VKPDFSkipValue(context);
  return true;
}

// The untyped data lets this function serve as the callback for references. It must point to a
// Reading, unlike the data of VKPDFReadExtGState, which is the state record itself.
void readDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  const auto *reading = static_cast<const Reading *>(data);
  VKPDFWalkDictionary(context, ref,
                      [reading](VKPDFContext *walking) { return readKey(walking, reading); });
}

}  // namespace

void VKPDFExtGStateInit(VKPDFExtGState *state) { *state = VKPDFExtGState(); }

// Sets the values a page starts with, field by field; unlike VKPDFExtGStateInit, it leaves the
// name and the soft-mask group reference alone. The zeros are real values and will overwrite when
// this record is applied, whereas the opacities, the blend mode and the scale stay unset and will
// not.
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

// Lays source over target. With a target line width of 2, an unset source width leaves 2 and a
// source width of 0 gives 0. The name is the exception: it is copied even when it is empty.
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
  // A dash count of 0 is treated like unset here, so the target keeps its own dash.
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
  // The mark decides for both fields, so the target cannot end up with a new mark and an old
  // reference. A mark of 0, as /SMask /None leaves it, is copied too and ends the target's group.
  if (source->softMaskGroup != kVKPDFUnsetInteger) {
    target->softMaskGroup = source->softMaskGroup;
    target->softMaskGroupRef = source->softMaskGroupRef;
  }
  applyReal(&target->accumulatedOpacity, source->accumulatedOpacity);
  applyInteger(&target->inheritedBlendMode, source->inheritedBlendMode);
}

// Here data is the record to fill. Fields whose keys do not occur are not touched, so the caller
// has to initialize the record first.
void VKPDFReadExtGState(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  Reading reading{static_cast<VKPDFExtGState *>(data), 0};
  readDictionary(context, ref, &reading);
}

// Compares the current token without moving on, which lets readBlendMode go on to test the same
// token for "[".
int32_t VKPDFBlendModeForToken(const VKPDFContext *context) {
  int32_t code = 0;
  for (const auto &names : kBlendModeNames) {
    for (const char *name : names) {
      if (name != nullptr && VKPDFTokenIs(context, name)) return code;
    }
    // Counted once per row, not per name, so that both names of a row give the same code.
    ++code;
  }
  return -1;
}
