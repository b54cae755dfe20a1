/*
 * Finds a substitute font in three passes: exact PostScript names, then family names with bold and
 * italic traits, then the system's default sans face. The document's flags choose which script's
 * names come first, and the style class selects the face within each set. The first font that can
 * actually be opened is returned, and the caller owns it.
 */
#include "engine/fonts_colours/fonts/VKFallbackDisplayFont.h"

#include <optional>
#include <vector>

#include "engine/model/VKDocumentData.h"
#include "platform/text/InstalledFonts.h"

using ardix::platform::Font;
using ardix::platform::FontDescriptor;

namespace {

// Document flag bits that tell the document's script.
constexpr uint32_t kArabicDocument = 0x100000;
constexpr uint32_t kHebrewDocument = 0x800000;

// PostScript names by style class: regular, bold, italic, bold italic.
using ClassNames = const char *const[4];
// The position in each of these arrays is the style class, so the order of the four names must not
// change.
constexpr ClassNames kArabicNames = {"AdobeArabic-Regular", "AdobeArabic-Bold",
                                     "AdobeArabic-Italic", "AdobeArabic-BoldItalic"};
constexpr ClassNames kHebrewNames = {"AdobeHebrew-Regular", "AdobeHebrew-Bold",
                                     "AdobeHebrew-Italic", "AdobeHebrew-BoldItalic"};
constexpr ClassNames kMinionNames = {"MinionPro-Regular", "MinionPro-Bold", "MinionPro-It",
                                     "MinionPro-BoldIt"};
constexpr ClassNames kTimesNames = {"Times-Roman", "Times-Bold", "Times-Italic",
                                    "Times-BoldItalic"};
constexpr ClassNames kArialNames = {"ArialMT", "Arial-BoldMT", "Arial-ItalicMT",
                                    "Arial-BoldItalicMT"};
constexpr ClassNames kHelveticaNames = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                        "Helvetica-BoldOblique"};

// No descriptor and a descriptor that cannot be opened both give null, so the callers' loops
// simply move on to the next candidate.
std::unique_ptr<Font> openFont(const std::optional<FontDescriptor> &descriptor, double pointSize) {
  if (!descriptor) return nullptr;
  return Font::FromDescriptor(*descriptor, pointSize);
}

}  // namespace

std::unique_ptr<Font> VKFallbackDisplayFont(VKDocumentDataRec *rec, int styleClass,
                                            double pointSize) {
  // Keeps the class a valid index into the name arrays; 7, for example, becomes 0.
  if (styleClass < 0 || styleClass > 3) styleClass = 0;
  bool bold = styleClass == 1 || styleClass == 3;
  bool italic = styleClass == 2 || styleClass == 3;
  // Without a record no script bit is set, which leads to the Minion names.
  uint32_t flags = rec != nullptr ? rec->documentFlags : 0;
  bool arabic = (flags & kArabicDocument) != 0;
  bool hebrew = (flags & kHebrewDocument) != 0;

  // With both script bits set (0x900000) the Arabic names win here, and the Hebrew ones are not
  // tried by PostScript name.
  const ClassNames &documentNames = arabic ? kArabicNames : hebrew ? kHebrewNames : kMinionNames;
  for (const ClassNames *names : {&documentNames, &kTimesNames, &kArialNames, &kHelveticaNames}) {
    const char *name = (*names)[styleClass];
    if (auto font = openFont(ardix::platform::InstalledFontWithPostScriptName(name), pointSize)) {
      return font;
    }
  }

  // Unlike above, both script families are tried when both bits are set, with Arabic first.
  std::vector<const char *> families;
  if (arabic) families.push_back("Adobe Arabic");
  if (hebrew) families.push_back("Adobe Hebrew");
  families.insert(families.end(), {"Minion Pro", "Times", "Helvetica"});
  for (const char *family : families) {
    if (auto font =
            openFont(ardix::platform::InstalledFontWithFamily(family, bold, italic), pointSize)) {
      return font;
    }
  }
  // A Linux system seldom has any of these faces: its own sans face of the
  // class keeps the text drawn rather than leaving it without a font.
  return openFont(ardix::platform::DefaultSansFont(bold, italic), pointSize);
}
