#pragma once

// Glyph names looked up by hash in the two long name tables, the glyph list
// and the TeX glyph table: the text of a font with its own encoding looks up
// a name for every code, and the tables have thousands of rows.

#include <string_view>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"

// The glyph list's row named name; of equal names the first in stored
// order, the row a scan from the top finds. Null when none is.
const VKPDFGlyphNameRow *VKPDFFindGlyphListRow(std::string_view name);
// The same for the TeX glyph table.
const VKPDFGlyphNameRow *VKPDFFindTeXGlyphRow(std::string_view name);
