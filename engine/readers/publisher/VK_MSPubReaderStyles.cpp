// Publisher colours, fonts and styles into the model: the delegate's
// colours become swatches (gradients with tint stops), its used fonts font
// families, its style-sheet styles character and paragraph styles. Each
// Publisher object keeps the engine id it received.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/swatches/VKSwatchRecords.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"

using namespace vkPublisherStyleAttribute;

namespace vkReader {

namespace {

// Single line spacing, as a share of the type size.
constexpr double kSingleSpacing = 1.2;

constexpr double kPercent = 100.0;

// Publisher colour models beyond RGB (0) and CMYK (1): 2 and 4 are taken as
// RGB, 3 as Lab.
constexpr int32_t kFirstOtherModel = 2;
constexpr int32_t kLabModel = 3;
constexpr int32_t kLastOtherModel = 4;

// Kerned text keeps pair kerning by the font's metrics beside its kerning
// value.
constexpr int32_t kKerningMethodOfKernedText = 1;
// Bits 5-6 of a character's flag word, 01 for new text.
constexpr uint32_t kNewTextBitsMask = 0x60;
constexpr uint32_t kNewTextBits = 0x20;

// Role flags of the standard swatches.
constexpr uint32_t kRoleNone = 1u << 1;
constexpr uint32_t kRolePaper = 1u << 2;
constexpr uint32_t kRoleCyan = 1u << 3;
constexpr uint32_t kRoleMagenta = 1u << 4;
constexpr uint32_t kRoleYellow = 1u << 5;
constexpr uint32_t kRoleBlack = 1u << 6;
constexpr uint32_t kRoleRegistration = 1u << 7;
constexpr uint32_t kRoleRed = 1u << 8;
constexpr uint32_t kRoleGreen = 1u << 9;
constexpr uint32_t kRoleBlue = 1u << 10;

// The fixed ids of the standard colours the model does not make.
constexpr int32_t kProcessBlackSwatchID = 10;
constexpr int32_t kBlueSwatchID = 21;
constexpr int32_t kRedSwatchID = 22;
constexpr int32_t kGreenSwatchID = 23;

// The white-name test (VKIsWhiteColourName): one of the nine localized
// words for white.
bool isWhiteName(const char *name) {
  VKUniStr1024 text;
  VKUniStrSetCString(&text, name);
  return VKMatchesLocalizedString(&text, &kVKLocalizedWhite);
}

// 0 to 0.02 gives 0, 0.23 to 0.27 0.25, 0.48 to 0.52 0.5, 0.73 to 0.77
// 0.75, from 0.98 on 1, on a scale of `full`.
double snapQuarter(double value, double full) {
  const double v = value / full;
  if (v >= 0 && v <= 0.02) return 0;
  if (v >= 0.23 && v <= 0.27) return 0.25 * full;
  if (v >= 0.48 && v <= 0.52) return 0.5 * full;
  if (v >= 0.73 && v <= 0.77) return 0.75 * full;
  if (v >= 0.98) return full;
  return value;
}

VKBinaryDict *swatchDictionary(VKDocumentDataRec *document) {
  if (document->swatches == nullptr) document->swatches = new VKBinaryDict(64, 64);
  return document->swatches;
}

// The colour specification of a solid Publisher colour; false for a model
// that gives no swatch.
bool specFor(const MSP_VKColor *colour, MSPubColourSpec *spec) {
  const char *name = colour->name()->cString();
  if (isWhiteName(name)) {
    VKLocalizedCString(&kVKLocalizedPaper, spec->name);
  } else {
    std::snprintf(spec->name, sizeof spec->name, "%s", name);
  }
  spec->model = colour->model();
  if (colour->model() == MSP_VKColor::kCMYK) {
    spec->space = 4;
    spec->components[0] = colour->cyan();
    spec->components[1] = colour->magenta();
    spec->components[2] = colour->yellow();
    spec->components[3] = colour->black();
  } else if (colour->model() == MSP_VKColor::kRGB) {
    spec->space = 3;
    spec->components[0] = colour->red();
    spec->components[1] = colour->green();
    spec->components[2] = colour->blue();
  } else if (colour->model() >= kFirstOtherModel && colour->model() <= kLastOtherModel) {
    // A colour of another model keeps its components where every model but
    // RGB keeps them, in the cyan to yellow slots; its red, green and blue
    // are 0 and would make it black.
    spec->space = 3;
    spec->components[0] = colour->cyan();
    spec->components[1] = colour->magenta();
    spec->components[2] = colour->yellow();
  } else {
    return false;
  }
  spec->tint = colour->tint() > 0 ? colour->tint() * kPercent : kPercent;
  spec->secondTint = spec->tint;
  spec->pantone = colour->isPantone();
  spec->noColour = colour->isNoColour();
  return true;
}

}  // namespace

void VK_MSPubReader::attachDelegate(MSP_ReaderDelegate *delegate) {
  if (delegate != nullptr) delegate->retain();
  VKReleaseAndNull(&delegate_);
  delegate_ = delegate;
}

int32_t VK_MSPubReader::strokeTypeForLineStyle(int32_t lineStyle) {
  switch (lineStyle) {
    case 1:
      return 45063;
    case 2:
      return 45082;
    case 3:
      return 23097;
    case 4:
      return 23096;
    case 5:
      return 23082;
    case 6:
      return 45062;
    case 7:
      return 45061;
    case 8:
      return 45064;
    case 9:
      return 45065;
    default:
      return 23081;
  }
}

VKColorData *VK_MSPubReader::createSwatch(const MSPubColourSpec &spec) {
  VKBinaryDict *swatches = swatchDictionary(dataRec);
  const std::string name = spec.name;
  // Names with a swatch of their own: the model's swatches (taken as they
  // are) and the standard colours, which have fixed ids (made on first use).
  struct StockSwatch {
    const char *name;
    int32_t id;
    uint32_t role;  // the swatch's role flag
    bool ownedByModel;
  };
  const StockSwatch stock[] = {
      {"None", dataRec->noneSwatchID, kRoleNone, true},
      {"Swatch/None", dataRec->noneSwatchID, kRoleNone, true},
      {"Paper", dataRec->paperSwatchID, kRolePaper, true},
      {"Black", dataRec->blackSwatchID, kRoleBlack, true},
      {"Registration", dataRec->registrationSwatchID, kRoleRegistration, true},
      {"[Registration]", dataRec->registrationSwatchID, kRoleRegistration, true},
      {"C=100 M=0 Y=0 K=0", dataRec->standardSwatchIDs[3], kRoleCyan, true},
      {"C=0 M=100 Y=0 K=0", dataRec->standardSwatchIDs[4], kRoleMagenta, true},
      {"C=0 M=0 Y=100 K=0", dataRec->standardSwatchIDs[5], kRoleYellow, true},
      {"Cyan", dataRec->standardSwatchIDs[0], 0, true},
      {"Process Cyan", dataRec->standardSwatchIDs[0], 0, true},
      {"Magenta", dataRec->standardSwatchIDs[1], 0, true},
      {"Process Magenta", dataRec->standardSwatchIDs[1], 0, true},
      {"Yellow", dataRec->standardSwatchIDs[2], 0, true},
      {"Process Yellow", dataRec->standardSwatchIDs[2], 0, true},
      {"Process Black", kProcessBlackSwatchID, kRoleBlack, false},
      {"C=15 M=100 Y=100 K=0", kRedSwatchID, kRoleRed, false},
      {"C=75 M=5 Y=100 K=0", kGreenSwatchID, kRoleGreen, false},
      {"C=100 M=90 Y=10 K=0", kBlueSwatchID, kRoleBlue, false},
  };
  int32_t id = 0;
  uint32_t role = 0;
  for (const StockSwatch &row : stock) {
    if (name != row.name) continue;
    id = row.id;
    role = row.role;
    if (id == 0) break;
    if (auto *held = dynamic_cast<VKColorData *>(swatches->objectForKey(id))) {
      // The model's own swatches stay as they are; a fixed id that holds
      // another colour is not taken over, as storing under it would release
      // that colour.
      if (row.ownedByModel || (held->record.Name && held->record.Name->isEqualToCString(row.name)))
        return held;
      id = 0;
    }
    break;
  }
  // Named swatches the model does not make are made on first use.
  if (!name.empty()) {
    if (VKColorData *held = VKFindColorByName(dataRec, name.c_str())) return held;
  }
  if (id == 0) id = VKNextObjectID(dataRec);

  VKColorSpec colour;
  // The swatch's space by the Publisher model, else by the specification's
  // space. Models 2 and 4 become RGB swatches: the model's swatches have no
  // space or mark for a colour given in another model, so nothing further
  // records where they came from. Lab keeps its components as they are, the
  // other spaces are limited to 0 to 1.
  if (spec.model == MSP_VKColor::kCMYK) {
    colour.space = kVKColorSpaceCMYK;
  } else if (spec.model == kLabModel) {
    colour.space = kVKColorSpaceLab;
  } else if (spec.model == MSP_VKColor::kRGB ||
             (spec.model >= kFirstOtherModel && spec.model <= kLastOtherModel)) {
    colour.space = kVKColorSpaceRGB;
  } else {
    colour.space = spec.space == 4 ? kVKColorSpaceCMYK : kVKColorSpaceRGB;
  }
  colour.model = spec.pantone ? kVKColorModelSpot : kVKColorModelProcess;
  colour.componentCount = colour.space == kVKColorSpaceCMYK ? 4 : 3;
  for (int i = 0; i < colour.componentCount; ++i) {
    colour.components[i] = colour.space == kVKColorSpaceLab
                               ? spec.components[i]
                               : std::clamp(spec.components[i], 0.0, 1.0);
  }
  colour.colorID = id;
  colour.name = VKRef<VKString>::adopt(new VKString(spec.name));
  auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &record = swatch->record;
  VKColorRecordFromColor(&record, colour);
  record.colorID = id;
  if (!record.Name) record.Name = VKRef<VKString>::adopt(new VKString(spec.name));
  record.tint = std::min(spec.tint, kPercent);
  record.alpha = std::min(spec.secondTint, kPercent);
  record.SwatchCreatorID = kVKReaderSwatchCreatorID;
  record.AlternateSpace = kVKReaderSwatchAlternateSpace;
  record.flags |=
      role | kVKColorRecordColorEditable | kVKColorRecordColorRemovable | kVKColorRecordVisible;
  // The library lookup runs for PANTONE colours only: it would bring the
  // swatch into the library's space and values, and a process colour keeps
  // the values the file gives it even when it is named like a library one.
  if (spec.pantone) {
    record.flags |= kVKColorRecordSpotInkAlias;
    VKNormalizeSpotColorName(&record);
  }
  swatches->setObjectForKey(swatch.get(), id, kVKValueTypeObject, 0);
  return dynamic_cast<VKColorData *>(swatches->objectForKey(id));
}

VKColorData *VK_MSPubReader::convertGradient(MSP_VKColor *colour) {
  if (colour == nullptr || colour->gradientStopCount() < 2) return nullptr;
  auto gradient = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &record = gradient->record;
  record.colorID = VKNextObjectID(dataRec);
  record.Model = 1;
  record.Space = 1;
  record.SwatchCreatorID = kVKReaderSwatchCreatorID;
  record.flags |= kVKColorRecordGradient | kVKColorRecordVisible | kVKColorRecordColorEditable |
                  kVKColorRecordColorRemovable;
  record.swatchKind = kVKSwatchKindGradient;
  record.tint = record.alpha = kPercent;
  char word[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedGradient, word);
  const std::string name = std::string(word) + " " + std::to_string(++gradientCounter_);
  record.Name = VKRef<VKString>::adopt(new VKString(name.c_str()));
  record.Type = colour->gradientKind() == 3 ? 2 : 1;
  record.gradientValue = colour->gradientNumber(0);
  record.gradientStops = VKRef<VKArray>::adopt(new VKArray());
  VKBinaryDict *swatches = swatchDictionary(dataRec);
  for (int64_t i = 0; i < colour->gradientStopCount(); ++i) {
    MSP_VKColor *stopColour = colour->gradientStopAt(i);
    if (stopColour == nullptr) continue;
    // The stop's base swatch is made before the stop refers to it.
    int32_t base = 0;
    MSPubColourSpec spec;
    if (specFor(stopColour, &spec)) {
      spec.tint = spec.secondTint = kPercent;
      if (VKColorData *swatch = createSwatch(spec)) base = swatch->record.colorID;
    }
    int32_t stopId = base;
    const double tint = stopColour->tint() * kPercent;
    if (base != 0 && tint > 0 && tint < kPercent) {
      stopId = 0;
      for (int64_t k = 0; k < swatches->count(); ++k) {
        auto *held = dynamic_cast<VKColorData *>(swatches->objectAtIndex(k));
        if (held != nullptr && held->record.baseColorID == base && held->record.tint == tint) {
          stopId = held->record.colorID;
          break;
        }
      }
      if (stopId == 0) {
        auto tinted = VKRef<VKColorData>::adopt(new VKColorData());
        VKColorDataRec &tintRecord = tinted->record;
        tintRecord.colorID = VKNextObjectID(dataRec);
        tintRecord.baseColorID = base;
        tintRecord.tint = tint;
        tintRecord.alpha = kPercent;
        tintRecord.SwatchCreatorID = kVKReaderSwatchCreatorID;
        if (auto *baseSwatch = dynamic_cast<VKColorData *>(swatches->objectForKey(base))) {
          tintRecord.flags =
              baseSwatch->record.flags &
              (kVKColorRecordColorEditable | kVKColorRecordColorRemovable | kVKColorRecordVisible);
        }
        VKSetupTintColor(dataRec, &tintRecord);
        swatches->setObjectForKey(tinted.get(), tintRecord.colorID, kVKValueTypeObject, 0);
        stopId = tintRecord.colorID;
      }
    }
    auto stop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
    stop->record.colorID = stopId;
    stop->record.Location = snapQuarter(stopColour->gradientNumber(2), 1.0);
    stop->record.Midpoint = snapQuarter(stopColour->gradientNumber(1), 1.0);
    stop->record.opacity = 1.0;
    record.gradientStops->addObject(stop.get());
  }
  swatches->setObjectForKey(gradient.get(), record.colorID, kVKValueTypeObject, 0);
  return dynamic_cast<VKColorData *>(swatches->objectForKey(record.colorID));
}

void VK_MSPubReader::convertColours() {
  if (delegate_ == nullptr) return;
  for (int32_t i = 0; i < delegate_->colourCount(); ++i) {
    MSP_VKColor *colour = delegate_->colourAt(i);
    if (colour == nullptr) continue;
    if (colour->gradientStopCount() > 0) {
      if (VKColorData *gradient = convertGradient(colour))
        colour->setSwatchId(gradient->record.colorID);
      continue;
    }
    // Tints refer to their base colour's swatch, and a colour marked as no
    // colour to the document's None swatch (see swatchIdOf): a swatch of
    // its own would paint what Publisher leaves unpainted.
    if (colour->baseColour() != nullptr || colour->isNoColour()) continue;
    MSPubColourSpec spec;
    if (!specFor(colour, &spec)) continue;
    if (VKColorData *held = VKFindColorByName(dataRec, spec.name)) {
      colour->setSwatchId(held->record.colorID);
      continue;
    }
    if (VKColorData *swatch = createSwatch(spec)) colour->setSwatchId(swatch->record.colorID);
  }
}

int32_t VK_MSPubReader::swatchIdOf(const MSP_VKColor *colour) const {
  if (colour == nullptr) return 0;
  if (colour->isNoColour()) return dataRec->noneSwatchID;
  if (colour->swatchId() != 0) return colour->swatchId();
  const MSP_VKColor *base = colour->baseColour();
  return base != nullptr ? base->swatchId() : 0;
}

int32_t VK_MSPubReader::convertFont(MSP_VKFont *font) {
  if (font == nullptr) return 0;
  if (font->familyId != 0) return 1;
  if (font->name()[0] == 0) return 0;
  // A font table may list one name more than once: its entries share the
  // family made for the first, since two families of one name would write
  // two font families of that name into the package.
  if (VKFontFamily *held = fontFamilyNamed(font->name())) {
    font->familyId = held->record.Self;
    return 1;
  }
  if (dataRec->fontFamilies == nullptr) dataRec->fontFamilies = new VKBinaryDict();
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  family->record.Self = VKNextObjectID(dataRec);
  family->record.secondID = family->record.Self;
  family->record.Name = VKRef<VKString>::adopt(new VKString(font->name()));
  dataRec->fontFamilies->setObjectForKey(family.get(), family->record.Self, kVKValueTypeObject, 0);
  font->familyId = family->record.Self;
  return 1;
}

void VK_MSPubReader::convertFonts() {
  if (delegate_ == nullptr) return;
  for (int32_t i = 0; i < delegate_->fontCount(); ++i) {
    auto *font = dynamic_cast<MSP_VKFont *>(delegate_->fontAt(i));
    if (font != nullptr && font->isUsed()) convertFont(font);
  }
}

VKFontFamily *VK_MSPubReader::fontFamilyNamed(const char *name) const {
  VKBinaryDict *families = dataRec->fontFamilies;
  if (families == nullptr || name == nullptr || name[0] == 0) return nullptr;
  for (int64_t i = 0; i < families->count(); ++i) {
    auto *family = dynamic_cast<VKFontFamily *>(families->objectAtIndex(i));
    if (family != nullptr && family->record.Name && family->record.Name->isEqualToCString(name))
      return family;
  }
  return nullptr;
}

void VK_MSPubReader::applyParagraphSettings(const MSP_VKStyle *style, VKParaAttribs *paragraph) {
  if (style == nullptr || paragraph == nullptr) return;
  constexpr double kPointsPerInch = 72.0;
  const MSP_VKStyle &s = *style;
  if (s.hasAttribute(kAlignmentAttribute))
    paragraph->justification = s.integerAttribute(kAlignmentAttribute, 0);
  if (s.hasAttribute(kSpaceBeforeAttribute))
    paragraph->spaceBefore = s.numberAttribute(kSpaceBeforeAttribute, 0);
  if (s.hasAttribute(kSpaceAfterAttribute))
    paragraph->spaceAfter = s.numberAttribute(kSpaceAfterAttribute, 0);
  if (s.hasAttribute(kFirstLineIndentAttribute))
    paragraph->firstLineIndent = s.numberAttribute(kFirstLineIndentAttribute, 0) * kPointsPerInch;
  if (s.hasAttribute(kLeftIndentAttribute))
    paragraph->leftIndent = s.numberAttribute(kLeftIndentAttribute, 0) * kPointsPerInch;
  if (s.hasAttribute(kRightIndentAttribute))
    paragraph->rightIndent = s.numberAttribute(kRightIndentAttribute, 0) * kPointsPerInch;
  if (s.hasAttribute(kKeepLinesTogetherAttribute))
    paragraph->keepLinesTogether = s.flagAttribute(kKeepLinesTogetherAttribute, false) ? 1 : 0;
  if (s.hasAttribute(kKeepWithNextAttribute))
    paragraph->keepWithNext = s.flagAttribute(kKeepWithNextAttribute, false) ? 1 : 0;
  if (s.hasAttribute(kKeepWithPreviousAttribute))
    paragraph->keepWithPrevious = s.flagAttribute(kKeepWithPreviousAttribute, false) ? 1 : 0;
  if (s.hasAttribute(kKeepLastLinesAttribute))
    paragraph->keepLastLines = s.flagAttribute(kKeepLastLinesAttribute, false) ? 1 : 0;
  if (s.hasAttribute(kLineSpacingAttribute)) {
    // Line spacing in lines (the field's units over 1219200, which is
    // 914400 units per inch at 96 points to 72): the paragraph leads
    // automatically, one line being the single spacing of 120 % of the type.
    const double lines = s.numberAttribute(kLineSpacingAttribute, 0);
    if (lines > 0) {
      paragraph->leading = 0;
      paragraph->autoLeading = kSingleSpacing * lines;
    }
  }
  if (s.hasAttribute(kDropCapLinesAttribute))
    paragraph->dropCapLines = s.integerAttribute(kDropCapLinesAttribute, 0);
  if (s.hasAttribute(kDropCapCharactersAttribute))
    paragraph->dropCapCharacters = s.integerAttribute(kDropCapCharactersAttribute, 0);
  if (s.flagAttribute(kRuleAboveAttribute, false)) {
    paragraph->ruleAbove = 1;
    paragraph->ruleAboveColor = swatchIdOf(s.lineGroup1Colour());
    if (s.hasAttribute(kRuleAboveTintAttribute))
      paragraph->ruleAboveTint = s.numberAttribute(kRuleAboveTintAttribute, 100);
    if (s.hasAttribute(kRuleAboveWeightAttribute))
      paragraph->ruleAboveLineWeight = s.numberAttribute(kRuleAboveWeightAttribute, 1);
    if (s.integerAttribute(kRuleAboveStyleAttribute, 0) != 0)
      paragraph->ruleAboveType =
          strokeTypeForLineStyle(s.integerAttribute(kRuleAboveStyleAttribute, 0));
    if (s.hasAttribute(kRuleAboveLeftIndentAttribute))
      paragraph->ruleAboveLeftIndent =
          s.numberAttribute(kRuleAboveLeftIndentAttribute, 0) * kPointsPerInch;
    if (s.hasAttribute(kRuleAboveOffsetAttribute))
      paragraph->ruleAboveOffset = s.numberAttribute(kRuleAboveOffsetAttribute, 0);
  }
  if (s.flagAttribute(kRuleBelowAttribute, false)) {
    paragraph->ruleBelow = 1;
    paragraph->ruleBelowColor = swatchIdOf(s.lineGroup2Colour());
    if (s.hasAttribute(kRuleBelowTintAttribute))
      paragraph->ruleBelowTint = s.numberAttribute(kRuleBelowTintAttribute, 100);
    if (s.hasAttribute(kRuleBelowWeightAttribute))
      paragraph->ruleBelowLineWeight = s.numberAttribute(kRuleBelowWeightAttribute, 1);
    if (s.integerAttribute(kRuleBelowStyleAttribute, 0) != 0)
      paragraph->ruleBelowType =
          strokeTypeForLineStyle(s.integerAttribute(kRuleBelowStyleAttribute, 0));
    if (s.hasAttribute(kRuleBelowLeftIndentAttribute))
      paragraph->ruleBelowLeftIndent =
          s.numberAttribute(kRuleBelowLeftIndentAttribute, 0) * kPointsPerInch;
    if (s.hasAttribute(kRuleBelowOffsetAttribute))
      paragraph->ruleBelowOffset = s.numberAttribute(kRuleBelowOffsetAttribute, 0);
  }
  // The bullet character (key 70) is not set: the model's paragraph
  // attributes keep a list through its list definition, and the reader
  // makes none from Publisher lists, so the character has no field to go
  // to.
  paragraph->minimumWordSpacing = 0.8;
  paragraph->desiredWordSpacing = 1;
  paragraph->maximumWordSpacing = 1.33;
  paragraph->minimumLetterSpacing = 0;
  paragraph->desiredLetterSpacing = 0;
  paragraph->maximumLetterSpacing = 0;
  paragraph->hyphenation = 0;
  paragraph->hyphenateCapitalizedWords = 1;
  paragraph->hyphenateBeforeLast = 2;
  paragraph->hyphenateAfterFirst = 2;
  paragraph->hyphenateWordsLongerThan = 5;
  paragraph->hyphenateLastWord = 1;
  paragraph->hyphenateLadderLimit = 3;
  paragraph->hyphenationZone = 36;
  paragraph->hyphenWeight = 5;
  paragraph->hyphenateAcrossColumns = 1;
}

void VK_MSPubReader::applyCharacterSettings(const MSP_VKStyle *style, VKCharAttribs *character) {
  if (style == nullptr || character == nullptr) return;
  const MSP_VKStyle &s = *style;
  if (VKFontFamily *family = fontFamilyNamed(s.fontName()))
    character->appliedFont = family->record.Self;
  if (s.hasAttribute(kFontSizeAttribute)) {
    const double size = s.numberAttribute(kFontSizeAttribute, 0);
    character->pointSize = size > 0 ? size : 12;
  }
  if (const MSP_VKColor *colour = s.colour()) {
    if (const int32_t swatch = swatchIdOf(colour)) {
      character->fillColor = swatch;
      // A tint of another colour shows as its base at that tint.
      character->fillTint = colour->baseColour() != nullptr && colour->tint() > 0
                                ? std::min(colour->tint() * kPercent, kPercent)
                                : 100;
    }
  }
  if (s.hasAttribute(kFillTintAttribute))
    character->fillTint = s.numberAttribute(kFillTintAttribute, 100);
  if (s.hasAttribute(kOverprintFillAttribute))
    character->overprintFill = s.flagAttribute(kOverprintFillAttribute, false) ? 1 : 0;
  const bool outline = s.flagAttribute(kOutlineAttribute, false);
  const bool effect = s.flagAttribute(kShadowAttribute, false);
  if (outline || effect) {
    const int32_t stroke = swatchIdOf(s.secondColour());
    character->strokeColor = stroke != 0 ? stroke : dataRec->blackSwatchID;
    if (outline) {
      character->fillColor = dataRec->noneSwatchID;
      character->strokeTint = s.numberAttribute(kStrokeTintAttribute, 100);
      character->fillTint = -1;
      character->strokeWeight = 0.25;
    } else {
      if (character->fillTint >= 0) character->strokeTint = character->fillTint / 2;
      character->strokeWeight = 0.5;
    }
    if (s.hasAttribute(kOverprintStrokeAttribute))
      character->overprintStroke = s.flagAttribute(kOverprintStrokeAttribute, false) ? 1 : 0;
  }
  if (s.hasAttribute(kUnderlineAttribute))
    character->underline = s.flagAttribute(kUnderlineAttribute, false) ? 1 : 0;
  if (s.hasAttribute(kStrikeThroughAttribute))
    character->strikeThru = s.flagAttribute(kStrikeThroughAttribute, false) ? 1 : 0;
  if (s.hasAttribute(kLigaturesAttribute))
    character->ligatures = s.flagAttribute(kLigaturesAttribute, false) ? 1 : 0;
  if (s.hasAttribute(kSkewAttribute)) character->skew = s.numberAttribute(kSkewAttribute, 0);
  if (s.hasAttribute(kTrackingAttribute))
    character->tracking = s.numberAttribute(kTrackingAttribute, 0) / 1000;
  if (s.hasAttribute(kKerningAttribute)) {
    character->kerningValue = s.numberAttribute(kKerningAttribute, 0) / 10;
    character->kerningMethod = kKerningMethodOfKernedText;
  }
  if (s.hasAttribute(kHorizontalScaleAttribute))
    character->horizontalScale = s.numberAttribute(kHorizontalScaleAttribute, 1);
  if (s.hasAttribute(kVerticalScaleAttribute))
    character->verticalScale = s.numberAttribute(kVerticalScaleAttribute, 1);
  if (s.hasAttribute(kBaselineShiftAttribute))
    character->baselineShift = s.numberAttribute(kBaselineShiftAttribute, 0);
  if (s.flagAttribute(kSuperscriptAttribute, false)) {
    character->position = 1;
  } else if (s.flagAttribute(kSubscriptAttribute, false)) {
    character->position = 2;
  }
  if (s.flagAttribute(kSmallCapsAttribute, false)) {
    character->capitalization = 1;
  } else if (s.flagAttribute(kAllCapsAttribute, false)) {
    character->capitalization = 2;
  }
  // Bold and italic pick the face of the family. The font name the style
  // carries is the family's, so without this step bold and italic text
  // would show in the regular face.
  const bool bold = s.flagAttribute(kBoldAttribute, false);
  const bool italic = s.flagAttribute(kItalicAttribute, false);
  if (s.hasAttribute(kBoldAttribute) || s.hasAttribute(kItalicAttribute)) {
    const char *face = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
    character->fontStyleName = VKRef<VKString>::adopt(new VKString(face));
  }
  // New text of every reader: bits 5-6 of the flag word are 01. The model's
  // character record has no feature word nor the three words after it (the
  // package writes OpenType features from their own fields), so those are
  // not set.
  character->composerOptions = (character->composerOptions & ~kNewTextBitsMask) | kNewTextBits;
}

namespace {

VKStylesGroup *styleGroup(VKObject **slot, int32_t kind) {
  auto *group = dynamic_cast<VKStylesGroup *>(*slot);
  if (group == nullptr) {
    if (*slot != nullptr) return nullptr;
    group = new VKStylesGroup();
    group->record.kind = kind;
    *slot = group;
  }
  if (!group->record.styles) group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  return group;
}

// A new named style of the group; null when it could not be stored.
VKStyle *addStyle(VKDocumentDataRec *document, VKStylesGroup *group, const char *name) {
  auto style = VKRef<VKStyle>::adopt(new VKStyle());
  VKStyleRec &record = style->record;
  VKInitStyleRecord(document, &record);
  record.kind = group->record.kind;
  record.Self = VKNextObjectID(document);
  record.Name =
      VKRef<VKString>::adopt(new VKString(name != nullptr && name[0] != 0 ? name : "Noname"));
  record.BasedOn = group->record.noStyleID;
  record.parentLink.ownerID = group->record.rootGroupID;
  record.parentLink.value = group->record.rootGroupID;
  VKBinaryDict *styles = group->record.styles.get();
  styles->setObjectForKey(style.get(), record.Self, kVKValueTypeObject, 0);
  return dynamic_cast<VKStyle *>(styles->objectForKey(record.Self));
}

}  // namespace

void VK_MSPubReader::convertCharacterStyle(MSP_VKStyle *source) {
  if (source == nullptr || source->characterStyleId != 0) return;
  VKStylesGroup *group = styleGroup(&dataRec->characterStyleGroup, 0);
  if (group == nullptr) return;
  VKStyle *style = addStyle(dataRec, group, source->name());
  if (style == nullptr) return;
  source->characterStyleId = style->record.Self;
  VKCharAttribs character;
  VKResetCharAttribs(dataRec, &character);
  // A size of 0 or less is 12 points; an absent size reads as 0 here and
  // takes the same 12, which the document's default size is too.
  if (!(source->numberAttribute(kFontSizeAttribute, 0) > 0)) character.pointSize = 12;
  applyCharacterSettings(source, &character);
  VKBinaryDict *dictionary = nullptr;
  VKWriteCharacterStyleAttributes(&dataRec->defaultCharAttribs, &character, &dictionary);
  style->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
  VKReleaseCharAttribs(&character);
}

void VK_MSPubReader::convertCharacterStyles() {
  if (delegate_ == nullptr) return;
  for (int32_t i = 0; i < delegate_->styleCount(); ++i)
    convertCharacterStyle(dynamic_cast<MSP_VKStyle *>(delegate_->styleAt(i)));
}

void VK_MSPubReader::convertParagraphStyle(MSP_VKStyle *source) {
  if (source == nullptr || source->paragraphStyleId != 0) return;
  VKStylesGroup *group = styleGroup(&dataRec->paragraphStyleGroup, 1);
  if (group == nullptr) return;
  VKStyle *style = addStyle(dataRec, group, source->name());
  if (style == nullptr) return;
  source->paragraphStyleId = style->record.Self;
  VKParaAttribs paragraph;
  VKResetParaAttribs(dataRec, &paragraph);
  applyParagraphSettings(source, &paragraph);
  VKCharAttribs character;
  VKResetCharAttribs(dataRec, &character);
  if (!(source->numberAttribute(kFontSizeAttribute, 0) > 0)) character.pointSize = 12;
  applyCharacterSettings(source, &character);
  VKBinaryDict *dictionary = nullptr;
  VKWriteParagraphStyleAttributes(&dataRec->defaultParaAttribs, &paragraph, &dictionary);
  VKWriteCharacterStyleAttributes(&dataRec->defaultCharAttribs, &character, &dictionary);
  style->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
  VKReleaseParaAttribs(&paragraph);
  VKReleaseCharAttribs(&character);
}

void VK_MSPubReader::convertParagraphStyles() {
  if (delegate_ == nullptr) return;
  for (int32_t i = 0; i < delegate_->styleCount(); ++i)
    convertParagraphStyle(dynamic_cast<MSP_VKStyle *>(delegate_->styleAt(i)));
}

}  // namespace vkReader
