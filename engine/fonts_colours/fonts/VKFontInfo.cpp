/*
 * Walks a folder tree and hands each file with a known font extension to VKRegisterFontFile, which
 * fills the caller's list. VKScanFontsFolder drives the iterator and visitItem judges one item at
 * a time, steering the descent through that iterator and keeping its progress in WalkState.
 * VKIsFontFolderName decides which subfolders open the way.
 */
#include "engine/fonts_colours/fonts/VKFontInfo.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"

namespace {

constexpr const char *kFontWords[] = {
    "Font",     "Police",      "Schrift", "Caratteri", "Lettertype",
    "Typsnitt", "Teckensnitt", "Fuente",  "Skrift",
};

constexpr const char *kFontFileExtensions[] = {"ttf", "otf", "ttc", "dfont", "suit"};

bool hasFontFileExtension(const VKFilePath *path) {
  for (const char *extension : kFontFileExtensions) {
    if (path->hasExtension(extension)) return true;
  }
  return false;
}

struct WalkState {
  int matchLevel = 0;  // level of the font-named folder being walked; 0 none
  bool found = false;
};

// Handles one item of the walk; true ends the walk.
bool visitItem(VKDocumentDataRec *rec, VKArray **list, int depth, int scanKind,
               std::filesystem::recursive_directory_iterator &walk, WalkState *state) {
  const std::filesystem::path &item = walk->path();
  const std::string name = item.filename().string();
  // An item directly in the scanned folder has level 1, so depth 1 lets its subfolders be entered
  // but not theirs.
  int level = walk.depth() + 1;

  // A level no deeper than the matched folder's means the walk has left it: after a match at level
  // 1, the next level 1 item ends the scan if fonts were found, else the search starts over.
  if (scanKind == kVKScanKindDocumentFonts && state->matchLevel > 0 && level <= state->matchLevel) {
    if (state->found) return true;
    state->matchLevel = 0;
  }
  if (scanKind != kVKScanKindCloudFonts && !name.empty() && name[0] == '.') {
    walk.disable_recursion_pending();
    return false;
  }

  std::error_code statusError;
  if (std::filesystem::is_directory(item, statusError)) {
    // Must come before the depth test, since with depth -1 even level 1 would count as too deep.
    if (scanKind == kVKScanKindVault) return false;
    if (level > depth) {
      walk.disable_recursion_pending();
    } else if (state->matchLevel == 0) {
      if (VKIsFontFolderName(name.c_str())) {
        state->matchLevel = level;
      } else {
        walk.disable_recursion_pending();
      }
    }
    return false;
  }

  if (scanKind == kVKScanKindDocumentFonts && state->matchLevel == 0) return false;
  // Owned here until VKRegisterFontFile takes it, so only the extension miss releases it.
  auto *url = new VKFilePath(item.string(), false, false);
  if (!hasFontFileExtension(url)) {
    url->release();
    return false;
  }
  if (VKRegisterFontFile(rec, url, list) != nullptr) state->found = true;
  return false;
}

}  // namespace

bool VKIsFontFolderName(const char *name) {
  if (name == nullptr) return false;
  size_t length = std::strlen(name);
  // The shortest word has four letters. "MyFonts" can be tried at positions 0 to 3 and matches at
  // 2; "Fon" has no position to try.
  for (size_t position = 0; position + 4 <= length; ++position) {
    for (const char *word : kFontWords) {
      if (VKHasPrefix(name + position, word, true)) return true;
    }
  }
  return false;
}

int VKScanFontsFolder(VKDocumentDataRec *rec, VKArray **list, int depth, const char *folderPath,
                      int scanKind) {
  namespace fs = std::filesystem;
  if (list == nullptr || folderPath == nullptr || folderPath[0] == '\0') return 0;

  std::error_code error;
  fs::recursive_directory_iterator walk(fs::path(folderPath),
                                        fs::directory_options::skip_permission_denied, error);
  if (error) return 0;

  WalkState state;
  for (fs::recursive_directory_iterator end; walk != end;) {
    if (visitItem(rec, list, depth, scanKind, walk, &state)) break;
    // An item that cannot be read ends its folder's listing; the walk goes
    // on where it can.
    walk.increment(error);
    error.clear();
  }
  return state.found ? 1 : 0;
}
