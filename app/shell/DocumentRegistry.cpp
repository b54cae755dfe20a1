/*
 * Decides by file name alone whether a document may be opened, and reports a refusal as text.
 * editionExtensions turns the openable document types into a list of names, hasEditionExtension
 * looks a path's last extension up in it, and openDocument either refuses or hands the path to
 * DocumentController. The list is rebuilt for every check, so it follows openableDocumentTypes at
 * that moment.
 */
#include "app/shell/DocumentRegistry.h"

#include <algorithm>
#include <filesystem>

#include "app/document/Document.h"
#include "app/shell/Alerts.h"
#include "app/shell/VelkAppTool.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/DocumentTypeNames.h"
#include "engine/model/VKDocumentTypes.h"
#include "platform/UTF8.h"

namespace DocumentRegistry {

std::vector<std::string> editionExtensions() {
  std::vector<std::string> extensions;
  for (uint32_t type : openableDocumentTypes()) {
    std::vector<std::string> names;
    if (auto extension = DocumentType::fileExtension(type)) names.push_back(*extension);
    // The other spellings the desktop's types know for the same formats.
    if (type == kVKDocumentTypeQuarkXPress) names.push_back("qxd");
    if (type == kVKDocumentTypeTIFF) names.push_back("tiff");
    if (type == kVKDocumentTypeJPEG) names.push_back("jpeg");
    // A name is kept once, at its first position, so types may share an extension.
    for (const std::string &name : names) {
      if (std::find(extensions.begin(), extensions.end(), name) == extensions.end()) {
        extensions.push_back(name);
      }
    }
  }
  return extensions;
}

bool hasEditionExtension(const std::string &path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // substr(1) below would throw on an empty string. A name such as ".indd" ends here too, as a
  // leading dot alone starts no extension.
  if (extension.empty()) return false;
  extension = ardix::platform::ASCIILowerCase(extension.substr(1));
  const std::vector<std::string> extensions = editionExtensions();
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

void openDocument(const std::string &path,
                  const std::function<void(const std::optional<std::string> &error)> &completion) {
  const std::string name = std::filesystem::path(path).filename().string();
  if (!hasEditionExtension(path)) {
    const std::string error = formatText(
        "The file \u201c%@\u201d couldn\u2019t be opened because %@ "
        "cannot open files of this type.",
        {name, AppIdentity::productName()});
    ui::log("openDocument", {{"path", path}, {"error", error}});
    // Calling an empty std::function throws, so callers may pass none.
    if (completion) completion(error);
    return;
  }
  ui::log("openDocument", {{"path", path}});
  // An unreadable file has been told about in an alert already.
  DocumentController::openDocument(path);
  // No error means here that the name was accepted, not that the file could be read.
  if (completion) completion(std::nullopt);
}

}  // namespace DocumentRegistry
