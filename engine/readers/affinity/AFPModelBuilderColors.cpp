// Fills and colours: an item's colour record as a swatch of the document.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/swatches/VKColorNames.h"
#include "engine/model/swatches/VKColorSpec.h"
#include "engine/model/swatches/VKSwatchRecords.h"
#include "engine/readers/affinity/AFPModelBuilder.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

namespace vkReader {

namespace {

// Clearing the low byte makes keys that differ only there share one cache entry: 0x1234 and 0x12FF
// both become 0x1200.
constexpr uint32_t kLowByteMask = ~0xFFu;
constexpr int64_t kLongestName = 1024;
constexpr uint32_t kSpotColorFlag = 1u << 15;

// A stored float; one that is not finite reads as 0.
float floatAt(const uint8_t *values, int offset) {
  float value = 0;
  // Copied byte by byte because an offset into a byte array need not be aligned for a float. The
  // finite check has to come before the callers' clamps, since a NaN passes through std::clamp
  // unchanged.
  std::memcpy(&value, values + offset, sizeof value);
  return std::isfinite(value) ? value : 0.0f;
}

uint32_t unsigned16At(const uint8_t *values, int offset) { return VKLoadLE16(values + offset); }

// The colour of the record's values, by its model. Components stored
// outside 0 to 1 (damaged data) are brought into that range, the only one a
// colour of the document holds.
VKColorSpec colorOfRecord(const AFPColorRecord &color) {
  VKColorSpec spec;
  const uint8_t *values = color.values;
  switch (color.model) {
    case VKAFPTag("CMYK"):
      spec.space = kVKColorSpaceCMYK;
      spec.componentCount = 4;
      for (int i = 0; i < 4; ++i)
        spec.components[i] = std::clamp<double>(floatAt(values, 4 * i), 0, 1);
      break;
    case VKAFPTag("GRAY"): {
      // A lightness (1 is white), made as the RGB grey its name says.
      const double grey = std::clamp<double>(floatAt(values, 0), 0, 1);
      spec.space = kVKColorSpaceRGB;
      spec.componentCount = 3;
      spec.components[0] = spec.components[1] = spec.components[2] = grey;
      break;
    }
    case VKAFPTag("HSLA"): {
      double hue = floatAt(values, 0);
      // Hue is cyclic, so it wraps instead of being clamped: 1.25 becomes 0.25 and -0.25 becomes
      // 0.75.
      hue -= std::floor(hue);
      const double saturation = std::clamp<double>(floatAt(values, 4), 0, 1);
      const double lightness = std::clamp<double>(floatAt(values, 8), 0, 1);
      spec.space = kVKColorSpaceRGB;
      spec.componentCount = 3;
      const double hsl[3] = {hue, saturation, lightness};
      VKHSLToRGB(hsl, &spec.components[0], &spec.components[1], &spec.components[2]);
      break;
    }
    case VKAFPTag("LABA"):
      spec.space = kVKColorSpaceLab;
      spec.componentCount = 3;
      // Lab components are 16-bit integers two bytes apart, not floats four bytes apart. Lightness
      // 65535 gives 100; for the other two, 32768 is the neutral 0 and the ends 0 and 65535 give
      // about -128.5 and 128.5.
      spec.components[0] = unsigned16At(values, 0) / 65535.0 * 100;
      spec.components[1] = (static_cast<double>(unsigned16At(values, 2)) - 32768) / 255;
      spec.components[2] = (static_cast<double>(unsigned16At(values, 4)) - 32768) / 255;
      break;
    default:  // RGBA, Pant and none
      spec.space = kVKColorSpaceRGB;
      spec.componentCount = 3;
      for (int i = 0; i < 3; ++i)
        spec.components[i] = std::clamp<double>(floatAt(values, 4 * i), 0, 1);
      break;
  }
  return spec;
}

VKBinaryDict *swatchDictionary(VKDocumentDataRec *rec) {
  if (rec->swatches == nullptr) rec->swatches = new VKBinaryDict();
  return rec->swatches;
}

}  // namespace

// Returns a swatch id by trying the cheapest source first: the none swatch, the cache by key, then
// a document colour of the same name. A new swatch is made only when the name is unknown both as
// given and as normalised. A tint then adds a second swatch based on that colour.
int32_t AFPModelBuilder::swatchForColorRecord(VKPageItemRec *, const AFPColorRecord &color) {
  if ((color.flags & AFPColorRecord::kNone) != 0) return document_.dataRec->noneSwatchID;
  if ((color.flags & AFPColorRecord::kRegistered) == 0) {
    // A hit returns before name, values and tint are looked at, so it gives whatever id the first
    // record stored under this key. Registered records skip this lookup but may still store their
    // result below.
    const auto cached = colorCache_.find(color.key & kLowByteMask);
    if (cached != colorCache_.end()) return cached->second;
  }
  std::string name;
  if (color.name)
    name.assign(color.name->cString(),
                static_cast<size_t>(std::min<int64_t>(color.name->length(), kLongestName)));
  name = name.c_str();  // up to an embedded zero

  VKColorSpec spec = colorOfRecord(color);
  // An unnamed colour gets a name made from its space and components, so it goes through the same
  // lookup by name as the others.
  if (name.empty()) {
    char standard[kVKCStringBufferSize] = {};
    VKColorRecordStandardName(standard, spec.space, spec.components);
    name = standard;
  }
  // A tint of 1 is the full colour and needs no swatch of its own.
  const bool tinted = (color.flags & AFPColorRecord::kTintGiven) != 0 && color.tint != 1 &&
                      std::isfinite(color.tint);

  // Stays 0 until a new swatch is stored, which is how the code below tells a new colour from an
  // existing one.
  int32_t result = 0;
  VKColorData *found = colorNamed(name);
  if (found == nullptr) {
    const int32_t id = VKNextObjectID(document_.dataRec);
    spec.colorID = id;
    spec.model =
        (color.flags & AFPColorRecord::kSpot) != 0 ? kVKColorModelSpot : kVKColorModelProcess;
    if ((color.flags & AFPColorRecord::kSpot) != 0) spec.flags |= kSpotColorFlag;
    spec.name = VKRef<VKString>::adopt(new VKString(name.c_str()));
    auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
    VKColorDataRec &record = swatch->record;
    VKColorRecordFromColor(&record, spec);
    if (color.model == VKAFPTag("HSLA")) record.flags |= kVKColorRecordConvertToHsb;
    VKNormalizeSpotColorName(&record);
    // Normalising can change the name into one the document already has, so it is looked up again.
    // On a match the new swatch is dropped and its id stays unused.
    const std::string normalised = record.Name ? record.Name->cString() : "";
    if (!normalised.empty() && normalised != name) {
      found = colorNamed(normalised);
      if (found == nullptr) name = normalised;
    }
    if (found == nullptr) {
      // The local reference ends with this block while found is still used below, so the
      // dictionary's hold on the swatch is what keeps it valid.
      swatchDictionary(document_.dataRec)->setObjectForKey(swatch.get(), id, kVKValueTypeObject, 0);
      rememberColorName(record.Name ? record.Name->cString() : name, id);
      found = swatch.get();
      result = id;
    }
  }
  if (result == 0) {
    // An existing colour: taken as it is unless a tint asks for more.
    if (!tinted) return found->record.colorID;
    result = found->record.colorID;
  }
  if (tinted) {
    auto tint = VKRef<VKColorData>::adopt(new VKColorData());
    // The tint starts as a full copy of its base, then loses the names and takes its own id, so
    // that it is not a second colour of the same name. A tint of 0.4 is stored as 40.
    tint->record = found->record;
    VKColorDataRec &record = tint->record;
    record.Self = VKRef<VKString>();
    record.Name = VKRef<VKString>();
    record.tintName = VKRef<VKString>();
    record.colorID = VKNextObjectID(document_.dataRec);
    record.baseColorID = found->record.colorID;
    record.tint = 100 * color.tint;
    swatchDictionary(document_.dataRec)
        ->setObjectForKey(tint.get(), record.colorID, kVKValueTypeObject, 0);
    result = record.colorID;
  }
  // The first result for a key stays; a later one does not replace it.
  colorCache_.try_emplace(color.key & kLowByteMask, result);
  return result;
}

// The document colour with the name: the first one stored under it, as
// VKFindColorByName finds it, through an index of the names.
VKColorData *AFPModelBuilder::colorNamed(const std::string &name) {
  if (name.empty()) return nullptr;
  // The index is built from the swatches only once, so a named colour added later is found only if
  // rememberColorName is called for it.
  if (!colorNamesMade_) {
    colorNamesMade_ = true;
    for (int64_t index = 0;
         document_.dataRec->swatches != nullptr && index < document_.dataRec->swatches->count();
         ++index) {
      auto *swatch = dynamic_cast<VKColorData *>(document_.dataRec->swatches->objectAtIndex(index));
      if (swatch != nullptr && swatch->record.Name && swatch->record.Name->length() > 0)
        colorNames_.try_emplace(swatch->record.Name->cString(), swatch->record.colorID);
    }
  }
  const auto found = colorNames_.find(name);
  if (found == colorNames_.end()) return nullptr;
  // The index keeps ids, not pointers, so the swatch is fetched from the dictionary on each call.
  return document_.dataRec->swatches != nullptr
             ? dynamic_cast<VKColorData *>(document_.dataRec->swatches->objectForKey(found->second))
             : nullptr;
}

void AFPModelBuilder::rememberColorName(const std::string &name, int32_t id) {
  // A name already in the index keeps its earlier id, matching the first-one-wins rule used when
  // the index is built.
  if (!name.empty()) colorNames_.try_emplace(name, id);
}

}  // namespace vkReader
