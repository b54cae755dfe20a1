#include "engine/model/classes/VKPrintPreference.h"

#include "engine/model/VKDocumentData.h"

void VKInitPrintPreferenceDefaults(VKDocumentDataRec *, VKPrintPreference *preference) {
  if (preference == nullptr) return;
  VKPrintPreferenceRec &record = preference->record;
  record = VKPrintPreferenceRec();
  record.Copies = 1;
  record.flags = kVKPrintCollating | kVKPrintScaleProportional;
  record.ScaleWidth = 100;
  record.ScaleHeight = 100;
  VKPrintPresetRec &preset = record.preset;
  preset.flags = kVKPresetCollating | kVKPresetScaleProportional | kVKPresetPrintCyan | kVKPresetPrintMagenta |
                 kVKPresetPrintYellow | kVKPresetPrintBlack | kVKPresetDownloadPPDFonts;
  preset.customPreset = 1;
  preset.PostScriptLevel = 3;
  preset.PrintResolution = 2400;
  preset.paperSizeKind = -2;
  preset.ColorOutput = 1;
  preset.Intent = 1;
  preset.MarkLineWeight = 1;
  preset.MarkOffset = 6;
}
