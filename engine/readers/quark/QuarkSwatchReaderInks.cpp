// The document's inks: the process inks, one ink per spot colour, and RGB
// previews of mixed-ink colours without a spot ink.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKStandardSwatches.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkSwatchReader.h"

namespace vkReader {

namespace {

// The previews of the process inks, RGB in 0 ... 1.
constexpr double kCyanPreview[3] = {0, 0.6980392156862745, 0.9215686274509803};
constexpr double kMagentaPreview[3] = {0.8862745098039215, 0, 0.4980392156862745};
constexpr double kYellowPreview[3] = {0.9764705882352941, 0.9568627450980393, 0};
constexpr double kBlackPreview[3] = {0, 0, 0};

}  // namespace

// The colour's Space picks the conversion: 1 takes four percentages through 16-bit CMYK, 2 takes
// Lab values, and the rest are read as RGB in 0 ... 255. The three numbers written to rgb are
// summed by the mixed-ink previews and stored by addSpotInks as an ink's display colour.
void QuarkSwatchReader::colorPreview(const VKColorDataRec *color, double tint,
                                     double rgb[3]) const {
  const double factor = tint / 100;
  if (color->Space == 1) {
    uint16_t cmyk[4];
    for (int index = 0; index < 4; ++index) {
      // Percentages from the file outside 0 ... 100 would not fit 16 bits.
      const double value = std::clamp(color->ColorValue[index], 0.0, 100.0);
      // The product is cut, not rounded: 50 percent gives 32767, and 100 percent gives 65535, the
      // largest value the field holds.
      cmyk[index] = static_cast<uint16_t>(value / 100 * 65535);
    }
    uint16_t result[3];
    VKCMYK16ToRGB16(cmyk, result);
    for (int index = 0; index < 3; ++index) rgb[index] = result[index] / 65535.0 * factor;
  } else if (color->Space == 2) {
    uint16_t result[3];
    VKLabToRGB16(color->ColorValue, nullptr, result);
    for (int index = 0; index < 3; ++index) rgb[index] = result[index] / 65535.0 * factor;
  } else {
    // The tint moves each channel from white towards the colour. At tint 100 the channel is
    // ColorValue / 255 itself, at tint 0 it is 1, and a ColorValue of 0 at tint 50 gives 1 - 1 *
    // 0.5 = 0.5.
    for (int index = 0; index < 3; ++index)
      rgb[index] = 1 - (1 - color->ColorValue[index] / 255) * factor;
  }
}

// Each mix is overwritten in place by an RGB colour summed from its inks' previews, weighted by
// the entries' tints. The inks are looked up by number among the same swatches, so the colour
// table must be filled before this runs.
void QuarkSwatchReader::previewMixedInkColors() {
  VKBinaryDict *colors = context_.model()->swatches;
  if (colors == nullptr) return;
  for (int64_t index = 0; index < colors->count(); ++index) {
    auto *color = static_cast<VKColorData *>(colors->objectAtIndex(index));
    if (color == nullptr || !color->record.mixedInks) continue;
    VKArray *inks = color->record.mixedInks.get();
    double sums[3] = {};
    int32_t counted = 0;
    int32_t spots = 0;
    for (int64_t ink = 0; ink < inks->count(); ++ink) {
      auto *entry = static_cast<VKMixedInkInfo *>(inks->objectAtIndex(ink));
      if (entry == nullptr) continue;
      const int32_t number = entry->record.inkID;
      auto *inkColor = static_cast<VKColorData *>(colors->objectForKey(number));
      double rgb[3];
      ++counted;
      if (inkColor != nullptr) {
        if ((inkColor->record.flags & kVKColorRecordSpotInkAlias) != 0) ++spots;
        // Once a second ink has been counted and a spot ink seen, the sums no longer matter, since
        // the test after the loop leaves such a colour as it is.
        if (counted > 1 && spots > 0) break;
        colorPreview(&inkColor->record, inkColor->record.tint, rgb);
      } else {
        // An ink without a swatch is matched by number against the first three process plates, and
        // a number that matches none of them is previewed as black.
        const double *preview = number == processPlateColors_[0]   ? kCyanPreview
                                : number == processPlateColors_[1] ? kMagentaPreview
                                : number == processPlateColors_[2] ? kYellowPreview
                                                                   : kBlackPreview;
        for (int channel = 0; channel < 3; ++channel) rgb[channel] = preview[channel];
      }
      for (int channel = 0; channel < 3; ++channel)
        sums[channel] += rgb[channel] * entry->record.tint;
    }
    // The loop can also run to its end with a spot ink counted, when the spot came first and the
    // inks after it had no swatch, so the test is made again. A spot ink alone in its mix has
    // counted == 1 and still gets a preview.
    if (counted >= 2 && spots > 0) continue;
    VKColorDataRec &rec = color->record;
    rec.extraValue = 1;
    // Space 0 falls to the RGB branch of colorPreview, which is why the values below are stored in
    // 0 ... 255.
    rec.Space = 0;
    rec.Model = 1;
    rec.flags &= ~(kVKColorRecordSpotInkAlias | kVKColorRecordColorRemovable);
    rec.flags |= kVKColorRecordVisible | kVKColorRecordColorEditable;
    rec.colorValueCount = 3;
    // The divisor is the fourth root of the ink count: 1 for one ink, about 1.19 for two and about
    // 1.41 for four. A mix with no usable entry would divide 0 by 0, so it is set to white
    // instead.
    const double divisor = std::sqrt(std::sqrt(static_cast<double>(counted)));
    for (int channel = 0; channel < 3; ++channel) {
      rec.ColorValue[channel] = counted == 0 ? 255 : std::min(sums[channel] / divisor * 255, 255.0);
    }
    rec.ColorValue[3] = 0;
  }
}

void QuarkSwatchReader::addSpotInks() {
  VKBinaryDict *colors = context_.model()->swatches;
  if (colors == nullptr) return;
  if (context_.model()->inks == nullptr) VKCreateProcessInks(context_.model());
  VKBinaryDict *inks = context_.model()->inks;
  if (inks == nullptr) return;
  // This has to come before the loop, which picks colours by the spot flag that the previews
  // clear; a previewed mix therefore gets no ink of its own.
  previewMixedInkColors();
  for (int64_t index = 0; index < colors->count(); ++index) {
    auto *color = static_cast<VKColorData *>(colors->objectAtIndex(index));
    if (color == nullptr || (color->record.flags & kVKColorRecordSpotInkAlias) == 0 ||
        color->record.Space == 3) {
      continue;
    }
    const VKString *name = color->record.Name.get();
    // Inks added by earlier turns are searched too, so two spot colours of the same name share one
    // ink. A colour without a name matches nothing.
    bool named = false;
    for (int64_t ink = 0; ink < inks->count() && !named; ++ink) {
      auto *existing = static_cast<VKInk *>(inks->objectAtIndex(ink));
      const VKString *inkName = existing != nullptr ? existing->record.Name.get() : nullptr;
      named = inkName != nullptr && name != nullptr &&
              std::strcmp(inkName->cString(), name->cString()) == 0;
    }
    if (named) continue;
    auto ink = VKRef<VKInk>::adopt(new VKInk());
    VKInkRec &rec = ink.get()->record;
    rec.Self = color->record.colorID;
    rec.secondID = -1;
    rec.Name = VKRef<VKString>::adopt(name != nullptr ? new VKString(name) : new VKString(""));
    rec.PrintInk = 1;
    // The order follows the inks already present: with four of them the new ink gets 5 and
    // values[0] becomes 2, and the next one gets 6 and 3.
    rec.TrapOrder = static_cast<int32_t>(inks->count()) + 1;
    rec.Frequency = 212;
    rec.Angle = 45;
    rec.values[0] = rec.TrapOrder - 3;
    colorPreview(&color->record, color->record.tint, rec.displayColor);
    // The density is estimated from the preview, with green weighing most. White gives 0.001 and
    // black gives 0.001 + 0.61 + 0.76 + 0.16 = 1.531.
    rec.NeutralDensity = 0.001 + (1 - rec.displayColor[0]) * 0.61 +
                         (1 - rec.displayColor[1]) * 0.76 + (1 - rec.displayColor[2]) * 0.16;
    // Inks are kept by colour number; a number that a process ink's id
    // already takes gives the spot ink a fresh id instead of replacing it.
    if (inks->objectForKey(rec.Self) != nullptr) rec.Self = VKNextObjectID(context_.model());
    inks->setObjectForKey(ink.get(), rec.Self, 0, 0);
  }
}

void QuarkSwatchReader::useFileBlackForColumnRules() {
  // Column rules of new frames, and of the default object styles made with
  // the new-document swatch ids, are drawn in the file's own black once the
  // file's colour table has replaced the swatches.
  auto useFileBlack = [&](VKColumnRuleRec &rule) {
    // A rule keeps its colour as long as its id is found among the swatches; with no swatches at
    // all it takes the document's black.
    if (context_.model()->swatches == nullptr ||
        context_.model()->swatches->objectForKey(rule.ColumnRuleStrokeColor) == nullptr)
      rule.ColumnRuleStrokeColor = context_.model()->blackSwatchID;
  };
  useFileBlack(context_.model()->textFramePreference.columnRule);
  if (auto *objectStyles = static_cast<VKStylesGroup *>(context_.model()->objectStyleGroup);
      objectStyles && objectStyles->record.styles) {
    const VKBinaryDict *styles = objectStyles->record.styles.get();
    for (int64_t index = 0; index < styles->count(); ++index) {
      auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
      auto *options =
          style
              ? dynamic_cast<VKTextFrameOptions *>(style->record.objectStyle.textFrameOptions.get())
              : nullptr;
      if (options != nullptr) useFileBlack(options->record.columnRule);
    }
  }
}

}  // namespace vkReader
