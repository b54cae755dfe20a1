/*
 * Maps a font kind to its name or short code through one table of literals, so callers get
 * pointers they need not free.
 */
#include "engine/fonts_colours/fonts/VKFontKind.h"

namespace {

struct FontKindNames {
  const char *name;
  const char *shortCode;
};

// Rows stand in VKFontKind order because the kind is the index; a new kind needs its row at the
// same place.
constexpr FontKindNames kFontKindNames[] = {
    {"Type1", "T1"},
    {"TrueType", "TT"},
    {"CID", "CID"},
    {"ATC", "ATC"},
    {"Bitmap", "BM"},
    {"OCF", "OCF"},
    {"OpenType", "OTCFF"},
    {"OpenTypeCFF", "OTCFF"},
    {"OpenTypeCID", "OTCID"},
    {"OpenTypeTT", "OTTT"},
    {"TrueTypeC", "TTC"},
    {"Type0", "T0"},
    {"Type1C", "T1C"},
    {"Type2", "T2"},
    {"Type3", "T3"},
    {"CIDType0", "CID0"},
    {"CIDType0C", "CID0C"},
    {"CIDType02", "CID02"},
    {"VariableFont", "VFnt"},
    {"TrueTypeEmoji", "TTEmoji"},
    {"OpenTypeEmoji", "OTEmoji"},
    {"TrueTypeSVG", "TTEmoji"},
    {"OpenTypeSVG", "OTEmoji"},
    {"MM", "MM"},
    {"LWFN", "LWFN"},
    {"PS", "PS"},
    {"PFB", "FNT"},
    {"Unknown", "FNT"},
};

constexpr int32_t kFontKindCount = sizeof kFontKindNames / sizeof kFontKindNames[0];

}  // namespace

const char *VKFontKindName(int32_t kind) {
  if (kind < 0 || kind >= kFontKindCount) return nullptr;
  return kFontKindNames[kind].name;
}

const char *VKFontKindShortCode(int32_t kind) {
  // Stops at 25, so 26 gives "FNT" here while VKFontKindName(26) gives "PFB".
  if (kind < 0 || kind > kVKFontKindPS) return "FNT";
  return kFontKindNames[kind].shortCode;
}
