#include "engine/model/classes/VKPrintPreference.h"

#include "engine/model/VKDocumentData.h"

// The page and spread sizes that end a new document's print record
// (width, height, twice the width, height) have no field here: nothing reads
// them, the package's print preference writing its paper from the two paper
// rectangles below.
void VKInitPrintPreferenceDefaults(VKDocumentDataRec *data, VKPrintPreference *preference) {
  if (preference == nullptr) return;
  VKPrintPreferenceRec &record = preference->record;
  record = VKPrintPreferenceRec();
  record.Copies = 1;
  record.ScaleMode = 1;
  record.flags = kVKPrintScaleProportional;
  record.ScaleWidth = 100;
  record.ScaleHeight = 100;
  record.TilingOverlap = 108;
  VKPrintPresetRec &preset = record.preset;
  preset.flags = kVKPresetScaleProportional | kVKPresetUseDocumentBleedToPrint |
                 kVKPresetPrintCyan | kVKPresetPrintMagenta | kVKPresetPrintYellow |
                 kVKPresetPrintBlack | kVKPresetDownloadPPDFonts | kVKPresetPreserveColorNumbers |
                 kVKPresetBit37;
  preset.customPreset = 1;
  preset.MarkLineWeight = 1;
  preset.MarkOffset = 6;
  preset.CompositeAngle = 45;
  preset.CompositeFrequency = 212;
  // Frequency and angle of cyan, magenta, yellow, black and spot.
  const double screens[5][2] = {{190, 71.5651}, {190, 18.4349}, {200, 0}, {212, 45}, {212, 45}};
  for (int ink = 0; ink < 5; ++ink) {
    preset.inkScreens[ink][0] = screens[ink][0];
    preset.inkScreens[ink][1] = screens[ink][1];
  }
  preset.SendImageData = 1;
  preset.FontDownloading = 1;
  preset.DataFormat = 1;
  preset.Intent = 4;
  preset.BitmapResolution = 300;
  preset.PrintLayers = 2;
  preset.PrintResolution = 601;
  preset.Profile = 1;
  if (data != nullptr) {
    const double width = data->documentPreference.PageWidth;
    const double height = data->documentPreference.PageHeight;
    // The imageable margin is 12.12 as a 16.16 fixed-point number (cut, not
    // rounded): 12.1199951171875, which the package writes in full.
    const double margin = 794296.0 / 65536.0;
    preset.PaperSizeRect[2] = width;
    preset.PaperSizeRect[3] = height;
    preset.ImageablePaperSizeRect[0] = 12;
    preset.ImageablePaperSizeRect[1] = 12;
    preset.ImageablePaperSizeRect[2] = width - margin;
    preset.ImageablePaperSizeRect[3] = height - margin;
  }
}
