/*
 * Gives the file extension, without a dot, for a conversion type; the three plain-text encodings
 * share "txt", so the extension cannot be mapped back to one type.
 */
#include "bridge/conversion/ConversionType.h"

const char *ConversionTypeExtension(ConversionType type) {
  switch (type) {
    case ConversionTypeIDML:
      return "idml";
    case ConversionTypePDF:
      return "pdf";
    case ConversionTypeTIFF:
      return "tiff";
    case ConversionTypePNG:
      return "png";
    case ConversionTypeJPEG:
      return "jpg";
    case ConversionTypeGIF:
      return "gif";
    case ConversionTypeJSON:
      return "json";
    case ConversionTypeTextASCII:
    case ConversionTypeTextUTF8:
    case ConversionTypeTextUTF16:
      return "txt";
    case ConversionTypeRTF:
      return "rtf";
    case ConversionTypeWord:
      return "docx";
    case ConversionTypeHTML:
      return "html";
  }
  // Reached by a value that matches no case; callers must allow for null.
  return nullptr;
}
