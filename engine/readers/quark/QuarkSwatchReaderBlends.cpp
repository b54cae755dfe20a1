// Colour blends of boxes and lines: the blend block of an item's extra data
// turned into a gradient colour of the model, shared by equal blends, and
// the item's gradient geometry.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkRecordFields.h"
#include "engine/readers/quark/QuarkSwatchReader.h"

namespace vkReader {

namespace {

// Gives an item the gradient its blend entry describes. applyItemBlend finds the entry and brings
// the newer form (a ready blend record) or the older one (one blend colour set against the item's
// own fill) into a record in host order. It then sets the item's gradient geometry and uses a
// swatch with an equal gradient, or builds and files a new one. Geometry is kept per item, while
// the gradient colour is shared. The item's fill has to be read into the record before the
// gradient's number replaces it, and the entry's words must already be in host order.
constexpr int64_t kOldBlendSize = 42;
constexpr int64_t kBlendHead = 46;
constexpr int64_t kStopSize = 32;

bool isRadial(int32_t type) { return type == 3 || (type >= 27673 && type <= 27676); }

// Brings an angle into the range above -180 up to and including 180 by at most one turn: 270 gives
// -90, and -180 gives 180.
double normaliseAngle(double angle) {
  if (angle <= -180) angle += 360;
  if (angle > 180) angle -= 360;
  return angle;
}

// Host-order words of the converted records.
int32_t load32(const uint8_t *bytes) { return static_cast<int32_t>(VKLoadLE32(bytes)); }
void store32(uint8_t *bytes, int32_t value) { VKStoreLE32(bytes, static_cast<uint32_t>(value)); }

// One stop of a blend record in host order.
void putStop(std::vector<uint8_t> *record, int64_t index, float location, int32_t first,
             int32_t second, int32_t color, float midpoint) {
  // The record must already be sized for index. The stop's bytes 14 to 27 are not written and keep
  // the zeros the record was made with.
  uint8_t *stop = record->data() + kBlendHead + kStopSize * index;
  quarkHostOrder::storeReal32(stop, location);
  store32(stop + 4, first);
  store32(stop + 8, second);
  const auto number = static_cast<uint16_t>(color);
  std::memcpy(stop + 12, &number, 2);
  quarkHostOrder::storeReal32(stop + 28, midpoint);
}

int32_t percentToFixed(double percent) { return static_cast<int32_t>(percent / 100 * 65536); }

}  // namespace

// The result points into extraData and is valid only while that data lives. Null with a length of
// 0 stands for no file manager, no data, no entry of the wanted tag, or a block list that does not
// add up.
const uint8_t *QuarkSwatchReader::findItemBlend(const VKData *extraData, int32_t mode,
                                                int64_t *length) const {
  if (length != nullptr) *length = 0;
  if (context_.fileManager() == nullptr || extraData == nullptr) return nullptr;
  const uint8_t *bytes = extraData->bytes();
  int64_t left = extraData->length();
  const int32_t version = context_.fileManager()->formatVersion;
  const bool little = context_.fileManager()->byteOrder == kVKQuarkLittleEndian;
  const bool secondLittle =
      context_.fileManager()->secondByteOrder == static_cast<int16_t>(kVKQuarkLittleEndian);
  auto isThree = [](uint32_t word) { return word == 3 || word == 0x03000000u; };
  const auto wanted = [mode](uint32_t name) {
    return ((name == VKFileTypeCode("XQST") || name == VKFileTypeCode("TSQX")) && mode != 0) ||
           ((name == VKFileTypeCode("XQBK") || name == VKFileTypeCode("kBQX")) && mode == 0);
  };
  if (version < 1024) {
    // Version-3 items keep their extension entries as a list of their own:
    // a 16-bit length, the tag and the data, each entry at an even offset.
    // Read as blocks of the later form, their blends would never be found.
    const uint8_t *found = nullptr;
    walkVersion3XTensions(bytes, left, little,
                          [&](const uint8_t *tag, int64_t dataAt, int64_t size) {
                            if (!wanted(VKLoadBE32(tag))) return true;
                            if (length != nullptr) *length = size;
                            found = bytes + dataAt;
                            return false;
                          });
    return found;
  }
  // left never exceeds the bytes from position to the end, though it may fall below them, so
  // checking a size against it keeps the block's head and data within the extra data.
  int64_t position = 0;
  while (bytes != nullptr && left > 12) {
    const uint8_t *head = bytes + position;
    const int64_t size = VKLoad32(head, VKByteOrderLittleIf(little));
    if (size < 0 || size > left - 12) return nullptr;
    const uint32_t name = version < 2560 || little
                              ? VKLoadBE32(head + 4)
                              : VKLoad32(head + 4, VKByteOrderLittleIf(!secondLittle));
    // From 2560 on the third word of a head is 3 in either byte order. Any other value means that
    // position is not at a head, and the walk gives up.
    if (version >= 2560 && !isThree(VKLoad32(head + 8, VKByteOrderLittleIf(little))))
      return nullptr;
    if (wanted(name)) {
      if (length != nullptr) *length = size;
      return head + 12;
    }
    if (version >= 2560 && (size & 1) != 0 &&
        (name == VKFileTypeCode("ATBS") || name == VKFileTypeCode("FABT") ||
         name == VKFileTypeCode("SBTA") || name == VKFileTypeCode("TBAF"))) {
      position += 12 + size;
      left -= size + 14;
      continue;
    }
    position += 12 + size;
    if ((position & 1) != 0) {
      // At an odd position a padding byte is skipped unless a head is recognised right there by
      // its word of 3. A block of 33 bytes at 0 ends at 45, and the next is then looked for at 46.
      // The byte is taken from left in both cases.
      const bool nextIsBlock = version >= 2560 && left - size - 12 > 12 &&
                               isThree(VKLoad32(bytes + position + 8, VKByteOrderLittleIf(little)));
      if (!nextIsBlock) ++position;
      left -= 1;
    }
    left -= size + 12;
  }
  return nullptr;
}

// Blends count as equal when kind, stop count, angle and stops agree; types 3 and 27673 are the
// same kind here. The answer is 0 when no swatch fits.
int32_t QuarkSwatchReader::findMatchingGradient(const uint8_t *blend) const {
  VKBinaryDict *colors = context_.model()->swatches;
  if (colors == nullptr || blend == nullptr) return 0;
  const int32_t type = load32(blend + 4);
  const int32_t count = load32(blend + 42);
  const int32_t kind = isRadial(type) ? 2 : 1;
  const double angle = quarkHostOrder::real32(blend + 8);
  for (int64_t index = 0; index < colors->count(); ++index) {
    auto *color = static_cast<VKColorData *>(colors->objectAtIndex(index));
    if (color == nullptr) continue;
    const VKColorDataRec &rec = color->record;
    if ((rec.flags & kVKColorRecordGradient) == 0 || !rec.gradientStops || rec.Type != kind)
      continue;
    VKArray *stops = rec.gradientStops.get();
    if (stops->count() != count || rec.gradientValue != angle) continue;
    bool equal = true;
    for (int32_t stopIndex = 0; stopIndex < count && equal; ++stopIndex) {
      auto *stop = static_cast<VKGradientStop *>(stops->objectAtIndex(stopIndex));
      const uint8_t *wanted = blend + kBlendHead + kStopSize * stopIndex;
      uint16_t wantedColor = 0;
      std::memcpy(&wantedColor, wanted + 12, 2);
      bool sameColor = stop->record.colorID == wantedColor;
      // buildColorBlend puts a tint swatch in place of a colour with a partial share, so the
      // stop's number may be the tint's; its base is what the record names.
      if (!sameColor) {
        auto *tint = static_cast<VKColorData *>(colors->objectForKey(stop->record.colorID));
        sameColor = tint != nullptr && tint->record.baseColorID == wantedColor;
      }
      // Both sides lose their fraction and may then differ by 3. That takes in the shift of up to
      // two points that snapping makes: a location of 27 is kept as 0.25 and still matches. For
      // opacity the same 3 is counted on the scale of 65536.
      auto near = [](double a, double b) { return std::abs(std::trunc(a) - std::trunc(b)) <= 3; };
      equal = sameColor && near(stop->record.Location * 100, quarkHostOrder::real32(wanted)) &&
              near(stop->record.Midpoint * 100, quarkHostOrder::real32(wanted + 28)) &&
              near(stop->record.opacity * 100 * 655.36, load32(wanted + 8));
    }
    if (equal) return rec.colorID;
  }
  return 0;
}

// Writes the start point, length and angle and returns the angle that was kept, which is 0 for
// radial blends whatever angle came in. item must not be null.
double QuarkSwatchReader::setGradientGeometry(VKPageItemRec *item, int32_t type,
                                              double angle) const {
  const VKRect &bounds = item->geometricBounds;
  const double width = bounds.right - bounds.left;
  const double centreX = (bounds.left + bounds.right) / 2;
  const double centreY = (bounds.top + bounds.bottom) / 2;
  VKPageItemGradientRec &gradient = item->gradient.get();
  if (isRadial(type)) {
    gradient.gradientStart[0] = centreX;
    gradient.gradientStart[1] = centreY;
    gradient.gradientLength = width / 2;
    gradient.gradientAngle = 0;
    return 0;
  }
  if (angle == 0) {
    gradient.gradientStart[0] = bounds.left;
    gradient.gradientStart[1] = bounds.bottom;
    gradient.gradientLength = width;
    gradient.gradientAngle = 0;
    return 0;
  }
  // The box round the turned corners gives the gradient's extent along its axis, and the middle of
  // its left side, turned once more, is the start. For bounds 100 wide and 50 high at the origin
  // and 90 degrees, the box runs from 25 to 75 across, so the length is 50 and the start is (50,
  // 0), the middle of the top side.
  const double radians = angle * M_PI / 180;
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  auto rotate = [&](double x, double y, double *outX, double *outY) {
    *outX = centreX + (x - centreX) * cosine - (y - centreY) * sine;
    *outY = centreY + (x - centreX) * sine + (y - centreY) * cosine;
  };
  double left = 0, right = 0, top = 0, bottom = 0;
  const double corners[4][2] = {{bounds.left, bounds.top},
                                {bounds.right, bounds.top},
                                {bounds.right, bounds.bottom},
                                {bounds.left, bounds.bottom}};
  for (int corner = 0; corner < 4; ++corner) {
    double x = 0, y = 0;
    rotate(corners[corner][0], corners[corner][1], &x, &y);
    if (corner == 0 || x < left) left = x;
    if (corner == 0 || x > right) right = x;
    if (corner == 0 || y < top) top = y;
    if (corner == 0 || y > bottom) bottom = y;
  }
  rotate(left, (top + bottom) / 2, &gradient.gradientStart[0], &gradient.gradientStart[1]);
  gradient.gradientLength = right - left;
  gradient.gradientAngle = angle;
  return angle;
}

void QuarkSwatchReader::applyItemBlend(VKPageItemRec *item, uint64_t quarkItemFlags,
                                       const VKData *extraData, int32_t mode) {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr || item == nullptr) return;
  const int32_t version = manager->formatVersion;
  // One flag bit serves both modes below 3072; from there on the background has bit 3 and the
  // frame bit 4.
  const int flagBit = version < 3072 ? 2 : mode == 0 ? 3 : 4;
  if ((quarkItemFlags >> flagBit & 1) == 0) return;
  int64_t length = 0;
  const uint8_t *found = findItemBlend(extraData, mode, &length);
  if (found == nullptr) return;
  const int32_t none = context_.model()->noneSwatchID;

