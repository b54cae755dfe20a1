#pragma once

// The naming table of a font program on disk, read without loading the font:
// a font's names are wanted for every installed member of a family a
// document uses, its outlines and metrics only for the few it draws, and
// FreeType loads much more than the names to open a face. The records are
// those FreeType gives for the face (empty strings and strings outside the
// table left out), and a name is chosen from them as Font::name chooses, so
// both give the same names.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/text/Font.h"

namespace ardix::platform {

// The preference of a name record by its platform and language: Windows
// English, Macintosh English, Unicode, any other Windows language; lower is
// better, -1 never.
int FontNameRank(uint16_t platformID, uint16_t languageID);

// A name record's string as UTF-8: Macintosh Roman for the Macintosh
// platform (other Macintosh encodings are not read), UTF-16 big-endian
// otherwise; nothing when it cannot be read.
std::optional<std::string> DecodeFontName(uint16_t platformID, uint16_t encodingID,
                                          std::span<const uint8_t> bytes);

class FontNameTable {
 public:
  // The table of the face (a face of a collection by the index's low 16
  // bits) of the plain TrueType or OpenType program, or collection of them,
  // at the path. Nothing when the file is of another kind, or lacks a
  // readable naming, header or profile table, or names no glyph, or has no
  // units per em: FreeType may still open such a file, or refuse it, and
  // the caller opens the font to know.
  static std::optional<FontNameTable> Read(const std::string &path, int64_t faceIndex);

  // The English (else the first readable) string of the id, as UTF-8;
  // nothing when the table has none.
  std::optional<std::string> name(FontNameID id) const;

 private:
  struct Record {
    uint16_t platformID;
    uint16_t encodingID;
    uint16_t languageID;
    uint16_t nameID;
    uint32_t offset;  // into table_
    uint32_t length;
  };
  std::vector<uint8_t> table_;
  std::vector<Record> records_;
};

}  // namespace ardix::platform
