#pragma once

// The placed images of a document facade: the picture-box counts (missing
// and embedded computed once and kept, -1 not yet), the boxes found by name,
// the image locations, the relinking of pictures to files and the names
// made for images without one. Part of its document facade, which it
// reaches for the record and for the picture-box wrappers it caches.

#include <cstdint>
#include <string>
#include <vector>

class DSDocumentObject;
class DSObject;

class DSDocumentImages {
 public:
  explicit DSDocumentImages(DSDocumentObject &document);
  DSDocumentImages(const DSDocumentImages &) = delete;
  DSDocumentImages &operator=(const DSDocumentImages &) = delete;

  int32_t imageBoxCount();
  int32_t missingImageCount();
  int32_t embeddedImageCount();
  // Back to "not computed": the missing and embedded counts.
  void clearImageDataCache();

  // The first picture-box wrapper whose name (file name) equals the text;
  // null when none does.
  DSObject *imageBoxWithName(const std::string &name);
  DSObject *imageBoxWithFilename(const std::string &fileName);

  // The four location keys.
  const std::vector<std::string> &imageSearchPaths() const { return imageSearchPaths_; }
  // The image boxes whose link the files mended.
  std::vector<DSObject *> updateImages(const std::vector<std::string> &urls);
  std::vector<DSObject *> updateLocatedImages(const std::string &) { return {}; }
  std::vector<std::string> setImageDirectories(const std::vector<std::string> &) { return {}; }
  std::vector<std::string> imageDirectories() const { return {}; }
  // "Image_1", "Image_2" ... through the string table.
  std::string nextUnnamedImageFilename();

 private:
  int32_t computeMissingImages(bool *keep);
  int32_t computeEmbeddedImages(bool *keep);

  DSDocumentObject &document_;
  std::vector<std::string> imageSearchPaths_{"[EMBEDDED]", "[USER]", "[DOCUMENT]", "[NETWORK]"};
  int32_t unnamedImageIndex_ = 0;
  int32_t missingImageCount_ = -1;
  int32_t embeddedImageCount_ = -1;
};
