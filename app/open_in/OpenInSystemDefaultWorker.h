#pragma once

// The worker that opens each file with whatever application the desktop
// opens that file's content type with: one start per file, in page order.
//
// Each start goes through the shared launch queue with its wait, as every
// worker's does (a start can hang on the session bus), and a file that no
// application opens, or a start that fails, keeps its message in
// errorMessage, so the open-in sheet can say which file found no
// application instead of a bare failure.

#include <memory>
#include <string>
#include <vector>

#include "app/open_in/OpenInWorker.h"

class OpenInSystemDefaultWorker : public OpenInWorker {
 public:
  explicit OpenInSystemDefaultWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr)
      : OpenInWorker(std::move(environment)) {}

  std::string appName() const override { return "System Default"; }
  std::string targetKey() const override { return "systemDefault"; }

  // What opening the file would start; none when nothing opens it.
  std::optional<std::string> openScript(const std::string &path) const override;
  bool openFile(const std::string &path) override;
  // Every file is tried; true when all opened.
  bool openFiles(const std::vector<std::string> &filePaths) override;
};
