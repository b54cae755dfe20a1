#pragma once

// The JBIG2 adapter: the embedded JBIG2 data of an image stream, with the
// data of its /JBIG2Globals stream when it has one, decoded by jbig2dec. The
// globals are read because a page's symbol regions may draw the symbols
// defined there: decoded without them, those regions would stay blank.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

struct VKPDFJBIG2Image {
  // Of the first page.
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  // The pages one after the other, each height x stride bytes, 1 bit per
  // pixel with 1 = black, rows padded to the stride.
  VKRef<VKData> pages;
  // Set when the decoding ended at a page of more pixels than the limit
  // given.
  bool overSampleLimit = false;
};

// Decodes the page data (and the global segments when globals is given)
// into image; true when at least one page was decoded. A page above
// maxSamples pixels ends the decoding and leaves the image empty.
bool VKPDFDecodeJBIG2Data(const uint8_t *bytes, int64_t length, const uint8_t *globals,
                          int64_t globalsLength, int64_t maxSamples, VKPDFJBIG2Image *image);
