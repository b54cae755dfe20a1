#pragma once

// Validation of written parts against the IDML package schemas with jing.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The jing command: the Java VM keeps no performance-data file (a locked
// one under /tmp made it print a warning) and sends its own messages to
// standard error, so that standard output holds jing's findings alone.
inline std::string jingCommand(const std::filesystem::path &schema) {
  return "JAVA_TOOL_OPTIONS='-XX:-UsePerfData -XX:+DisplayVMOutputToStderr' jing -c '" +
         schema.string() + "'";
}

// jing's messages on the parts against one schema (a path below
// schemas/package), all in one run; empty when every part is valid. The
// schemas fix DOMVersion, so each part is checked with that value.
inline std::string schemaErrors(const std::vector<std::string> &parts, const char *schema) {
  TemporaryDirectory folder;
  std::string command = jingCommand(idmlReferenceDirectory() / "schemas" / "package" / schema);
  for (size_t index = 0; index < parts.size(); ++index) {
    const std::string file = (folder.path() / ("part" + std::to_string(index) + ".xml")).string();
    std::ofstream(file) << withSchemaDOMVersion(parts[index]);
    command += " '" + file + "'";
  }
  return toolOutput(command);
}

struct SchemaCheck {
  std::string part;    // the part's text
  std::string schema;  // below schemas/package, such as "XML/Tags.rnc"
};

// jing's messages on parts of different schemas, one jing run each, all
// running side by side; each part's messages follow its schema's name.
// Empty when every part is valid.
inline std::string schemaErrors(const std::vector<SchemaCheck> &checks) {
  TemporaryDirectory folder;
  const std::filesystem::path schemas = idmlReferenceDirectory() / "schemas" / "package";
  std::string command;
  for (size_t index = 0; index < checks.size(); ++index) {
    const std::string part = (folder.path() / ("part" + std::to_string(index) + ".xml")).string();
    std::ofstream(part) << withSchemaDOMVersion(checks[index].part);
    command += jingCommand(schemas / checks[index].schema) + " '" + part + "' >'" +
               part + ".out' 2>/dev/null & ";
  }
  command += "wait";
  if (std::system(command.c_str()) != 0) return "jing did not run";
  std::string errors;
  for (size_t index = 0; index < checks.size(); ++index) {
    std::ifstream output(folder.path() / ("part" + std::to_string(index) + ".xml.out"));
    const std::string text{std::istreambuf_iterator<char>(output), {}};
    if (!text.empty()) errors += checks[index].schema + ":\n" + text;
  }
  return errors;
}

}  // namespace ardix::testing
