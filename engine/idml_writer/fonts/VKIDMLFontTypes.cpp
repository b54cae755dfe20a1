#include "engine/idml_writer/fonts/VKIDMLFontTypes.h"

#include "engine/fonts_colours/fonts/VKFontKind.h"

namespace {

// The kind a schema-valid entry writes for a kind the schema lacks;
// kinds the schema has map to themselves.
int32_t plainKind(int32_t kind) {
  switch (kind) {
    case kVKFontKindType1:
    case kVKFontKindTrueType:
    case kVKFontKindCID:
    case kVKFontKindATC:
    case kVKFontKindBitmap:
    case kVKFontKindOCF:
    case kVKFontKindOpenTypeCFF:
    case kVKFontKindOpenTypeCID:
    case kVKFontKindOpenTypeTT:
      return kind;
    case kVKFontKindOpenType:
    case kVKFontKindOpenTypeEmoji:
    case kVKFontKindOpenTypeSVG:
      return kVKFontKindOpenTypeCFF;
    case kVKFontKindTrueTypeC:
    case kVKFontKindType2:
    case kVKFontKindCIDType02:
    case kVKFontKindTrueTypeEmoji:
    case kVKFontKindTrueTypeSVG:
      return kVKFontKindTrueType;
    case kVKFontKindVariableFont:
      return kVKFontKindOpenTypeTT;
    case kVKFontKindType1C:
    case kVKFontKindMM:
    case kVKFontKindLWFN:
    case kVKFontKindPS:
    case kVKFontKindPFB:
      return kVKFontKindType1;
    case kVKFontKindCIDType0:
    case kVKFontKindCIDType0C:
      return kVKFontKindCID;
    default:  // Type3 (glyph procedures) and anything unknown
      return kVKFontKindUnknown;
  }
}

}  // namespace

int32_t VKIDMLSchemaFontType(int32_t kind, int32_t programKind) {
  if (kind != kVKFontKindType0) return plainKind(kind);
  switch (programKind) {
    case kVKFontKindTrueType:
    case kVKFontKindType2:
    case kVKFontKindCIDType02:
    case kVKFontKindTrueTypeC:
      return kVKFontKindTrueType;
    case kVKFontKindOpenType:
    case kVKFontKindOpenTypeCFF:
    case kVKFontKindOpenTypeCID:
      return kVKFontKindOpenTypeCID;
    case kVKFontKindOpenTypeTT:
      return kVKFontKindOpenTypeTT;
    default:  // CFF or Type 1 CID programs, or none known
      return kVKFontKindCID;
  }
}
