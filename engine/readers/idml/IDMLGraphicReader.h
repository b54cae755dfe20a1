#pragma once

// The reader of Resources/Graphic.xml: colours, tints, plain swatches,
// gradients, mixed inks, pasted smooth shades, inks and stroke styles.
// Swatches go into the swatch dictionary under their ids, inks into the ink
// dictionary under their index (from 1). It reads through the package
// reader's tokenizer, element loops and swatch lookups and touches only the
// swatches, inks and transparency defaults of the document's data record.

#include <cstdint>

class VKColorData;
struct VKDocumentDataRec;

namespace vkReader {

class IDMLReader;

class IDMLGraphicReader {
 public:
  explicit IDMLGraphicReader(IDMLReader &reader);

  // The part's root loop, then the swatch references the part left open;
  // the part is open in the reader's file manager.
  int32_t readPart();

 private:
  int32_t readChild();
  int32_t readColor();
  int32_t readInk();
  int32_t readMixedInkGroup();
  int32_t readMixedInk();
  int32_t readTint();
  int32_t readSwatch();
  int32_t readGradient();
  int32_t readGradientStop(VKColorData *gradient);
  int32_t readPastedSmoothShade();
  int32_t readStrokeStyle();
  // Resolves the base colours and stop colours that named swatches defined
  // further down Graphic.xml, once the whole part is read.
  void resolveLaterSwatchReferences();

  IDMLReader &in_;  // the package reader: tokenizer, element loops, swatch lookups
  VKDocumentDataRec *data_;
};

}  // namespace vkReader
