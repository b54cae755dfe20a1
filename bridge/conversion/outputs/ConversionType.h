#pragma once

// The output kinds of a conversion; the output table (DSWriterDescriptor.h)
// holds what each one is.

#include <cstdint>

enum ConversionType : int32_t {
  ConversionTypeIDML = 0,
  ConversionTypePDF = 1,
  ConversionTypeTIFF = 4,
  ConversionTypePNG = 5,
  ConversionTypeJPEG = 6,
  ConversionTypeGIF = 7,
  ConversionTypeJSON = 11,
  ConversionTypeTextASCII = 12,
  ConversionTypeTextUTF8 = 13,
  ConversionTypeTextUTF16 = 14,
  ConversionTypeRTF = 15,
  ConversionTypeWord = 16,
  ConversionTypeHTML = 17,
};

// The extension of the type's output ("idml", "txt", ...); null for a value
// that names no output.
const char *ConversionTypeExtension(ConversionType type);
