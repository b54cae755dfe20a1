#pragma once

// The edition a process runs as, chosen once at start-up: "--edition NAME"
// as the first argument (NAME in lower case), else the executable's base
// name; any other program name (the tests, ardix-dev) runs as ardix.

#include <optional>
#include <string>
#include <vector>

#include "app/shell/VelkAppTool.h"

struct EditionChoice {
  // None when "--edition" names no edition (the process then exits 2).
  std::optional<VelkAppTool::App> app;
  // The arguments after the edition choice.
  std::vector<std::string> arguments;
  // Why no edition was chosen.
  std::string error;
};

// The edition named by a lower-case text ("belvo"), or none.
std::optional<VelkAppTool::App> editionNamed(const std::string &name);

EditionChoice chooseEdition(const std::string &programPath,
                            const std::vector<std::string> &arguments);

// One JSON object: the edition, its scheme and application id, the document
// types it opens and its row of the editions table.
std::string editionInfoJSON();
