// dsrender FILE [--page N|--spread N|--all-pages] [--masters] [--dpi D] -o OUT.png|.pdf
//
// A test tool: reads a document as a conversion does (the one reading road:
// recognition, the reader of the first candidate, open, prepare, read, the
// format's steps after the read, post-processing), builds the page views
// of the master spreads and of the spreads, and draws one rectangle of them:
// page N (from 1; the default is page 1), or the whole of spread N (from 1),
// of the spreads or with --masters of the master spreads. A .png output is a
// bitmap at D pixels per inch (72 when not given), a .pdf output keeps the
// vectors. --all-pages draws every page into its own file, named as OUT with
// "-N" before the extension (N from 1), reading the document once. Exit
// status 0 when every file was written, 1 when the document did not read or
// something could not be drawn, 2 for a usage error.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bridge/facade/DSDocumentReading.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "platform/imageio/ImageCodecs.h"
#include "views/VKViewBuilder.h"

namespace {

struct Options {
  std::string path;
  std::string output;
  long page = 0;
  long spread = 0;
  bool masters = false;
  bool allPages = false;
  double dpi = 72;
};

int usage() {
  std::fprintf(stderr,
               "usage: dsrender FILE [--page N|--spread N|--all-pages] [--masters] [--dpi D] -o "
               "OUT.png|.pdf\n");
  return 2;
}

bool parseCount(const char *text, long *value) {
  char *end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < 1) return false;
  *value = number;
  return true;
}

bool endsWith(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Reads the document as the conversion does, keeping its file open for the
// drawing; null when it did not read.
VKRef<vkReader::VKDocument> readDocument(const std::string &path) {
  DSReadRequest request;
  request.path = path;
  request.closeFile = false;
  DSReadResult read = DSReadDocument(request);
  switch (read.stage) {
    case DSReadStage::done:
      break;
    case DSReadStage::badPath:
    case DSReadStage::notRegularFile:
    case DSReadStage::notProbed:
    case DSReadStage::nothingRecognised:
    case DSReadStage::notChosen:
      std::fprintf(stderr, "dsrender: %s: not a document this program reads\n", path.c_str());
      return {};
    case DSReadStage::noStream:
    case DSReadStage::tooLarge:
      std::fprintf(stderr, "dsrender: %s: cannot be opened\n", path.c_str());
      return {};
    case DSReadStage::noReader:
      std::fprintf(stderr, "dsrender: %s: no reader\n", path.c_str());
      return {};
    case DSReadStage::openFailed:
      std::fprintf(stderr, "dsrender: %s: its reader could not open it\n", path.c_str());
      return {};
    default:
      std::fprintf(stderr, "dsrender: %s: read status %lld\n", path.c_str(),
                   static_cast<long long>(read.status));
      return {};
  }
  if (read.reader->dataRec == nullptr) {
    std::fprintf(stderr, "dsrender: %s: nothing was read\n", path.c_str());
    return {};
  }
  return std::move(read.reader);
}

// The rectangle of spread number (from 1) of the dictionary.
bool spreadRect(VKBinaryDict *spreads, long number, VKCGRect *rect) {
  if (spreads == nullptr || number > spreads->count()) return false;
  const auto *spread = dynamic_cast<const VKSpread *>(spreads->objectAtIndex(number - 1));
  if (spread == nullptr || !spread->record.pageLayer) return false;
  *rect = spread->viewRect;
  return true;
}

// The rectangle of page number (from 1) of the dictionary, when it exists.
bool pageRect(VKBinaryDict *spreads, long number, VKCGRect *rect) {
  long counted = 0;
  for (int64_t s = 0; spreads != nullptr && s < spreads->count(); ++s) {
    const auto *spread = dynamic_cast<const VKSpread *>(spreads->objectAtIndex(s));
    if (spread == nullptr || !spread->record.pageLayer || !spread->record.pageLayer->record.items)
      continue;
    const VKArray *pages = spread->record.pageLayer->record.items.get();
    for (int64_t p = 0; p < pages->count(); ++p) {
      const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(p));
      if (page == nullptr) continue;
      if (++counted == number) {
        *rect = VKPageRectOfPage(page);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const bool hasValue = index + 1 < argc;
    if (argument == "--page" && hasValue) {
      if (!parseCount(argv[++index], &options.page)) return usage();
    } else if (argument == "--spread" && hasValue) {
      if (!parseCount(argv[++index], &options.spread)) return usage();
    } else if (argument == "--all-pages") {
      options.allPages = true;
    } else if (argument == "--masters") {
      options.masters = true;
    } else if (argument == "--dpi" && hasValue) {
      char *end = nullptr;
      options.dpi = std::strtod(argv[++index], &end);
      if (end == argv[index] || *end != '\0' || !std::isfinite(options.dpi) || options.dpi <= 0 ||
          options.dpi > 2400)
        return usage();
    } else if (argument == "-o" && hasValue) {
      options.output = argv[++index];
    } else if (options.path.empty() && !argument.empty() && argument[0] != '-') {
      options.path = argument;
    } else {
      return usage();
    }
  }
  const bool png = endsWith(options.output, ".png");
  const bool pdf = endsWith(options.output, ".pdf");
  const int chosen = (options.page != 0) + (options.spread != 0) + (options.allPages ? 1 : 0);
  if (options.path.empty() || (!png && !pdf) || chosen > 1) return usage();

  VKRef<vkReader::VKDocument> document = readDocument(options.path);
  if (!document) return 1;
  VKDocumentDataRec *data = document->dataRec;
  // Master spreads first: the document pages' master views draw from them.
  auto masterView = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document.get(), data->masterSpreads, false));
  auto spreadView =
      VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document.get(), data->spreads, false));
  if (spreadView) spreadView->mMasterPagesView = masterView;
  DVDocumentView *root = options.masters ? masterView.get() : spreadView.get();
  VKBinaryDict *spreads = options.masters ? data->masterSpreads : data->spreads;
  // The rectangles to draw and the file each goes to.
  std::vector<std::pair<VKCGRect, std::string>> jobs;
  VKCGRect rect;
  if (options.allPages) {
    const size_t dot = options.output.rfind('.');
    for (long number = 1; pageRect(spreads, number, &rect); ++number) {
      jobs.emplace_back(rect, options.output.substr(0, dot) + "-" + std::to_string(number) +
                                  options.output.substr(dot));
    }
  } else if (options.spread != 0 ? spreadRect(spreads, options.spread, &rect)
                                 : pageRect(spreads, options.page != 0 ? options.page : 1, &rect)) {
    jobs.emplace_back(rect, options.output);
  }
  int status = jobs.empty() || root == nullptr ? 1 : 0;
  if (status != 0)
    std::fprintf(stderr, "dsrender: %s: no such page or spread\n", options.path.c_str());
  for (const auto &[area, output] : jobs) {
    if (root == nullptr) break;
    if (!(area.width > 0) || !(area.height > 0)) {
      std::fprintf(stderr, "dsrender: %s: an empty page\n", output.c_str());
      status = 1;
      continue;
    }
    std::vector<uint8_t> bytes;
    if (pdf) {
      bytes = root->dataWithPDFInsideRect(area);
    } else if (auto image = root->cacheDisplayInRect(area, options.dpi / 72)) {
      ardix::platform::EncodePNG(*image, std::nullopt, &bytes);
    }
    if (bytes.empty() || !writeFile(output, bytes)) {
      std::fprintf(stderr, "dsrender: %s: cannot be written\n", output.c_str());
      status = 1;
    }
  }
  spreadView = VKRef<DVDocumentView>();
  masterView = VKRef<DVDocumentView>();
  return status;
}
