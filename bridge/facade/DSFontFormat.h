#pragma once

// The format of a font facade's font: its font type code, the kinds that
// code names, its encoding and the smallest and largest size it is used at.
// Read from the font record, else the family's, at each call. Part of its
// font facade, which it reaches for the records.

#include <cstdint>

class DSFontObject;

class DSFontFormat {
 public:
  explicit DSFontFormat(const DSFontObject &font) : font_(font) {}
  DSFontFormat(const DSFontFormat &) = delete;
  DSFontFormat &operator=(const DSFontFormat &) = delete;

  // The font type code 0-27 (27 unknown).
  int32_t fontType() const;
  bool isTrueType() const;
  bool isOpenType() const;
  bool isType1() const;
  bool isEmoji() const;
  // The facade's encoding code 0-9.
  int32_t fontEncoding() const;
  // The smallest and largest size used; -1 unknown.
  double minPointSize() const;
  double maxPointSize() const;

 private:
  const DSFontObject &font_;
};
