// The colour table of version-3 projects, the built-in colours of every
// generation, library-name completion and colour blends.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/readers/quark/QuarkColorTables.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkSwatchReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Builds model swatches from packed colour entries and gradient colours from blend records.
// readColorTable1 walks the entries and files a colour under its number: built-in numbers get
// fixed values, the others are converted by library kind and may then take a library key from
// their name. Blends need two steps: readColorBlendHeader checks and converts the bytes in place,
// then buildColorBlend reads them in host order, looks up the stops' colours in the model's
// swatches and adds tints there. The swatches must be in place first, since a stop whose colour is
// missing keeps a bare number.
constexpr uint32_t kEditable = kVKColorRecordColorEditable;
constexpr uint32_t kRemovable = kVKColorRecordColorRemovable;
constexpr uint32_t kSwatch = kVKColorRecordVisible;

// Location, midpoint (fractions) and tints (percent) near the quarters snap
// to them.
double snapQuarter(double value, double unit) {
  // The share v is compared, but the result is in the caller's unit: 26 of 100 gives 25. Values
  // between the bands, such as 0.10, and negative ones pass unchanged, and 0.98 or more becomes
  // the full unit, even above 1.
  const double v = value / unit;
  if (v >= 0 && v <= 0.02) return 0;
  if (v >= 0.23 && v <= 0.27) return 0.25 * unit;
  if (v >= 0.48 && v <= 0.52) return 0.5 * unit;
  if (v >= 0.73 && v <= 0.77) return 0.75 * unit;
  if (v >= 0.98) return unit;
  return value;
}

}  // namespace

// Only the record's colorID picks the row, so it must be set before the call; a number without a
// row leaves the record as it was. Name, model and the four values are replaced by the table's,
// whatever the file gave.
void VKQuarkSetBuiltInColor(VKColorDataRec *color, int32_t version) {
  struct BuiltIn {
    int32_t number;
    const char *name;
    int32_t model;
    double values[4];
    int32_t kind;
    uint32_t flags;
  };
  static const BuiltIn kBuiltIns[] = {
      {0, "Paper", 1, {0, 0, 0, 0}, 1, kSwatch | kEditable},
      {1, "Black", 1, {0, 0, 0, 100}, 2, kSwatch},
      {5, "C=100 M=0 Y=0 K=0", 1, {100, 0, 0, 0}, 0, kSwatch | kEditable | kRemovable | 0x8},
      {6, "C=0 M=100 Y=0 K=0", 1, {0, 100, 0, 0}, 0, kSwatch | kEditable | kRemovable | 0x10},
      {7, "C=0 M=0 Y=100 K=0", 1, {0, 0, 100, 0}, 0, kSwatch | kEditable | kRemovable | 0x20},
      {8,
       "Registration",
       2,
       {100, 100, 100, 100},
       3,
       kSwatch | kEditable | kVKColorRecordRegistration},
  };
  for (const BuiltIn &builtIn : kBuiltIns) {
    if (builtIn.number != color->colorID) continue;
    color->Name = VKRef<VKString>::adopt(new VKString(builtIn.name));
    color->Model = builtIn.model;
    color->Space = 1;
    color->colorValueCount = 4;
    for (int index = 0; index < 4; ++index) color->ColorValue[index] = builtIn.values[index];
    color->swatchSubKind = builtIn.kind;
    // Flags left by earlier steps are cleared before the row's own are added; without this a Black
    // already marked editable would stay so. The mask 0x38 covers the 0x8, 0x10 and 0x20 of
    // colours 5 to 7.
    color->flags &=
        ~(kEditable | kRemovable | kVKColorRecordSpotInkAlias | kVKColorRecordRegistration | 0x38u);
    color->flags |= builtIn.flags;
    if (version >= 1792) {
      if (builtIn.number == 0) color->flags |= kVKColorRecordPaper;
      if (builtIn.number == 1) color->flags |= kVKColorRecordBlack;
      if (builtIn.number == 8) color->flags &= ~kEditable;
    }
    if (builtIn.number == 0 || builtIn.kind == 0) color->auxID2 = 0;
    color->AlternateSpace = kVKReaderSwatchAlternateSpace;
    return;
  }
}

