// The colour operators of the content interpreter: g G rg RG k K set device
// colours, cs CS select a colour space, sc SC scn SCN colour it. Every colour
// set is entered in the document's colour list. Operands outside their
// range are limited to it.

#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/colour/VKPDFShading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// Size of the operand arrays below, which live on the stack; operands beyond it are not read.
constexpr int32_t kMaxOperands = 32;

// Points at either the fill or the stroke half of the page's graphics state, so the operators need
// only one body for both. It owns nothing and is meant to live no longer than one operator. The
// fill mark is kept because only fill colours set kVKPDFStateFillSet.
struct Target {
  VKPDFColorSpace *space;
  VKPDFColorEntry *color;
  bool fill;
};

// A component limited to 0 ... 1.
double unit(double value) { return std::clamp(value, 0.0, 1.0); }

// The colour the operator sets: taken only to be changed.
Target target(VKPDFPage *page, bool fill) {
  // The change is announced before the colour state is touched, as in VKPDFInitColourState.
  VKPDFColourChanged(page->reading);
  VKPDFColourState &colour = page->reading->graphicsState.colour;
  return fill ? Target{&colour.fillSpace, &colour.fillColor, true}
              : Target{&colour.strokeSpace, &colour.strokeColor, false};
}

void finishDeviceColour(VKPDFContext *context, VKPDFPage *page, const Target &to) {
  VKPDFAddDocumentColor(context, to.color);
  uint16_t &flags = page->reading->graphicsState.paintFlags;
  // A plain device colour takes the place of a shading, so the shading mark is removed for fill
  // and stroke alike. The cast is needed because the bit operations work on int.
  flags = static_cast<uint16_t>(flags & ~kVKPDFStateShading);
  if (to.fill) flags |= kVKPDFStateFillSet;
}

// Gray becomes black ink alone: 0.25 gives 65535 - 16383.75, cut to 49151. The model is not set
// here, so the caller has to make the entry a CMYK one.
void setGray(VKPDFColorEntry *color, double gray) {
  color->cmyk[0] = color->cmyk[1] = color->cmyk[2] = 0;
  color->cmyk[3] = static_cast<uint16_t>(65535 - unit(gray) * 65535);
  VKPDFColorEntryRGBFromCMYK(color);
}

void colourSpace(VKPDFContext *context, VKPDFPage *page, bool fill) {
  const Target to = target(page, fill);
  char name[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, name);
  // Selecting Pattern only marks the colour. The space selected before is kept, and the pattern
  // itself comes with a later scn or SCN.
  if (strcmp(name, "Pattern") == 0) {
    to.color->flags |= kVKPDFColorPattern;
    page->reading->graphicsState.paintFlags &= static_cast<uint16_t>(~kVKPDFStateShading);
  } else {
    if (VKPDFFindColorSpaceResource(context, page->reading->resourceStack, name, to.space) ==
        nullptr) {
      // The page's resources are asked first and the name is tried as a built-in space only after
      // that. It is read into a local, so an unknown name does not overwrite the space.
      VKPDFColorSpace device;
      VKPDFColorSpaceReset(&device);
      if (VKPDFColorSpaceFromName(name, &device)) *to.space = device;
    }
    *to.color = to.space->color;
  }
  // A name left behind would be taken by the next scn as a pattern name: in "/Cs1 cs 0.5 scn" the
  // second operator must not see Cs1.
  VKPDFClearLastName(context);
}

// Sets the components from the operands: scaled from the space's colour
// when that is a known device colour (not ICC-based, no name set aside),
// else set directly.
void setComponents(VKPDFColorEntry *color, int32_t model, const double *values, int32_t count,
                   bool scale) {
  // Scaling multiplies what the entry already holds, so the entry must contain the space's colour
  // when this is called: 65535 with operand 0.5 gives 32767. Operands that are missing count as 0.
  // The other representation is then derived, so that RGB and CMYK agree.
  if (model == kVKPDFModelRGB) {
    for (int32_t index = 0; index < 3; ++index) {
      const double value = index < count ? unit(values[index]) : 0;
      color->rgb[index] =
          scale ? static_cast<uint16_t>(color->rgb[index] * value) : VKPDFUnitTo16(value);
    }
    color->model = kVKPDFModelRGB;
    VKPDFColorEntryCMYKFromRGB(color);
  } else {
    for (int32_t index = 0; index < 4; ++index) {
      const double value = index < count ? unit(values[index]) : 0;
      color->cmyk[index] =
          scale ? static_cast<uint16_t>(color->cmyk[index] * value) : VKPDFUnitTo16(value);
    }
    color->model = kVKPDFModelCMYK;
    VKPDFColorEntryRGBFromCMYK(color);
  }
}

