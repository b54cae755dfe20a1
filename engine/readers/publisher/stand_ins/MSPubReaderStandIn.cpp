// Stand-ins for the Publisher record readers and conversions of later work:
// the text-box entries, the inks, the colour entries and the colour maker,
// the WordArt stories, the fonts, palette, style sheets and text of the
// Quill stream, and the conversion of colours, fonts and styles into the
// model. Each reads, makes and converts nothing.

#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/VK_MSPubReader.h"

void MSPubReader::readInkChunk() {}
void MSPubReader::readColourEntry() {}
void MSPubReader::readTextBoxEntry() {}
void MSPubReader::readFontListChunk() {}
void MSPubReader::readQuillFonts() {}
void MSPubReader::readPaletteChunk() {}
void MSPubReader::readStyleSheet() {}
void MSPubReader::readText() {}
MSP_VKColor *MSPubReader::makeColour(int32_t, MSP_VKObject *, int32_t, int32_t) { return nullptr; }
void MSPubReader::makeWordArtText(MSP_VKBox *, MSP_VKObject *, const MSP_VKUniString *, double) {}

namespace vkReader {

void VK_MSPubReader::convertColours() {}
void VK_MSPubReader::convertFonts() {}
void VK_MSPubReader::convertCharacterStyles() {}
void VK_MSPubReader::convertParagraphStyles() {}

}  // namespace vkReader
