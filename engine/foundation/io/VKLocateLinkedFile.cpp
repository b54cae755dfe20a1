#include "engine/foundation/io/VKLocateLinkedFile.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKPathNames.h"
#include "platform/FileSystem.h"

namespace {

constexpr char kFileScheme[] = "file:";
constexpr uint32_t kFileSchemeLength = 5;
constexpr char kFinderInfoFile[] = ".DS_Store";

// The link text for a found file: "file:" (when asked) and the path. Empty
// when the path does not fit in a record, so that the search goes on: a
// link emptied and left without its path would name no file at all.
std::optional<VKUniStr1024> linkTo(const VKFilePath *found, bool withScheme) {
  VKUniStr1024 link;
  VKUniStrClear(&link);
  if (withScheme) VKUniStrSetCString(&link, kFileScheme);
  std::vector<char16_t> units(kVKUniStrMaxLength + 1);
  const int64_t count = found->getCharacters(units.data(), static_cast<int64_t>(units.size()));
  if (count + link.count > kVKUniStrMaxLength) return std::nullopt;
  for (int64_t index = 0; index < count; ++index)
    VKUniStrAppendChar(&link, units[static_cast<size_t>(index)]);
  return link;
}

// The folder, then the name, when a file exists there and its link fits.
std::optional<VKUniStr1024> tryFolder(const VKFilePath *folder, const VKUniStr1024 &name,
                                      bool withScheme) {
  if (folder == nullptr) return std::nullopt;
  VKRef<VKFilePath> candidate =
      VKRef<VKFilePath>::adopt(folder->pathByAppendingUniComponent(name.units, name.count, false));
  if (!candidate || !candidate->exists()) return std::nullopt;
  return linkTo(candidate.get(), withScheme);
}

}  // namespace

bool VKLocateLinkedFile(const VKFilePath *document, VKUniStr1024 *link) {
  if (link == nullptr || link->count == 0) return false;
  VKUniStr1024 name;
  VKUniStrCopy(&name, link);
  const bool hadScheme = VKUniStrHasPrefix(&name, kFileScheme, true);
  if (hadScheme)
    VKUniStrSetChars(&name, name.units + kFileSchemeLength, name.count - kFileSchemeLength);
  // Only an absolute link is kept because a file is there: a relative one
  // is the document's, and the working directory has nothing to do with
  // the document. It is looked for as it stands from the document's folder.
  const bool absolute = name.count > 0 && name.units[0] == u'/';
  if (absolute && VKUniStrFileExists(link)) return true;
  if (document == nullptr) return false;
  VKRef<VKFilePath> folder = VKRef<VKFilePath>::adopt(document->parentPath(true));
  if (!folder) return false;
  std::optional<VKUniStr1024> found;
  if (!absolute && name.count > 0) found = tryFolder(folder.get(), name, hadScheme);

  VKUniStrFileName(&name, false);
  if (!found && name.count == 0) return false;
  if (!found) found = tryFolder(folder.get(), name, hadScheme);
  if (!found) {
    VKRef<VKFilePath> above = VKRef<VKFilePath>::adopt(folder->parentPath(true));
    found = tryFolder(above.get(), name, hadScheme);
  }
  const char *folderName = folder->UTF8String();
  std::optional<std::vector<std::string>> entries;
  if (!found && folderName != nullptr) entries = ardix::platform::DirectoryEntries(folderName);
  for (size_t index = 0; !found && entries && index < entries->size(); ++index) {
    const std::string &entry = (*entries)[index];
    if (entry == kFinderInfoFile) continue;
    VKRef<VKFilePath> subfolder =
        VKRef<VKFilePath>::adopt(folder->pathByAppendingComponent(entry.c_str(), true));
    if (!subfolder) continue;
    std::optional<ardix::platform::FileAttributes> attributes =
        ardix::platform::ItemAttributes(subfolder->UTF8String());
    if (!attributes || attributes->type != ardix::platform::FileType::directory) continue;
    found = tryFolder(subfolder.get(), name, hadScheme);
  }
  if (!found) return false;
  VKUniStrCopy(link, &*found);
  return true;
}
