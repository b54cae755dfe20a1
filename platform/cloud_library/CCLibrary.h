#pragma once

// Local cloud design libraries (Creative Cloud Libraries): the decoded
// manifest of one library and its records, and the lookups that turn an
// element id into the element's file and display name. Read only; the
// manifests are JSON files that the libraries' client writes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardix::platform {

// A UUID: parsed from its 36-character text (8-4-4-4-12 hexadecimal digits
// of either case), written in lower case.
struct CCUUID {
  std::array<uint8_t, 16> bytes{};

  static std::optional<CCUUID> parse(std::string_view text);
  std::string text() const;
  auto operator<=>(const CCUUID &) const = default;
};

// Seconds since 2001-01-01 00:00:00 UTC.
using CCTime = double;

struct CCLibraryObjectStruct;

// One stored rendition of an element.
struct CCImageComponentStruct {
  CCUUID id;
  std::optional<std::string> name;
  std::optional<std::string> path;
  // Empty once decoded: an "image" value is checked, then dropped.
  std::weak_ptr<CCLibraryObjectStruct> image;
};

// One element (asset) of a child group.
struct CCLibraryObjectStruct {
  CCUUID id;
  std::optional<std::string> name;
  CCTime created = 0;
  CCTime modified = 0;
  std::string imageType;
  std::optional<std::vector<std::shared_ptr<CCImageComponentStruct>>> components;
};

// One entry of the manifest's "children".
struct CCLibraryChildStruct {
  CCUUID id;
  std::string name;
  std::optional<std::vector<std::shared_ptr<CCLibraryObjectStruct>>> children;
};

// The manifest's "local" data: component ids to stored file names.
struct CCLocalStruct {
  int64_t version = 0;
  std::map<CCUUID, std::string> storageIds;
};

// One library: its decoded manifest and the folder the manifest lies in.
class CCLibraryStruct {
 public:
  CCUUID id;
  int64_t version = 0;
  std::string name;
  CCTime created = 0;
  CCTime modified = 0;
  int64_t manifestFormatVersion = 0;
  std::string libType;
  std::string state;
  std::vector<std::shared_ptr<CCLibraryChildStruct>> children;
  std::shared_ptr<CCLocalStruct> local;
  std::optional<std::filesystem::path> directoryURL;

  // Decodes the manifest text strictly; null and the error's text when a
  // key is missing, null or of the wrong JSON type, an id is no UUID, or
  // the text is no JSON. directoryURL stays absent.
  static std::shared_ptr<CCLibraryStruct> decode(std::string_view json, std::string *error);
  // Reads and decodes the manifest file; directoryURL is its folder.
  static std::shared_ptr<CCLibraryStruct> libraryFromManifest(const std::filesystem::path &manifest,
                                                              std::string *error);

  // The file of the element ("components" and its storage name below the
  // library folder, not tested for existence), or none. A storage name that
  // would leave the components folder gives none.
  std::optional<std::filesystem::path> imageURLForImageId(const CCUUID &element) const;
  // The element's name with the extension of its first component's name.
  std::optional<std::string> imageNameForImageId(const CCUUID &element) const;
};

}  // namespace ardix::platform
