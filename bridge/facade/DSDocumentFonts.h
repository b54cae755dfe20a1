#pragma once

// The fonts of a document facade: the font counts (computed once and kept,
// -1 not yet), the fonts found by name, the font search folders and the
// relinking of fonts to files. Part of its document facade, which it
// reaches for the record and for the font wrappers it caches.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DSDocumentObject;
class DSObject;

class DSDocumentFonts {
 public:
  // Takes the folders of the record's font search list, building the list
  // when the record has none yet.
  explicit DSDocumentFonts(DSDocumentObject &document);
  DSDocumentFonts(const DSDocumentFonts &) = delete;
  DSDocumentFonts &operator=(const DSDocumentFonts &) = delete;

  int32_t fontCount();
  int32_t usedFontCount();
  int32_t missingFontCount();
  int32_t embeddedFontCount();
  // Back to "not computed": the font counts except the used-font count.
  void clearFontDataCache();

  // The first font wrapper whose name equals the text; null when none does.
  DSObject *fontWithName(const std::string &name);

  const std::vector<std::string> &fontSearchPaths() const { return fontSearchPaths_; }
  // The folders passed in are not used: the search list decides.
  std::vector<std::string> setFontDirectories(const std::vector<std::string> &) { return {}; }
  const std::vector<std::string> &fontDirectories() const { return fontSearchPaths_; }

  // Relinking fonts to files ("file:" URLs or paths). updateFonts gives the
  // font wrappers the files resolved (a wrapper once per entry that names
  // it); updateLocatedFonts does so for the font files of a folder, which
  // joins the search list, and gives none when the folder holds no font. A
  // relink that changed a font resets the font counts, since a font it found
  // is no longer missing and the inspector shows the counts beside the
  // fonts; a located folder is listed among the font directories too, since
  // its fonts are searched from then on.
  std::vector<DSObject *> updateFonts(const std::vector<std::string> &urls);
  std::optional<std::vector<DSObject *>> updateLocatedFonts(const std::string &folderURL);

 private:
  int32_t computeFontCount(bool *keep);
  int32_t computeUsedFonts(bool *keep);
  int32_t computeMissingFonts(bool *keep);
  int32_t computeEmbeddedFonts(bool *keep);

  DSDocumentObject &document_;
  std::vector<std::string> fontSearchPaths_;
  int32_t fontCount_ = -1;
  int32_t usedFontCount_ = -1;
  int32_t missingFontCount_ = -1;
  int32_t embeddedFontCount_ = -1;
};
