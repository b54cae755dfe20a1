// ardix-dev: prints the application's tables and settings as JSON, and reads
// and writes settings, for development and checks. Not installed.
//
//   ardix-dev [--edition NAME] COMMAND [ARGUMENTS]
//
// Commands: defaults, keys, editions, identity, units, conversion-types,
// error-messages, read KEY, write KEY VALUE, write-text KEY TEXT,
// remove KEY, reset, store-path.

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "app/gtk/NestedScrollTestWindow.h"
#include "app/shell/EditionChoice.h"
#include "app/values/AppIdentity.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DefaultsKey.h"
#include "app/values/DisplayUnits.h"
#include "app/values/DocumentErrorTexts.h"
#include "app/values/JSONText.h"
#include "app/values/Settings.h"

namespace {

// Tries the alternatives one after another, as get_if gives null for a type the variant does not
// hold. The last line takes what is left to be text: if SettingValue gained a further alternative,
// std::get would throw std::bad_variant_access here, so a new type needs its own test above.
std::string jsonValue(const std::optional<SettingValue> &value) {
  if (!value) return "null";
  if (const bool *flag = std::get_if<bool>(&*value)) return *flag ? "true" : "false";
  if (const int64_t *integer = std::get_if<int64_t>(&*value)) return std::to_string(*integer);
  if (const double *real = std::get_if<double>(&*value)) return jsonNumber(*real);
  return jsonQuoted(std::get<std::string>(*value));
}

// A missing text prints as the bare word null, while a present one is quoted even when it is
// empty, so the two stay distinct in the output.
std::string jsonText(const std::optional<std::string> &text) {
  return text ? jsonQuoted(*text) : "null";
}

// The separator goes before each number but the first, so {3, 7} gives "[3, 7]" and an empty list
// gives "[]".
std::string numberList(const std::vector<uint32_t> &numbers) {
  std::string text = "[";
  for (size_t index = 0; index < numbers.size(); ++index) {
    text += (index > 0 ? ", " : "") + std::to_string(numbers[index]);
  }
  return text + "]";
}

// "true"/"false", a whole number, a real number, else the text itself.
SettingValue parsedValue(const std::string &text) {
  // Only these exact spellings become flags; "True" or "1" goes on to the steps below.
  if (text == "true") return SettingValue(true);
  if (text == "false") return SettingValue(false);
  int64_t integer = 0;
  // from_chars stops at the first character it cannot use, so the end pointer has to be compared
  // as well: "12" is taken whole, while "12.5" stops at the point and goes on to the real number.
  // An integer too large for int64_t, such as 9223372036854775808, reports a range error and is
  // then read as a real too.
  auto result = std::from_chars(text.data(), text.data() + text.size(), integer);
  if (!text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size()) {
    return SettingValue(integer);
  }
  double real = 0;
  // The same whole-text rule holds here: "1e3" becomes 1000.0, but "12pt" stops after the digits
  // and stays text. Unlike strtod, from_chars ignores the locale and skips no leading spaces, so "
  // 5" stays text as well.
  auto realResult = std::from_chars(text.data(), text.data() + text.size(), real);
  if (!text.empty() && realResult.ec == std::errc() &&
      realResult.ptr == text.data() + text.size()) {
    return SettingValue(real);
  }
  return SettingValue(text);
}

// The map iterates in key order, so the output order does not depend on the order of registration.
void printDefaults() {
  const std::map<std::string, SettingValue> values = Settings::registeredDefaults();
  std::cout << "{\n";
  size_t index = 0;
  // The counter goes up before the comparison: with three entries it is 1 and 2 for the lines that
  // get a comma and 3 for the last, which must not have one in JSON.
  for (const auto &[key, value] : values) {
    std::cout << "  " << jsonQuoted(key) << ": " << jsonValue(value)
              << (++index < values.size() ? ",\n" : "\n");
  }
  std::cout << "}\n";
}

// Keeps the order of allDefaultsKeys, unlike printDefaults, whose map sorts its keys.
void printKeys() {
  std::cout << "[\n";
  for (size_t index = 0; index < allDefaultsKeys.size(); ++index) {
    std::cout << "  " << jsonQuoted(rawValue(allDefaultsKeys[index]))
              << (index + 1 < allDefaultsKeys.size() ? ",\n" : "\n");
  }
  std::cout << "]\n";
}

// "current" is whatever main passed to setCurrentApp, so it follows the --edition choice, while
// the "editions" list covers kAllApps whichever edition is chosen.
void printEditions() {
  std::cout << "{\n  \"current\": " << jsonQuoted(VelkAppTool::rawValue(VelkAppTool::currentApp()))
            << ",\n  \"openableDocumentTypes\": " << numberList(openableDocumentTypes())
            << ",\n  \"editions\": [\n";
  for (size_t index = 0; index < VelkAppTool::kAllApps.size(); ++index) {
    const VelkAppTool::App app = VelkAppTool::kAllApps[index];
    std::cout << "    {\"name\": " << jsonQuoted(VelkAppTool::rawValue(app))
              << ", \"documentTypes\": " << numberList(VelkAppTool::documentTypes(app)) << "}"
              << (index + 1 < VelkAppTool::kAllApps.size() ? ",\n" : "\n");
  }
  std::cout << "  ]\n}\n";
}

void printIdentity() {
  // The build number is kept optional up to the output, where it prints as an unquoted number or
  // as null, so that a missing build cannot be mistaken for build 0.
  const std::optional<int64_t> build = AppIdentity::bundleBuildNumber();
  std::cout << "{\n"
            << "  \"productName\": " << jsonQuoted(AppIdentity::productName()) << ",\n"
            << "  \"hyphenatedProductName\": " << jsonQuoted(AppIdentity::hyphenatedProductName())
            << ",\n"
            << "  \"scheme\": " << jsonQuoted(AppIdentity::urlScheme()) << ",\n"
            << "  \"applicationId\": " << jsonQuoted(AppIdentity::applicationIdentifier()) << ",\n"
            << "  \"secondarySuite\": " << jsonQuoted(Settings::secondarySuiteName()) << ",\n"
            << "  \"onboardingSuite\": " << jsonQuoted(Settings::onboardingSuiteName()) << ",\n"
            << "  \"productPageURL\": " << jsonText(AppIdentity::productPageURL()) << ",\n"
            << "  \"bundleShortVersion\": " << jsonText(AppIdentity::bundleShortVersion()) << ",\n"
            << "  \"bundleBuildNumber\": " << (build ? std::to_string(*build) : "null") << "\n"
            << "}\n";
}

void printUnits() {
  std::cout << "[\n";
  for (size_t index = 0; index < DisplayUnitsValues::allCases.size(); ++index) {
    // The lookups take the raw number and not the enumerator, so the case is converted once and
    // the same number is printed as "value".
    const auto unit = static_cast<uint32_t>(DisplayUnitsValues::allCases[index]);
    // A unit without a factor prints null instead of a number.
    const std::optional<double> factor = DisplayUnitsValues::factor(unit);
    std::cout << "  {\"value\": " << unit
              << ", \"displayName\": " << jsonQuoted(DisplayUnitsValues::displayName(unit))
              << ", \"unitNames\": " << jsonQuoted(DisplayUnitsValues::unitNames(unit))
              << ", \"factor\": " << (factor ? jsonNumber(*factor) : "null") << "}"
              << (index + 1 < DisplayUnitsValues::allCases.size() ? ",\n" : "\n");
  }
  std::cout << "]\n";
}

void printConversionTypes() {
  std::cout << "[\n";
  const auto &types = ConversionTypeNames::allCases;
  for (size_t index = 0; index < types.size(); ++index) {
    // Extension and name are looked up separately by the raw number, and either may be null
    // without the type being left out of the list.
    const auto type = static_cast<uint32_t>(types[index]);
    std::cout << "  {\"value\": " << type
              << ", \"fileExtension\": " << jsonText(ConversionTypeNames::fileExtension(type))
              << ", \"localizedName\": " << jsonText(ConversionTypeNames::localizedName(type))
              << "}" << (index + 1 < types.size() ? ",\n" : "\n");
  }
  std::cout << "]\n";
}

// Finds the texts by probing: levels 0 to 4 and types 0 to 2 are printed whatever they return,
// while message ids 0 to 255 are filtered. A level, type or id beyond these bounds does not appear
// until the loop's limit is raised.
void printErrorMessages() {
  std::cout << "{\n  \"levels\": {";
  for (uint32_t level = 0; level < 5; ++level) {
    std::cout << (level ? ", " : "") << jsonQuoted(std::to_string(level)) << ": "
              << jsonQuoted(localizedErrorLevel(level));
  }
  std::cout << "},\n  \"types\": {";
  for (int32_t type = 0; type < 3; ++type) {
    std::cout << (type ? ", " : "") << jsonQuoted(std::to_string(type)) << ": "
              << jsonQuoted(localizedErrorType(type));
  }
  std::cout << "},\n  \"messages\": {";
  // The id cannot decide the comma, as ids are skipped: if 0 to 4 are unhandled, 5 is the first
  // entry and must have no comma before it.
  bool first = true;
  for (uint32_t id = 0; id < 256; ++id) {
    const std::string message = localizedErrorMessage(id);
    // The filter compares the text itself, so it depends on localizedErrorMessage returning
    // exactly this word for an id it has no message for.
    if (message == "UNHANDLED") continue;
    std::cout << (first ? "" : ", ") << jsonQuoted(std::to_string(id)) << ": "
              << jsonQuoted(message);
    first = false;
  }
  std::cout << "}\n}\n";
}

// Asks for one key through each typed accessor, so that the stored value, the effective value and
// their conversions can be compared side by side.
void printRead(const std::string &key) {
  const UserDefaults &defaults = UserDefaults::standard();
  const std::optional<ShellColor> color = defaults.colorForKey(key);
  std::cout << "{\n"
            << "  \"key\": " << jsonQuoted(key) << ",\n"
            << "  \"stored\": " << jsonValue(defaults.storedObject(key)) << ",\n"
            << "  \"value\": " << jsonValue(defaults.object(key)) << ",\n"
            << "  \"string\": " << jsonText(defaults.stringForKey(key)) << ",\n"
            << "  \"bool\": " << (defaults.boolForKey(key) ? "true" : "false") << ",\n"
            << "  \"integer\": " << defaults.integerForKey(key) << ",\n"
            << "  \"double\": " << jsonNumber(defaults.doubleForKey(key)) << ",\n"
            << "  \"color\": " << (color ? jsonQuoted(storedColorText(*color)) : "null");
  // The color line above ends without a comma, so each branch here starts with one; for other keys
  // the object simply closes.
  if (key == rawValue(DefaultsKey::documentDisplayUnits)) {
    std::cout << ",\n  \"property\": " << jsonText(Settings::documentDisplayUnits());
  } else if (key == rawValue(DefaultsKey::documentPageNumbering)) {
    std::cout << ",\n  \"property\": " << jsonText(Settings::documentPageNumbering());
  } else if (key == rawValue(DefaultsKey::onDocumentOpenExportStoriesFormat)) {
    const std::optional<std::string> text = defaults.stringForKey(key);
    // Without a text for the key no lookup is made, and a name that matches no type gives the same
    // null.
    const std::optional<ConversionType> type =
        text ? ConversionTypeNames::fromLocalizedName(*text) : std::nullopt;
    std::cout << ",\n  \"conversionType\": " << (type ? std::to_string(*type) : "null");
  }
  std::cout << "\n}\n";
}

// Writes to the error stream so that standard output carries nothing but JSON, and returns the
// exit code so that main can return the call directly.
int usage() {
  std::cerr << "Usage: ardix-dev [--edition NAME] COMMAND\n"
               "Commands: defaults, keys, editions, identity, units, conversion-types,\n"
               "          error-messages, read KEY, write KEY VALUE, write-text KEY TEXT,\n"
               "          remove KEY, reset, store-path, nested-scroll-window ROWS\n";
  return 2;
}

}  // namespace