// The components of a colour that is not multi-ink, by its model (the
// operand count deciding where the model does not).
void colourByModel(const VKPDFColorSpace &space, VKPDFColorEntry *color, const double *values,
                   int32_t count, bool nameSetAside, bool exactCMYK) {
  // Read once at the start, because setComponents changes the model of the entry.
  const int32_t model = color->model;
  const bool scale = (color->flags & kVKPDFColorFromICC) == 0 && model != 0 && !nameSetAside;
  // Lab has ranges of its own and is stored as given within them, without scaling and without
  // deriving RGB or CMYK here.
  if (model == kVKPDFModelLab && count == 3) {
    color->lab[0] = std::clamp(values[0], 0.0, 100.0);
    for (int index = 1; index < 3; ++index)
      color->lab[index] = std::clamp(values[index], -128.0, 127.0);
    return;
  }
  if (model == kVKPDFModelRGB && count == 3) {
    setComponents(color, kVKPDFModelRGB, values, count, scale);
    return;
  }
  // A model that is none of the known ones is treated like CMYK when there are enough operands.
  const bool cmykModel =
      model == kVKPDFModelCMYK || (model != kVKPDFModelRGB && model != kVKPDFModelLab &&
                                   model != kVKPDFModelGray && model != kVKPDFModelDeviceN);
  // With exactCMYK, five operands do not pass here and go on to the count rule, where a space of
  // three colorants makes them RGB. Without it the first four are used and the rest ignored.
  if (cmykModel && (exactCMYK ? count == 4 : count >= 4)) {
    setComponents(color, kVKPDFModelCMYK, values, count, scale);
    return;
  }
  // The count rule.
  const int64_t colorants = space.colorantCount;
  // A single operand is left to the gray branch whatever the space says. Otherwise three
  // components, by operands or by space, mean RGB, and more mean CMYK: two operands in a space of
  // three colorants give RGB with the third component 0.
  if (count != 1 &&
      (count == 3 || colorants == 3 || (space.iccBased != 0 && space.iccComponents == 3))) {
    // Scaling is allowed only if the entry was RGB already; otherwise its RGB values are not the
    // space's own colour.
    setComponents(color, kVKPDFModelRGB, values, count, scale && model == kVKPDFModelRGB);
  } else if (count != 1 &&
             (count > 3 || colorants > 3 || (space.iccBased != 0 && space.iccComponents == 4))) {
    setComponents(color, kVKPDFModelCMYK, values, count, scale && model == kVKPDFModelCMYK);
  } else {
    color->model = kVKPDFModelCMYK;
    setGray(color, count > 0 ? values[0] : 0);
  }
}

// The operands of the operator, at most kMaxOperands.
int32_t readOperands(const VKPDFContext *context, double *values) {
  const int32_t count = std::clamp(VKPDFOperandCount(context), 0, kMaxOperands);
  for (int32_t index = 0; index < count; ++index) {
    const double value = VKPDFOperandReal(context, index);
    // Clamping would let a NaN through, and converting that to an integer is undefined, so
    // anything not finite becomes 0. Values past the returned count are not set and must not be
    // read.
    values[index] = std::isfinite(value) ? value : 0;
  }
  return count;
}

// g, rg and k (G, RG and K): a device colour of the model from the operands.
void deviceColour(VKPDFContext *context, VKPDFPage *page, bool fill, int32_t model) {
  const Target to = target(page, fill);
  double values[kMaxOperands];
  const int32_t count = readOperands(context, values);
  // Gray has no entry model of its own here; it is kept as CMYK with black only.
  VKPDFColorEntryReset(to.color, model == kVKPDFModelGray ? kVKPDFModelCMYK : model);
  if (model == kVKPDFModelGray) {
    // Without an operand the gray is 0, which is black.
    setGray(to.color, count > 0 ? values[0] : 0);
  } else {
    setComponents(to.color, model, values, count, false);
  }
  finishDeviceColour(context, page, to);
}

