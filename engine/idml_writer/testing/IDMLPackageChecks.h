/*
 * Checks a written IDML package as a whole and gathers the faults as readable messages; only an
 * empty listing ends the run early. packageProblems lists and unpacks the archive, parses each
 * .xml entry and passes its tree to collectObjects, which adds Self values and references to one
 * PackageObjects for the entire package. References are resolved after the last part is read,
 * since a part may refer to an object defined in a later one. The entries are also compared with
 * what designmap.xml names, and schema validation comes last, grouped so that parts sharing a
 * schema are checked together.
 */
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
#include <iterator>
#include <map>
#include <set>
#include <sstream>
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
    // A search from position 0 can match only at the start, so "Spreads/" does not match an entry
    // in "MasterSpreads/" and the order of the table does not matter.
    if (entry.rfind(folder, 0) == 0) return schema;
  }
  if (entry.rfind("Resources/", 0) == 0 || entry.rfind("XML/", 0) == 0) {
    // Cuts the four characters of ".xml", so "XML/Tags.xml" gives "XML/Tags.rnc". The entry must
    // have that ending; packageProblems passes no others.
    return entry.substr(0, entry.size() - 4) + ".rnc";
  }
  return {};
}

// True when libxml2 parses the text as well-formed XML.
inline bool isWellFormed(const std::string &text) {
  // The options forbid network access, keep libxml2 from printing its messages and lift its
  // built-in size limits for large parts. Recovery is not asked for, so malformed text gives null.
  xmlDocPtr document =
      xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (document == nullptr) return false;
  xmlFreeDoc(document);
  return true;
}

// The media type of IDML packages, the exact content of "mimetype".
inline constexpr const char *kIDMLMediaType = "application/vnd.adobe.indesign-idml-package";

// An XML structure element, whose Self values live in a name space of their
// own.
inline bool isXMLStructureElement(const std::string &name) {
  // collectObjects leaves the Self of these elements out of its map, so it may equal another
  // object's Self without being reported. Their other attributes are still checked as references.
  return name == "XMLElement" || name == "XMLAttribute" || name == "XMLComment" ||
         name == "XMLInstruction";
}

// Whether a value names an object that must be defined in the package.
inline bool isCheckedReference(const std::string &attribute, const std::string &value) {
  // An empty value and "n" both count as no reference.
  if (value.empty() || value == "n") return false;
  if (attribute == "ItemLayer" || attribute == "ParentStory") return true;
  // Hyperlinks, bookmarks and comments (a preference's Source is a word).
  if (attribute == "CommentDestination" || attribute == "SourcePageItem" ||
      attribute == "Destination")
    return true;
  // Only "u" followed by lower-case hexadecimal digits is taken as an object id: "u1a3" is
  // checked, while "u" alone and "unknown" are not.
  if (attribute == "Source" && value.size() > 1 && value[0] == 'u' &&
      value.find_first_not_of("0123456789abcdef", 1) == std::string::npos) {
    return true;
  }
  static const char *const kPrefixes[] = {"Color/",          "Swatch/",         "Tint/",
                                          "ParagraphStyle/", "CharacterStyle/", "ObjectStyle/",
                                          "CellStyle/",      "TableStyle/"};
  // The prefix is enough under any attribute name, so a FillColor of "Color/Black" is checked
  // without FillColor being listed here.
  for (const char *prefix : kPrefixes) {
    if (value.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// What one package entry defines and refers to.
struct PackageObjects {
  std::map<std::string, std::string> selfs;  // Self value to the entry defining it
  std::vector<std::pair<std::string, std::string>> references;  // entry, value
  // Finished messages about repeated Self values, which packageProblems adds to its own.
  std::vector<std::string> problems;
};

// Visits the node, its following siblings and all their descendants; a null node ends it at once.
// Results are added without clearing the object, which is how a Self repeated in two different
// parts comes to light.
inline void collectObjects(xmlNodePtr node, const std::string &entry, PackageObjects *objects) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char *>(node->name);
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
      // libxml2 hands out an allocated string, or null for an empty attribute. It is copied and
      // then freed here, so nothing collected depends on the document.
      xmlChar *text = xmlNodeListGetString(node->doc, attribute->children, 1);
      const std::string value = text ? reinterpret_cast<const char *>(text) : "";
      xmlFree(text);
      const std::string attributeName = reinterpret_cast<const char *>(attribute->name);
      if (attributeName == "Self" && !isXMLStructureElement(name)) {
        // emplace keeps the first definition, so the message names the entry that used the value
        // first.
        auto [at, added] = objects->selfs.emplace(value, entry);
        if (!added) {
          objects->problems.push_back("Self \"" + value + "\" in " + entry + " repeats one of " +
                                      at->second);
        }
      } else if (attributeName != "Self" && attributeName != "type" &&
                 isCheckedReference(attributeName, value)) {
        objects->references.emplace_back(entry, value);
      }
    }
    // Typed property elements refer by their text ("object" and "string").
    xmlChar *type = xmlGetProp(node, reinterpret_cast<const xmlChar *>("type"));
    if (type != nullptr) {
      const std::string kind = reinterpret_cast<const char *>(type);
      xmlFree(type);
      xmlChar *text = xmlNodeGetContent(node);
      const std::string value = text ? reinterpret_cast<const char *>(text) : "";
      xmlFree(text);
      // The element's name takes the place of an attribute name: a BasedOn of type "object"
      // holding "ParagraphStyle/Body" is checked by its prefix. Text of type "string" is not
      // recorded, so a fallback name there needs no definition.
      if (kind == "object" && isCheckedReference(name, value)) {
        objects->references.emplace_back(entry, value);
      }
    }
    collectObjects(node->children, entry, objects);
  }
}

