#pragma once

// The system's printing services, as far as the engine asks them: the list of
// printers, the default printer's paper and each printer's PostScript
// Printer Description. On Linux this is the CUPS scheduler; without one the
// list is empty.

#include <optional>
#include <string>
#include <vector>

namespace ardix::platform {

struct PrinterEntry {
  std::string name;  // "queue" or "queue/instance"
  bool isDefault = false;
  // The PPD's PageSize choices, in the file's order.
  std::vector<std::string> paperNames;
  // The default printer only: its default PageSize choice and its size in
  // points; empty and 0 when the PPD gives none.
  std::string defaultPaperName;
  double defaultPaperWidth = 0;
  double defaultPaperHeight = 0;
  // The printer's PPD bytes; empty when it has none.
  std::string ppd;
};

// The printers in the scheduler's order (name order); nothing when the
// printing services give no list. No scheduler running gives an empty list.
std::optional<std::vector<PrinterEntry>> ListPrinters();

}  // namespace ardix::platform
