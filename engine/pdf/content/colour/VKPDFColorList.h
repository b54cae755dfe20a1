#pragma once

// The document's colour list: every colour a drawing object, a colour space
// or a shading uses is classified (standard swatches, process colours, spot
// colours renamed through the spot-colour libraries) and entered once; a
// colour already there is recognised by name, by values or as a tint of a
// listed colour and gets that entry's index. Page reconstruction turns the
// entries into the document's swatches.

#include <cstdint>

#include "engine/pdf/content/colour/VKPDFColorEntry.h"

struct VKPDFContext;

// Tolerances of the value comparisons, in 16-bit units: near (2.5 %) and
// within 1 %.
constexpr double kVKPDFColorNearTolerance = 1638.375;
constexpr double kVKPDFColorPercentTolerance = 655.35;
// Tints at or below this make any colour Paper.
constexpr double kVKPDFPaperTint = 0.0125;
// Ratios of a tint match lie this close to one another.
constexpr double kVKPDFTintRatioTolerance = 0.025;
// Unnamed Lab colours closer than this (CIE 1976 colour difference) are one
// colour.
constexpr double kVKPDFLabDifferenceTolerance = 1.0;

// Standard name kinds of VKPDFIsStandardColorName.
enum VKPDFStandardNameKind : int32_t {
  kVKPDFNameWhite = 0,
  kVKPDFNameBlack = 1,
  kVKPDFNameRed = 2,
  kVKPDFNameGreen = 3,
  kVKPDFNameBlue = 4,
  kVKPDFNameCyan = 5,
  kVKPDFNameMagenta = 6,
  kVKPDFNameYellow = 7
};

// 1 for values of 1 or more; otherwise rounded to 3 decimals, a rounded
// value from 0.995 up counting as 1.
double VKNormalizeTint(double tint);

// Classifies the colour, finds it in the context's colour list or appends
// it; the entry receives listIndex, swatchId, model and libraryCode (and a
// name when it had none). A colour named "None" is ignored.
void VKPDFAddDocumentColor(VKPDFContext *context, VKPDFColorEntry *entry);
// Recognises standard swatches and sets the process library code.
void VKClassifyProcessColor(VKPDFContext *context, VKPDFColorEntry *entry);
// The classification of a named colour.
void VKPDFClassifyNamedColor(VKPDFContext *context, VKPDFColorEntry *entry);
// True when the name is the kind's standard name in any of the languages.
bool VKPDFIsStandardColorName(const VKPDFColorEntry *entry, int32_t kind);

// The standard setters: model, components, standard name in the user's
// language and swatch kind; the tint is normalised.
void VKPDFSetPaperColor(VKPDFContext *context, VKPDFColorEntry *entry);
void VKPDFSetBlackColor(VKPDFContext *context, VKPDFColorEntry *entry);
void VKPDFSetRedColor(VKPDFContext *context, VKPDFColorEntry *entry);
void VKPDFSetGreenColor(VKPDFContext *context, VKPDFColorEntry *entry);
void VKPDFSetBlueColor(VKPDFContext *context, VKPDFColorEntry *entry);
void VKPDFSetCyanColor(VKPDFContext *context, VKPDFColorEntry *entry);
void VKPDFSetMagentaColor(VKPDFContext *context, VKPDFColorEntry *entry);
void VKPDFSetYellowColor(VKPDFContext *context, VKPDFColorEntry *entry);
// The context's registration swatch id (8 when it has none); a tint of
// exactly 0 gives Paper instead.
void VKPDFSetRegistrationColor(VKPDFContext *context, VKPDFColorEntry *entry);

// 1 and the standard colour set when C, M and Y lie near one of the
// near-primary targets and K is 0, else 0.
int32_t VKPDFMatchCyanTarget(VKPDFContext *context, VKPDFColorEntry *entry);
int32_t VKPDFMatchMagentaTarget(VKPDFContext *context, VKPDFColorEntry *entry);
int32_t VKPDFMatchYellowTarget(VKPDFContext *context, VKPDFColorEntry *entry);

// Names an unnamed colour from its values ("C=100 M=0 Y=0 K=0",
// "R=255 G=128 B=0", "L=54 a=-12 b=7").
void VKPDFNameColorFromValues(VKPDFContext *context, VKPDFColorEntry *entry);
// Renames a colour the spot-colour libraries know and takes the library's
// model and values, keeping the colour's own name and values as its source.
void VKPDFApplySpotLibrary(VKPDFContext *context, VKPDFColorEntry *entry);

// The context's colour list entry at index; null outside the list.
const VKPDFColorEntry *VKPDFColorListEntry(const VKPDFContext *context, int64_t index);
int64_t VKPDFColorListCount(const VKPDFContext *context);