void VKQuarkApplyColorCode(VKColorDataRec *rec, uint32_t code, const QuarkColorCodeTable &table) {
  // The first row that lists the code wins. A code found in no row still gets the unknown row's
  // space, library and marks, but returns below before the colour values are rescaled.
  const QuarkColorCodeRow *row = &table.unknown;
  for (size_t index = 0; index < table.rowCount; ++index) {
    if (VKQuarkCodeIn(code, table.rows[index].codes)) {
      row = &table.rows[index];
      break;
    }
  }
  rec->Space = row->space;
  rec->colorValueCount = row->space == 1 ? 4 : 3;
  if (row->library >= 0) rec->spotLibraryKind = row->library;
  if (row->libraryId != 0) rec->SwatchCreatorID = row->libraryId;
  if ((row->marks & kVKQuarkColorSpot) != 0) {
    rec->flags |= kVKColorRecordSpotInkAlias;
    rec->Model = 0;
  }
  if ((row->marks & kVKQuarkColorProcess) != 0) {
    rec->flags &= ~kVKColorRecordSpotInkAlias;
    rec->Model = 1;
  }
  if ((row->marks & kVKQuarkColorLibrary) != 0) rec->flags |= kVKColorRecordBuiltInLibrary;
  if (row == &table.unknown) return;
  // The second and third values go from percent to a signed range: 0 gives -128, 50 gives 0 and
  // 100 gives 128. The first stays as it is.
  if (code == VKQuarkColorCode("QLAB")) {
    for (int index = 1; index < 3; ++index)
      rec->ColorValue[index] = rec->ColorValue[index] / 100 * 256 - 128;
  } else if (code == VKQuarkColorCode("QRGB")) {
    if ((rec->flags & kVKColorRecordRegistration) == 0) {
      for (int index = 0; index < 3; ++index)
        rec->ColorValue[index] = rec->ColorValue[index] / 100 * 255;
    }
  } else if (code == VKQuarkColorCode("QHSB")) {
    if (table.marksHSB) rec->flags |= kVKColorRecordConvertToHsb;
    const double hsb[3] = {rec->ColorValue[0], rec->ColorValue[1], rec->ColorValue[2]};
    VKHSBToRGB(hsb, &rec->ColorValue[0], &rec->ColorValue[1], &rec->ColorValue[2]);
  }
}

bool VKQuarkIsBuiltInColorNumber(int32_t number) {
  return number == 0 || number == 1 || (number >= 5 && number <= 8);
}

// The result keeps its leading blank: "185 CV" gives " CV", three characters, so a caller that
// cuts by its size removes the blank too. Text without a blank gives an empty string.
std::string VKQuarkLastWord(const std::string &text) {
  const size_t blank = text.rfind(' ');
  return blank == std::string::npos ? std::string() : text.substr(blank);
}

bool VKQuarkHasPrefix(const std::string &text, const char *prefix) {
  return VKHasPrefix(text.c_str(), prefix, true);
}

// Stores the name without its library prefix as the spot key, replacing a key set earlier. Unnamed
// colours, kinds outside 3 to 14 and names with no listed prefix are left alone.
void QuarkSwatchReader::addColorLibraryPrefix(VKColorData *color) {
  if (color == nullptr) return;
  VKColorDataRec &rec = color->record;
  if (!rec.Name || rec.spotLibraryKind < 3 || rec.spotLibraryKind > 14) return;
  const std::string name = rec.Name.get()->cString();
  // The order matters: the first entry starts with the whole of the second, so the longer one has
  // to be tried first or its names would be cut by the shorter one's rule.
  static const char *const kPrefixes[] = {"PANTONE S ", "PANTONE ",  "TOYO ",
                                          "DIC ",       "TRUMATCH ", "FOCOLTONE "};
  for (const char *prefix : kPrefixes) {
    if (!VKQuarkHasPrefix(name, prefix)) continue;
    std::string rest = name.substr(std::strlen(prefix));
    // Only this prefix also drops a trailing word: a rest of 185 CV becomes 185 and the key
    // NAM=185, while a rest of one word stays whole.
    if (std::strcmp(prefix, "PANTONE ") == 0)
      rest.resize(rest.size() - VKQuarkLastWord(rest).size());
    rec.spotColorKey = VKRef<VKString>::adopt(new VKString(("NAM=" + rest).c_str()));
    return;
  }
}

// Bit 30 clear means spot and set means process, applied only with setsModel. Bit 29 sets 0x20000,
// and a record with that flag, from here or from before, does not gain the editable and removable
// flags.
void VKQuarkApplyColorFlags(VKColorDataRec *rec, uint32_t flags, bool setsModel) {
  const auto bit = [flags](int index) { return (flags >> index & 1) != 0; };
  rec->flags |= kVKColorRecordVisible;
  rec->modeBits = bit(23) ? 1u : 0u;
  if (setsModel) {
    if (!bit(30)) {
      rec->flags |= kVKColorRecordSpotInkAlias;
      rec->Model = 0;
    } else {
      rec->Model = 1;
    }
  }
  if (bit(29)) rec->flags |= 0x20000;
  if ((rec->flags & 0x20000) == 0)
    rec->flags |= kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
}

