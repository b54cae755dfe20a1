// Colour operators into colour records, and the swatch of a frame's fill or
// stroke: found in colorList or among the document's swatches by name or
// value, or made with a generated "C=... M=... Y=... K=..." or
// "R=... G=... B=..." name.

#include <cstring>
#include <string>

#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

constexpr int32_t kSwatchCreatorID = 7937;
constexpr int32_t kNoAlternateSpace = 4;
constexpr uint32_t kCustomSwatchBit = 1u << 13;
constexpr uint32_t kGradientSwatchBit = 1u << 14;
constexpr uint32_t kNewSwatchFlags = 0x40000 | 0x80000 | 0x100000;
constexpr uint64_t kUsageAny = 1u << 1;
constexpr uint64_t kUsageFill = 1u << 2;
constexpr uint64_t kUsageStroke = 1u << 4;
constexpr int32_t kSwatchComponents = 4;

// names holds the spellings that share one layout, with null where there is a single one. buffers
// can exceed componentCount: "Xa" stores seven values, but its count of 3 makes only the first
// three the colour.
struct OperatorRow {
  const char *names[2];
  const char *model;
  int32_t componentCount;
  int32_t buffers;  // value buffers read
  uint8_t flags;
};

// In the order they are matched ("Xx" takes the "Xz" row).
const OperatorRow kOperators[] = {
    {{"k", "K"}, "CMYK", 4, 4, 0},
    {{"Xa", "XA"}, "RGBC", 3, 7, 0},
    {{"Xs", "XS"}, "CMYK", 4, 5, kVKAIColorCustom},
    {{"Xz", "Xx"}, "CMYK", 4, 9, kVKAIColorCustom},
    {{"Xk", "XK"}, "CMYK", 4, 6, 0},
    {{"XX", nullptr}, "RGBC", 3, 6, 0},
    {{"x", "X"}, "CMYK", 4, 5, kVKAIColorCustom},
};

// A component times 255 or 100 as the swatch keeps it.
double swatchValue(const VKAIColorRec &color, int32_t index) {
  // The component count alone picks the scale: 0.5 becomes 127.5 in a colour of three components
  // and 50 in any other.
  return color.components[index] * (color.componentCount == 3 ? 255.0 : 100.0);
}

int32_t swatchComponentCount(const VKAIColorRec &color) {
  // A swatch holds at most four values, so this bounds each loop over ColorValue.
  return color.componentCount < kSwatchComponents ? color.componentCount : kSwatchComponents;
}

// The generated name of an unnamed colour.
std::string generatedName(const VKAIColorRec &color) {
  static const char *const kRGB[] = {"R=", " G=", " B="};
  static const char *const kCMYK[] = {"C=", " M=", " Y=", " K="};
  // The spelling matters, spaces included, because createSwatch looks the result up among its
  // stock names: components 1, 0, 0, 0 must give exactly "C=100 M=0 Y=0 K=0".
  const bool rgb = color.componentCount == 3;
  std::string name;
  const int32_t count = rgb ? 3 : 4;
  for (int32_t index = 0; index < count; ++index) {
    char number[kVKNumberTextBufferSize];
    // Adding a half rounds to the nearest whole number: 0.756 is 75.6, then 76.1, and is written
    // as 76.
    VKFormatInt(VKIllustratorWholeNumber(swatchValue(color, index) + 0.5), number);
    name += (rgb ? kRGB : kCMYK)[index];
    name += number;
  }
  return name;
}

// Ties a well-known swatch name to the id it should get and to the flag bits added to its record.
struct StockRow {
  const char *name;
  int32_t id;
  uint32_t flags;
};

}  // namespace

