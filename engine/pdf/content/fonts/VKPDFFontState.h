#pragma once

// What the reading context keeps for PDF fonts across a document: the
// default font of PDF text, the family made for invisible OCR text, the
// counters that name fonts without a name and the font text is measured with.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "platform/text/Font.h"

// Font kinds counted for naming (0 to 27).
constexpr int32_t kVKPDFFontKindCount = 28;

struct VKPDFFontState {
  int32_t defaultFontID = 0;  // document font family id; 0 = not chosen
  VKRef<VKString> defaultFontName;
  // Stays 12: the installed fonts here are scalable outlines without a size
  // of their own, and the system font stands for the typing font without
  // the point size a text view would give it.
  double defaultFontSize = 12.0;
  int32_t defaultFontUsed = 0;  // a space width had no font and took the default
  int32_t arialUnicodeFamilyID = 0;
  int32_t unnamedFontCounts[kVKPDFFontKindCount] = {};
  // The installed font last opened for measuring, by PostScript name and
  // size; null when that name is not installed.
  std::string measuringFontName;
  double measuringFontSize = -1;
  std::shared_ptr<ardix::platform::Font> measuringFont;
  // The advance of a space at the measuring size of each embedded program
  // measured, by the program's font (its file is kept with it, so that the
  // font stays the same): opening a sized copy of the program and finding
  // the face that draws its space cost far more than the measuring. No
  // value: no face draws a space.
  struct EmbeddedSpace {
    VKRef<VKObject> file;
    std::optional<double> advance;
  };
  std::unordered_map<const ardix::platform::Font *, EmbeddedSpace> embeddedSpaces;
};
