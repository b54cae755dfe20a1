/*
 * Turns fontconfig patterns into font descriptors, copying each string so that a descriptor does
 * not depend on the pattern it came from. A set is walked pattern by pattern; each pattern must
 * name a file, while its other properties may be missing and then leave an empty string or a
 * default. The format comes last among the text properties, because telling OpenType from TrueType
 * needs the path already stored. Nothing is shared between calls.
 */
#include "platform/text/FontconfigPattern.h"

#include <strings.h>

namespace ardix::platform {
namespace {

// The value of a multi-language string property in English, else its first
// value; empty when the pattern has none.
std::string englishString(FcPattern *pattern, const char *object, const char *languageObject) {
  FcChar8 *value = nullptr;
  // Values and their languages are parallel lists, so one index serves both: families "X", "Y"
  // with languages "ja", "en" give "Y". The loop ends at the first index without a string value.
  for (int index = 0; FcPatternGetString(pattern, object, index, &value) == FcResultMatch;
       ++index) {
    FcChar8 *language = nullptr;
    // Only the plain tag counts, in either case; a value tagged "en-us" or without a language is
    // passed over.
    if (FcPatternGetString(pattern, languageObject, index, &language) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char *>(language), "en") == 0) {
      return reinterpret_cast<const char *>(value);
    }
  }
  // Fetched again because the loop has left value at the last string it read, not the first.
  if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch) {
    return reinterpret_cast<const char *>(value);
  }
  return {};
}

std::string firstString(FcPattern *pattern, const char *object) {
  FcChar8 *value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch) return {};
  return reinterpret_cast<const char *>(value);
}

// Compares without case, so "/a/b.OTF" has the extension "otf".
bool hasExtension(const std::string &path, const char *extension) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "/fonts.d/face" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return strcasecmp(path.c_str() + dot + 1, extension) == 0;
}

// Chooses by fontconfig's name for the font format, which is matched exactly; a missing name comes
// back empty and ends as unrecognized.
FontFormat formatOfPattern(FcPattern *pattern, const std::string &path) {
  std::string format = firstString(pattern, FC_FONTFORMAT);
  // The getter writes only on a match, so a pattern without the property counts as having
  // outlines. A listing must therefore ask for it, as descriptorObjects in InstalledFonts.cpp
  // does, or bitmap-only TrueType files would pass for outline fonts.
  FcBool outline = FcTrue;
  FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline);
  if (format == "CFF") return FontFormat::openTypePostScript;
  if (format == "TrueType") {
    if (!outline) return FontFormat::bitmap;
    // Fontconfig reports "TrueType" for both kinds, so the file name decides: "a.otf" gives
    // openTypeTrueType, "a.ttf" gives trueType.
    return hasExtension(path, "otf") ? FontFormat::openTypeTrueType : FontFormat::trueType;
  }
  if (format == "Type 1" || format == "CID Type 1") return FontFormat::postScript;
  if (format == "BDF" || format == "PCF" || format == "Windows FNT") return FontFormat::bitmap;
  return FontFormat::unrecognized;
}

}  // namespace

bool DescriptorFromPattern(FcPattern *pattern, FontDescriptor *descriptor) {
  FcChar8 *file = nullptr;
  // The one required property; without it the descriptor is left untouched.
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return false;
  descriptor->path = reinterpret_cast<const char *>(file);
  int index = 0;
  // Stays 0 when the pattern has no index. The number may hold a named instance above the low 16
  // bits, which InstalledFacesOfFile relies on when sorting, so it is kept whole.
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  descriptor->faceIndex = index;
  descriptor->postScriptName = firstString(pattern, FC_POSTSCRIPT_NAME);
  descriptor->familyName = englishString(pattern, FC_FAMILY, FC_FAMILYLANG);
  descriptor->displayName = englishString(pattern, FC_FULLNAME, FC_FULLNAMELANG);
  descriptor->styleName = englishString(pattern, FC_STYLE, FC_STYLELANG);
  descriptor->format = formatOfPattern(pattern, descriptor->path);
  // Also the result when the weight is a range, as variable fonts may have, since the getter
  // yields only single numbers.
  double weight = FC_WEIGHT_REGULAR;
  FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight);
  // Stays on fontconfig's own scale, because InstalledFontWithFamily measures its distance from
  // FC_WEIGHT constants. The fraction is dropped.
  descriptor->weight = static_cast<int32_t>(weight);
  // Demibold (180) is below the limit of 200 and is not bold; black (210) is.
  descriptor->bold = weight >= FC_WEIGHT_BOLD;
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  // Oblique counts as italic too.
  descriptor->italic = slant != FC_SLANT_ROMAN;
  return true;
}

std::vector<FontDescriptor> TakeDescriptorsFromFontSet(FcFontSet *fonts) {
  std::vector<FontDescriptor> descriptors;
  if (fonts == nullptr) return descriptors;
  for (int index = 0; index < fonts->nfont; ++index) {
    // A fresh descriptor each time, so no field carries over from the pattern before.
    FontDescriptor descriptor;
    if (DescriptorFromPattern(fonts->fonts[index], &descriptor)) {
      descriptors.push_back(std::move(descriptor));
    }
  }
  // Releases the set's patterns as well, so it must follow the loop; callers must not touch or
  // destroy the set afterwards.
  FcFontSetDestroy(fonts);
  return descriptors;
}

}  // namespace ardix::platform
