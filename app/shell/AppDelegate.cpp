#include "app/shell/AppDelegate.h"

#include <algorithm>

#include "app/export/ConversionViewController.h"
#include "app/shell/FileValidator.h"

namespace AppDelegate {

namespace {

constexpr const char *kProductName = "Ardix";
constexpr const char *kProductVersion = "0.1.0";
constexpr const char *kConvertArgument = "-convertToIDML";

int convertFiles(const std::vector<std::string> &paths, std::ostream &out, std::ostream &errors,
                 const std::atomic<bool> *cancelRequest) {
  if (paths.empty()) {
    errors << kProductName << ": " << kConvertArgument << " needs one or more PDF files or folders\n";
    return 2;
  }
  int64_t finished = 0;
  int64_t failed = 0;
  int64_t canceled = 0;
  for (const std::string &argument : paths) {
    const std::vector<std::string> files = FileValidator::documentFiles(argument);
    if (files.empty()) {
      errors << kProductName << ": no PDF document at " << argument << "\n";
      ++failed;
      continue;
    }
    for (const std::string &file : files) {
      if (cancelRequest != nullptr && cancelRequest->load()) {
        ++canceled;
        continue;
      }
      const std::string source = FileValidator::expandTilde(file);
      ConversionViewController window(out, cancelRequest);
      window.presentConversion(source, std::nullopt, ConversionTypeIDML, DSConversionOptions());
      finished += window.successCount();
      failed += window.failedCount();
      if (window.wasCanceled()) ++canceled;
    }
  }
  out << "Summary: " << finished << " converted, " << failed << " failed, " << canceled
      << " canceled\n";
  return failed == 0 && canceled == 0 && finished > 0 ? 0 : 1;
}

}  // namespace

int run(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &errors,
        const std::atomic<bool> *cancelRequest) {
  const auto convert = std::find(arguments.begin(), arguments.end(), kConvertArgument);
  if (convert != arguments.end()) {
    std::vector<std::string> paths;
    for (const std::string &argument : arguments) {
      if (argument != kConvertArgument) paths.push_back(argument);
    }
    return convertFiles(paths, out, errors, cancelRequest);
  }
  out << kProductName << " " << kProductVersion << "\n";
  out << "Usage: ardix " << kConvertArgument << " FILE_OR_FOLDER...\n";
  return 0;
}

}  // namespace AppDelegate
