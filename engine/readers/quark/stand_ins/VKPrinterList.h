#pragma once

// The process-wide list of installed printers and the defaults of a new print
// preference, which the model does not build yet.

#include <string>
#include <vector>

class VKPrintPreference;
struct VKDocumentDataRec;

struct VKPrinterInfo {
  std::string printerName;
  std::string defaultPaperName;
  double defaultPaperSize[2] = {};
  std::vector<std::string> paperNames;  // by page-format index
};

// The installed printers; null when the printing system gives no list.
const std::vector<VKPrinterInfo> *VKLoadPrinterList();
// Resets the record to the model's defaults; nothing for a null record.
void VKInitPrintPreferenceDefaults(VKDocumentDataRec *data, VKPrintPreference *preference);
