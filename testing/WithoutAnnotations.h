#pragma once

// A copy of a PDF whose pages have no /Annots, written by mutool's script
// runner, for comparisons with tools that draw annotation appearances while
// the text under test comes from the page content alone.

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/ToolOutput.h"

namespace ardix::testing {

// Writes the copy into the folder and gives its path; empty when mutool could
// not make it.
inline std::filesystem::path copyWithoutAnnotations(const std::filesystem::path &file,
                                                    const std::filesystem::path &folder) {
  const std::filesystem::path script = folder / "strip-annotations.js";
  const std::filesystem::path copy = folder / ("without-annotations-" + file.filename().string());
  std::ofstream(script) << "var document = new PDFDocument(scriptArgs[0]);\n"
                           "for (var index = 0; index < document.countPages(); ++index)\n"
                           "  document.findPage(index).delete(\"Annots\");\n"
                           "document.save(scriptArgs[1], \"\");\n";
  toolOutput("mutool run '" + script.string() + "' '" + file.string() + "' '" + copy.string() +
             "'");
  std::error_code error;
  return std::filesystem::exists(copy, error) ? copy : std::filesystem::path();
}

}  // namespace ardix::testing
