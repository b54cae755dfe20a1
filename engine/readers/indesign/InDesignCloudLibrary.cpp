// The InDesign reader's access to cloud-library assets.

#include <optional>
#include <string>
#include <string_view>

#include "engine/readers/indesign/IDLinkReader.h"
#include "platform/UTF8.h"
#include "platform/cloud_library/CCLibraryManager.h"

namespace vkReader {

namespace {

// The link's text, empty when its bytes are no UTF-8 (and so no link).
std::string_view linkText(const VKString *link) {
  if (link == nullptr || link->cString() == nullptr) return {};
  const std::string_view text(link->cString(), static_cast<size_t>(link->length()));
  return ardix::platform::IsValidUTF8(text) ? text : std::string_view();
}

VKString *newString(const std::string &text) {
  return new VKString(text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace

// The cloud-path test (VKCloudLibraryIsCloudPath): true when the link names
// a cloud-library asset.
bool IDLinkReader::isCCLibraryPath(const VKString *link) const {
  return ardix::platform::CCLibraryManager::isCCPath(linkText(link));
}

// The asset's local image path (VKCloudLibraryImagePath); null when the
// asset is not resolved.
VKString *IDLinkReader::ccLibraryImagePath(const VKString *link) const {
  const std::string_view text = linkText(link);
  if (text.empty()) return nullptr;
  const auto path = ardix::platform::CCLibraryManager::shared().imageURLFromPath(text);
  if (!path || path->empty()) return nullptr;
  return newString(path->string());
}

// The asset's image name (VKCloudLibraryImageName); null when there is none.
VKString *IDLinkReader::ccLibraryImageName(const VKString *link) const {
  const std::string_view text = linkText(link);
  if (text.empty()) return nullptr;
  const auto name = ardix::platform::CCLibraryManager::shared().imageNameFromPath(text);
  if (!name) return nullptr;
  return newString(*name);
}

}  // namespace vkReader
