// Relinking a font facade's font to a file: a chosen file, the first match in
// a list of folders, or the best of a list of candidates. A file matches when
// the font made from it has exactly the font's PostScript name.

#include "bridge/facade/DSFontRelinking.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSFontCache.h"
#include "bridge/facade/DSFontObject.h"
#include "engine/fonts_colours/fonts/VKFontRelink.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKFontFamily.h"
#include "platform/text/Font.h"
#include "platform/text/InstalledFonts.h"

namespace {

// File flag bit of fontInformation.flags: the file exists.
constexpr uint32_t kFileExists = 1u << 0;
// A folder search opens at most this many files: a path given as a folder
// may name a home folder or the root, whose walk would not end in useful
// time.
constexpr size_t kMaxFilesPerSearch = 20 * 1000;

std::string pathOfURL(const std::string &url) { return DSPathFromFileURL(url); }

bool isDirectory(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether the file begins like a font program: sfnt (TrueType, OpenType,
// Apple "true" and "typ1"), a collection, PostScript Type 1 (PFA or PFB) or
// a bare CFF. A folder search tries only such files: a folder of fonts also
// holds read-me texts, pictures and documents, and making a font of each of
// them would cost a font load per file and hand any file to the font parser,
// for no match, since only a font program has a PostScript name.
bool hasFontSignature(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[4] = {};
  if (!in.read(reinterpret_cast<char *>(head), sizeof head)) return false;
  const uint32_t tag =
      (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
  switch (tag) {
    case 0x00010000:  // TrueType
    case 0x4F54544F:  // "OTTO"
    case 0x74727565:  // "true"
    case 0x74797031:  // "typ1"
    case 0x74746366:  // "ttcf"
      return true;
    default:
      break;
  }
  if (head[0] == 0x80 && head[1] == 0x01) return true;  // PFB segment
  if (head[0] == '%' && head[1] == '!') return true;    // PFA
  return head[0] == 1 && head[1] == 0 && head[2] >= 4;  // CFF header
}

std::string upper(std::string text) {
  for (char &character : text)
    character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  return text;
}

// The block a relink writes: the font's, else the family's.
VKFontInformation *fileBlock(VKFontStyleRec *style, VKFontFamilyRec *family) {
  if (style != nullptr) return &style->fontInformation;
  return family != nullptr ? &family->fontInformation : nullptr;
}

}  // namespace

bool DSFontRelinking::validForURL(const std::string &url) const {
  const std::string path = pathOfURL(url);
  if (path.empty() || isDirectory(path)) return false;
  const std::shared_ptr<ardix::platform::Font> font = DSFontCache::font(path);
  if (!font) return false;
  const std::optional<std::string> name = font_.postscriptName();
  if (!name || font->postScriptName() != *name) return false;
  DSFontLog("Font Resolution: Matched - " + *name);
  return true;
}

bool DSFontRelinking::updateURL(const std::string &url) {
  const std::string path = pathOfURL(url);
  if (url.empty() || path.empty()) return false;
  VKFontInformation *block = fileBlock(font_.vkFontStyleRecPtr(), font_.vkFontFamilyRecPtr());
  if (block == nullptr) return false;
  bool changed = false;
  if (!block->systemName || DSText(block->systemName.get()) != path) {
    block->systemName = VKRef<VKString>::adopt(new VKString(path.c_str()));
    changed = true;
  }
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(path, error);
  if (((block->flags & kFileExists) != 0) != exists) {
    block->flags = exists ? (block->flags | kFileExists) : (block->flags & ~kFileExists);
    changed = true;
  }
  const uint64_t size = exists ? std::filesystem::file_size(path, error) : 0;
  const uint64_t known = error ? 0 : size;
  if (block->value != known) {
    block->value = known;
    changed = true;
  }
  return changed;
}

bool DSFontRelinking::fontURLIsOverridden() const {
  const VKFontStyleRec *style = font_.vkFontStyleRecPtr();
  const VKFontFamilyRec *family = font_.vkFontFamilyRecPtr();
  return (style != nullptr && style->fontInformation.overridePath) ||
         (family != nullptr && family->fontInformation.overridePath);
}

std::optional<std::vector<std::string>> DSFontRelinking::findInDirectoryPath(
    const std::string &folder, bool recursive) const {
  const std::string key = upper(folder);
  if (key == "[EMBEDDED]") return std::nullopt;
  std::vector<std::string> found;
  std::string path;
  // The user's, the computer's and the system's font folders are the ones
  // the font configuration names (there is no Library/Fonts here).
  if (key == "[USER]" || key == "[LOCAL]" || key == "[SYSTEM]") {
    const ardix::platform::FontFolderPaths folders = ardix::platform::ConfiguredFontFolders();
    const std::optional<std::string> &chosen = key == "[USER]"    ? folders.user
                                               : key == "[LOCAL]" ? folders.local
                                                                  : folders.system;
    if (!chosen) return found;
    path = *chosen;
  } else if (key == "[DOCUMENT]") {
    DSDocumentObject *document = font_.documentObject();
    const std::optional<std::string> documentPath =
        document != nullptr ? document->properties().filePath() : std::nullopt;
    if (!documentPath) return found;
    path = (std::filesystem::path(*documentPath).parent_path() / "Document fonts").string();
  } else if (key == "[NETWORK]" || key == "[ADOBE]" || key == "[APPLICATION]") {
    // No such folders on this system.
    return found;
  } else {
    path = pathOfURL(folder);
  }
  if (path.empty() || !isDirectory(path)) return found;

  // Name order, so the first match is the same on every run; the walk does
  // not follow links to folders.
  std::vector<std::filesystem::path> files;
  std::error_code error;
  if (recursive) {
    std::filesystem::recursive_directory_iterator walk(
        path, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && walk != std::filesystem::recursive_directory_iterator();
         walk.increment(error)) {
      if (walk->is_regular_file(error)) files.push_back(walk->path());
      if (files.size() >= kMaxFilesPerSearch) break;
    }
  } else {
    std::filesystem::directory_iterator walk(
        path, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && walk != std::filesystem::directory_iterator(); walk.increment(error)) {
      if (walk->is_regular_file(error)) files.push_back(walk->path());
      if (files.size() >= kMaxFilesPerSearch) break;
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path &file : files) {
    if (!hasFontSignature(file)) continue;
    const std::string url = DSFileURLFromPath(file.string());
    if (validForURL(url)) found.push_back(url);
  }
  return found;
}

bool DSFontRelinking::updateWithDirectoryPaths(const std::vector<std::string> &folders) {
  for (const std::string &folder : folders) {
    const std::optional<std::vector<std::string>> urls = findInDirectoryPath(folder, true);
    if (urls && !urls->empty()) return updateURL(urls->front());
  }
  DSFontLog("Font Resolution: NOT Matched - " + font_.postscriptName().value_or("(null)"));
  return false;
}

bool DSFontRelinking::updateWithFontURLs(const std::vector<std::string> &urls) {
  const std::optional<std::string> current = font_.url();
  if (fontURLIsOverridden()) {
    if (current && std::find(urls.begin(), urls.end(), *current) != urls.end())
      return updateURL(*current);
    return false;
  }
  std::vector<std::string> candidates;
  for (const std::string &candidate : urls) {
    if (validForURL(candidate)) candidates.push_back(candidate);
  }
  DSDocumentObject *document = font_.documentObject();
  if (document == nullptr) return false;
  const std::string currentPath = current ? pathOfURL(*current) : std::string();
  for (const std::string &folder : document->fonts().fontDirectories()) {
    if (folder.empty()) continue;
    for (const std::string &candidate : candidates) {
      if (pathOfURL(candidate).rfind(folder, 0) == 0) return updateURL(candidate);
      if (!currentPath.empty() && currentPath.rfind(folder, 0) == 0 && validForURL(*current))
        return false;
    }
  }
  return false;
}

bool DSFontRelinking::isUpdateFont(const VKFontRelink *entry) const {
  if (entry == nullptr) return false;
  const VKFontFamilyRec *family = entry->family != nullptr ? &entry->family->record : nullptr;
  const VKFontStyleRec *style = entry->style != nullptr ? &entry->style->record : nullptr;
  return family == font_.vkFontFamilyRecPtr() && style == font_.vkFontStyleRecPtr();
}
