/*
 * Reads a library's JSON manifest into a tree of shared records and finds the image file or name
 * for an element id. The decoding helpers throw at the first bad value, and
 * CCLibraryStruct::decode turns that into null and a message, so a half-filled library is not
 * returned. libraryFromManifest adds the manifest's folder, without which imageURLForImageId gives
 * no path. A lookup goes from the element to its first component, and from that component's id to
 * a storage name in local.
 */
#include "platform/cloud_library/CCLibrary.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace ardix::platform {

namespace {

using Json = nlohmann::json;

// Elements nest inside components through "image"; deeper nesting is an
// error rather than a deep recursion.
constexpr int kMostImageNesting = 32;

class DecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Being noreturn, it can end a function that returns a value, as in integerOf, and code after a
// failed check needs no else.
[[noreturn]] void fail(const std::string &key, const char *problem) {
  throw DecodingError("\"" + key + "\": " + problem);
}

// The value of a key, null when the key is missing or its value is null.
const Json *valueOf(const Json &object, const char *key) {
  // The pointer returned leads into the parsed document and is good only while that document
  // lives; the decoders copy what they keep.
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// A key that is present with a null value counts as missing too.
const Json &required(const Json &object, const char *key) {
  const Json *value = valueOf(object, key);
  if (value == nullptr) fail(key, "missing");
  return *value;
}

CCUUID uuidOf(const Json &value, const char *key) {
  if (!value.is_string()) fail(key, "not a string");
  // get_ref reads the string without copying it, but throws on another type, so the type check
  // above has to come first.
  std::optional<CCUUID> uuid = CCUUID::parse(value.get_ref<const std::string &>());
  if (!uuid) fail(key, "not a UUID");
  return *uuid;
}

std::string stringOf(const Json &value, const char *key) {
  if (!value.is_string()) fail(key, "not a string");
  return value.get<std::string>();
}

std::optional<std::string> optionalString(const Json &object, const char *key) {
  const Json *value = valueOf(object, key);
  if (value == nullptr) return std::nullopt;
  return stringOf(*value, key);
}

CCTime dateOf(const Json &value, const char *key) {
  if (!value.is_number()) fail(key, "not a number");
  return value.get<double>();
}

int64_t integerOf(const Json &value, const char *key) {
  // The parser keeps non-negative whole numbers unsigned (its integer test
  // holds for them too): one above the signed range would wrap to a
  // negative value.
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(INT64_MAX)) fail(key, "out of range");
    return static_cast<int64_t>(number);
  }
  // Only negative numbers get here, as the unsigned branch has already returned; they fit by their
  // type.
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    // 2.0 is taken as 2 and 2.5 is refused. The upper bound is 2^63 with a strict comparison,
    // because a double cannot hold INT64_MAX exactly and would round it up to 2^63, which does not
    // fit.
    const double number = value.get<double>();
    // Whole values within the signed 64-bit range only.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
        number < 9223372036854775808.0)
      return static_cast<int64_t>(number);
  }
  fail(key, "not an integer");
}

// One bad item throws and the whole list is dropped, so a list that is returned has an entry for
// each item, in manifest order.
template <typename Record, typename Decode>
std::vector<std::shared_ptr<Record>> listOf(const Json &value, const char *key, Decode decode) {
  if (!value.is_array()) fail(key, "not an array");
  std::vector<std::shared_ptr<Record>> list;
  list.reserve(value.size());
  for (const Json &item : value) {
    if (!item.is_object()) fail(key, "an item is not an object");
    list.push_back(decode(item));
  }
  return list;
}

// Declared ahead because elements and components decode each other through "image".
std::shared_ptr<CCLibraryObjectStruct> decodeObject(const Json &object, int depth);

std::shared_ptr<CCImageComponentStruct> decodeComponent(const Json &object, int depth) {
  auto component = std::make_shared<CCImageComponentStruct>();
  component->id = uuidOf(required(object, "id"), "id");
  component->name = optionalString(object, "name");
  component->path = optionalString(object, "path");
  if (const Json *image = valueOf(object, "image")) {
    if (!image->is_object()) fail("image", "not an object");
    // Depth starts at 0 in decodeChild and grows by one per nested image, so images down to depth
    // 32 are decoded and one below that fails the manifest.
    if (depth >= kMostImageNesting) fail("image", "nested too deeply");
    decodeObject(*image, depth + 1);  // checked, then dropped
  }
  return component;
}

