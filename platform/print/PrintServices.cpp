#include "platform/print/PrintServices.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>

#include "platform/OnDemandLibrary.h"

// The PPD calls are the only way libcups offers to read a queue's PageSize
// choices without a printer round trip; they are marked deprecated in its
// headers.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace ardix::platform {
namespace {

// libcups's functions, from the library opened when the printers are first
// asked for: most runs never print and need not load it.
struct Cups {
  decltype(&::cupsSetServer) setServer = nullptr;
  decltype(&::cupsGetDests2) getDests2 = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsGetPPD3) getPPD3 = nullptr;
  decltype(&::ppdOpenFile) ppdOpenFile = nullptr;
  decltype(&::ppdFindOption) ppdFindOption = nullptr;
  decltype(&::ppdMarkDefaults) ppdMarkDefaults = nullptr;
  decltype(&::ppdFindMarkedChoice) ppdFindMarkedChoice = nullptr;
  decltype(&::ppdPageSize) ppdPageSize = nullptr;
  decltype(&::ppdClose) ppdClose = nullptr;
};

// The functions, once libcups is opened; null when it cannot be.
const Cups *cups() {
  static const Cups *const loaded = []() -> const Cups * {
    static OnDemandLibrary library(ARDIX_CUPS_LIBRARY);
    static Cups functions;
    const bool bound = library.bind(functions.setServer, "cupsSetServer") &&
                       library.bind(functions.getDests2, "cupsGetDests2") &&
                       library.bind(functions.freeDests, "cupsFreeDests") &&
                       library.bind(functions.getPPD3, "cupsGetPPD3") &&
                       library.bind(functions.ppdOpenFile, "ppdOpenFile") &&
                       library.bind(functions.ppdFindOption, "ppdFindOption") &&
                       library.bind(functions.ppdMarkDefaults, "ppdMarkDefaults") &&
                       library.bind(functions.ppdFindMarkedChoice, "ppdFindMarkedChoice") &&
                       library.bind(functions.ppdPageSize, "ppdPageSize") &&
                       library.bind(functions.ppdClose, "ppdClose");
    return bound ? &functions : nullptr;
  }();
  return loaded;
}

// PageSize choices and, for the default printer, the default page size,
// through libcups's PPD parser.
void readPaper(const char *ppdPath, PrinterEntry *entry) {
  const Cups &api = *cups();
  ppd_file_t *ppd = api.ppdOpenFile(ppdPath);
  if (ppd == nullptr) return;
  if (ppd_option_t *pageSize = api.ppdFindOption(ppd, "PageSize"); pageSize != nullptr) {
    for (int index = 0; index < pageSize->num_choices; ++index) {
      entry->paperNames.emplace_back(pageSize->choices[index].choice);
    }
  }
  if (entry->isDefault) {
    api.ppdMarkDefaults(ppd);
    if (ppd_choice_t *marked = api.ppdFindMarkedChoice(ppd, "PageSize"); marked != nullptr) {
      entry->defaultPaperName = marked->choice;
      if (ppd_size_t *size = api.ppdPageSize(ppd, marked->choice); size != nullptr) {
        entry->defaultPaperWidth = size->width;
        entry->defaultPaperHeight = size->length;
      }
    }
  }
  api.ppdClose(ppd);
}

// Fetches the printer's PPD into a temporary file, keeps its bytes, reads its
// paper and removes the file. Nothing when the printer has none or the
// scheduler refuses.
void readDescription(const char *printer, PrinterEntry *entry) {
  const Cups &api = *cups();
  std::array<char, 1024> path{};
  time_t modified = 0;
  const http_status_t status =
      api.getPPD3(CUPS_HTTP_DEFAULT, printer, &modified, path.data(), path.size());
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
  const Cups *api = cups();
  if (api == nullptr) return std::nullopt;
  api->setServer(nullptr);
  cups_dest_t *destinations = nullptr;
  const int count = api->getDests2(CUPS_HTTP_DEFAULT, &destinations);
  std::vector<PrinterEntry> printers;
  if (count <= 0 || destinations == nullptr) {
    api->freeDests(count, destinations);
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
  api->freeDests(count, destinations);
  return printers;
}

}  // namespace ardix::platform
