#pragma once

// The reader of Resources/Fonts.xml: the document's font families with their
// fonts, and its composite fonts with their entries. It reads through the
// element layer (IDMLElementReader): its tokenizer and element loops and
// touches only the font families and composite fonts of the document's data
// record.

#include <cstdint>

class VKCompositeFont;
class VKFontFamily;
struct VKDocumentDataRec;

namespace vkReader {

class IDMLElementReader;

class IDMLFontsReader {
 public:
  explicit IDMLFontsReader(IDMLElementReader &reader);

  // The part's root loop; the part is open in the reader's file manager.
  int32_t readPart();

 private:
  int32_t readChild();
  int32_t readFontFamily();
  int32_t readFont(VKFontFamily *family);
  int32_t readCompositeFont();
  int32_t readCompositeFontEntry(VKCompositeFont *font);

  IDMLElementReader &in_;  // the element layer: tokenizer, element loops, option readers
  VKDocumentDataRec *data_;
};

}  // namespace vkReader
