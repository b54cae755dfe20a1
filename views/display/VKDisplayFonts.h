#pragma once

// The fonts of the display text: a document font id plus a style name and a
// size become an opened font, from the document's own font files and the
// files of its other font folders (those the user located when relinking),
// the installed fonts by PostScript name, by family and traits, fontconfig's
// substitute for the family, or the fallback of the style class.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/text/Font.h"

namespace vkReader {
class VKDocument;
}

// The default PostScript name of a font the document does not name.
inline constexpr const char *kVKDefaultDisplayFontName = "MinionPro-Regular";

struct VKDisplayFontNameSet {
  std::string name;  // full PostScript name
  std::string family;
  std::string style;
};

// The names of a font id (-1 for none) with the style; with a fallback name,
// missing names are made from it and the style class ("MinionPro-Bold").
VKDisplayFontNameSet VKDisplayFontNames(vkReader::VKDocument *document, int32_t fontID,
                                        const char *style, const char *fallbackName);
// Replaces the name by the name of the document's font that has the style in
// the family, when there is one.
void VKRefineDisplayFontName(vkReader::VKDocument *document, VKDisplayFontNameSet &names);

// The font of the id, style (null or empty: regular) and size (0 becomes
// 12); null without document or when no font at all can be made.
std::shared_ptr<const ardix::platform::Font> VKDisplayFontForID(vkReader::VKDocument *document,
                                                                int32_t fontID, const char *style,
                                                                double size);

// While one lives on a thread, VKDisplayFontForID on that thread answers a
// document, id, style and size it has answered before with the same font
// without looking it up again. For work during which the document's fonts
// do not change (building the views of a spread); scopes may nest.
class VKDisplayFontScope {
 public:
  VKDisplayFontScope();
  ~VKDisplayFontScope();
  VKDisplayFontScope(const VKDisplayFontScope &) = delete;
  VKDisplayFontScope &operator=(const VKDisplayFontScope &) = delete;
};

// While one lives (on any thread), the fonts opened from programs embedded
// in documents stay open, though no text uses them any more: for work that
// lets go of a document's text and makes it again (page export, a spread
// at a time). They close when the last hold ends.
class VKEmbeddedFontHold {
 public:
  VKEmbeddedFontHold();
  ~VKEmbeddedFontHold();
  VKEmbeddedFontHold(const VKEmbeddedFontHold &) = delete;
  VKEmbeddedFontHold &operator=(const VKEmbeddedFontHold &) = delete;
};

// The font at another size (shared, cached); null for a null font.
std::shared_ptr<const ardix::platform::Font> VKDisplayFontWithSize(
    const std::shared_ptr<const ardix::platform::Font> &font, double size);
