// Stand-ins for the Publisher record readers and conversions of later work:
// the Escher drawings with the page content pass, the pages, the text-box
// entries, the inks, the colour entries, the fonts, palette, style sheets
// and text of the Quill stream, and the conversion of colours, fonts,
// styles and pages into the model. Each reads and converts nothing.

#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/VK_MSPubReader.h"

void MSPubReader::readEscherStreams() {}
void MSPubReader::readPage(int32_t, int32_t) {}
void MSPubReader::readInkChunk() {}
void MSPubReader::readColourEntry() {}
void MSPubReader::readTextBoxEntry() {}
void MSPubReader::readFontListChunk() {}
void MSPubReader::readQuillFonts() {}
void MSPubReader::readPaletteChunk() {}
void MSPubReader::readStyleSheet() {}
void MSPubReader::readText() {}

namespace vkReader {

void VK_MSPubReader::convertColours() {}
void VK_MSPubReader::convertFonts() {}
void VK_MSPubReader::convertCharacterStyles() {}
void VK_MSPubReader::convertParagraphStyles() {}
void VK_MSPubReader::convertMasterPages() {}
void VK_MSPubReader::convertPages() {}

}  // namespace vkReader
