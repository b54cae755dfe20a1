/*
 * Works out 16-bit CMYK and RGB values for colour spaces made of several named inks.
 * VKPDFResolveColorants goes first: it fills in the colourant records, from the document's cached
 * spaces or by running the tint transform for one ink, and these records are what the mixing later
 * reads. VKPDFComputeMultiInkColor then turns tint operands into a colour, by the calculator
 * program when that succeeds and otherwise by summing the colourants. A white outcome is handed on
 * as paper. The tint and ink-test functions at the end work on plain arrays and share no state
 * with the rest.
 */
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/colour/VKPDFCalculatorFunction.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/colour/VKPDFColorSpaceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

bool isNone(const VKPDFColorEntry &color) { return VKPDFColorEntryNameIs(&color, "None"); }

// Adds value x tint to the channel, limited to full ink. The amounts are
// summed, not combined bit by bit: OR-ing 16-bit ink values gives amounts
// that depend on their bit patterns (half and a quarter would stay half,
// two halves just apart would give full ink).
void addInk(uint16_t *channel, uint16_t value, double tint) {
  // The product is truncated before it is added: 65535 at tint 0.5 gives 32767, and 16383 plus
  // 32767 gives 49150. The sum is held in a double, so it can pass 65535 without wrapping before
  // it is limited.
  const double sum = *channel + std::trunc(value * tint);
  *channel = sum >= 65535 ? 65535 : static_cast<uint16_t>(sum);
}

// Mixes one colourant into the running result. The standard swatches are handled by id, the others
// by colour model, and RGB is brought back in step with CMYK whenever ink was added. The result
// must start as no ink and white.
void addColorant(VKPDFColorEntry *result, VKPDFColorSpace *colorant, double tint) {
  VKPDFColorEntry &ink = colorant->color;
  switch (ink.swatchId) {
    case kVKPDFSwatchPaper:
      // Paper wipes out the ink summed so far, so the order of the colourants matters here.
      memset(result->cmyk, 0, sizeof result->cmyk);
      VKPDFColorEntryRGBFromCMYK(result);
      return;
    case kVKPDFSwatchBlack:
      addInk(&result->cmyk[3], ink.cmyk[3], tint);
      VKPDFColorEntryRGBFromCMYK(result);
      return;
    case kVKPDFSwatchCyan:
    case kVKPDFSwatchMagenta:
    case kVKPDFSwatchYellow: {
      // The swatch ids of cyan, magenta and yellow must stay consecutive and in this order, since
      // the difference indexes both cmyk and rgb (cyan with red, magenta with green, yellow with
      // blue).
      const int channel = ink.swatchId - kVKPDFSwatchCyan;
      addInk(&result->cmyk[channel], ink.cmyk[channel], tint);
      // Black darkens the channel too: cyan 32767 with black 40000 gives a negative light, which
      // is raised to 0 before the cast.
      const int32_t light = 65535 - (result->cmyk[channel] + result->cmyk[3]);
      result->rgb[channel] = static_cast<uint16_t>(std::max(light, 0));
      return;
    }
    case kVKPDFSwatchRegistration:
      for (uint16_t &channel : result->cmyk) addInk(&channel, 65535, tint);
      VKPDFColorEntryRGBFromCMYK(result);
      return;
    default:
      break;
  }
  // A colourant that is itself still DeviceN adds nothing to the mix.
  if (ink.model == kVKPDFModelDeviceN) return;
  if (ink.model == kVKPDFModelGray) {
    addInk(&result->cmyk[3], ink.cmyk[3], tint);
  } else {
    if (ink.model == kVKPDFModelLab) {
      // The conversion is written into the colourant's own record, because the sum below reads its
      // cmyk.
      VKLabToRGB16(ink.lab, colorant->whitePoint, ink.rgb);
      VKPDFColorEntryCMYKFromRGB(&ink);
    }
    for (int channel = 0; channel < 4; ++channel)
      addInk(&result->cmyk[channel], ink.cmyk[channel], tint);
  }
  VKPDFColorEntryRGBFromCMYK(result);
}

// A tint limited to 0 ... 1 (NaN 0).
double unitTint(double tint) { return tint > 0 ? std::min(tint, 1.0) : 0.0; }

// Looks at RGB alone, so callers must have rgb up to date with cmyk before they ask.
bool isWhite(const VKPDFColorEntry &color) {
  return color.rgb[0] == 65535 && color.rgb[1] == 65535 && color.rgb[2] == 65535;
}

