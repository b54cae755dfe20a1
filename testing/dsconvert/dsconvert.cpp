// dsconvert SOURCE --type pdf|tiff|png|jpeg|gif|json|txt-macroman|txt-utf8|txt-utf16|rtf|docx|html
// --out DIR [--range-from N --range-to M --spreads --separate
//           --transparent --resolution DPI]
//
// A test tool: converts SOURCE the way the conversion window does (one
// conversion controller made from the path) into pages or spreads in DIR,
// and prints the path of every file the conversion wrote or replaced, one a
// line, sorted. Exit status 0 when the conversion finished, 1 when it
// failed or was cancelled (the status on standard error), 2 for a usage
// error.

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "bridge/VelkErrorType.h"
#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "engine/export/VKImageEncodingAhead.h"
#include "engine/foundation/containers/VKObject.h"
#include "platform/Sanitizers.h"
#include "platform/text/InstalledFonts.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: dsconvert SOURCE --type "
               "pdf|tiff|png|jpeg|gif|json|txt-macroman|txt-utf8|txt-utf16|rtf|docx|html --out DIR "
               "[--range-from N --range-to M "
               "--spreads --separate --transparent --resolution DPI]\n");
  return 2;
}

bool parseInteger(const char *text, int64_t *value) {
  char *end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = number;
  return true;
}

class Outcome : public DSConversionDelegate {
 public:
  void conversionProgressUpdate(uint32_t, const char *) override {}
  void conversionProgressUpdateText(const char *) override {}
  bool shouldCancel() override { return false; }
  void conversionFinished(const char *, ConversionType) override { finished = true; }
  void conversionFinishedWithError(int64_t code, ConversionType) override { status = code; }
  void conversionCanceled(ConversionType) override { canceled = true; }

  bool finished = false;
  bool canceled = false;
  int64_t status = 0;
};

using Snapshot = std::map<std::string, std::pair<std::filesystem::file_time_type, uintmax_t>>;

Snapshot snapshot(const std::string &folder) {
  Snapshot files;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    files[entry.path().string()] = {entry.last_write_time(error), entry.file_size(error)};
  }
  return files;
}

}  // namespace

int main(int argc, char **argv) {
  // As the program does: the font lookups of earlier runs come from the
  // user's cache.
  if (const auto file = ardix::platform::DefaultInstalledFontAnswersFile()) {
    ardix::platform::KeepInstalledFontAnswersIn(*file);
  }
  std::string source;
  std::string folder;
  std::string type;
  DSConversionOptions options;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const bool hasValue = index + 1 < argc;
    int64_t number = 0;
    if (argument == "--type" && hasValue) {
      type = argv[++index];
    } else if (argument == "--out" && hasValue) {
      folder = argv[++index];
    } else if ((argument == "--range-from" || argument == "--range-to") && hasValue) {
      if (!parseInteger(argv[++index], &number)) return usage();
      options.set(argument == "--range-from" ? "rangeFrom" : "rangeTo", number);
    } else if (argument == "--spreads") {
      options.set("exportSpreads", int64_t{1});
    } else if (argument == "--separate") {
      options.set("separateFiles", int64_t{1});
    } else if (argument == "--transparent") {
      options.set("transparentBackground", int64_t{1});
    } else if (argument == "--resolution" && hasValue) {
      char *end = nullptr;
      const double dpi = std::strtod(argv[++index], &end);
      if (end == argv[index] || *end != '\0' || !std::isfinite(dpi) || dpi < 0) return usage();
      options.set("exportImageResolution", dpi);
    } else if (source.empty() && !argument.empty() && argument[0] != '-') {
      source = argument;
    } else {
      return usage();
    }
  }
  const DSWriterDescriptor *writer = nullptr;
  for (const DSWriterDescriptor &row : DSWriterDescriptors()) {
    for (const std::string &name : row.toolNames) {
      if (type == name) writer = &row;
    }
  }
  if (writer == nullptr) return usage();
  const ConversionType conversionType = writer->type;
  if (source.empty() || folder.empty()) return usage();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    // The system's words: a read-only parent is not "not a folder".
    std::fprintf(stderr, "dsconvert: %s: cannot make the folder: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }
  if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "dsconvert: %s: not a folder\n", folder.c_str());
    return 1;
  }

  const Snapshot before = snapshot(folder);
  Outcome outcome;
  auto controller = VKRef<DSConversionController>::adopt(
      new DSConversionController(source, folder, conversionType, options, &outcome));
  controller->prepareConversion();

  for (const auto &[path, stamp] : snapshot(folder)) {
    auto old = before.find(path);
    if (old == before.end() || old->second != stamp) std::printf("%s\n", path.c_str());
  }
  if (!outcome.finished) {
    if (outcome.canceled) {
      std::fprintf(stderr, "dsconvert: %s: cancelled\n", source.c_str());
    } else {
      std::fprintf(stderr, "dsconvert: %s: conversion failed: %s (%lld)\n", source.c_str(),
                   VelkErrorTitle(outcome.status), static_cast<long long>(outcome.status));
      const std::optional<std::string> reason = controller->failureText();
      if (reason) std::fprintf(stderr, "dsconvert: %s: %s\n", source.c_str(), reason->c_str());
    }
  }
  // As the program does with its last document, the process leaves the
  // document to its exit instead of taking it apart; sanitized builds take
  // it apart, so that what it holds is checked.
  if (!ardix::platform::kAddressSanitized) {
    VKWaitForImageFilesAhead();
    static auto *left = new VKRef<DSConversionController>();
    *left = std::move(controller);
  }
  return outcome.finished ? 0 : 1;
}
