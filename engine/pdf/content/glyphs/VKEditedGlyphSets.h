#pragma once

// Edited glyph-set files: the characters a user gave unidentified glyphs,
// kept per font in "EditedGlyphSets/<font>_<kind>.vkg" under the maker's
// support folder, so that later documents recognise the same glyphs. A file
// is a sequence of chunks (a four-character tag, a little-endian uint32
// length, the payload): "VKGS" (version 4097), "FNTN" (the font name as
// UTF-16), "FTYP" (the font kind), "NUMG" (the entry count), per entry
// "GINF" (56 bytes) and "GIMG" (the picture), then "FEND".

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/pdf/content/glyphs/VKGlyphConversion.h"

class VKFilePath;

constexpr uint32_t kVKGlyphSetVersion = 4097;
constexpr int32_t kVKEditedGlyphInfoSize = 56;
// Status of a file that is not an edited glyph set of the font.
constexpr int32_t kVKGlyphSetWrongFile = -8;

struct VKGlyphSetChunkHeader {
  char tag[4];
  uint32_t length;
};

// The file name of the record's set: the font name with separators,
// control characters and leading dots made safe, "_", the kind's short code
// and ".vkg".
std::string VKGlyphSetFileName(const VKUniStr64 &fontName, int32_t fontKind);
void VKWriteGlyphSetChunk(std::ostream &out, const char tag[4], const void *bytes, uint32_t length);
// Reads 8 bytes; all zero at the end of the stream.
void VKReadGlyphSetChunkHeader(std::istream &in, VKGlyphSetChunkHeader *header);
// 0, or kVKGlyphSetWrongFile.
int32_t VKReadEditedGlyphSet(std::istream &in, VKEditedGlyphSet *set);
// -1 without a record or file, 0 when read, kVKGlyphSetWrongFile.
int32_t VKLoadEditedGlyphSet(VKGlyphConversionRec *record);
void VKReleaseEditedGlyphSet(VKEditedGlyphSet *set);
// Saves the sets of the records into the folder (the edited glyph-set
// folder when null): 1 when every file was written or already current, 0
// when one could not be written (the earlier file then stays as it was).
int32_t VKSaveEditedGlyphSets(const std::vector<VKGlyphConversionRec *> &records,
                              const VKFilePath *folder = nullptr);

// The support folders, created when missing; new paths (released by the
// caller) or null. The maker folder is $XDG_DATA_HOME/Norvane
// (~/.local/share when unset).
VKFilePath *VKMakerSupportFolder();
VKFilePath *VKEditedGlyphSetFolder();
// The maker folder with the application's own folder inside
// (VKAppSupportFolderPath).
VKFilePath *VKApplicationSupportFolder();
