#pragma once

// The kind of a font and its program, one number shared by PDF fonts,
// detected font programs and font files; edited glyph-set files are named
// with the kind's short code.

#include <cstdint>

enum VKFontKind : int32_t {
  kVKFontKindType1 = 0,
  kVKFontKindTrueType = 1,
  kVKFontKindCID = 2,
  kVKFontKindATC = 3,
  kVKFontKindBitmap = 4,
  kVKFontKindOCF = 5,
  kVKFontKindOpenType = 6,
  kVKFontKindOpenTypeCFF = 7,
  kVKFontKindOpenTypeCID = 8,
  kVKFontKindOpenTypeTT = 9,
  kVKFontKindTrueTypeC = 10,
  kVKFontKindType0 = 11,
  kVKFontKindType1C = 12,
  kVKFontKindType2 = 13,
  kVKFontKindType3 = 14,
  kVKFontKindCIDType0 = 15,
  kVKFontKindCIDType0C = 16,
  kVKFontKindCIDType02 = 17,
  kVKFontKindVariableFont = 18,
  kVKFontKindTrueTypeEmoji = 19,
  kVKFontKindOpenTypeEmoji = 20,
  kVKFontKindTrueTypeSVG = 21,
  kVKFontKindOpenTypeSVG = 22,
  kVKFontKindMM = 23,
  kVKFontKindLWFN = 24,
  kVKFontKindPS = 25,
  kVKFontKindPFB = 26,
  kVKFontKindUnknown = 27,
};

// The kind's name ("TrueType"); null for a value outside 0 to 27.
const char *VKFontKindName(int32_t kind);
// The kind's short code ("TT"); "FNT" for every value outside 0 to 25.
const char *VKFontKindShortCode(int32_t kind);
