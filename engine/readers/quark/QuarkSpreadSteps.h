#pragma once

// The steps of the QuarkXPress document that the version-3 pass drives for
// each spread record: the spread built from its page list, its guide lists,
// the records after its pages and a master spread's name. The document
// implements them; the pass is given them and nothing else of it.

#include <cstdint>

class VKData;

namespace vkReader {

class QuarkSpreadSteps {
 public:
  // Spread or master spread spreadNumber from a page list in the layout of
  // version 4: 0 or a failure status.
  virtual int32_t buildSpread(int32_t spreadNumber, const VKData *pageList) = 0;
  // The guide list of a page (pageIndex >= 0) or of the spread (-1) from
  // the next data record.
  virtual void readGuides(int32_t pageIndex) = 0;
  // The record after a spread's pages, and in a library the two after it.
  virtual void skipExtraPageRecords() = 0;
  // Master spread index's prefix and name from its name record.
  virtual void nameMasterSpread(int32_t index, const VKData *record) = 0;

 protected:
  QuarkSpreadSteps() = default;
  ~QuarkSpreadSteps() = default;
  QuarkSpreadSteps(const QuarkSpreadSteps &) = default;
  QuarkSpreadSteps &operator=(const QuarkSpreadSteps &) = default;
};

}  // namespace vkReader