// Every fault of the IDML package at the path that the whole-package checks
// find; empty for a sound package. jing runs once for all schemas.
inline std::vector<std::string> packageProblems(const std::filesystem::path &package) {
  std::vector<std::string> problems;
  const std::string quoted = "'" + package.string() + "'";
  // Entries in order with their compression methods.
  std::vector<std::pair<std::string, std::string>> entries;
  {
    std::istringstream listing(toolOutput("zipinfo " + quoted));
    std::string line;
    while (std::getline(listing, line)) {
      std::istringstream fields(line);
      std::vector<std::string> words;
      std::string word;
      while (fields >> word) words.push_back(word);
      // An entry line starts with ten characters of permissions, has the method as its sixth word
      // and the name as its ninth. The length test is needed because the heading and the totals of
      // zipinfo can also run to nine words.
      if (words.size() < 9 || words[0].size() != 10) continue;
      entries.emplace_back(words[8], words[5]);
    }
  }
  // This has to come before entries[0] is read.
  if (entries.empty()) return {"the package lists no entries"};
  // Being first and uncompressed puts the media type in plain bytes near the start of the archive,
  // where a reader can find it without unpacking.
  if (entries[0].first != "mimetype" || entries[0].second != "stor") {
    problems.push_back("the first entry is not a stored \"mimetype\"");
  }
  if (toolOutput("unzip -p " + quoted + " mimetype") != kIDMLMediaType) {
    problems.push_back("\"mimetype\" does not hold the media type");
  }
  // The folder has to last until the final part is read from it, the backing story further down.
  TemporaryDirectory folder;
  toolOutput("unzip -qq -o " + quoted + " -d '" + folder.path().string() + "'");
  PackageObjects objects;
  std::map<std::string, std::vector<std::string>> partsBySchema;
  std::set<std::string> names;
  for (size_t index = 0; index < entries.size(); ++index) {
    const std::string &entry = entries[index].first;
    names.insert(entry);
    // zipinfo adds a letter for the deflate level, as in "defN" or "defX", hence the test on the
    // prefix. Entry 0 is exempt because it must be stored.
    if (index > 0 && entries[index].second.rfind("def", 0) != 0) {
      problems.push_back(entry + " is not deflated");
    }
    // The length is tested first because size() - 4 would wrap around for a shorter name and
    // compare would throw.
    if (entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".xml") != 0) continue;
    std::ifstream file(folder.path() / entry, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    xmlDocPtr document =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), entry.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    // A part that fails here adds no Self values either, so references to its objects are reported
    // as undefined as well.
    if (document == nullptr) {
      problems.push_back(entry + " is not well-formed");
      continue;
    }
    collectObjects(xmlDocGetRootElement(document), entry, &objects);
    xmlFreeDoc(document);
    if (const std::string schema = schemaForEntry(entry); !schema.empty()) {
      partsBySchema[schema].push_back(text);
    }
  }
  problems.insert(problems.end(), objects.problems.begin(), objects.problems.end());

  std::ifstream containerFile(folder.path() / "META-INF" / "container.xml");
  const std::string container((std::istreambuf_iterator<char>(containerFile)), {});
  // The match is on plain text, double quotes included. A missing container.xml reads as empty
  // text and gives the same message.
  if (container.find("full-path=\"designmap.xml\"") == std::string::npos) {
    problems.push_back("container.xml does not point to designmap.xml");
  }
  std::ifstream designmapFile(folder.path() / "designmap.xml");
  const std::string designmap((std::istreambuf_iterator<char>(designmapFile)), {});
  std::set<std::string> sources;
  for (size_t at = designmap.find("<idPkg:"); at != std::string::npos;
       at = designmap.find("<idPkg:", at + 1)) {
    const size_t end = designmap.find('>', at);
    const size_t src = designmap.find("src=\"", at);
    // A src found beyond the end of this tag belongs to a later element and must not be credited
    // to this one. Otherwise the value starts after the five characters of src=" and runs to the
    // next quote.
    if (src == std::string::npos || src > end) continue;
    const size_t valueStart = src + 5;
    sources.insert(designmap.substr(valueStart, designmap.find('"', valueStart) - valueStart));
  }
  for (const std::string &source : sources) {
    if (!names.count(source)) problems.push_back("designmap.xml names missing " + source);
  }
  std::set<std::string> storyIDs;
  for (const std::string &name : names) {
    // The reverse of the loop above: parts that are present but not named. Only these three
    // folders are held to it, so other entries may go unnamed.
    for (const char *folderName : {"MasterSpreads/", "Spreads/", "Stories/"}) {
      if (name.rfind(folderName, 0) == 0 && !sources.count(name)) {
        problems.push_back(name + " is not referenced by designmap.xml");
      }
    }
    // The prefix has 14 characters and ".xml" has 4, so "Stories/Story_u12.xml", 21 long, gives
    // the 3 characters "u12".
    if (name.rfind("Stories/Story_", 0) == 0) storyIDs.insert(name.substr(14, name.size() - 18));
  }
  std::ifstream backingFile(folder.path() / "XML" / "BackingStory.xml");
  const std::string backing((std::istreambuf_iterator<char>(backingFile)), {});
  const std::string xmlStory = attributeAfter(backing, "<XmlStory", "Self");
  // The backing story lies outside "Stories/" but counts as a story in StoryList. A "?" is taken
  // as no value, here and for the list itself.
  if (xmlStory != "?") storyIDs.insert(xmlStory);
  std::set<std::string> storyList;
  const std::string listText = attributeAfter(designmap, "<Document ", "StoryList");
  std::istringstream listed(listText == "?" ? std::string() : listText);
  for (std::string id; listed >> id;) storyList.insert(id);
  // Both sides are sets, so the order of the ids and repeats within StoryList make no difference.
  if (storyList != storyIDs) problems.push_back("Document/@StoryList differs from the story parts");

  for (const auto &[entry, value] : objects.references) {
    // A value used several times gives one message for each use.
    if (!objects.selfs.count(value)) problems.push_back(entry + " refers to undefined " + value);
  }
  // Where validation is not available this step is passed over without a message, so an empty
  // result does not prove that the schemas were checked.
  if (canValidateSchemas()) {
    std::vector<SchemaGroup> groups;
    for (const auto &[schema, parts] : partsBySchema) groups.push_back({schema, parts});
    if (const auto messages = schemaMessages(groups); !messages) {
      problems.push_back("jing did not run");
    } else {
      // Messages and groups share their index, and an empty message means that the group passed. A
      // run that failed altogether is reported separately above.
      for (size_t index = 0; index < groups.size(); ++index) {
        if (!(*messages)[index].empty())
          problems.push_back(groups[index].schema + ": " + (*messages)[index]);
      }
    }
  }
  return problems;
}

}  // namespace ardix::testing
