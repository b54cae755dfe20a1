#pragma once

// The header of an Encapsulated PostScript file (plain or with the DOS
// header): its creator, bounding boxes and Photoshop "%ImageData:" comment,
// read without interpreting PostScript.

#include <cstdint>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKImageInfo.h"

class VKData;

// Size of a token buffer, its terminating zero included.
constexpr int kVKEPSTokenSize = 1025;

// A read position over bytes held elsewhere.
struct VKEPSReader {
  const uint8_t *bytes = nullptr;
  int64_t length = 0;
  int64_t position = 0;
  bool endedLine = false;  // the last token ended at a line end
  bool atEnd() const { return position >= length; }
};

// 0 when the bytes are an EPS file (whatever its header held), -43 for null
// data or anything else (the description then untouched).
int32_t VKReadEPSHeaderInfo(const VKData *data, VKImageInfo *info);

// One token: leading spaces and line ends skipped; a "(" starts a
// parenthesised token; a line end always ends it, a space only outside
// parentheses and without restOfLine; a backslash takes the next byte.
void VKEPSReadToken(VKEPSReader *reader, char *buffer, bool restOfLine);
// Four numbers llx lly urx ury of the current line into left, top, right
// and bottom; numbers missing at the line's end stay 0.
void VKEPSReadBoundingBox(VKEPSReader *reader, VKRect *rect);
double VKEPSReadNumber(VKEPSReader *reader);
// To the next carriage return or line feed (not past it), or the end.
void VKEPSSkipLine(VKEPSReader *reader);
