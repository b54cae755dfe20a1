#pragma once

// The colour table of every format generation into the model's swatches,
// the inks of spot colours, mixed-ink previews, colour blends of swatches and
// of items. The reader owns the process plates' colour numbers and the
// count of generated gradient names; through its context it reads records
// from the file manager and touches the model's swatches, inks, gradients,
// column rules and object ids, and decodes names by the document's text
// encoding.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"

class VKBinaryDict;
class VKColorData;
class VKData;
struct VKColorDataRec;
struct VKPageItemRec;

namespace vkReader {

class QuarkSwatchReader {
 public:
  QuarkSwatchReader(QuarkFileContext context, const uint32_t &textEncoding)
      : context_(context), textEncoding_(textEncoding) {}

  // The colour tables of versions below 1024, 1024 to 1791 and from 1792.
  void readColorTable1();
  void readColorTable2();
  void readColorTable3();
  void addColorLibraryPrefix(VKColorData *color);
  // 1 when the bytes hold a blend record (at least two stops, as many as
  // its length holds), then converted in place to this machine's order;
  // else 0, the bytes untouched.
  int32_t readColorBlendHeader(uint8_t *bytes, int64_t length) const;
  // Converts an item's blend entry (from 3072) in place as
  // readColorBlendHeader does; non-zero when it is accepted.
  int32_t swapBlendEntry(uint8_t *entry, int64_t length) const;
  void buildColorBlend(VKColorData *color, const uint8_t *blend);
  // Blends of boxes and lines: the blend block within an item's extra data
  // (mode 0 the background blend, else the frame blend) and its length, or
  // null; the colour number of an equal gradient colour, or 0; the item's
  // gradient colour and geometry; the geometry alone, giving the angle kept.
  const uint8_t *findItemBlend(const VKData *extraData, int32_t mode, int64_t *length) const;
  int32_t findMatchingGradient(const uint8_t *blend) const;
  void applyItemBlend(VKPageItemRec *item, uint64_t quarkItemFlags, const VKData *extraData,
                      int32_t mode);
  double setGradientGeometry(VKPageItemRec *item, int32_t type, double angle) const;
  void addSpotInks();
  // The preview of a colour (tint in percent), RGB in 0 ... 1.
  void colorPreview(const VKColorDataRec *color, double tint, double rgb[3]) const;
  // Column rules whose colour the file's colour table does not hold take its black.
  void useFileBlackForColumnRules();

  // The colour numbers of the four process plates: cyan, magenta, yellow, black.
  const int32_t *processPlateColors() const { return processPlateColors_; }
  int32_t gradientNameCount() const { return gradientNameCounter_; }

 private:
  // A new empty swatch list in place of the model's (owned by the model).
  VKBinaryDict *replaceSwatches();
  void previewMixedInkColors();

  QuarkFileContext context_;
  const uint32_t &textEncoding_;
  int32_t processPlateColors_[4] = {5, 6, 7, 1};
  int32_t gradientNameCounter_ = 0;
};

}  // namespace vkReader