// Common end of sc and scn. Unlike finishDeviceColour it leaves the shading mark alone and enters
// nothing in the colour list, which the callers have done by then.
void finishColour(VKPDFContext *context, VKPDFPage *page, const Target &to) {
  if (to.fill) page->reading->graphicsState.paintFlags |= kVKPDFStateFillSet;
  VKPDFClearLastName(context);
}

// A multi-ink colour; its named colourants become document colours too, so
// that each ink has its swatch.
void multiInk(VKPDFContext *context, const Target &to, const double *values, int32_t count) {
  VKPDFComputeMultiInkColor(context, to.space, to.color, values, count, 1);
  VKPDFAddDocumentColor(context, to.color);
  for (int64_t index = 0; index < VKPDFColorSpaceColorantRecords(to.space); ++index) {
    // A copy, so that setting the full tint below does not alter the colourant in the space.
    VKPDFColorEntry ink = VKPDFColorSpaceColorant(to.space, index)->color;
    if (ink.name.count == 0) continue;
    ink.tint = 1;
    VKPDFAddDocumentColor(context, &ink);
  }
}

void setColour(VKPDFContext *context, VKPDFPage *page, bool fill) {
  const Target to = target(page, fill);
  double values[kMaxOperands];
  const int32_t count = readOperands(context, values);
  // Tested first, because multi-ink colours are computed from all operands together and the model
  // rules below do not apply to them.
  if (VKPDFColorSpaceIsMultiInk(to.space)) {
    multiInk(context, to, values, count);
    finishColour(context, page, to);
    return;
  }
  *to.color = to.space->color;
  // The entry has just been set back to the space's colour. Without that, a second sc in the same
  // space would scale the result of the first.
  VKPDFColorEntry &color = *to.color;
  VKUniStr64 asideName = {};
  bool nameSetAside = false;
  if ((color.flags & kVKPDFColorSpotColorant) != 0) {
    // For a spot colour a single operand is the tint, and the ink keeps its name and its own
    // components.
    if (count == 1) {
      color.tint = VKNormalizeTint(unit(values[0]));
      VKPDFAddDocumentColor(context, &color);
      finishColour(context, page, to);
      return;
    }
    // Any other operand count does not describe a tint. The name is taken off while the components
    // are set and the colour is listed, so the list gets an unnamed colour, and the current colour
    // has its name back afterwards.
    asideName = color.name;
    nameSetAside = true;
    color.name.count = 0;
    color.name.units[0] = 0;
  }
  colourByModel(*to.space, &color, values, count, nameSetAside, false);
  VKPDFAddDocumentColor(context, &color);
  if (nameSetAside) color.name = asideName;
  finishColour(context, page, to);
}

// Three outcomes: a multi-ink colour, already listed before the name is looked at; a selected
// pattern, whose operands matter only if it is uncoloured; or, with neither, an ordinary colour of
// the current space.
void setColourOrPattern(VKPDFContext *context, VKPDFPage *page, bool fill) {
  const Target to = target(page, fill);
  double values[kMaxOperands];
  const int32_t count = readOperands(context, values);
  *to.color = to.space->color;
  VKPDFColorEntry &color = *to.color;
  const bool multi = VKPDFColorSpaceIsMultiInk(to.space);
  if (multi) multiInk(context, to, values, count);
  char name[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, name);
  const int32_t selected = VKPDFSelectPattern(context, page, name, fill);
  if (selected != 0 && !multi && count > 0 &&
      VKPDFPatternPaintType(&page->reading->graphicsState.pattern) == 2) {
    // An uncoloured pattern: the operands before the name colour its cell
    // in the pattern space's base space. The entry keeps the pattern mark;
    // the cell paints with the colour without it.
    colourByModel(*to.space, &color, values, count, false, true);
    // Two entries are needed: the current colour still says "pattern", while the copy without that
    // mark goes into the document's list.
    VKPDFColorEntry cellColor = color;
    cellColor.flags &= static_cast<uint16_t>(~kVKPDFColorPattern);
    VKPDFAddDocumentColor(context, &cellColor);
  }
  if (selected == 0 && !multi) {
    // Noted before the entry is reset or renamed below, as either may change what the flags say.
    const bool spot = (color.flags & kVKPDFColorSpotColorant) != 0;
    if (!spot) color.tint = 1;
    const int32_t kind = color.swatchId;
    if (name[0] == 0 && (kind == kVKPDFSwatchPaper || kind == kVKPDFSwatchBlack ||
                         (kind >= kVKPDFSwatchCyan && kind <= kVKPDFSwatchRegistration))) {
      // Without a name the colour must not keep the identity of a built-in swatch once its
      // components change, so it starts again as a plain CMYK entry.
      VKPDFColorEntryReset(&color, kVKPDFModelCMYK);
    } else if (name[0] != 0) {
      // A name that selected no pattern is used as the name of the colour.
      VKPDFColorEntrySetName(&color, name);
    }
    // Here the first operand is the tint even if more follow, whereas sc accepts exactly one.
    if (spot && count >= 1) {
      color.tint = VKNormalizeTint(unit(values[0]));
    } else {
      colourByModel(*to.space, &color, values, count, false, true);
    }
    VKPDFAddDocumentColor(context, &color);
  }
  finishColour(context, page, to);
}