  std::vector<uint8_t> record;
  int32_t type = 0;
  double angle = 0;
  if (version >= 3072) {
    // The extension reader converted the entry when it accepted it, which
    // it does only when the stop count fits the entry's length; an entry
    // whose count does not fit was left unconverted and is passed over, as
    // its stops would be read past its end.
    if (length < kBlendHead || load32(found + 42) != (length - kBlendHead) / kStopSize) return;
    record.assign(found, found + length);
    angle = normaliseAngle(quarkHostOrder::real32(record.data() + 8));
    quarkHostOrder::storeReal32(record.data() + 8, static_cast<float>(angle));
    const int32_t count = load32(record.data() + 42);
    for (int32_t index = 0; index < count; ++index) {
      uint8_t *stop = record.data() + kBlendHead + kStopSize * index;
      uint16_t color = 0;
      std::memcpy(&color, stop + 12, 2);
      // A stop with no colour or with either share at 0 becomes colour 0 at full strength: colour
      // 9 at 0 percent is stored as colour 0 with both shares 65536.
      if (color == none || load32(stop + 4) == 0 || load32(stop + 8) == 0) color = 0;
      if (color == 0) {
        store32(stop + 4, 65536);
        store32(stop + 8, 65536);
      }
      std::memcpy(stop + 12, &color, 2);
    }
    type = load32(record.data() + 4);
  } else {
    // The old layout, read where the file's generation stores its fields.
    // The item readers brought its words into host order when they kept
    // the entry; read in the file's order once more, a big-endian file's
    // blend would come out with its type, angle and colour byte-swapped.
    const bool stored = version < 2048;
    if (length < (stored ? 28 : kOldBlendSize)) return;
    auto load16At = [&](int64_t at) { return static_cast<int16_t>(VKLoadLE16(found + at)); };
    auto load32At = [&](int64_t at) { return static_cast<int32_t>(VKLoadLE32(found + at)); };
    type = load16At(4);
    // The angle is 16.16 fixed point: 5898240 is 90 degrees. The layout below 2048 is read without
    // a second share, so full strength is used for it.
    const int32_t angleFixed = stored ? load32At(16) : load32At(10);
    int32_t first = stored ? load32At(12) : load32At(18);
    int32_t second = stored ? 65536 : load32At(22);
    int32_t blendColor = version < 1024 ? found[10]
                         : stored       ? static_cast<uint16_t>(load16At(10))
                                        : static_cast<uint16_t>(load16At(26));
    angle = normaliseAngle(angleFixed / 65536.0);
    // The item's fill is the other end of an old blend. A fill of none turns into colour 0, and
    // colour 0 is taken at full tint, in the item itself too.
    if (item->FillColor == none) item->FillColor = 0;
    if (item->FillColor == 0) item->FillTint = item->fillPercent = 100;
    if (blendColor == none) blendColor = 0;
    if (blendColor == 0) first = second = 65536;
    const int32_t fillFirst = percentToFixed(item->FillTint);
    const int32_t fillSecond = percentToFixed(item->fillPercent);
    const int32_t fill = item->FillColor;

    int32_t stops = 2;
    if (type == 27672) stops = 3;
    record.assign(static_cast<size_t>(kBlendHead + kStopSize * stops), 0);
    store32(record.data(), 2);
    quarkHostOrder::storeReal32(record.data() + 8, static_cast<float>(angle));
    quarkHostOrder::storeReal32(record.data() + 38, 100);
    store32(record.data() + 42, stops);
    // This type runs from the fill to the blend colour and back to the fill, so it needs three
    // stops, and the record holds it as type 2, a linear one.
    if (type == 27672) {
      store32(record.data() + 4, 2);
      putStop(&record, 0, 0, fillFirst, fillSecond, fill, 50);
      putStop(&record, 1, 50, first, second, blendColor, 50);
      putStop(&record, 2, 100, fillFirst, fillSecond, fill, 50);
    } else if (type >= 27673 && type <= 27676) {
      store32(record.data() + 4, type);
      putStop(&record, 0, 0, first, second, blendColor, 50);
      putStop(&record, 1, 100, fillFirst, fillSecond, fill, type == 27676 ? 75 : 50);
    } else {
      store32(record.data() + 4, 2);
      putStop(&record, 0, 0, fillFirst, fillSecond, fill, 50);
      putStop(&record, 1, 100, first, second, blendColor, 50);
    }
  }

