#pragma once

// Documents made from attributed text: RTF, HTML (UTF-8) and Word (.docx).
// Each writer keeps the text, paragraph ends, tabs and line breaks, and per
// run the font family, size, bold and italic, the text colour, underline and
// strike-through, and per paragraph its alignment. Other attributes are left
// out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/CanvasTypes.h"
#include "platform/text/AttributedString.h"

namespace ardix::platform {

// An RTF document ("{\rtf1" ...) of the whole text; non-ASCII characters
// are written as \u escapes.
std::string RTFFromAttributedString(const AttributedString &text);

// An HTML document in UTF-8; the background, when given, colours the body.
std::string HTMLFromAttributedString(const AttributedString &text,
                                     std::optional<CanvasColor> background = std::nullopt);

// A Word document (Office Open XML package, .docx) of the whole text.
std::vector<uint8_t> DOCXFromAttributedString(const AttributedString &text);

// UTF-8 of UTF-16 text; unpaired surrogates become U+FFFD.
std::string UTF8FromUTF16(std::u16string_view text);

}  // namespace ardix::platform
