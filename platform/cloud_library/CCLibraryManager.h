#pragma once

// Turns cloud-library links of placed images ("cclibraries:cloud-asset://
// .../assets/adobe-libraries/LIBRARY;key=ELEMENT") into the element's file
// on this computer and its display name, reading each library's manifest
// once per manager from the account folders of the libraries folder.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud_library/CCLibrary.h"

namespace ardix::platform {

// The folder of the libraries: "~/Library/Application Support/Adobe/
// Creative Cloud Libraries/LIBS" under the home folder unless set; fixed
// at its first use unless set again.
std::filesystem::path CCLibrariesFolderURL();
void CCSetLibrariesFolderURL(const std::filesystem::path &folder);

// Where the one diagnostic line goes ("Problem reading CC Library ..."):
// the system log by default; an empty function restores it.
void CCSetLibraryLogSink(std::function<void(const std::string &line)> sink);

class CCLibraryManager {
 public:
  // A manager on CCLibrariesFolderURL(), or on the folder given.
  CCLibraryManager();
  explicit CCLibraryManager(std::filesystem::path folder);

  // The process's manager, made on the first call.
  static CCLibraryManager &shared();

  // True when the text begins "cclibraries:cloud-asset://" and holds
  // "/assets/adobe-libraries/" (case matters).
  static bool isCCPath(std::string_view text);

  std::optional<std::filesystem::path> imageURLFromPath(std::string_view text);
  std::optional<std::string> imageNameFromPath(std::string_view text);
  std::optional<std::filesystem::path> imageURLInLibraryId(const CCUUID &library,
                                                           const CCUUID &element);
  std::optional<std::string> imageNameInLibraryId(const CCUUID &library, const CCUUID &element);
  // The library read before, or read now from the first account folder
  // that holds it; null when none does. Misses are not remembered.
  std::shared_ptr<CCLibraryStruct> libraryWithId(const CCUUID &library);

  // folder/dcx/<library in lower case>/manifest
  static std::filesystem::path manifestURL(const std::filesystem::path &folder,
                                           const CCUUID &library);

 private:
  std::optional<std::filesystem::path> folder_;
  std::mutex mutex_;  // guards libraries_
  std::map<CCUUID, std::shared_ptr<CCLibraryStruct>> libraries_;
};

}  // namespace ardix::platform