// Exit codes: 0 when the command ran, 1 when the settings store refused a change, 2 for a wrong
// edition or usage. The window command returns its own code.
int main(int argc, char **argv) {
  // With argc 0 both iterators are argv itself, which gives an empty list instead of a range that
  // starts past its end.
  const std::vector<std::string> all(argv + (argc > 0 ? 1 : 0), argv + argc);
  const EditionChoice choice = chooseEdition(argc > 0 ? argv[0] : "", all);
  if (!choice.app) {
    std::cerr << "ardix-dev: " << choice.error << "\n";
    return 2;
  }
  // The edition and the launch defaults are in place before the command is looked at, so every
  // command below runs with both.
  VelkAppTool::setCurrentApp(*choice.app);
  Settings::registerLaunchDefaults();
  const std::vector<std::string> &arguments = choice.arguments;
  if (arguments.empty()) return usage();
  const std::string &command = arguments[0];
  // Commands without arguments ignore extra ones. Those that need some test the count in their
  // condition, so "read" without a key matches no branch and ends in usage().
  if (command == "defaults") {
    printDefaults();
  } else if (command == "keys") {
    printKeys();
  } else if (command == "editions") {
    printEditions();
  } else if (command == "identity") {
    printIdentity();
  } else if (command == "units") {
    printUnits();
  } else if (command == "conversion-types") {
    printConversionTypes();
  } else if (command == "error-messages") {
    printErrorMessages();
  } else if (command == "read" && arguments.size() == 2) {
    printRead(arguments[1]);
  } else if ((command == "write" || command == "write-text") && arguments.size() == 3) {
    // For the argument 12, write stores an integer and write-text stores the text "12"; the second
    // form is the way to store text that looks like a number or a flag.
    const SettingValue value =
        command == "write" ? parsedValue(arguments[2]) : SettingValue(arguments[2]);
    if (!UserDefaults::standard().set(arguments[1], value)) {
      std::cerr << "ardix-dev: cannot write " << arguments[1] << "\n";
      return 1;
    }
  } else if (command == "remove" && arguments.size() == 2) {
    if (!UserDefaults::standard().removeObject(arguments[1])) return 1;
  } else if (command == "reset") {
    if (!UserDefaults::standard().resetStoredValues()) return 1;
  } else if (command == "nested-scroll-window" && arguments.size() == 2) {
    int rows = 0;
    const std::string &text = arguments[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rows);
    // Refuses "10x" by the end pointer, an empty text by the error code, and -5 or 1001 by the
    // range; 0 and 1000 are accepted.
    if (error != std::errc() || end != text.data() + text.size() || rows < 0 || rows > 1000) {
      return usage();
    }
    return desktop::runNestedScrollTestWindow(rows);
  } else if (command == "store-path") {
    std::cout << jsonQuoted(ardix::platform::PreferencesFilePath(UserDefaults::standard().domain()))
              << "\n";
  } else {
    return usage();
  }
  return 0;
}