// This function and those after it only fix the fill or stroke side and the model, to fit the
// handler type of the table; the last parameter is unused.
void fillGray(VKPDFContext *context, VKPDFPage *page, int32_t) {
  deviceColour(context, page, true, kVKPDFModelGray);
}
void strokeGray(VKPDFContext *context, VKPDFPage *page, int32_t) {
  deviceColour(context, page, false, kVKPDFModelGray);
}
void fillRGB(VKPDFContext *context, VKPDFPage *page, int32_t) {
  deviceColour(context, page, true, kVKPDFModelRGB);
}
void strokeRGB(VKPDFContext *context, VKPDFPage *page, int32_t) {
  deviceColour(context, page, false, kVKPDFModelRGB);
}
void fillCMYK(VKPDFContext *context, VKPDFPage *page, int32_t) {
  deviceColour(context, page, true, kVKPDFModelCMYK);
}
void strokeCMYK(VKPDFContext *context, VKPDFPage *page, int32_t) {
  deviceColour(context, page, false, kVKPDFModelCMYK);
}
void fillSpace(VKPDFContext *context, VKPDFPage *page, int32_t) {
  colourSpace(context, page, true);
}
void strokeSpace(VKPDFContext *context, VKPDFPage *page, int32_t) {
  colourSpace(context, page, false);
}
void fillColour(VKPDFContext *context, VKPDFPage *page, int32_t) { setColour(context, page, true); }
void strokeColour(VKPDFContext *context, VKPDFPage *page, int32_t) {
  setColour(context, page, false);
}
void fillColourN(VKPDFContext *context, VKPDFPage *page, int32_t) {
  setColourOrPattern(context, page, true);
}
void strokeColourN(VKPDFContext *context, VKPDFPage *page, int32_t) {
  setColourOrPattern(context, page, false);
}

// Each row holds the operator, its number of numeric operands and its handler. The number is 0
// where none are fixed: cs and CS take a name, and for the others it depends on the space.
constexpr VKPDFOperator kOperators[] = {
    {"g", 1, fillGray},      {"G", 1, strokeGray},    {"rg", 3, fillRGB},
    {"RG", 3, strokeRGB},    {"k", 4, fillCMYK},      {"K", 4, strokeCMYK},
    {"cs", 0, fillSpace},    {"CS", 0, strokeSpace},  {"sc", 0, fillColour},
    {"SC", 0, strokeColour}, {"scn", 0, fillColourN}, {"SCN", 0, strokeColourN},
};

}  // namespace

// The count comes from the table itself, so a new row needs no change here. The table is static,
// so the pointer stays valid.
VKPDFOperatorFamily VKPDFColourOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}

void VKPDFInitColourState(VKPDFContext *context, VKPDFPage *page) {
  VKPDFColourChanged(page->reading);
  VKPDFColourState &colour = page->reading->graphicsState.colour;
  // The whole state is replaced first, since doing it later would wipe out the black entries and
  // reset spaces set below.
  colour = VKPDFColourState();
  VKPDFColorEntryInitBlack(context, &colour.fillColor);
  VKPDFColorSpaceReset(&colour.fillSpace);
  VKPDFColorEntryInitBlack(context, &colour.strokeColor);
  VKPDFColorSpaceReset(&colour.strokeSpace);
}
