/*
 * Turns colour and ink ids of the document into the names and references used in the package.
 * colorName gives a plain name, while colorReferenceName puts the kind of swatch in front of it.
 * Both look the id up through findColor and fall back to a text made from the id when the colour
 * is unknown. Inks follow the same pattern through findInk. Nothing is written to the package
 * here.
 */
#include "engine/foundation/VKBinaryDict.h"
#include "engine/foundation/VKString.h"
#include "engine/fonts_colours/colours/VKColorNames.h"
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/VKIDMLEscaping.h"
#include "engine/idml_writer/VKIDMLNumber.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"

namespace {

constexpr int32_t kBlackReferenceID = -2;
constexpr int32_t kSpecialBlackOverride = 2;
constexpr int32_t kSpecialRegistrationOverride = 3;
constexpr int32_t kMixedInkSpace = 3;

bool hasName(const VKColorData *color) {
  return color->record.Name && color->record.Name->length() > 0;
}

// The escaped name, or "Paper" for a white colour with id 0.
std::string swatchName(const VKColorData *color, uint32_t flags) {
  std::string name = VKEscapeIDMLString(color->record.Name.get(), flags);
  if (color->record.colorID == 0 && VKIsWhiteColorName(name.c_str())) return "Paper";
  return name;
}

}  // namespace

VKColorData *IDMLWriter::findColor(int32_t colorID) {
  if (colorID == kVKNoColorID || documentData == nullptr) return nullptr;
  return VKFindColorByID(documentData, colorID);
}

std::string IDMLWriter::colorName(int32_t colorID, uint32_t flags) {
  // The document's none swatch is caught before the lookup, so the name stored in its record is
  // not used.
  if (colorID == kVKNoColorID || (documentData && colorID == documentData->noneSwatchID))
    return "None";
  if (const VKColorData *color = findColor(colorID)) {
    if (hasName(color)) return swatchName(color, flags);
    if (color->record.flags & kVKColorRecordNoColor) return "None";
  }
  return makeObjectRef(colorID, "u");
}

// Names a tint by its base colour and not by its own name: a base "Sky" with tint 50 gives
// "Tint/Sky 50%25", where %25 is the percent-encoded percent sign. The result is empty when the
// base cannot be found, and colorReferenceName then goes on as for an ordinary swatch.
std::string IDMLWriter::tintReferenceName(const VKColorData *tint) {
  int32_t baseID = tint->record.baseColorID;
  const VKColorData *base = baseID > 0 ? findColor(baseID) : nullptr;
  if (base == nullptr) return {};
  // colorName adds no kind prefix and does not follow base colours, so a base that is itself a
  // tint neither nests a second "Tint/" nor starts a recursion.
  std::string label = colorName(baseID, kVKEscapeSet17);
  int32_t override = base->record.ColorOverride;
  if (override == kSpecialBlackOverride || override == kSpecialRegistrationOverride)
    label = "[" + label + "]";
  // The cast drops any fraction instead of rounding it.
  label += " " + std::to_string(static_cast<int64_t>(tint->record.tint));
  return "Tint/" + label + "%25";
}

std::string IDMLWriter::colorReferenceName(int32_t colorID) {
  // Comes before the document checks, so this id gets its reference even without a document or
  // swatches.
  if (colorID == kBlackReferenceID) return "Color/Black";
  if (colorID == kVKNoColorID || documentData == nullptr || colorID == documentData->noneSwatchID ||
      documentData->swatches == nullptr) {
    return "Swatch/None";
  }
  if (const VKColorData *color = findColor(colorID)) {
    const VKColorDataRec &record = color->record;
    // A tint may enter without a name of its own, since its reference is built from its base.
    if (hasName(color) || record.baseColorID != 0) {
      if (record.baseColorID != 0) {
        std::string tint = tintReferenceName(color);
        if (!tint.empty()) return tint;
      }
      // The gradient flag is tested first and wins over the colour space.
      const char *prefix = (record.flags & kVKColorRecordGradient) ? "Gradient/"
                           : record.Space == kMixedInkSpace        ? "MixedInk/"
                                                                   : "Color/";
      return prefix + (hasName(color) ? swatchName(color, kVKEscapeSet17) : std::string());
    }
    if (record.flags & kVKColorRecordNoColor) return "Swatch/None";
    if (record.flags & kVKColorRecordGradient) return "Gradient/u" + VKIDMLFormatHex(colorID);
  }
  // An id of 0 that found no usable record counts as no colour, not as an unknown one.
  if (colorID == 0) return "Swatch/None";
  return "Color/u" + VKIDMLFormatHex(colorID);
}

VKInk *IDMLWriter::findInk(int32_t inkID) {
  if (inkID == 0 || inkID == -1 || documentData == nullptr || documentData->inks == nullptr)
    return nullptr;
  return static_cast<VKInk *>(documentData->inks->objectForKey(inkID));
}

std::string IDMLWriter::inkName(int32_t inkID, uint32_t flags) {
  static const char *const kProcessBlack = "Process Black";
  if (inkID == 0 || inkID == -1) return kProcessBlack;
  const VKInk *ink = findInk(inkID);
  // An id that is set but not in the ink list stays visible as an id; an ink that is found but has
  // no name becomes process black below.
  if (ink == nullptr) return "u" + VKIDMLFormatHex(inkID);
  if (ink->record.Name && ink->record.Name->length() > 0)
    return VKEscapeIDMLName(ink->record.Name.get(), flags);
  return kProcessBlack;
}