VKBinaryDict *QuarkSwatchReader::replaceSwatches() {
  auto *colors = new VKBinaryDict(64, 64);
  VKReleaseAndNull(&context_.model()->swatches);
  context_.model()->swatches = colors;
  return colors;
}

void QuarkSwatchReader::readColorTable1() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  // The list is replaced before the record is checked, so a missing or too short record leaves the
  // model with an empty list, not with its former colours.
  VKBinaryDict *colors = replaceSwatches();
  if (!record || record.get()->length() < 2) return;
  const uint8_t *bytes = record.get()->bytes();
  const int64_t length = record.get()->length();
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // The count is a single byte, so at most 255 entries follow, the first at byte 34. An entry has
  // 50 fixed bytes and then its name; one that runs past the record ends the loop, and the colours
  // read before it stay.
  const int32_t count = bytes[1];
  int64_t offset = 34;
  for (int32_t entry = 0; entry < count; ++entry) {
    if (offset + 50 > length) break;
    const uint8_t *fixed = bytes + offset;
    const uint8_t *nameBytes = fixed + 50;
    const int64_t room = length - offset - 50;
    int64_t nameStart = 0;
    int64_t nameLength = 0;
    if (!little) {
      // Big-endian files put a length byte before the name, little-endian ones a zero after it.
      // Either way one byte beyond the characters is needed, so a length equal to room is refused.
      if (room < 1 || nameBytes[0] >= room) break;
      nameStart = 1;
      nameLength = nameBytes[0];
    } else {
      const void *end = room > 0 ? std::memchr(nameBytes, 0, static_cast<size_t>(room)) : nullptr;
      if (end == nullptr) break;
      nameLength = static_cast<const uint8_t *>(end) - nameBytes;
    }
    const int64_t next = offset + 50 + nameLength + 1;
    auto value16 = [&](int at) { return VKLoad16(fixed + at, VKByteOrderLittleIf(little)); };

    auto color = VKRef<VKColorData>::adopt(new VKColorData());
    VKColorDataRec &rec = color.get()->record;
    rec.colorID = fixed[0];
    rec.angle = fixed[1];
    const bool spot = fixed[37] == 0;
    if ((fixed[38] & 1) != 0) rec.flags |= 0x20000;
    std::string libraryNumber;
    for (int index = 0; index < 6; ++index) {
      const char c = static_cast<char>(fixed[42 + index]);
      if (c == 0) break;
      if (c != ' ') libraryNumber.push_back(c);
    }
    if (!libraryNumber.empty()) {
      rec.spotColorKey = VKRef<VKString>::adopt(new VKString(("NAM=" + libraryNumber).c_str()));
    }
    rec.Name = VKRef<VKString>::adopt(VKQuarkTextToString(context_.fileManager(),
                                                          &context_.document, nameBytes + nameStart,
                                                          nameLength, textEncoding_));
    rec.spotLibraryKind = fixed[35];
    rec.SwatchCreatorID = kVKReaderSwatchCreatorID;
    rec.AlternateSpace = kVKReaderSwatchAlternateSpace;

    // Built-in numbers ignore the entry's colour values and lose the name decoded above. They also
    // pass by the library handling, so no library code is set for them here.
    if (VKQuarkIsBuiltInColorNumber(rec.colorID)) {
      VKQuarkSetBuiltInColor(&rec, manager->formatVersion);
    } else {
      rec.flags |= kSwatch | kEditable | kRemovable;
      rec.Model = spot ? 0 : 1;
      if (spot) rec.flags |= kVKColorRecordSpotInkAlias;
      const int32_t kind = rec.spotLibraryKind;
      // Kinds 0 and 1 hold three 16-bit values from byte 2, the other kinds four from byte 8. Full
      // scale is 65535, which becomes 255 for kind 1 and 100 for the four-value kinds.
      if (kind == 0 || kind == 1) {
        double values[3];
        for (int index = 0; index < 3; ++index) values[index] = value16(2 + 2 * index) / 65535.0;
        rec.Space = 0;
        rec.colorValueCount = 3;
        if (kind == 0) {
          const double hsb[3] = {values[0] * 100, values[1] * 100, values[2] * 100};
          VKHSBToRGB(hsb, &rec.ColorValue[0], &rec.ColorValue[1], &rec.ColorValue[2]);
          rec.spotLibraryCode = static_cast<int32_t>(VKQuarkColorCode("QHSB"));
        } else {
          for (int index = 0; index < 3; ++index) rec.ColorValue[index] = values[index] * 255;
          rec.spotLibraryCode = static_cast<int32_t>(VKQuarkColorCode("QRGB"));
        }
      } else {
        rec.Space = 1;
        rec.colorValueCount = 4;
        for (int index = 0; index < 4; ++index)
          rec.ColorValue[index] = value16(8 + 2 * index) / 65535.0 * 100;
        struct LibraryKind {
          const char *code;
          int32_t libraryId;
          int mark;  // 0 none, 1 spot, 2 process, 3 library
        };
        LibraryKind library = {"QCMK", 0, 0};
        switch (kind) {
          case 4:
            library = {"Toy0", 31499, 1};
            break;
          case 5:
            library = {"Dic0", 31489, 1};
            break;
          case 6:
            library = {"Tru0", 31498, 2};
            break;
          case 7:
            library = {"Foc0", 31490, 2};
            break;
          case 8:
            library = {"PnPr", 31496, 3};
            break;
          case 9:
            library = {"PnPS", 31496, 3};
            break;
          case 10:
            library = {"PnUn", 31497, 3};
            break;
          case 3:
          case 11:
          case 12:
          case 13:
          case 14:
            library = {"PnCo", 31495, 3};
            break;
          default:
            break;
        }
        rec.spotLibraryCode = static_cast<int32_t>(VKQuarkColorCode(library.code));
        if (library.libraryId != 0) rec.SwatchCreatorID = library.libraryId;
        // Marks 1 and 2 overrule the spot or process choice made from byte 37; mark 3 leaves it
        // and only adds the library flag.
        if (library.mark == 1) {
          rec.flags |= kVKColorRecordSpotInkAlias;
          rec.Model = 0;
        } else if (library.mark == 2) {
          rec.flags &= ~kVKColorRecordSpotInkAlias;
          rec.Model = 1;
        } else if (library.mark == 3) {
          rec.flags |= kVKColorRecordBuiltInLibrary;
        }
      }
      addColorLibraryPrefix(color.get());
      VKNormalizeSpotColorName(&rec);
    }
    colors->setObjectForKey(color.get(), rec.colorID, 0, 0);
    // Entries start at even offsets: with a name of four characters, the entry at 34 ends at 89,
    // so the next one is at 90.
    offset = (next + 1) / 2 * 2;
  }
}

