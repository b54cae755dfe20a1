#pragma once

// Checks of written IDML parts and whole packages by independent tools: jing
// validates parts against the IDML reference schemas, libxml2 parses them,
// unzip and zipinfo read packages.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace ardix::testing {

// The schema of a package entry ("Resources/Styles.xml" gives
// "Resources/Styles.rnc"); empty for entries without one.
inline std::string schemaForEntry(const std::string &entry) {
  if (entry == "designmap.xml") return "designmap.rnc";
  static const std::pair<const char *, const char *> kFolders[] = {
      {"MasterSpreads/", "MasterSpreads/MasterSpread.rnc"},
      {"Spreads/", "Spreads/Spread.rnc"},
      {"Stories/", "Stories/Story.rnc"},
  };
  for (const auto &[folder, schema] : kFolders) {
    if (entry.rfind(folder, 0) == 0) return schema;
  }
  if (entry.rfind("Resources/", 0) == 0 || entry.rfind("XML/", 0) == 0) {
    return entry.substr(0, entry.size() - 4) + ".rnc";
  }
  return {};
}

// True when libxml2 parses the text as well-formed XML.
inline bool isWellFormed(const std::string &text) {
  xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml",
                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                  XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (document == nullptr) return false;
  xmlFreeDoc(document);
  return true;
}

}  // namespace ardix::testing
