#pragma once

// The worker for an application the user chose by path (a desktop entry's
// file or its desktop ID): one version, "User Defined", which opens
// everything, with that application as its only copy. Several files go to
// the application in one start, in page order.
//
// Opening is the same desktop start every worker makes, so it goes through
// the shared launch queue with its wait: a start can hang on the session
// bus for an application activated through it, and the post-export road
// must not hang with it. A failed start keeps its message in errorMessage,
// which the open-in sheet shows as the reason.

#include <memory>
#include <string>
#include <vector>

#include "app/open_in/OpenInWorker.h"

class OpenInUserDefinedWorker : public OpenInWorker {
 public:
  // `application` is the entry's path, or a desktop ID found along the
  // desktop's applications folders (kept as given when none is found, so
  // that opening fails with its message).
  explicit OpenInUserDefinedWorker(const std::string &application,
                                   std::shared_ptr<const OpenInEnvironment> environment = nullptr);

  std::string appName() const override { return "User Defined"; }
  std::string targetKey() const override { return "userDefined"; }

  bool openFile(const std::string &path) override;
  bool openFiles(const std::vector<std::string> &filePaths) override;
};
