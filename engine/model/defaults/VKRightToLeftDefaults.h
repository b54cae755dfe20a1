#pragma once

// Defaults for Arabic and Hebrew documents: right-to-left paragraphs set by
// the world-ready composer, the script's language and an Adobe Arabic or
// Adobe Hebrew font family, and right-to-left page binding.

#include <cstdint>

struct VKDocumentDataRec;

// Makes the default styles and swatches, then, once per document and only
// for a document the reader marked Arabic (taking precedence) or Hebrew,
// changes the default records and stores the right-to-left values into the
// TextDefault attributes, "[No paragraph style]" and the object styles.
void VKApplyRightToLeftDefaults(VKDocumentDataRec *rec);

// The id of a new font family "Adobe Arabic" or "Adobe Hebrew" with its four
// styles; 0 for a document of neither script or one that has a family of
// that name.
int32_t VKCreateRightToLeftFontFamily(VKDocumentDataRec *rec);
