#pragma once

// The inks, the palette and the colours of a Publisher file, each colour
// registered once with the document.

#include <cstdint>

class MSP_VKColor;
class VKArray;
class VKString;
class MSPubInk;
class VKObject;
class MSPubReader;

class MSPubColourReader {
 public:
  explicit MSPubColourReader(MSPubReader &reader) : reader_(reader) {}
  ~MSPubColourReader();

  // The colour list, the ink list and its chunk, and the colour scheme's
  // name.
  VKArray *colours() const { return colours_; }
  void setInks(VKArray *inks);
  int32_t inkChunkNumber() const { return inkChunkNumber_; }
  void setInkChunkNumber(int32_t number) { inkChunkNumber_ = number; }
  VKArray *inks() const { return inks_; }
  const VKString *colourSchemeName() const { return colourSchemeName_; }

  void readInks();
  void readColourSection();
  // A registered colour (held by the document) for a packed colour value,
  // a name (a string or data) and its two words; null for no colour.
  MSP_VKColor *makeColour(int32_t value, VKObject *name, int32_t a, int32_t b);
  // The colour the document keeps for this one: an equal listed colour
  // (this one released) or this one, listed.
  MSP_VKColor *registerColour(MSP_VKColor *colour);
  // The ink chunk at the stream's position into the ink list; its length.
  int32_t readInkChunk();
  // One ink block into the current ink (skipped when the ink list has no
  // such ink); its length.
  int32_t readInkBlock();
  // Puts the ink at the index of the ink list, over the one there, or last.
  void placeInk(MSPubInk *ink, int64_t index);
  // One entry of the colour section, listed with the delegate.
  void readColourEntry();
  // "PL  " into the colour list: one entry per palette entry, a no-colour
  // colour where none can be made, so that later numbers keep their place.
  void readPaletteChunk();

 private:
  MSPubReader &reader_;
  VKArray *inks_ = nullptr;
  int32_t currentInk_ = 0;
  int32_t inkChunkNumber_ = 0;
  VKString *colourSchemeName_ = nullptr;
  VKArray *colours_ = nullptr;
};