// Gives the colourant the colour the document already knows under its
// name (a cached space's colour of that name or source name), keeping its
// tint; false when there is none.
bool known(VKPDFContext *context, VKPDFColorEntry &color) {
  // The cache is searched in index order and the first match wins. The whole entry is copied, so
  // model, swatch and flags change along with the amounts.
  const int64_t cached = VKPDFCachedColorSpaceCount(context);
  for (int64_t entry = 0; entry < cached; ++entry) {
    const VKPDFColorSpace *space = VKPDFCachedColorSpace(context, entry);
    if (space == nullptr) continue;
    const VKPDFColorEntry &knownColor = space->color;
    if ((knownColor.sourceName.count != 0 && VKUniStr64Equal(knownColor.sourceName, color.name)) ||
        VKUniStr64Equal(knownColor.name, color.name)) {
      const double tint = color.tint;
      color = knownColor;
      color.tint = tint;
      return true;
    }
  }
  return false;
}

// The colour of a colourant of unknown colour: the space's tint transform
// run with that colourant at full tint and the others at none. Without it a
// colourant the document names nowhere else would mix in as no ink at all.
void inkAlone(VKPDFColorSpace *space, int64_t colorant, VKPDFColorEntry *color) {
  if (space->function.program == nullptr) return;
  const int64_t count =
      std::min<int64_t>(VKPDFColorSpaceColorantRecords(space), kVKPDFCalculatorStackSize);
  std::vector<double> inputs(static_cast<size_t>(count), 0.0);
  // Colourants beyond the calculator's stack size have no input of their own and keep the colour
  // they had.
  if (colorant >= count) return;
  inputs[colorant] = 1;
  uint16_t output[4];
  const int32_t outputs =
      VKPDFEvaluateCalculatorFunction(space, inputs.data(), static_cast<int32_t>(count), output);
  if (outputs <= 0) return;
  // Three outputs are taken as RGB and other positive counts as CMYK; the missing set is derived,
  // and the model is set to match.
  if (outputs == 3) {
    memcpy(color->rgb, output, sizeof color->rgb);
    VKPDFColorEntryCMYKFromRGB(color);
    color->model = kVKPDFModelRGB;
  } else {
    memcpy(color->cmyk, output, sizeof color->cmyk);
    VKPDFColorEntryRGBFromCMYK(color);
    color->model = kVKPDFModelCMYK;
  }
}

}  // namespace

void VKPDFResolveColorants(VKPDFContext *context, VKPDFColorSpace *space) {
  const int64_t count = VKPDFColorSpaceColorantRecords(space);
  if (count == 0) return;
  space->colorantCount = static_cast<int32_t>(count);
  const VKPDFColorSpace *named = nullptr;
  int64_t namedCount = 0;
  for (int64_t index = 0; index < count; ++index) {
    VKPDFColorSpace *colorant = VKPDFColorSpaceColorant(space, index);
    VKPDFColorEntry &color = colorant->color;
    if (isNone(color)) continue;
    // The lookup must run first, since it may supply the model tested next. The transform is run
    // just for colourants that are not known and have no model.
    if (!known(context, color) && color.model == 0) inkAlone(space, index, &color);
    space->color.flags |= color.flags & kVKPDFColorSpotColorant;
    VKClassifyProcessColor(context, &color);
    named = colorant;
    ++namedCount;
  }
  // None entries do not count: for None and Black the space takes Black's whole entry, name and
  // tint included.
  if (namedCount == 1) space->color = named->color;
}

