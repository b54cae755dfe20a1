#pragma once

// Validation of written parts against the IDML package schemas with jing.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace ardix::testing {

// True when jing and the schemas are at hand.
inline bool canValidateSchemas() {
  return std::system("command -v jing >/dev/null 2>&1") == 0 &&
         std::filesystem::exists(idmlReferenceDirectory() / "schemas" / "package");
}

// jing's messages on the parts against one schema (a path below
// schemas/package), all in one run; empty when every part is valid. The
// schemas fix DOMVersion, so each part is checked with that value.
inline std::string schemaErrors(const std::vector<std::string> &parts, const char *schema) {
  TemporaryDirectory folder;
  std::string command =
      "jing -c '" + (idmlReferenceDirectory() / "schemas" / "package" / schema).string() + "'";
  for (size_t index = 0; index < parts.size(); ++index) {
    std::string validated = parts[index];
    const size_t start = validated.find("DOMVersion=\"");
    if (start != std::string::npos) {
      const size_t valueStart = start + 12;
      validated.replace(valueStart, validated.find('"', valueStart) - valueStart, "21.5");
    }
    const std::string file = (folder.path() / ("part" + std::to_string(index) + ".xml")).string();
    std::ofstream(file) << validated;
    command += " '" + file + "'";
  }
  return commandOutput(command + " 2>/dev/null");
}

}  // namespace ardix::testing