// Length and stop count are checked on a copy before the first write, so a refused record keeps
// its bytes. An accepted one must not be passed in again: its angle is by then a float, which a
// second pass would treat as fixed point.
int32_t QuarkSwatchReader::readColorBlendHeader(uint8_t *bytes, int64_t length) const {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr || bytes == nullptr || length < 46) return 0;
  auto swap32At = [&](int64_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes + at, 4);
    manager->swaps.swap32ForVersion(&value);
    std::memcpy(bytes + at, &value, 4);
    return value;
  };
  auto swap16At = [&](int64_t at) {
    uint16_t value = 0;
    std::memcpy(&value, bytes + at, 2);
    manager->swaps.swap16ForVersion(&value);
    std::memcpy(bytes + at, &value, 2);
  };
  uint32_t count = 0;
  std::memcpy(&count, bytes + 42, 4);
  manager->swaps.swap32ForVersion(&count);
  const int64_t stops = (length - 46) / 32;
  if (stops <= 1 || static_cast<int64_t>(count) != stops) return 0;
  swap32At(0);
  swap32At(4);
  const uint32_t angleWord = swap32At(8);
  // The angle has 24 fraction bits: 0x5A000000 is 90. The word is replaced by a float, the form
  // buildColorBlend reads at byte 8.
  const float angle = static_cast<float>(angleWord / 16777216.0);
  std::memcpy(bytes + 8, &angle, 4);
  for (int64_t at = 12; at < 36; at += 4) swap32At(at);
  std::memmove(bytes + 38, bytes + 13, 4);
  swap32At(42);
  for (int64_t stop = 0; stop < stops; ++stop) {
    const int64_t base = 46 + 32 * stop;
    for (int64_t at : {0, 4, 8, 28}) swap32At(base + at);
    for (int64_t at : {12, 14, 16, 18, 20, 22, 24, 26}) swap16At(base + at);
  }
  return 1;
}

