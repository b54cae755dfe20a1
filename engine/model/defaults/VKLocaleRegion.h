#pragma once

// The classic Mac OS region code of a locale tag as found in PDF documents
// ("en-GB", "pt-BR", "x-none").

#include <cstdint>

struct VKDocumentDataRec;

// Tags are tested against known prefixes in a fixed order, ASCII letters
// compared without regard to case, so "en-NZ" gives English (0) and "pt-PT"
// Portuguese (10). A tag of at most one character (or none), or one that no
// prefix matches, gives the process-wide language type; "x-none" gives the
// document's localeRegion.
int32_t VKRegionCodeForLocaleTag(const VKDocumentDataRec *rec, const char *tag);
