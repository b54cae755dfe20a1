#pragma once

// Texts that InDesign keeps with special characters spelled as caret codes
// ("^t" a tab), and the custom texts of cross-reference formats. Each result
// is escaped for an attribute value with set 11 (cross-reference texts with
// set 15).

#include <string>

class VKString;

// Symbols and special spaces as caret codes: texts of text variables.
std::string VKEncodeSymbolCaretCodes(VKString *string);
// Control characters and special spaces as caret codes: separators of index
// and table-of-contents settings.
std::string VKEncodeCaretCodes(VKString *string);
// U+0003 as the processing instruction "<?AID 0003?>", escaped like the rest.
std::string VKEncodeCrossReferenceText(VKString *string);
