#pragma once

// Validation of written parts against the IDML package schemas with jing.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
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

// The part with the schemas' DOM version in place of its own.
inline std::string withSchemaDOMVersion(std::string part) {
  const size_t start = part.find("DOMVersion=\"");
  if (start != std::string::npos) {
    const size_t valueStart = start + 12;
    part.replace(valueStart, part.find('"', valueStart) - valueStart, "21.5");
  }
  return part;
}

// The validation command: scripts/jing-batch.sh runs jing's validator for
// every schema in one Java VM, whose start is most of a check's time. Its
// standard output holds jing's findings alone.
inline std::string jingCommand() {
  return "'" + (sourceDirectory() / "scripts" / "jing-batch.sh").string() + "'";
}

struct SchemaGroup {
  std::string schema;              // below schemas/package, such as "XML/Tags.rnc"
  std::vector<std::string> parts;  // the parts' texts
};

// jing's messages on each group's parts against the group's schema, all in
// one run: one text per group, empty when its parts are valid; nothing when
// the validator did not run. The schemas fix DOMVersion, so each part is
// checked with that value.
inline std::optional<std::vector<std::string>> schemaMessages(
    const std::vector<SchemaGroup> &groups) {
  TemporaryDirectory folder;
  const std::filesystem::path schemas = idmlReferenceDirectory() / "schemas" / "package";
  std::string command = jingCommand();
  std::vector<std::pair<std::string, size_t>> files;  // each part's file and group
  for (size_t group = 0; group < groups.size(); ++group) {
    command += " -c '" + (schemas / groups[group].schema).string() + "'";
    for (const std::string &part : groups[group].parts) {
      files.emplace_back(
          (folder.path() / ("part" + std::to_string(files.size()) + ".xml")).string(), group);
      std::ofstream(files.back().first) << withSchemaDOMVersion(part);
      command += " '" + files.back().first + "'";
    }
  }
  const std::string output = toolOutput(command + "; echo \"exit $?\"");
  if (output.find("exit ") == std::string::npos || output.find("exit 2") != std::string::npos) {
    return std::nullopt;
  }
  // Each message begins with the file it is about.
  std::vector<std::string> messages(groups.size());
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    for (const auto &[file, group] : files) {
      if (line.rfind(file + ":", 0) == 0) messages[group] += line + "\n";
    }
  }
  return messages;
}

// jing's messages on the parts against one schema (a path below
// schemas/package); empty when every part is valid.
inline std::string schemaErrors(const std::vector<std::string> &parts, const char *schema) {
  const auto messages = schemaMessages({{schema, parts}});
  return messages ? messages->front() : "jing did not run";
}

struct SchemaCheck {
  std::string part;    // the part's text
  std::string schema;  // below schemas/package, such as "XML/Tags.rnc"
};

// jing's messages on parts of different schemas, all in one run; each part's
// messages follow its schema's name. Empty when every part is valid.
inline std::string schemaErrors(const std::vector<SchemaCheck> &checks) {
  std::vector<SchemaGroup> groups;
  for (const SchemaCheck &check : checks) groups.push_back({check.schema, {check.part}});
  const auto messages = schemaMessages(groups);
  if (!messages) return "jing did not run";
  std::string errors;
  for (size_t index = 0; index < checks.size(); ++index) {
    if (!(*messages)[index].empty()) errors += checks[index].schema + ":\n" + (*messages)[index];
  }
  return errors;
}

}  // namespace ardix::testing
