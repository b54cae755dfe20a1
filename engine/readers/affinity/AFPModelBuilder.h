#pragma once

// The model builder of the Affinity reader: spreads, pages and page items
// from the spread records the object tree walk collected, with their
// swatches, line styles, text frames and stories. It fills the document it
// is given and reads the reader's point scale (points per file unit) at
// each use; it keeps its reader-wide tables itself.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/readers/affinity/AFPRecords.h"

class VKColorData;
class VKPageItem;
struct VKPageItemRec;

namespace vkReader {

class VKDocument;

class AFPModelBuilder {
 public:
  AFPModelBuilder(VKDocument &document, const double &pointScale)
      : document_(document), pointScale_(pointScale) {}
  AFPModelBuilder(const AFPModelBuilder &) = delete;
  AFPModelBuilder &operator=(const AFPModelBuilder &) = delete;

  // The master spreads, then the spreads, each with its page items: 0, -2
  // cancelled, or the status of a spread that cannot be made.
  int32_t buildSpreads(std::vector<AFPSpreadRecord> &masters,
                       std::vector<AFPSpreadRecord> &spreads);
  int32_t addSpread(const AFPSpreadRecord *record, bool master);
  int32_t buildPageItems(AFPSpreadRecord *record);
  int32_t buildPageItem(AFPSpreadRecord *record, AFPItemRecord *item);
  void shareLineStyle(AFPLineStyle *style);
  int32_t buildImageFrame(VKPageItem *item, AFPItemRecord *record);
  int32_t swatchForColorRecord(VKPageItemRec *item, const AFPColorRecord &color);
  void buildTextFrame(VKPageItem *item, AFPItemRecord *record);
  int32_t buildStory(VKPageItem *item, AFPItemRecord *record);

 private:
  VKColorData *colorNamed(const std::string &name);
  void rememberColorName(const std::string &name, int32_t id);

  VKDocument &document_;
  const double &pointScale_;
  // Reader-wide tables, keyed by reference key with its low byte cleared:
  // the first swatch and the first line style of each.
  std::unordered_map<uint32_t, int32_t> colorCache_;
  std::unordered_map<uint32_t, AFPLineStyle> lineStyles_;
  // The document's colours by name (the first of each), made on first use.
  std::unordered_map<std::string, int32_t> colorNames_;
  bool colorNamesMade_ = false;
};

}  // namespace vkReader
