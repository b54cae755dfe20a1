#pragma once

// The glyphs of a TrueType program that have no outline data at all: their
// two offsets in the "loca" table are equal, so the "glyf" table holds no
// byte for them and the program draws nothing for them, whatever its other
// tables say. Telling a subset's many empty places apart this way costs a
// table read, where loading each glyph to measure its ink costs a glyph load.
// Only a program whose "head", "loca" and "glyf" tables are each listed once,
// lie within its bytes and are not empty, and that lists no CFF outlines, is
// read; of any other program no glyph is known empty. The bytes must outlive the reader.

#include <cstdint>

class VKPDFEmptyOutlines {
 public:
  VKPDFEmptyOutlines(const uint8_t *program, int64_t length);

  // True when the program holds no outline bytes for the glyph; false when
  // it may hold some or nothing is known.
  bool isEmpty(uint32_t glyph) const;

 private:
  const uint8_t *offsets_ = nullptr;  // the "loca" table
  uint32_t offsetCount_ = 0;          // the offsets read from it
  bool longOffsets_ = false;          // four bytes an offset, else two
};
