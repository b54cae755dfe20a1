#pragma once

// The XTension data records of pages, spreads, layouts and the document, and
// what the model makes of them: layers, hyperlinks and anchors, go-to-page
// targets, bookmarks, index topics, the document bleed, guide colours and
// the extensions in use. The reader owns what the records collect until it
// is built; through its context it touches the model's layers, hyperlinks,
// bookmarks, index, bleed and right-to-left settings, the document's error
// list, text encoding and right-to-left flag, the current layout's extension
// values, and hands table-style entries to the document.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkFileContext.h"

class VKByteCursor;
class VKData;

namespace vkReader {

// What the XTension data records give the reader: hyperlinks and anchors
// until the hyperlinks are built, go-to-page targets, index entries, levels
// and settings, guide colours, and the temporary layers of one record.
struct QuarkHyperlink {
  int32_t kind = 0;
  int32_t id = 0;
  VKRef<VKString> name;
  VKRef<VKString> destination;
};
struct QuarkAnchor {
  int32_t kind = 0;
  int32_t id = 0;
  VKRef<VKString> name;
  int32_t target = -1;
};
struct QuarkGoToPage {
  int32_t target = 0;
  int32_t sourcePage = 0;
};
struct QuarkIndexEntry {
  uint16_t flags = 0;
  int16_t values[3] = {};
  VKRef<VKString> text;
  VKRef<VKString> sortText;
};
struct QuarkIndexLevel {
  int32_t value = 0;
  VKRef<VKString> text;
};
struct QuarkIndexSettings {
  uint8_t head[6] = {};
  int16_t values[5] = {};
  bool read = false;
};
struct QuarkGuideColor {
  int32_t id = 0;
  uint16_t rgb[3] = {};
};
struct QuarkTemporaryLayer {
  int32_t number = 0;
  VKRef<VKString> name;
  bool visible = true;
};

class QuarkTableStyleReader;

class QuarkNavigationReader {
 public:
  // It sets rightToLeftText when the document names an Arabic XTension, and
  // hands the table styles' record to tableStyles.
  QuarkNavigationReader(QuarkFileContext context, const uint32_t &textEncoding,
                        bool &rightToLeftText, QuarkTableStyleReader &tableStyles)
      : context_(context),
        textEncoding_(textEncoding),
        rightToLeftText_(rightToLeftText),
        tableStyles_(tableStyles) {}

  // The XTension data of a source (-1 the document's, -2 a layout's, else a
  // page or spread number), from the next record when data is null: 0, or
  // the status of a failed read.
  int32_t readXTensionData(int32_t source, VKData *data);
  // Points page links at their pages once the spreads exist.
  void resolveHyperlinkPages();
  // The temporary layers of the record being read (none between records).
  const std::vector<QuarkTemporaryLayer> &temporaryLayers() const { return temporaryLayers_; }
  // The document's guide colours ("CKUg"): id and RGB.
  const std::vector<QuarkGuideColor> &guideColors() const { return guideColors_; }

 private:
  // XTension entries by kind, each a cursor over the entry's data in the
  // file's byte order; readEntry is false when the entry cannot be read to
  // its end, which ends the record.
  bool readEntry(int32_t source, uint32_t tag, const VKByteCursor &entry);
  void readLayers(const VKByteCursor &entry);
  void readTemporaryLayers(const VKByteCursor &entry);
  bool readHyperlinks(int32_t source, const VKByteCursor &entry);
  void readIndexEntries(const VKByteCursor &entry);
  void readIndexLevels(const VKByteCursor &entry);
  void readBookmarks(const VKByteCursor &entry);
  void readBleed(const VKByteCursor &entry);
  void readExtensions(const VKByteCursor &entry);
  int32_t ignoreXTensionRecord(const VKByteCursor &entry);
  // 8-bit texts of "MM" files are length-prefixed.
  bool pascalTexts() const;
  // The collected hyperlinks and anchors into the model, the bookmark
  // nesting and the index topics (the last two once per document).
  void convertHyperlinks();
  void buildBookmarkTree();
  void buildIndexTopics();

  QuarkFileContext context_;
  const uint32_t &textEncoding_;
  bool &rightToLeftText_;
  QuarkTableStyleReader &tableStyles_;
  std::vector<QuarkHyperlink> hyperlinks_;
  std::vector<QuarkAnchor> anchorLists_[2];  // sub-kind 4 in the second
  std::map<int32_t, QuarkGoToPage> goToPages_;
  std::optional<std::vector<QuarkIndexEntry>> indexEntries_;
  bool indexBuilt_ = false;
  bool bookmarksNested_ = false;
  QuarkIndexLevel indexLevels_[5];
  QuarkIndexSettings indexSettings_;
  std::vector<uint8_t> bookmarkNesting_;
  std::vector<QuarkGuideColor> guideColors_;
  std::vector<QuarkTemporaryLayer> temporaryLayers_;
  bool temporaryLayersRead_ = false;
  bool temporaryVisibilityRead_ = false;
};

}  // namespace vkReader
