#pragma once

// The application's names for the conversion outputs: each output's file
// extension and display name, the outputs the application offers, and the
// two parsers that turn a word from outside (a URL's "format", a script's
// file type, a setting) back into an output. Extensions and names are
// read from the one output table by which the conversion driver also names
// its files, so that what the application calls an output and the file the
// driver writes agree (a Word export is "docx" on both sides).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/conversion/outputs/ConversionType.h"

namespace ConversionTypeNames {

// The outputs the application offers, in menu order: the rows of the
// output table.
std::vector<ConversionType> outputTypes();
inline const std::vector<ConversionType> allCases = outputTypes();

// "idml", "pdf", "tiff", "png", "jpg", "gif", "json", "txt" (12 to 14),
// "rtf", "docx", "html"; none for 2, 3, 8, 9, 10 and above 17.
std::optional<std::string> fileExtension(uint32_t type);
// "JPEG", "Text (ASCII Only)", "Unicode UTF8", "Unicode UTF16", "Rich Text
// Format", "Microsoft Word"; the extension in upper case for the others;
// none where there is no extension.
std::optional<std::string> localizedName(uint32_t type);

// The first output whose extension matches the word, case ignored ("jpeg"
// counts as "jpg"): "txt" gives 12, "doc" none.
std::optional<ConversionType> fromFileExtension(const std::string &word);
// The first output whose display name matches the word, case ignored ("jpg"
// counts as "JPEG"): "microsoft WORD" gives 16, "pdf" 1.
std::optional<ConversionType> fromLocalizedName(const std::string &word);

}  // namespace ConversionTypeNames