int32_t QuarkSwatchReader::swapBlendEntry(uint8_t *entry, int64_t length) const {
  // An item's blend entry holds a blend record of the same layout as a
  // blend colour's.
  return readColorBlendHeader(entry, length);
}

// blend must be in host order with a count that fits its bytes, since no length is passed to check
// it against. Tints made for the stops are added to the model's swatches, but filing color itself
// is left to the caller.
void QuarkSwatchReader::buildColorBlend(VKColorData *color, const uint8_t *blend) {
  if (color == nullptr || blend == nullptr) return;
  VKColorDataRec &rec = color->record;
  int32_t type = 0;
  uint32_t count = 0;
  std::memcpy(&type, blend + 4, 4);
  std::memcpy(&count, blend + 42, 4);
  rec.flags |= kVKColorRecordGradient | 0x8000;
  rec.swatchKind = 5;
  // isRadial for item blends makes the same test, and findMatchingGradient compares its result
  // with Type, so the two have to change together.
  const bool radial = type == 3 || (type >= 27673 && type <= 27676);
  rec.Type = radial ? 2 : 1;
  rec.gradientValue = quarkHostOrder::real32(blend + 8);

  std::vector<const uint8_t *> stops;
  for (uint32_t index = 0; index < count && index < 4096; ++index)
    stops.push_back(blend + 46 + 32 * index);
  const int32_t version =
      context_.fileManager() != nullptr ? context_.fileManager()->formatVersion : 0;
  if (version >= 3072 && (type == 27673 || type == 27674)) std::reverse(stops.begin(), stops.end());

  rec.gradientStops = VKRef<VKArray>::adopt(new VKArray(static_cast<int64_t>(stops.size()), 2));
  VKBinaryDict *colors = context_.model()->swatches;
  for (const uint8_t *stop : stops) {
    int32_t first = 0;
    int32_t second = 0;
    uint16_t number = 0;
    std::memcpy(&first, stop + 4, 4);
    std::memcpy(&second, stop + 8, 4);
    std::memcpy(&number, stop + 12, 2);
    int32_t colorNumber = number;
    auto *base =
        colors != nullptr ? static_cast<VKColorData *>(colors->objectForKey(colorNumber)) : nullptr;
    const double firstPercent = VKQuarkFixedToDouble(first) * 100;
    const double secondPercent = VKQuarkFixedToDouble(second) * 100;
    // A stop uses the base colour itself if both shares equal the base's tint and alpha. Otherwise
    // it needs a tint colour: shares of 32768 and 65536 are 50 and 100 percent and give a tint of
    // 100 * 0.5 = 50. A base that is not in the list passes its number through.
    if (base != nullptr &&
        (firstPercent != base->record.tint || secondPercent != base->record.alpha)) {
      const double tint = secondPercent * VKQuarkFixedToDouble(first);
      VKColorData *match = nullptr;
      for (int64_t index = 0; index < colors->count(); ++index) {
        auto *candidate = static_cast<VKColorData *>(colors->objectAtIndex(index));
        if (candidate->record.baseColorID == colorNumber && candidate->record.tint == tint) {
          match = candidate;
          break;
        }
      }
      if (match == nullptr) {
        auto created = VKRef<VKColorData>::adopt(new VKColorData());
        VKColorDataRec &tinted = created.get()->record;
        tinted.colorID = VKNextObjectID(context_.model());
        tinted.baseColorID = colorNumber;
        tinted.Space = 1;
        tinted.Model = 1;
        tinted.SwatchCreatorID = kVKReaderSwatchCreatorID;
        tinted.flags = base->record.flags & (kSwatch | kEditable | kRemovable);
        tinted.swatchSubKind = 0;
        tinted.tint = tint;
        tinted.alpha = 100;
        if (colorNumber != 0) VKSetupTintColor(context_.model(), &tinted);
        colors->setObjectForKey(created.get(), tinted.colorID, 0, 0);
        match = created.get();
      }
      colorNumber = match->record.colorID;
    }
    auto gradientStop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
    gradientStop.get()->record.colorID = colorNumber;
    // Locations and midpoints are percentages in the record and fractions in the model: 26 becomes
    // 0.26 and then 0.25.
    gradientStop.get()->record.Location = snapQuarter(quarkHostOrder::real32(stop) / 100.0, 1.0);
    gradientStop.get()->record.Midpoint =
        snapQuarter(quarkHostOrder::real32(stop + 28) / 100.0, 1.0);
    gradientStop.get()->record.opacity = snapQuarter(secondPercent, 100.0) / 100.0;
    rec.gradientStops.get()->addObject(gradientStop.get());
  }
}

}  // namespace vkReader
