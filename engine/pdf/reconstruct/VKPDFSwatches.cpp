#include "engine/pdf/reconstruct/VKPDFSwatches.h"

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

const VKMultilingualTable *const kStandardNames[] = {
    &kVKLocalizedPaper,   &kVKLocalizedBlack,  &kVKLocalizedRed,
    &kVKLocalizedGreen,   &kVKLocalizedBlue,   &kVKLocalizedCyan,
    &kVKLocalizedMagenta, &kVKLocalizedYellow, &kVKLocalizedRegistrationBracketed};
constexpr int32_t kLastStandardCode = 8;

// Swatch creator ids of the spot-colour libraries carry 0x7B in bits 8-15;
// every other swatch gets the reader's creator id.
constexpr int32_t kLibraryCreatorMark = 0x7B;

// Flag bits of the standard swatches by colour code (paper 0 ... registration 8).
constexpr uint32_t kStandardFlags[] = {
    kVKColorRecordPaper,       kVKColorRecordBlack, 0x100, 0x200, 0x400, 0x8, 0x10, 0x20,
    kVKColorRecordRegistration};

VKUniStr1024 longName(const VKUniStr64 &name) {
  VKUniStr1024 text;
  VKUniStrSetChars(&text, name.units, name.count);
  return text;
}

bool swatchExists(const VKDocumentDataRec &document, int32_t id) {
  return document.swatches->objectForKey(id) != nullptr;
}

bool isNoneName(const VKUniStr1024 &name) {
  VKUniStr1024 none;
  VKLocalizedUniStr(&kVKLocalizedNone, &none);
  return VKUniStrCompare(&name, &none) == 0;
}

// Components in the swatch's space: Lab as given, CMYK in percent, RGB 0..255.
// The colour list has no multi-ink model: a multi-ink colour reaches it
// already computed into RGB or CMYK components, and takes that space here.
void setComponents(VKColorDataRec *record, const VKPDFColorEntry &entry) {
  if (entry.model == kVKPDFModelLab) {
    record->Space = kVKColorSpaceLab;
    record->colorValueCount = 3;
    for (int index = 0; index < 3; ++index) record->ColorValue[index] = entry.lab[index];
  } else if (entry.model == kVKPDFModelCMYK || entry.model == kVKPDFModelDeviceN) {
    record->Space = kVKColorSpaceCMYK;
    record->colorValueCount = 4;
    for (int index = 0; index < 4; ++index) record->ColorValue[index] = entry.cmyk[index] / 655.35;
  } else {
    record->Space = kVKColorSpaceRGB;
    record->colorValueCount = 3;
    for (int index = 0; index < 3; ++index)
      record->ColorValue[index] = entry.rgb[index] / 65535.0 * 255;
  }
}

}  // namespace

int32_t VKPDFStandardColorName(VKPDFContext *, int32_t code, VKUniStr1024 *name) {
  VKUniStrClear(name);
  if (code < 0 || code > kLastStandardCode) return code - kLastStandardCode;
  VKLocalizedUniStr(kStandardNames[code], name);
  return 0;
}

void VKPDFMakeSwatch(VKPDFContext *context, VKPDFColorEntry *entry) {
  if (context == nullptr || entry == nullptr || context->owner == nullptr ||
      context->owner->dataRec == nullptr) {
    return;
  }
  VKDocumentDataRec &document = *context->owner->dataRec;
  // A swatch made already is only looked up. Making one changes the model:
  // that waits until nothing else reads it (a spread written beside the
  // reading of a page whose text is prepared ahead of its conversion).
  if (entry->swatchId > 0 && document.swatches != nullptr &&
      swatchExists(document, entry->swatchId)) {
    return;
  }
  VKPDFAwaitModel(context);
  if (document.swatches == nullptr) document.swatches = new VKBinaryDict();

  VKUniStr1024 name = longName(entry->name);
  if (VKMatchesLocalizedString(&name, &kVKLocalizedWhite) ||
      VKMatchesLocalizedString(&name, &kVKLocalizedPaper)) {
    entry->swatchId = kVKPDFSwatchPaper;
    VKPDFStandardColorName(context, kVKPDFSwatchPaper, &name);
    VKUniStr64Copy(&entry->name, &name);
  }

  // The standard colours take the document's ids; one that exists already
  // is the entry's swatch.
  const VKPDFReconstructionState &state = *context->reconstruction;
  const int32_t code = entry->swatchId;
  int32_t standardId = 0;
  const char *processName = nullptr;
  switch (code) {
    case kVKPDFSwatchPaper:
      standardId = state.paperSwatchId;
      break;
    case kVKPDFSwatchBlack:
      standardId = state.blackSwatchId;
      break;
    case kVKPDFSwatchCyan:
      standardId = state.cyanSwatchId;
      processName = "C=100 M=0 Y=0 K=0";
      break;
    case kVKPDFSwatchMagenta:
      standardId = state.magentaSwatchId;
      processName = "C=0 M=100 Y=0 K=0";
      break;
    case kVKPDFSwatchYellow:
      standardId = state.yellowSwatchId;
      processName = "C=0 M=0 Y=100 K=0";
      break;
    case kVKPDFSwatchRegistration:
      standardId = context->content->registrationSwatchId;
      break;
    default:
      break;
  }
  if (standardId != 0) {
    entry->swatchId = standardId;
    if (swatchExists(document, standardId)) return;
  }
  if (processName != nullptr) {
    VKPDFColorEntrySetName(entry, processName);
    name = longName(entry->name);
  }

  auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &record = swatch->record;
  record.Name = VKRef<VKString>::adopt(new VKString(&name));
  record.auxID = -1;
  setComponents(&record, *entry);
  const bool spot = (entry->flags & kVKPDFColorSpotColorant) != 0;
  if (spot) record.flags |= kVKColorRecordSpotInkAlias;
  record.Model = code == kVKPDFSwatchRegistration ? kVKColorModelRegistration
                 : spot                           ? kVKColorModelSpot
                                                  : kVKColorModelProcess;
  record.SwatchCreatorID = kVKReaderSwatchCreatorID;
  if (((entry->libraryCode >> 8) & 0xFF) == kLibraryCreatorMark) {
    record.SwatchCreatorID = entry->libraryCode;
    if (VKIsBuiltInSwatchID(&record)) record.flags |= kVKColorRecordBuiltInLibrary;
  }
  record.AlternateSpace = kVKReaderSwatchAlternateSpace;
  record.flags |=
      kVKColorRecordColorEditable | kVKColorRecordColorRemovable | kVKColorRecordVisible;
  record.tint = 100 * entry->tint;
  record.alpha = 100.0;
  record.SwatchColorGroupReference = -1;
  record.colorID = entry->swatchId;

  if (record.colorID == kVKNoColorID && name.count != 0 && !isNoneName(name)) {
    record.colorID = VKNextObjectID(&document);
    record.auxID = record.colorID;
    entry->swatchId = record.colorID;
  }
  // A registration colour reaches the list as the standard code 8 (the "All"
  // separation), never as a mark on another entry, so the code alone makes
  // the swatch a registration swatch.
  if (record.colorID == kVKNoColorID || record.colorID == kVKUnsetColorID) {
    record.flags |= kVKColorRecordNoColor;
  } else if (code >= 0 && code <= kLastStandardCode) {
    record.flags |= kStandardFlags[code];
  }
  if (document.swatches->objectForKey(record.colorID) == nullptr) {
    document.swatches->setObjectForKey(swatch.get(), record.colorID, 0, 0);
  }
}
