/*
 * Keeps a list of stock colours, made of the fixed table rows followed by colours added at run
 * time. The list is built from the table on the first read by id or the first addition, and a
 * search by RGB leaves a null list alone. Ids of table rows follow from their position, and ids of
 * added colours from the length of the list. The overloads at the end run the same functions on
 * the list a document holds.
 */
#include "engine/model/swatches/VKStockColor.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"

namespace {

constexpr int64_t kListCapacity = 45;
constexpr int64_t kListGrowStep = 64;

// Cuts instead of rounding: 1.0 gives 65535 and 0.5 gives 32767. The component must lie in 0..1,
// as the table's do, to fit 16 bits.
uint16_t to16Bits(double component) { return static_cast<uint16_t>(component * 65535.0); }

void copyTableRGB(const VKStockColorTableRow &row, uint16_t rgb[3]) {
  rgb[0] = to16Bits(row.red);
  rgb[1] = to16Bits(row.green);
  rgb[2] = to16Bits(row.blue);
}

// Gives null for an entry of another class, so callers test the result before using it.
VKStockColor *stockColorAt(const VKArray *list, int64_t index) {
  return dynamic_cast<VKStockColor *>(list->objectAtIndex(index));
}

// A stock colour with the list fields every document colour carries.
VKRef<VKStockColor> makeStockColor(int32_t stockID, const char *name, const uint16_t rgb[3]) {
  auto color = VKRef<VKStockColor>::adopt(new VKStockColor());
  color->stockID = stockID;
  color->reservedID = -1;
  int length = 0;
  // Stops one byte short of the capacity, so a longer name is cut.
  while (length < VKStockColor::kNameCapacity - 1 && name[length] != '\0') {
    color->name[length] = name[length];
    ++length;
  }
  for (int channel = 0; channel < 3; ++channel) color->rgb[channel] = rgb[channel];
  return color;
}

}  // namespace

// The order of the rows is part of the data: row n has the id kVKFirstStockColorID + n, both in
// the built list and in the fallback of VKGetStockColorRGB. Inserting or moving a row changes
// which colour an id means.
const VKStockColorTableRow VKStockColorTable[kVKStockColorCount] = {
    {"Light Blue", 0.31, 0.6, 1.0},   {"Red", 1.0, 0.0, 0.0},
    {"Green", 0.31, 1.0, 0.31},       {"Blue", 0.0, 0.0, 1.0},
    {"Yellow", 1.0, 1.0, 0.31},       {"Magenta", 1.0, 0.31, 1.0},
    {"Cyan", 0.0, 1.0, 1.0},          {"Gray", 0.5, 0.5, 0.5},
    {"Black", 0.0, 0.0, 0.0},         {"Orange", 1.0, 0.4, 0.0},
    {"Dark Green", 0.0, 0.33, 0.0},   {"Teal", 0.0, 0.6, 0.6},
    {"Tan", 0.8, 0.6, 0.4},           {"Brown", 0.6, 0.2, 0.0},
    {"Violet", 0.6, 0.2, 1.0},        {"Gold", 1.0, 0.6, 0.0},
    {"Dark Blue", 0.0, 0.0, 0.53},    {"Pink", 1.0, 0.6, 0.8},
    {"Lavender", 0.6, 0.6, 1.0},      {"Brick Red", 0.6, 0.0, 0.0},
    {"Olive Green", 0.4, 0.4, 0.0},   {"Peach", 1.0, 0.6, 0.6},
    {"Burgundy", 0.6, 0.0, 0.2},      {"Grass Green", 0.6, 0.8, 0.0},
    {"Ochre", 0.6, 0.4, 0.0},         {"Purple", 0.4, 0.0, 0.4},
    {"Light Gray", 0.73, 0.73, 0.73}, {"Charcoal", 0.67, 0.74, 0.71},
    {"Grid Blue", 0.48, 0.73, 0.85},  {"Grid Orange", 1.0, 0.71, 0.42},
    {"Fiesta", 0.97, 0.35, 0.42},     {"Light Olive", 0.55, 0.65, 0.42},
    {"Lipstick", 0.81, 0.51, 0.71},   {"Cute Teal", 0.51, 0.81, 0.76},
    {"Sulphur", 0.81, 0.81, 0.51},    {"Grid Green", 0.61, 0.87, 0.61},
    {"White", 1.0, 1.0, 1.0},
};

