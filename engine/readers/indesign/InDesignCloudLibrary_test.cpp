// Cloud-library links of placed InDesign images.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "platform/cloud_library/CCLibraryManager.h"

namespace {

using vkReader::InDesignDocument;

// Lays out a small cloud-library folder on disk, gives it to the shared library manager and asks
// an InDesign document to turn link texts into image paths and names. The helpers write one
// manifest element and wrap link bytes as a string; the test then compares a good link with ones
// that fail in different ways. The folder is written first, then registered, then queried, and
// removed at the end.
constexpr const char *kLibrary = "5e0c1d2a-aaaa-4bbb-8ccc-0123456789ab";
constexpr const char *kElement = "6f1d2e3b-bbbb-4ccc-8ddd-123456789abc";
constexpr const char *kNameless = "7a2e3f4c-cccc-4ddd-8eee-23456789abcd";
constexpr const char *kComponent = "8b3f4a5d-dddd-4eee-8fff-3456789abcde";

// Both elements share one component id, so the nameless one resolves to the same stored file. A
// null name leaves the key out of the JSON instead of writing an empty string.
std::string element(const char *id, const char *name) {
  std::string text = std::string("{\"id\":\"") + id +
                     "\",\"library#created\":1,\"library#modified\":2,\"type\":\"t\"," +
                     "\"components\":[{\"id\":\"" + kComponent + "\",\"name\":\"r.png\"}]";
  if (name != nullptr) text += std::string(",\"name\":\"") + name + "\"";
  return text + "}";
}

VKRef<VKString> text(const std::string &bytes) {
  return VKRef<VKString>::adopt(new VKString(bytes.data(), static_cast<int64_t>(bytes.size())));
}

TEST(InDesignCloudLibrary, LinksResolveThroughTheSharedManager) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char name[] = "/tmp/ardix-indd-cclib-XXXXXX";
  const std::filesystem::path root = ::mkdtemp(name);
  const std::filesystem::path folder =
      root / "\xC3\xA9t\xC3\xA9_AdobeID/creative_cloud/dcx" / kLibrary;
  std::filesystem::create_directories(folder / "components");
  // The stream is a temporary, so the manifest is flushed and closed when this statement ends,
  // before the manager gets the folder. No image file is created: the expected path comes from the
  // storage name listed under "local".
  std::ofstream(folder / "manifest")
      << "{\"id\":\"" << kLibrary
      << "\",\"library#version\":1,\"name\":\"L\",\"library#created\":1,"
      << "\"library#modified\":2,\"manifest-format-version\":6,\"type\":\"t\",\"state\":\"s\","
         "\"children\":[{\"id\":\""
      << kLibrary << "\",\"name\":\"g\",\"children\":["
      << element(kElement, "\\u00c9t\\u00e9 \\u6f22") << "," << element(kNameless, nullptr)
      << "]}],\"local\":{\"version\":1,\"copyOnWrite#storageIds\":{\"" << kComponent
      << "\":\"\xE6\xBC\xA2.png\"}}}";
  ardix::platform::CCSetLibrariesFolderURL(root);

  auto document = VKRef<InDesignDocument>::adopt(InDesignDocument::create(nullptr, nullptr));
  const std::string prefix = "cclibraries:cloud-asset://host/assets/adobe-libraries/";
  auto link = text(prefix + kLibrary + ";node=" + kElement);
  EXPECT_TRUE(document->links().isCCLibraryPath(link.get()));
  auto path = VKRef<VKString>::adopt(document->links().ccLibraryImagePath(link.get()));
  ASSERT_TRUE(path);
  const std::string expectedPath = (folder / "components" / "\xE6\xBC\xA2.png").string();
  EXPECT_EQ(std::string(path->cString(), static_cast<size_t>(path->length())), expectedPath);
  EXPECT_EQ(path->length(), static_cast<int64_t>(expectedPath.size()));
  auto title = VKRef<VKString>::adopt(document->links().ccLibraryImageName(link.get()));
  ASSERT_TRUE(title);
  // The JSON escapes come back as UTF-8 (00c9 becomes the bytes C3 89), and the element's name
  // gains the extension .png.
  EXPECT_STREQ(title->cString(), "\xC3\x89t\xC3\xA9 \xE6\xBC\xA2.png");

  // An element without a name has a path but no name.
  auto nameless = text(prefix + kLibrary + ";node=" + kNameless);
  EXPECT_TRUE(VKRef<VKString>::adopt(document->links().ccLibraryImagePath(nameless.get())));
  EXPECT_FALSE(VKRef<VKString>::adopt(document->links().ccLibraryImageName(nameless.get())));
  // A library found nowhere.
  auto missing = text(prefix + kElement + ";node=" + kElement);
  // No folder carries this id, yet the text still counts as a library link; the failed lookup
  // shows as a null path.
  EXPECT_TRUE(document->links().isCCLibraryPath(missing.get()));
  EXPECT_FALSE(VKRef<VKString>::adopt(document->links().ccLibraryImagePath(missing.get())));
  // Bytes that are no UTF-8 are no link.
  auto invalid = text(prefix + kLibrary + ";node=" + kElement + "\xFF");
  // The byte FF cannot occur in UTF-8, so it spoils a link that otherwise equals the good one.
  EXPECT_FALSE(document->links().isCCLibraryPath(invalid.get()));
  EXPECT_FALSE(VKRef<VKString>::adopt(document->links().ccLibraryImagePath(invalid.get())));
  EXPECT_FALSE(VKRef<VKString>::adopt(document->links().ccLibraryImageName(invalid.get())));
  EXPECT_FALSE(document->links().isCCLibraryPath(text("file:/a.png").get()));
  std::filesystem::remove_all(root);
}

}  // namespace