namespace vkReader {

// Keeps at most two characters, enough for the operators matched in applyColorOperator. The second
// is read only when the first is not the terminator, so an empty token is not read past its end.
void IllustratorReader::copyColorOperator(VKAIColorRec *color, const char *token) {
  color->op[0] = token[0];
  color->op[1] = token[0] != 0 ? token[1] : 0;
  color->op[2] = 0;
}

// Returns 1 for a known operator and 0 for an unknown one, which leaves the colour as it was. "p"
// is known but changes nothing, and "Bg" only marks the colour as a gradient.
int32_t IllustratorReader::applyColorOperator(VKAIColorRec *color) {
  const char *op = color->op;
  if (sameToken(op, "p")) return 1;
  if (sameToken(op, "Bg")) {
    color->flags |= kVKAIColorGradient;
    return 1;
  }
  // Fills components from index 0 with as many value buffers as asked, which may be more than
  // componentCount.
  auto read = [&](int32_t count) {
    for (int32_t index = 0; index < count; ++index)
      color->components[index] = VKParseDouble(tokens.valueBuffers[index]);
  };
  for (const OperatorRow &row : kOperators) {
    // The null test comes before the second comparison, because a row such as "XX" has no second
    // name to compare.
    if (!sameToken(op, row.names[0]) && (row.names[1] == nullptr || !sameToken(op, row.names[1])))
      continue;
    // Without this a name left from an earlier colour would find that colour's swatch. Operators
    // with a name of their own get it from the caller afterwards.
    color->name[0] = 0;
    // Exactly four bytes are copied, without a terminator.
    std::memcpy(color->modelTag, row.model, 4);
    color->componentCount = row.componentCount;
    read(row.buffers);
    color->flags |= row.flags;
    return 1;
  }
  if (sameToken(op, "g") || sameToken(op, "G")) {
    color->name[0] = 0;
    std::memcpy(color->modelTag, "CMYK", 4);
    color->componentCount = 4;
    const double grey = VKParseDouble(tokens.valueBuffers[0]);
    color->components[0] = color->components[1] = color->components[2] = 0;
    // Grey counts light and black counts ink, so the value is turned round: "0.2 g" gives a black
    // component of 0.8, which the swatch keeps as 80.
    color->components[3] = 1 - grey;
    return 1;
  }
  if (sameToken(op, "Pg")) {
    color->name[0] = 0;
    std::memcpy(color->modelTag, "CMYK", 4);
    color->componentCount = 4;
    read(4);
    return 1;
  }
  return 0;
}

// A which of 1 asks for the stroke and any other value for the fill. The colour is looked up in
// colorList by name, then by value, and after that goes to createSwatch, which searches the
// document's swatches. Returns 0 when the state does not paint that part.
int32_t IllustratorReader::swatchForColor(VKAIDrawState *state, int32_t which) {
  if (state == nullptr) return 0;
  VKAIColorRec *color = nullptr;
  if (which == 1) {
    // Written as a negated comparison, so a weight that is not a number counts as no stroke, just
    // like zero and negative weights.
    if ((state->paintFlags & kVKArtStroke) == 0 || !(state->strokeWeight > 0)) return 0;
    color = &state->strokeColor;
    // Marked before the swatch is made, since createSwatch turns these flags into the usage bits
    // of the new record.
    color->flags |= kVKAIColorUsedAsStroke;
  } else {
    if ((state->paintFlags & kVKArtFill) == 0) return 0;
    color = &state->fillColor;
    color->flags |= kVKAIColorUsedAsFill;
  }
  color->flags |= kVKAIColorUsed;
  if (colorList != nullptr) {
    auto *colors = reinterpret_cast<VKAIColorRec *>(colorList->bytes());
    const int64_t count = colorList->count();
    VKAIColorRec *found = nullptr;
    // Unnamed colours skip the name search, as two empty names compare equal and the first unnamed
    // entry would always win.
    if (color->name[0] != 0) {
      for (int64_t index = 0; index < count && found == nullptr; ++index) {
        if (std::strcmp(colors[index].name, color->name) == 0) found = &colors[index];
      }
    }
    // A custom colour and a process colour with the same numbers stay apart, as do gradients and
    // plain colours.
    constexpr uint8_t kKindBits = kVKAIColorCustom | kVKAIColorGradient;
    for (int64_t index = 0; index < count && found == nullptr; ++index) {
      const VKAIColorRec &listed = colors[index];
      if (listed.componentCount != color->componentCount ||
          (listed.flags & kKindBits) != (color->flags & kKindBits))
        continue;
      bool same = true;
      // The comparison is exact and covers only the colour's own components. Further values that
      // an operator stored behind them do not count.
      for (int32_t part = 0; part < color->componentCount && part < 17 && same; ++part)
        same = listed.components[part] == color->components[part];
      if (same) found = &colors[index];
    }
    if (found != nullptr) {
      // The frame's use counts for the swatch the list record makes.
      found->flags |= color->flags & (kVKAIColorUsedAsFill | kVKAIColorUsedAsStroke);
      // A list entry gets its swatch on first use. createSwatch writes the id into the entry, so
      // later frames with the same colour take it from there.
      if (found->swatchId == 0) createSwatch(found);
      return found->swatchId;
    }
  }
  return createSwatch(color);
}

// Returns the id of a matching or a new swatch and also stores it in the colour. A colour without
// components, or a reader without dataRec, gives 0 and creates nothing.
int32_t IllustratorReader::createSwatch(VKAIColorRec *color) {
  if (color == nullptr || color->componentCount == 0 || dataRec == nullptr) return 0;
  if (dataRec->swatches == nullptr) dataRec->swatches = new VKBinaryDict();
  VKBinaryDict *swatches = dataRec->swatches;
  const int32_t components = swatchComponentCount(*color);
  const bool custom = (color->flags & kVKAIColorCustom) != 0;
  const bool gradient = (color->flags & kVKAIColorGradient) != 0;

  for (int64_t index = 0; index < swatches->count(); ++index) {
    // Entries that are not colour data give null and are passed over.
    const auto *swatch = dynamic_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (swatch == nullptr) continue;
    const VKColorDataRec &held = swatch->record;
    bool match = false;
    if (color->name[0] != 0)
      match = held.Name && std::strcmp(held.Name->cString(), color->name) == 0;
    // Tried for named colours too, when the name did not match: equal values of the same kind are
    // enough to share a swatch.
    if (!match && held.colorValueCount == color->componentCount &&
        ((held.flags & kCustomSwatchBit) != 0) == custom &&
        ((held.flags & kGradientSwatchBit) != 0) == gradient) {
      match = true;
      // Compared on the swatch's scale, so a component of 0.5 in a three-component colour equals a
      // held 127.5.
      for (int32_t part = 0; part < components && match; ++part)
        match = held.ColorValue[part] == swatchValue(*color, part);
    }
    if (match) {
      color->swatchId = held.colorID;
      return held.colorID;
    }
  }

  // A generated name can hit the stock table as well: an unnamed pure cyan becomes "C=100 M=0 Y=0
  // K=0" and so takes standardSwatchIDs[3] and flag 8.
  const std::string name = color->name[0] != 0 ? std::string(color->name) : generatedName(*color);
  const StockRow stock[] = {
      {"None", dataRec->noneSwatchID, 2},
      {"Swatch/None", dataRec->noneSwatchID, 2},
      {"Paper", dataRec->paperSwatchID, 4},
      {"Black", dataRec->blackSwatchID, 64},
      {"Registration", dataRec->registrationSwatchID, 128},
      {"[Registration]", dataRec->registrationSwatchID, 128},
      {"C=100 M=0 Y=0 K=0", dataRec->standardSwatchIDs[3], 8},
      {"C=0 M=100 Y=0 K=0", dataRec->standardSwatchIDs[4], 16},
      {"C=0 M=0 Y=100 K=0", dataRec->standardSwatchIDs[5], 32},
      {"Cyan", dataRec->standardSwatchIDs[0], 0},
      {"Process Cyan", dataRec->standardSwatchIDs[0], 0},
      {"Magenta", dataRec->standardSwatchIDs[1], 0},
      {"Process Magenta", dataRec->standardSwatchIDs[1], 0},
      {"Yellow", dataRec->standardSwatchIDs[2], 0},
      {"Process Yellow", dataRec->standardSwatchIDs[2], 0},
      {"Process Black", 10, 64},
      {"C=15 M=100 Y=100 K=0", 22, 256},
      {"C=75 M=5 Y=100 K=0", 23, 512},
      {"C=100 M=90 Y=10 K=0", 21, 1024},
  };
  int32_t id = 0;
  uint32_t flags = 0;
  for (const StockRow &row : stock) {
    if (name == row.name) {
      id = row.id;
      flags = row.flags;
      break;
    }
  }
  // A stock id that already holds another swatch is not taken over: storing
  // under it would release that swatch.
  if (id != 0 && swatches->objectForKey(id) != nullptr) id = 0;
  // Covers names that are not in the table, stock ids already occupied, and stock ids that are
  // themselves 0.
  if (id == 0) id = VKNextObjectID(dataRec);

  auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &record = swatch->record;
  record.Name = VKRef<VKString>::adopt(new VKString(name.c_str()));
  record.Model = custom ? 0 : 1;
  record.Space = color->componentCount == 3 ? 0 : 1;
  record.SwatchCreatorID = kSwatchCreatorID;
  // Uses the capped count, matching the number of values written below.
  record.colorValueCount = components;
  for (int32_t part = 0; part < components; ++part)
    record.ColorValue[part] = swatchValue(*color, part);
  record.angle = 45.0;
  record.AlternateSpace = kNoAlternateSpace;
  record.colorID = id;
  record.auxID = -1;
  record.baseColorID = 0;
  record.tint = 100.0;
  record.alpha = 100.0;
  record.auxID2 = -1;
  record.flags = flags | kNewSwatchFlags | (custom ? kCustomSwatchBit : 0);
  record.usage.bits |= kUsageAny;
  // Both bits can be set, since a colorList entry gathers the uses of its frames. A fill adds 4 to
  // the general bit 2, a stroke adds 16.
  if ((color->flags & kVKAIColorUsedAsFill) != 0) record.usage.bits |= kUsageFill;
  if ((color->flags & kVKAIColorUsedAsStroke) != 0) record.usage.bits |= kUsageStroke;
  VKNormalizeSpotColorName(&record);

  swatches->setObjectForKey(swatch.get(), id, kVKValueTypeObject, 0);
  if (dataRec->usedColors == nullptr) dataRec->usedColors = new VKBinaryDict();
  // The same object is entered in both dictionaries under one id. An entry already in usedColors
  // is kept.
  if (dataRec->usedColors->objectForKey(id) == nullptr)
    dataRec->usedColors->setObjectForKey(swatch.get(), id, kVKValueTypeObject, 0);
  color->swatchId = id;
  return id;
}

}  // namespace vkReader
