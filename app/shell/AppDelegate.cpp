#include "app/shell/AppDelegate.h"

#include <algorithm>

#include "app/export/ConversionViewController.h"
#include "app/shell/EditionChoice.h"
#include "app/shell/FileValidator.h"
#include "app/values/AppIdentity.h"
#include "app/values/Settings.h"

namespace AppDelegate {

namespace {

constexpr const char *kConvertArgument = "-convertToIDML";

int convertFiles(const std::vector<std::string> &paths, std::ostream &out, std::ostream &errors,
                 const std::atomic<bool> *cancelRequest) {
  const std::string productName = AppIdentity::productName();
  if (paths.empty()) {
    errors << productName << ": " << kConvertArgument << " needs one or more files or folders\n";
    return 2;
  }
  int64_t finished = 0;
  int64_t failed = 0;
  int64_t canceled = 0;
  for (const std::string &argument : paths) {
    const std::vector<std::string> files = FileValidator::documentFiles(argument);
    if (files.empty()) {
      errors << productName << ": no document that " << productName << " opens at " << argument
             << "\n";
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
  out << AppIdentity::productName() << " " << AppIdentity::bundleShortVersion().value_or("")
      << "\n";
  out << "Usage: " << AppIdentity::urlScheme() << " [--edition NAME] " << kConvertArgument
      << " FILE_OR_FOLDER...\n";
  out << "       " << AppIdentity::urlScheme() << " [--edition NAME] --edition-info\n";
  return 0;
}

int start(const std::string &programPath, const std::vector<std::string> &arguments,
          std::ostream &out, std::ostream &errors, const std::atomic<bool> *cancelRequest) {
  const EditionChoice choice = chooseEdition(programPath, arguments);
  if (!choice.app) {
    errors << "ardix: " << choice.error << "\n";
    return 2;
  }
  VelkAppTool::setCurrentApp(*choice.app);
  Settings::registerLaunchDefaults();
  if (!choice.arguments.empty() && choice.arguments.front() == "--edition-info") {
    out << editionInfoJSON();
    return 0;
  }
  return run(choice.arguments, out, errors, cancelRequest);
}

}  // namespace AppDelegate