int32_t VKPDFComputeMultiInkColor(VKPDFContext *context, VKPDFColorSpace *space,
                                  VKPDFColorEntry *result, const double *operands,
                                  int64_t operandCount, int32_t store) {
  // The reconstruction's multi-ink hook is not called here: it has no
  // effect, so the computation goes without it.
  const int64_t count = VKPDFColorSpaceColorantRecords(space);
  if (count == 0) {
    memset(result->cmyk, 0, sizeof result->cmyk);
    result->cmyk[3] = 65535;
    memset(result->rgb, 0, sizeof result->rgb);
    return 0;
  }
  space->colorantCount = static_cast<int32_t>(count);
  // Remembers whether a name came in with the result, and the colour it stood for, so that the
  // name can be dropped below if the mixed ink differs.
  const bool cameNamed = store != 0 && result->name.count != 0;
  const VKPDFColorEntry saved = *result;
  // A missing operand counts as 0 for the program but as 1 when the colourants are added up.
  auto operand = [&](int64_t index, double missing) {
    return index < operandCount && operands != nullptr ? operands[index] : missing;
  };

  if (space->function.program != nullptr) {
    const int64_t inputCount = std::min<int64_t>(count, kVKPDFCalculatorStackSize);
    std::vector<double> inputs(static_cast<size_t>(inputCount));
    for (int64_t index = 0; index < inputCount; ++index) {
      VKPDFColorSpace *colorant = VKPDFColorSpaceColorant(space, index);
      inputs[index] = operand(index, 0);
      if (store != 0) colorant->color.tint = VKNormalizeTint(inputs[index]);
      result->flags |= colorant->color.flags & kVKPDFColorSpotColorant;
    }
    uint16_t output[4];
    const int32_t outputs = VKPDFEvaluateCalculatorFunction(
        space, inputs.data(), static_cast<int32_t>(inputCount), output);
    if (outputs != kVKPDFCalculatorFailed) {
      // The outputs are first taken as CMYK. With three of them the same values are RGB instead,
      // and the conversion then overwrites the cmyk copied here.
      memcpy(result->cmyk, output, sizeof result->cmyk);
      if (outputs == 3) {
        memcpy(result->rgb, output, sizeof result->rgb);
        VKPDFColorEntryCMYKFromRGB(result);
      } else if (outputs != 0) {
        VKPDFColorEntryRGBFromCMYK(result);
      }
      if (store != 0) space->color = *result;
      if (isWhite(*result)) {
        VKPDFSetPaperColor(context, result);
      } else if (store != 0 && operandCount == 1 && result->name.count != 0) {
        result->tint = VKNormalizeTint(operand(0, 1));
      }
      return 1;
    }
  }

  // Without a usable program the colourants' own colours are added up.
  memset(result->cmyk, 0, sizeof result->cmyk);
  result->rgb[0] = result->rgb[1] = result->rgb[2] = 65535;
  for (int64_t index = 0; index < count; ++index) {
    VKPDFColorSpace *colorant = VKPDFColorSpaceColorant(space, index);
    if (isNone(colorant->color)) continue;
    result->flags |= colorant->color.flags & kVKPDFColorSpotColorant;
    // The operand scales the tint the colourant already has: operand 0.5 on a colourant of tint
    // 0.5 gives 0.25.
    const double tint =
        VKNormalizeTint(std::clamp(operand(index, 1), 0.0, 1.0) * colorant->color.tint);
    // A lone colourant keeps its full ink and carries the tint beside it, so Black at 0.4 has
    // cmyk[3] 65535 and tint 0.4. Adding it up as well would apply the tint to the amounts.
    if (count == 1) {
      *result = colorant->color;
      result->tint = tint;
      break;
    }
    addColorant(result, colorant, tint);
  }
  // The old name no longer describes the ink. Clearing it also lets the classification below run,
  // as that is limited to nameless results.
  if (cameNamed && memcmp(result->cmyk, saved.cmyk, sizeof result->cmyk) != 0) {
    result->name.count = 0;
    result->name.units[0] = 0;
  }
  if (isWhite(*result)) {
    VKPDFSetPaperColor(context, result);
  } else if (store != 0 && result->name.count == 0) {
    VKClassifyProcessColor(context, result);
  }
  return 1;
}

void VKTintRGB16(uint16_t rgb[3], double tint) {
  if (tint == 1) return;
  // From here a NaN or negative tint acts as 0 and turns the colour white; tints above 1 act as 1.
  tint = unitTint(tint);
  for (int index = 0; index < 3; ++index) {
    rgb[index] =
        static_cast<uint16_t>(std::clamp(65535 - (65535 - rgb[index]) * tint, 0.0, 65535.0));
  }
}

void VKTintCMYK16(uint16_t cmyk[4], double tint) {
  if (tint == 1) return;
  tint = unitTint(tint);
  for (int index = 0; index < 4; ++index) {
    cmyk[index] = static_cast<uint16_t>(std::clamp(cmyk[index] * tint, 0.0, 65535.0));
  }
}

bool VKCMYK16HasInk(const uint16_t cmyk[4]) {
  const auto noneOrFull = [](uint16_t value) { return value == 0 || value == 65535; };
  // With K full, a partly filled C, M or Y still counts as ink: K 65535 with C 1000 passes this
  // test and gives true below.
  if (cmyk[3] == 65535 && noneOrFull(cmyk[0]) && noneOrFull(cmyk[1]) && noneOrFull(cmyk[2]))
    return false;
  return cmyk[0] != 0 || cmyk[1] != 0 || cmyk[2] != 0 || !noneOrFull(cmyk[3]);
}