std::shared_ptr<CCLibraryObjectStruct> decodeObject(const Json &object, int depth) {
  auto element = std::make_shared<CCLibraryObjectStruct>();
  element->id = uuidOf(required(object, "id"), "id");
  element->name = optionalString(object, "name");
  element->created = dateOf(required(object, "library#created"), "library#created");
  element->modified = dateOf(required(object, "library#modified"), "library#modified");
  element->imageType = stringOf(required(object, "type"), "type");
  // Without the key, components stays unset, which firstComponent treats like an empty list.
  if (const Json *components = valueOf(object, "components")) {
    element->components = listOf<CCImageComponentStruct>(
        *components, "components",
        [depth](const Json &item) { return decodeComponent(item, depth); });
  }
  return element;
}

// A group must have a name, while elements and components may go without one. Its elements start
// at nesting depth 0.
std::shared_ptr<CCLibraryChildStruct> decodeChild(const Json &object) {
  auto child = std::make_shared<CCLibraryChildStruct>();
  child->id = uuidOf(required(object, "id"), "id");
  child->name = stringOf(required(object, "name"), "name");
  if (const Json *children = valueOf(object, "children")) {
    child->children = listOf<CCLibraryObjectStruct>(
        *children, "children", [](const Json &item) { return decodeObject(item, 0); });
  }
  return child;
}

std::shared_ptr<CCLocalStruct> decodeLocal(const Json &object) {
  auto local = std::make_shared<CCLocalStruct>();
  local->version = integerOf(required(object, "version"), "version");
  const Json &storage = required(object, "copyOnWrite#storageIds");
  if (!storage.is_object()) fail("copyOnWrite#storageIds", "not an object");
  // A pass of its own, so that a value of the wrong type fails the manifest even under a key that
  // the next loop would pass over.
  for (const auto &[key, value] : storage.items()) {
    if (!value.is_string()) fail("copyOnWrite#storageIds", "a value is not a string");
  }
  // nlohmann::json keeps object keys sorted, so when one UUID is spelled twice the first is the
  // lower in byte order, not the earlier in the file: upper-case "A" comes before lower-case "a".
  for (const auto &[key, value] : storage.items()) {
    // Keys that are no UUID are passed over; the first spelling of a UUID wins.
    if (std::optional<CCUUID> uuid = CCUUID::parse(key))
      local->storageIds.emplace(*uuid, value.get<std::string>());
  }
  return local;
}

std::shared_ptr<CCLibraryStruct> decodeLibrary(const Json &object) {
  // A top-level array or number has no key to name, so it gets a message of its own instead of a
  // misleading "missing".
  if (!object.is_object()) throw DecodingError("the manifest is not an object");
  auto library = std::make_shared<CCLibraryStruct>();
  library->id = uuidOf(required(object, "id"), "id");
  library->version = integerOf(required(object, "library#version"), "library#version");
  library->name = stringOf(required(object, "name"), "name");
  library->created = dateOf(required(object, "library#created"), "library#created");
  library->modified = dateOf(required(object, "library#modified"), "library#modified");
  library->manifestFormatVersion =
      integerOf(required(object, "manifest-format-version"), "manifest-format-version");
  library->libType = stringOf(required(object, "type"), "type");
  library->state = stringOf(required(object, "state"), "state");
  library->children =
      listOf<CCLibraryChildStruct>(required(object, "children"), "children", decodeChild);
  const Json &local = required(object, "local");
  if (!local.is_object()) fail("local", "not an object");
  library->local = decodeLocal(local);
  return library;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A storage name that stays one file inside the components folder. The
// manifest is outside input: a name with a path separator, "." or ".."
// would lead out of the library, so such an entry gives no file.
bool isPlainFileName(const std::string &name) {
  // The length 3 keeps the null character in the search set; without it the string would stop
  // there and a name with an embedded null would pass. "../x" is refused for its slash, while
  // "a..b" is a plain name.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The first element with the id in the group, or null.
const CCLibraryObjectStruct *findElement(const CCLibraryChildStruct &group, const CCUUID &element) {
  if (!group.children) return nullptr;
  for (const auto &candidate : *group.children) {
    if (candidate && candidate->id == element) return candidate.get();
  }
  return nullptr;
}

const CCImageComponentStruct *firstComponent(const CCLibraryObjectStruct &element) {
  if (!element.components || element.components->empty()) return nullptr;
  return element.components->front().get();
}

}  // namespace

// Accepts just the 36-character form, 32 hex digits of either case with hyphens at four fixed
// places. The first digit of a pair goes to the high half of a byte and the second to the low
// half: "a7" gives 0xa7.
std::optional<CCUUID> CCUUID::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  CCUUID uuid;
  size_t digit = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = hexValue(text[i]);
    if (value < 0) return std::nullopt;
    uuid.bytes[digit / 2] =
        static_cast<uint8_t>(uuid.bytes[digit / 2] | (digit % 2 == 0 ? value << 4 : value));
    ++digit;
  }
  return uuid;
}