// Starts over from the table: the caller's reference to the old list is released, and colours
// added to that list are not carried over. The caller owns the new list.
void VKBuildStockColors(VKArray **stockColors) {
  VKReleaseAndNull(stockColors);
  auto *list = new VKArray(kListCapacity, kListGrowStep);
  for (int32_t row = 0; row < kVKStockColorCount; ++row) {
    uint16_t rgb[3] = {};
    copyTableRGB(VKStockColorTable[row], rgb);
    // The reference made here ends with the statement, so the list's own reference is what keeps
    // the colour.
    list->addObject(
        makeStockColor(kVKFirstStockColorID + row, VKStockColorTable[row].name, rgb).get());
  }
  *stockColors = list;
}

// Fills rgb in every case. The result is 1 when the id is in the list, and 0 when the colour was
// taken from the table by wrapping the id around its rows.
int32_t VKGetStockColorRGB(VKArray **stockColors, int32_t stockID, uint16_t rgb[3]) {
  if (*stockColors == nullptr) VKBuildStockColors(stockColors);
  const VKArray *list = *stockColors;
  for (int64_t index = 0; index < list->count(); ++index) {
    const VKStockColor *color = stockColorAt(list, index);
    if (color == nullptr || color->stockID != stockID) continue;
    for (int channel = 0; channel < 3; ++channel) rgb[channel] = color->rgb[channel];
    return 1;
  }
  // Computed in 64 bits so that no id can overflow the subtraction.
  int64_t row = (static_cast<int64_t>(stockID) - kVKFirstStockColorID) % kVKStockColorCount;
  // The remainder takes the sign of the id's offset. The id just below the first one gives -1,
  // which becomes the last row; without this step the table would be read before its start.
  if (row < 0) row += kVKStockColorCount;
  copyTableRGB(VKStockColorTable[row], rgb);
  return 0;
}

// Returns the id of an added colour with exactly these three values, or 0 when there is none or no
// list yet.
int32_t VKFindStockColorByRGB(VKArray *const *stockColors, const uint16_t rgb[3]) {
  const VKArray *list = *stockColors;
  if (list == nullptr) return 0;
  // Starts behind the table rows, which VKBuildStockColors puts first. A value equal to a table
  // colour is therefore not found here, and VKAddStockColor gives it an entry of its own.
  for (int64_t index = kVKStockColorCount; index < list->count(); ++index) {
    const VKStockColor *color = stockColorAt(list, index);
    if (color != nullptr && color->rgb[0] == rgb[0] && color->rgb[1] == rgb[1] &&
        color->rgb[2] == rgb[2]) {
      return color->stockID;
    }
  }
  return 0;
}

// Returns the id of the added colour with this value, making one only if there is none yet, so
// adding the same value twice gives the same id.
int32_t VKAddStockColor(VKArray **stockColors, const uint16_t rgb[3]) {
  const int32_t existing = VKFindStockColorByRGB(stockColors, rgb);
  if (existing != 0) return existing;
  // Must come before the addition, so that the table rows fill the front of the list and the
  // search above skips only those.
  if (*stockColors == nullptr) VKBuildStockColors(stockColors);
  VKArray *list = *stockColors;
  auto color = makeStockColor(0, "", rgb);
  list->addObject(color.get());
  // Confirms that the list took the colour; if not, 0 is returned and no id is given out.
  if (list->indexOfObject(color.get()) < 0) return 0;
  // The count already includes the new colour, so on a freshly built list the first addition gets
  // the base plus kVKStockColorCount + 1. Ids stay distinct as long as entries are not removed.
  color->stockID = kVKAddedStockColorIDBase + static_cast<int32_t>(list->count());
  return color->stockID;
}

// This and the overloads below pass the address of the document's list pointer, so a list built on
// demand is stored in the document.
void VKBuildStockColors(VKDocumentDataRec *document) { VKBuildStockColors(&document->stockColors); }

int32_t VKGetStockColorRGB(VKDocumentDataRec *document, int32_t stockID, uint16_t rgb[3]) {
  return VKGetStockColorRGB(&document->stockColors, stockID, rgb);
}

int32_t VKFindStockColorByRGB(const VKDocumentDataRec *document, const uint16_t rgb[3]) {
  return VKFindStockColorByRGB(&document->stockColors, rgb);
}

int32_t VKAddStockColor(VKDocumentDataRec *document, const uint16_t rgb[3]) {
  return VKAddStockColor(&document->stockColors, rgb);
}
