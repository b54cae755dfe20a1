#pragma once

// The reader of Resources/Graphic.xml: colours, tints, plain swatches,
// gradients, mixed inks, pasted smooth shades, inks and stroke styles.
// Swatches go into the swatch dictionary under their ids, inks into the ink
// dictionary under their index (from 1); the colour groups designmap.xml
// named are then matched with the swatches. It reads through the element
// layer (IDMLElementReader): its tokenizer, element loops and swatch
// references and touches only the swatches, inks, colour groups and
// transparency defaults of the document's data record.

#include <cstdint>

class VKArray;
class VKColorData;
struct VKDocumentDataRec;

namespace vkReader {

class IDMLElementReader;

class IDMLGraphicReader {
 public:
  explicit IDMLGraphicReader(IDMLElementReader &reader);

  // The part's root loop, then the swatch references the part left open;
  // the part is open in the reader's file manager.
  int32_t readPart();
  // Matches the colour groups of designmap.xml with the swatches once
  // Graphic.xml is read; 0.
  int32_t resolveColorGroups();
  // The index of the ink whose Self text is name (a leading "Color/"
  // dropped); -1 when none.
  int32_t inkIndexForName(const char *name) const;

 private:
  int32_t readChild();
  int32_t readColor();
  int32_t readInk();
  int32_t readMixedInkGroup();
  int32_t readMixedInk();
  // The shared body of MixedInk and MixedInkGroup.
  int32_t readMixedInkElement(bool group);
  // Appends one mixed-ink entry per ink name to the swatch; percentages
  // (may be null) give each entry's share, divided by 100.
  int32_t addMixedInks(VKColorData *swatch, VKArray *names, VKArray *percentages);
  // The swatch stored under id; null for -1 or without swatches.
  VKColorData *swatchForID(int32_t id) const;
  // Stores a swatch read into the swatch dictionary under its id, replacing
  // one with the same id.
  void storeSwatch(VKColorData *swatch);
  int32_t readTint();
  int32_t readSwatch();
  int32_t readGradient();
  int32_t readGradientStop(VKColorData *gradient);
  int32_t readPastedSmoothShade();
  int32_t readStrokeStyle();
  // Resolves the base colours and stop colours that named swatches defined
  // further down Graphic.xml, once the whole part is read: packages do not
  // keep their swatches in dependency order, and a tint, mixed ink or stop
  // left at -1 would lose its colour in the views and the written package.
  void resolveLaterSwatchReferences();

  IDMLElementReader &in_;  // the element layer: tokenizer, element loops, option readers
  VKDocumentDataRec *data_;
};

}  // namespace vkReader
