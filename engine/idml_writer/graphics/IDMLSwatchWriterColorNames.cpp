#include <unordered_set>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/swatches/VKColorNames.h"

namespace {

constexpr int32_t kBlackReferenceID = -2;
constexpr int32_t kSpecialBlackOverride = 2;
constexpr int32_t kSpecialRegistrationOverride = 3;
constexpr int32_t kMixedInkSpace = 3;

bool hasName(const VKColorData *color) {
  return color->record.Name && color->record.Name->length() > 0;
}

// The escaped name, or "Paper" for a white colour with id 0. Names are
// kept whole, however long: they are strings, not fixed-size buffers, and a
// name cut at a byte count could split a character and would name the
// swatch differently from its element's Self wherever one of them is cut
// and the other is not.
std::string swatchName(const VKColorData *color, uint32_t flags) {
  std::string name = VKEscapeIDMLString(color->record.Name.get(), flags);
  if (color->record.colorID == 0 && VKIsWhiteColorName(name.c_str())) return "Paper";
  return name;
}

}  // namespace

VKColorData *IDMLSwatchWriter::findColor(int32_t colorID) {
  if (colorID == kVKNoColorID || documentData == nullptr) return nullptr;
  return VKFindColorByID(documentData, colorID);
}

std::string IDMLSwatchWriter::colorName(int32_t colorID, uint32_t flags) {
  if (colorID == kVKNoColorID || (documentData && colorID == documentData->noneSwatchID))
    return "None";
  if (const VKColorData *color = findColor(colorID)) {
    if (hasName(color)) return swatchName(color, flags);
    if (color->record.flags & kVKColorRecordNoColor) return "None";
  }
  return makeObjectRef(colorID, "u");
}

std::string IDMLSwatchWriter::tintReferenceName(const VKColorData *tint) {
  int32_t baseID = tint->record.baseColorID;
  const VKColorData *base = baseID > 0 ? findColor(baseID) : nullptr;
  if (base == nullptr) return {};
  std::string label = colorName(baseID, kVKEscapeSet17);
  int32_t override = base->record.ColorOverride;
  std::string name = "Tint/";
  if (override == kSpecialBlackOverride || override == kSpecialRegistrationOverride) {
    name += '[';
    name += label;
    name += ']';
  } else {
    name += label;
  }
  name += ' ';
  name += std::to_string(static_cast<int64_t>(tint->record.tint));
  name += "%25";
  return name;
}

std::string IDMLSwatchWriter::colorReferenceName(int32_t colorID) {
  return keptColorReferenceName(colorID);
}

const std::string &IDMLSwatchWriter::keptColorReferenceName(int32_t colorID) {
  if (colorReferenceNamesReady) {
    auto found = colorReferenceNames.find(colorID);
    if (found != colorReferenceNames.end()) return found->second;
  }
  computedReferenceName_ = computedColorReferenceName(colorID);
  return computedReferenceName_;
}

std::string IDMLSwatchWriter::computedColorReferenceName(int32_t colorID) {
  if (colorID == kBlackReferenceID) return "Color/Black";
  if (colorID == kVKNoColorID || documentData == nullptr || colorID == documentData->noneSwatchID ||
      documentData->swatches == nullptr) {
    return "Swatch/None";
  }
  if (const VKColorData *color = findColor(colorID)) {
    const VKColorDataRec &record = color->record;
    // A smooth shade is written as a PastedSmoothShade element, not as a
    // colour: a reference to it names that element's Self.
    if (isPastedSmoothShade(color)) return "PastedSmoothShade/" + makeObjectRef(colorID, "u");
    if (hasName(color) || record.baseColorID != 0) {
      if (record.baseColorID != 0) {
        std::string tint = tintReferenceName(color);
        if (!tint.empty()) return tint;
      }
      const char *prefix = (record.flags & kVKColorRecordGradient) ? "Gradient/"
                           : record.Space == kMixedInkSpace        ? "MixedInk/"
                                                                   : "Color/";
      // A nameless colour is named by its id, as its element's Self is.
      return prefix +
             (hasName(color) ? swatchName(color, kVKEscapeSet17) : makeObjectRef(colorID, "u"));
    }
    if (record.flags & kVKColorRecordNoColor) return "Swatch/None";
    if (record.flags & kVKColorRecordGradient) return "Gradient/u" + VKIDMLFormatHex(colorID);
  }
  if (colorID == 0) return "Swatch/None";
  return "Color/u" + VKIDMLFormatHex(colorID);
}

void IDMLSwatchWriter::prepareColorReferenceNames() {
  colorReferenceNames.clear();
  colorReferenceNamesReady = false;
  const VKBinaryDict *swatches = documentData ? documentData->swatches : nullptr;
  if (swatches == nullptr) return;
  // Equal names would give equal Self values: a later colour takes its id
  // as well, and a number when even that is taken.
  std::unordered_set<std::string> taken;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (color == nullptr) continue;
    const int32_t colorID = color->record.colorID;
    std::string reference = computedColorReferenceName(colorID);
    if (reference != "Swatch/None" && taken.count(reference) != 0) {
      const std::string base = reference + " " + makeObjectRef(colorID, "u");
      reference = base;
      for (int32_t number = 2; taken.count(reference) != 0; ++number) {
        reference = base + " " + std::to_string(number);
      }
    }
    taken.insert(reference);
    colorReferenceNames.emplace(colorID, reference);
  }
  colorReferenceNamesReady = true;
}

VKInk *IDMLSwatchWriter::findInk(int32_t inkID) {
  if (inkID == 0 || inkID == -1 || documentData == nullptr || documentData->inks == nullptr)
    return nullptr;
  return static_cast<VKInk *>(documentData->inks->objectForKey(inkID));
}

std::string IDMLSwatchWriter::inkName(int32_t inkID, uint32_t flags) {
  static const char *const kProcessBlack = "Process Black";
  if (inkID == 0 || inkID == -1) return kProcessBlack;
  const VKInk *ink = findInk(inkID);
  if (ink == nullptr) return makeObjectRef(inkID, "u");
  if (ink->record.Name && ink->record.Name->length() > 0) {
    // A process ink is named as its Ink element names it, built-in.
    if (ink->record.builtIn) {
      return kVKBuiltInNamePrefix + VKEscapeIDMLString(ink->record.Name.get(), flags);
    }
    return VKEscapeIDMLName(ink->record.Name.get(), flags);
  }
  return kProcessBlack;
}
