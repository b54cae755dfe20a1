// The colour facade: names and classification. Display colours and
// gradients are in DSColorConversion.cpp.

#include "bridge/facade/DSColorObject.h"

#include <cmath>

#include "bridge/facade/DSFacadeText.h"
#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"

namespace {

// Bits of the swatch record's flag word read here.
constexpr uint32_t kBuiltInKinds = 0xFEu;  // bits 1-7
constexpr uint32_t kPantone = 1u << 11;
constexpr uint32_t kVisible = 1u << 20;
constexpr uint32_t kConvertToHSB = 1u << 21;

bool named(const VKColorDataRec &record) { return record.Name && record.Name->length() > 0; }

// The swatch-library mode of a creator id; -1 for none.
int32_t libraryMode(int32_t creator) {
  // Several creators may share a mode, as 31495, 31501 and 31520 do with 17, but each creator has
  // one row, so the order of rows doesn't matter.
  static const struct {
    int32_t creator;
    int32_t mode;
  } kModes[] = {
      {31489, 7},  {31490, 8},  {31491, 10}, {31492, 12}, {31493, 14}, {31494, 16}, {31495, 17},
      {31501, 17}, {31520, 17}, {31496, 22}, {31497, 18}, {31519, 18}, {31521, 18}, {31498, 33},
      {31499, 31}, {31514, 31}, {31500, 20}, {31527, 20}, {31502, 21}, {31528, 21}, {31503, 23},
      {31504, 24}, {31505, 6},  {31506, 9},  {31507, 11}, {31508, 13}, {31509, 15}, {31510, 19},
      {31511, 28}, {31524, 28}, {31512, 29}, {31525, 29}, {31513, 25}, {31515, 26}, {31516, 26},
      {31522, 26}, {31517, 27}, {31523, 27}, {31518, 32}, {31526, 30},
  };
  for (const auto &row : kModes) {
    if (row.creator == creator) return row.mode;
  }
  return -1;
}

}  // namespace

VKRef<DSColorObject> DSColorObject::create(uint32_t colorId, DSDocumentObject *document) {
  return VKRef<DSColorObject>::adopt(new DSColorObject(colorId, document));
}

// Holds the document's shared link, not the document itself, and reads the document through it on
// each use. With a null document the link stays empty and the lookups find no swatch.
DSColorObject::DSColorObject(uint32_t colorId, DSDocumentObject *document) : DSObject(colorId) {
  setType(DSObjectTypeColor);
  if (document != nullptr) link_ = document->link();
}

// The document's data is checked on every call, even when record_ is already set: the pointer is
// borrowed from the swatch, so it must not be handed out once the data is gone. Callers should ask
// again rather than keep the result.
VKColorDataRec *DSColorObject::vkColorDataRec() const {
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *data = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  if (data == nullptr || data->swatches == nullptr) return nullptr;
  // Only a successful lookup is kept; an id that is missing, or whose entry is not a VKColorData,
  // is looked up again next time.
  if (record_ == nullptr) {
    auto *swatch =
        dynamic_cast<VKColorData *>(data->swatches->objectForKey(static_cast<int32_t>(objectId())));
    if (swatch != nullptr) record_ = &swatch->record;
  }
  return record_;
}

// The swatch's own name comes first, then the tint name, which counts only when there is a base
// colour. A swatch with neither gives "", while "?" is reserved for a missing swatch.
std::string DSColorObject::name() const {
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr) return "?";
  if (named(*record)) return DSText(record->Name.get());
  if (record->baseColorID != 0 && record->tintName && record->tintName->length() > 0)
    return DSText(record->tintName.get());
  return "";
}

std::string DSColorObject::unifiedName() const {
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr) return "?";
  const std::string text = name();
  if ((record->flags & kBuiltInKinds) == 0) return text;
  // A built-in "Black" becomes "[Black]", and a name that already starts with a bracket is left
  // alone. named() has to be tested first because front() needs a non-empty string. A swatch known
  // only by its tint name gets no brackets.
  if (named(*record) && text.front() != '[') return "[" + text + "]";
  return text;
}

int32_t DSColorObject::colorType() const {
  // Tested before Model, so a gradient swatch answers 4 whatever its Model holds.
  if (isGradient()) return 4;
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr) return -1;
  return record->Model >= 0 && record->Model <= 3 ? record->Model : -1;
}

int64_t DSColorObject::space() const {
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr) return -1;
  // The public numbers are the record's plus one. Space 3, which colorMode() reports as mixed ink,
  // has no number here and gives -1.
  switch (record->Space) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    default:
      return -1;
  }
}

int32_t DSColorObject::swatchCreator() const {
  const VKColorDataRec *record = vkColorDataRec();
  return record != nullptr ? record->SwatchCreatorID : 31488;
}

bool DSColorObject::colorIsPantone() const {
  const VKColorDataRec *record = vkColorDataRec();
  return record != nullptr && (record->flags & kPantone) != 0;
}

int32_t DSColorObject::colorMode() const {
  if (isGradient()) return 4;
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr) return -1;
  // For these two creators the mode follows the record's space; for others it comes from the
  // library table. Space 1 with creator 31488 gives 3, while creator 31501 gives 17 whatever its
  // space.
  if (record->SwatchCreatorID == 7937 || record->SwatchCreatorID == 31488) {
    switch (record->Space) {
      case 0:
        // HSB swatches share space 0 with RGB ones, and only this flag tells them apart.
        return (record->flags & kConvertToHSB) != 0 ? 0 : 1;
      case 1:
        return 3;
      case 2:
        return 2;
      case 3:
        return 5;
      default:
        return -1;
    }
  }
  return libraryMode(record->SwatchCreatorID);
}

// Having stops is not enough: the swatch must also be visible and have a creator. colorType() and
// colorMode() rely on this test before looking at the record, and gradientColor() hides a gradient
// already made when it fails.
bool DSColorObject::isGradient() const {
  const VKColorDataRec *record = vkColorDataRec();
  return record != nullptr && (record->flags & kVisible) != 0 && record->SwatchCreatorID != 0 &&
         record->gradientStops;
}

int64_t DSColorObject::gradientType() const {
  const VKColorDataRec *record = vkColorDataRec();
  return record != nullptr ? record->Type : 0;
}

int32_t DSColorObject::angleType() const {
  const VKColorDataRec *record = vkColorDataRec();
  if (record == nullptr) return -1;
  // Only these four values are passed on; an angle of 5 gives 5, and an angle of 2 gives -1.
  for (int32_t type : {1, 5, 6, 7}) {
    if (record->angle == type) return type;
  }
  return -1;
}

bool DSColorObject::isUsed() const { return usage_.isUsed(); }