  setGradientGeometry(item, type, angle);
  int32_t number = findMatchingGradient(record.data());
  if (number == 0) {
    auto color = VKRef<VKColorData>::adopt(new VKColorData());
    VKColorDataRec &rec = color.get()->record;
    rec.colorID = VKNextObjectID(context_.model());
    rec.Space = 1;
    rec.Model = 1;
    rec.SwatchCreatorID = kVKReaderSwatchCreatorID;
    rec.flags |= kVKColorRecordVisible | kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
    rec.tint = rec.alpha = 100;
    char word[kVKCStringBufferSize];
    VKLocalizedCString(&kVKLocalizedGradient, word);
    const std::string name = std::string(word) + " " + std::to_string(++gradientNameCounter_);
    rec.Name = VKRef<VKString>::adopt(new VKString(name.c_str()));
    buildColorBlend(color.get(), record.data());
    const int32_t ownType = load32(record.data() + 4);
    // ownType can differ from type, as an old blend may have been stored as type 2. The new colour
    // takes its kind from the record, so the item's geometry is set from the record again.
    setGradientGeometry(item, ownType, quarkHostOrder::real32(record.data() + 8));
    // color is not in the list yet, so a hit is another swatch; color is then dropped and its
    // number in the name is given back.
    number = findMatchingGradient(record.data());
    if (number != 0) {
      --gradientNameCounter_;
    } else {
      if (context_.model()->swatches == nullptr)
        context_.model()->swatches = new VKBinaryDict(64, 64);
      context_.model()->swatches->setObjectForKey(color.get(), rec.colorID, 0, 0);
      number = rec.colorID;
    }
  }
  // Shape codes above 4 take the gradient as fill, the others as stroke. For the former this
  // overwrites the fill colour that an old blend copied into its record.
  if (item->shapeCode > 4) {
    item->FillColor = number;
  } else {
    item->StrokeColor = number;
  }
}

}  // namespace vkReader
