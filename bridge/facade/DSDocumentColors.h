#pragma once

// The colour counts of a document facade: its swatches counted under
// filters (used, valid, of a colour model), each answer kept once made.
// Part of its document facade, which it reaches for the record.

#include <cstdint>
#include <map>
#include <string>

class DSDocumentObject;

class DSDocumentColors {
 public:
  explicit DSDocumentColors(DSDocumentObject &document) : document_(document) {}
  DSDocumentColors(const DSDocumentColors &) = delete;
  DSDocumentColors &operator=(const DSDocumentColors &) = delete;

  int32_t colorCount();
  int32_t validColorCount();
  int32_t usedColorCount();
  int32_t unusedColorCount();
  int32_t spotColorCount();
  int32_t usedSpotColorCount();
  int32_t unusedSpotColorCount();
  // The colour query: swatches counted under the filters, cached by the key
  // "%i_%i_%@" (the type's text, or nothing without a type).
  int32_t colorCountOnlyUsed(bool onlyUsed, bool onlyValidColors,
                             const int32_t *colorType = nullptr);
  // The used valid colours of a model (0 spot, 1 process, 2 registration,
  // 3 mixed ink; -1 too is taken as a type), or of all models without one.
  int32_t usedColorCount(const int32_t *colorType);
  // How many times a colour query walked the swatches (for the tests).
  int64_t swatchWalks() const { return swatchWalks_; }

 private:
  template <typename Compute>
  int32_t kept(int32_t *counter, Compute compute);

  DSDocumentObject &document_;
  std::map<std::string, int32_t> colorCounts_;
  int64_t swatchWalks_ = 0;
  int32_t validColorCount_ = -1;
  int32_t colorCount_ = -1;
  int32_t usedColorCount_ = -1;
  int32_t unusedColorCount_ = -1;
  int32_t spotColorCount_ = -1;
  int32_t usedSpotColorCount_ = -1;
  int32_t unusedSpotColorCount_ = -1;
};
