/*
 * Looks up the desktop's default application for a file and starts that one, so the base worker's
 * table of installed versions plays no part. openFile does the lookup and the queued start, and
 * openFiles calls it once per file.
 */
#include "app/open_in/OpenInSystemDefaultWorker.h"

#include <iostream>

std::optional<std::string> OpenInSystemDefaultWorker::openScript(const std::string &path) const {
  const std::optional<std::string> application = environment().defaultApplicationForFile(path);
  if (!application) return std::nullopt;
  return environment().describeLaunch(*application, {path});
}

bool OpenInSystemDefaultWorker::openFile(const std::string &path) {
  const std::optional<std::string> application = environment().defaultApplicationForFile(path);
  if (!application) {
    const std::string message = "No application opens " + path;
    std::cerr << "Automation error: " << message << "\n";
    errorMessage = message;
    error = OpenInWorkerError::general;
    return false;
  }
  return launchOnQueue(*application, {path});
}

bool OpenInSystemDefaultWorker::openFiles(const std::vector<std::string> &filePaths) {
  if (filePaths.empty()) return false;
  bool allOpened = true;
  // A failure only lowers the result and the loop goes on, so with several failures errorMessage
  // holds the last one.
  for (const std::string &path : sortedInPageOrder(filePaths)) {
    if (!openFile(path)) allOpened = false;
  }
  return allOpened;
}
