#include "platform/print/PrintServices.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>

// The PPD calls are the only way libcups offers to read a queue's PageSize
// choices without a printer round trip; they are marked deprecated in its
// headers.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace ardix::platform {
namespace {

// PageSize choices and, for the default printer, the default page size,
// through libcups's PPD parser.
void readPaper(const char *ppdPath, PrinterEntry *entry) {
  ppd_file_t *ppd = ppdOpenFile(ppdPath);
  if (ppd == nullptr) return;
  if (ppd_option_t *pageSize = ppdFindOption(ppd, "PageSize"); pageSize != nullptr) {
    for (int index = 0; index < pageSize->num_choices; ++index) {
      entry->paperNames.emplace_back(pageSize->choices[index].choice);
    }
  }
  if (entry->isDefault) {
    ppdMarkDefaults(ppd);
    if (ppd_choice_t *marked = ppdFindMarkedChoice(ppd, "PageSize"); marked != nullptr) {
      entry->defaultPaperName = marked->choice;
      if (ppd_size_t *size = ppdPageSize(ppd, marked->choice); size != nullptr) {
        entry->defaultPaperWidth = size->width;
        entry->defaultPaperHeight = size->length;
      }
    }
  }
  ppdClose(ppd);
}

// Fetches the printer's PPD into a temporary file, keeps its bytes, reads its
// paper and removes the file. Nothing when the printer has none or the
// scheduler refuses.
void readDescription(const char *printer, PrinterEntry *entry) {
  std::array<char, 1024> path{};
  time_t modified = 0;
  const http_status_t status =
      cupsGetPPD3(CUPS_HTTP_DEFAULT, printer, &modified, path.data(), path.size());
  if (status != HTTP_STATUS_OK || path[0] == 0) return;
  {
    std::ifstream file(path.data(), std::ios::binary);
    entry->ppd.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  readPaper(path.data(), entry);
  unlink(path.data());
}

}  // namespace

std::optional<std::vector<PrinterEntry>> ListPrinters() {
  // Forget a server chosen earlier on this thread, so that CUPS_SERVER and
  // the client configuration are read as they stand now.
  cupsSetServer(nullptr);
  cups_dest_t *destinations = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinations);
  std::vector<PrinterEntry> printers;
  if (count <= 0 || destinations == nullptr) {
    cupsFreeDests(count, destinations);
    return printers;
  }
  printers.reserve(static_cast<size_t>(count));
  for (int index = 0; index < count; ++index) {
    const cups_dest_t &destination = destinations[index];
    PrinterEntry entry;
    entry.name = destination.name;
    if (destination.instance != nullptr) entry.name += std::string("/") + destination.instance;
    entry.isDefault = destination.is_default != 0;
    readDescription(destination.name, &entry);
    printers.push_back(std::move(entry));
  }
  cupsFreeDests(count, destinations);
  return printers;
}

}  // namespace ardix::platform
