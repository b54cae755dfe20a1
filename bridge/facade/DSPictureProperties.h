#pragma once

// The placed image of a picture-box facade as an image: its file type,
// colour mode, the scales it is placed at, its resolution, its size in
// points, its depth, compression and extra channels. Read from the picture
// at each call; the neutral answer (0, -1, 8 bits, false) without one. Part
// of its picture-box facade, which it reaches for the page item and its
// picture.

#include <cstdint>

class DSImageBoxObject;

class DSPictureProperties {
 public:
  explicit DSPictureProperties(const DSImageBoxObject &box) : box_(box) {}
  DSPictureProperties(const DSPictureProperties &) = delete;
  DSPictureProperties &operator=(const DSPictureProperties &) = delete;

  int32_t imageType() const;
  int32_t colorMode() const;
  double xScale() const;
  double yScale() const;
  double ppi() const { return hRes(); }
  // None (-1) for PDF pictures and vector EPS files.
  double hRes() const;
  double vRes() const;
  double width() const;
  double height() const;
  int32_t bitsPerChannel() const;
  int32_t compression() const;
  bool hasAlphaChannel() const;
  bool hasSpotChannel() const;

 private:
  const DSImageBoxObject &box_;
};
