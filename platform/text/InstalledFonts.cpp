#include "platform/text/InstalledFonts.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "platform/text/FontconfigPattern.h"

namespace ardix::platform {
namespace {

// The installed faces that match the pattern's properties, as descriptors.
std::vector<FontDescriptor> listFonts(FcPattern *pattern) {
  FcObjectSet *objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME,
                       FC_FULLNAMELANG, FC_STYLE, FC_STYLELANG, FC_FONTFORMAT, FC_OUTLINE,
                       FC_WEIGHT, FC_SLANT, static_cast<char *>(nullptr));
  if (objects == nullptr) return {};
  FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  return TakeDescriptorsFromFontSet(fonts);
}

// True when the path lies inside the folder (a whole-component prefix).
bool isInside(const std::string &path, const std::string &folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  return path.compare(0, folder.size(), folder) == 0 &&
         (folder.back() == '/' || path[folder.size()] == '/');
}

std::vector<std::string> userFolders() {
  std::vector<std::string> folders;
  for (const char *variable : {"XDG_DATA_HOME", "HOME"}) {
    const char *value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') folders.emplace_back(value);
  }
  return folders;
}

}  // namespace

std::optional<FontDescriptor> InstalledFontWithPostScriptName(const std::string &postScriptName) {
  if (postScriptName.empty()) return std::nullopt;
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                     reinterpret_cast<const FcChar8 *>(postScriptName.c_str()));
  std::vector<FontDescriptor> fonts = listFonts(pattern);
  FcPatternDestroy(pattern);
  // The listing compares names loosely; only the exact name counts.
  for (FontDescriptor &font : fonts) {
    if (font.postScriptName == postScriptName) return std::move(font);
  }
  return std::nullopt;
}

std::vector<FontDescriptor> InstalledFontFamilyMembers(const std::string &familyName) {
  std::vector<FontDescriptor> members;
  if (familyName.empty()) return members;
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return members;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyName.c_str()));
  members = listFonts(pattern);
  FcPatternDestroy(pattern);
  // Lighter faces first, upright before italic; then by style name so the
  // order does not depend on the cache.
  std::sort(members.begin(), members.end(), [](const FontDescriptor &a, const FontDescriptor &b) {
    return std::tie(a.weight, a.italic, a.styleName, a.postScriptName) <
           std::tie(b.weight, b.italic, b.styleName, b.postScriptName);
  });
  return members;
}

std::optional<FontDescriptor> InstalledFontWithFamily(const std::string &familyName, bool bold,
                                                      bool italic) {
  std::optional<FontDescriptor> best;
  int32_t wantedWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  for (FontDescriptor &member : InstalledFontFamilyMembers(familyName)) {
    if (member.bold != bold || member.italic != italic) continue;
    if (!best || std::abs(member.weight - wantedWeight) < std::abs(best->weight - wantedWeight)) {
      best = std::move(member);
    }
  }
  return best;
}

std::optional<FontDescriptor> DefaultSansFont(bool bold, bool italic) {
  return SubstituteFontForFamily("sans-serif", bold, italic);
}

std::optional<FontDescriptor> SubstituteFontForFamily(const std::string &familyName, bool bold,
                                                      bool italic) {
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyName.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;
  FontDescriptor descriptor;
  bool found = DescriptorFromPattern(match, &descriptor);
  FcPatternDestroy(match);
  if (!found) return std::nullopt;
  return descriptor;
}

FontFolderPaths ConfiguredFontFolders() {
  FontFolderPaths folders;
  FcStrList *list = FcConfigGetFontDirs(nullptr);
  if (list == nullptr) return folders;
  std::vector<std::string> homes = userFolders();
  std::vector<std::string> seen;
  while (FcChar8 *entry = FcStrListNext(list)) {
    std::string folder = reinterpret_cast<const char *>(entry);
    // The configured folders come first; the folders found inside them
    // while scanning follow and are not locations of their own.
    bool below = std::any_of(seen.begin(), seen.end(),
                             [&](const std::string &top) { return isInside(folder, top); });
    seen.push_back(folder);
    if (below) continue;
    bool inHome = std::any_of(homes.begin(), homes.end(),
                              [&](const std::string &home) { return isInside(folder, home); });
    if (inHome) {
      if (!folders.user) folders.user = folder;
    } else if (isInside(folder, "/usr/local")) {
      if (!folders.local) folders.local = folder;
    } else if (!folders.system) {
      folders.system = folder;
    }
  }
  FcStrListDone(list);
  return folders;
}

}  // namespace ardix::platform
