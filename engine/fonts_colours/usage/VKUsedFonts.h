#pragma once

// One used font family of a document: the family, the styles of it that the
// text uses (in order of first use) and the range of point sizes used with
// it. The document's usedFonts dictionary holds one per used family, keyed by
// the family id, and is its only owner.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"

struct VKDocumentDataRec;
class VKFontFamily;
class VKPageItem;
class VKString;

// Bit of VKFontUsage::flags set on used families and fonts.
constexpr uint32_t kVKFontUsed = 1u << 1;

class VKUsedFonts : public VKObject {
 public:
  VKFontFamily *family = nullptr;  // borrowed: the document's fontFamilies owns it
  VKRef<VKArray> styles;           // VKFontStyles; made at the first used style
  double smallestSize = 0;         // points; 0 = none recorded
  double largestSize = 0;

 protected:
  ~VKUsedFonts() override = default;
};

// Records one use of the family with the given id, in the style of that name
// (null for none) at the point size. The item is not used. Nothing without a
// family of that id; a style name that matches no font of a family with fonts
// records nothing. A style name ending in " MT" or " LT" also matches the
// font named without those three characters.
void VKAddUsedFont(VKDocumentDataRec *document, VKPageItem *item, int32_t familyId,
                   const VKString *styleName, double pointSize);

// Whether making again a use that VKAddUsedFont has made of the family at
// this size could change anything. Everything else that use touched (the
// used record's and the font's ranges, the flags, the list of styles) only
// widens or grows, so it still holds the use; the family's range is the one
// thing another use may have narrowed since.
bool VKFontUseAgainChangesFamily(const VKFontFamily *family, double pointSize);
