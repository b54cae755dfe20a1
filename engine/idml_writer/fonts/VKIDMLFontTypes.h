#pragma once

// The font type a Fonts.xml entry may carry: the model keeps every font kind
// a source can name (Type0, Type3, CFF programs ...), the package's schema
// allows only ten of them.

#include <cstdint>

// The schema's kind (Type1, TrueType, CID, ATC, Bitmap, OCF, OpenTypeCFF,
// OpenTypeCID, OpenTypeTT or Unknown) for a font of the given kind. A
// composite (Type0) font takes the kind of its descendant's program
// (programKind, kVKFontKindUnknown when not known); without one it is CID.
int32_t VKIDMLSchemaFontType(int32_t kind, int32_t programKind);