// Hyphens go before bytes 4, 6, 8 and 10, which are the text positions parse checks. Digits come
// out in lower case, so upper-case input does not return in its own spelling.
std::string CCUUID::text() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::shared_ptr<CCLibraryStruct> CCLibraryStruct::decode(std::string_view json,
                                                         std::string *error) {
  // With the last argument false the parser returns a discarded value for malformed text instead
  // of throwing.
  const Json document = Json::parse(json.begin(), json.end(), nullptr, false);
  if (document.is_discarded()) {
    if (error != nullptr) *error = "The data is not valid JSON.";
    return nullptr;
  }
  try {
    return decodeLibrary(document);
  } catch (const DecodingError &problem) {
    if (error != nullptr) *error = problem.what();
  } catch (const Json::exception &problem) {
    if (error != nullptr) *error = problem.what();
  }
  return nullptr;
}

std::shared_ptr<CCLibraryStruct> CCLibraryStruct::libraryFromManifest(
    const std::filesystem::path &manifest, std::string *error) {
  std::ifstream in(manifest, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "The file could not be opened.";
    return nullptr;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error != nullptr) *error = "The file could not be read.";
    return nullptr;
  }
  std::shared_ptr<CCLibraryStruct> library = decode(text, error);
  if (library) library->directoryURL = manifest.parent_path();
  return library;
}

// A step that fails moves on to the next group instead of giving up, so an element listed in two
// groups is still found if only the second entry leads to a file. The path is put together from
// the manifest and not checked on disk.
std::optional<std::filesystem::path> CCLibraryStruct::imageURLForImageId(
    const CCUUID &element) const {
  for (const auto &group : children) {
    if (!group) continue;
    const CCLibraryObjectStruct *found = findElement(*group, element);
    if (found == nullptr) continue;
    const CCImageComponentStruct *component = firstComponent(*found);
    if (component == nullptr || !local) continue;
    const auto storage = local->storageIds.find(component->id);
    if (storage == local->storageIds.end() || !isPlainFileName(storage->second)) continue;
    if (!directoryURL) continue;
    return *directoryURL / "components" / storage->second;
  }
  return std::nullopt;
}

// The element's own name, extended by the ending of its first component's name: element "Icon"
// with component "photo.png" gives "Icon.png". An element without a name is passed over and later
// groups are tried.
std::optional<std::string> CCLibraryStruct::imageNameForImageId(const CCUUID &element) const {
  for (const auto &group : children) {
    if (!group) continue;
    const CCLibraryObjectStruct *found = findElement(*group, element);
    if (found == nullptr || !found->name) continue;
    std::string suffix;
    if (const CCImageComponentStruct *component = firstComponent(*found);
        component && component->name) {
      // The last non-empty piece between dots.
      const std::string &name = *component->name;
      // Trailing dots are dropped first: in "photo.png." end goes from 10 to 9, the last dot
      // before it is at 5, and the piece is "png". A name without a dot is used whole, so "photo"
      // gives "Icon.photo"; one made only of dots adds nothing.
      size_t end = name.size();
      while (end > 0 && name[end - 1] == '.') --end;
      const size_t dot = name.rfind('.', end == 0 ? 0 : end - 1);
      if (end > 0)
        suffix = name.substr(dot == std::string::npos ? 0 : dot + 1,
                             end - (dot == std::string::npos ? 0 : dot + 1));
    }
    return suffix.empty() ? *found->name : *found->name + "." + suffix;
  }
  return std::nullopt;
}

}  // namespace ardix::platform
