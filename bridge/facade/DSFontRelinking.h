#pragma once

// Relinking a font facade's font to a file: a chosen file, the first match
// in a list of folders, or the best of a list of candidates. A file matches
// when the font made from it has exactly the font's PostScript name. URLs
// are "file:" URLs or plain paths. Part of its font facade, which it
// reaches for the records, the names and the document's font folders.

#include <optional>
#include <string>
#include <vector>

class DSFontObject;
struct VKFontRelink;

class DSFontRelinking {
 public:
  explicit DSFontRelinking(DSFontObject &font) : font_(font) {}
  DSFontRelinking(const DSFontRelinking &) = delete;
  DSFontRelinking &operator=(const DSFontRelinking &) = delete;

  bool validForURL(const std::string &url) const;
  // Points the record's file at the URL's file; true when that changed it.
  bool updateURL(const std::string &url);
  bool fontURLIsOverridden() const;
  // The matching files of a folder key ("[USER]", "[DOCUMENT]" ...) or path,
  // as file URLs in name order; none for "[EMBEDDED]".
  std::optional<std::vector<std::string>> findInDirectoryPath(const std::string &folder,
                                                              bool recursive) const;
  bool updateWithDirectoryPaths(const std::vector<std::string> &folders);
  bool updateWithFontURLs(const std::vector<std::string> &urls);
  // Whether a relink entry names this font.
  bool isUpdateFont(const VKFontRelink *entry) const;

 private:
  DSFontObject &font_;
};
