// The colour table of projects from format 1792: a run of fields read
// through the block chain, with library codes, encoded values, mixed inks and
// colour blends.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/readers/quark/QuarkColorTables.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkSwatchReader.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

// Reads a run of colour entries field by field and stores the colours it builds under their
// numbers in the dictionary that replaceSwatches returns. Fields are consumed in order even when
// unused, because only the read position tells where the next entry starts. An ordinary colour
// gets a provisional library kind from firstTableLibrary, then values from its library text,
// either by name or by VKQuarkDecodeColorValues, then the settings of kSecondTable, and a last
// step settles colours still in space 0. Built-in and mixed-ink colours leave that path early. The
// decoder also serves the reader of the older colour table, hence its version argument.
bool bit(uint32_t word, int index) { return (word >> index & 1) != 0; }

// The second table of format 1792, by library code; a code no row covers
// gives CMYK of library kind 2.
const QuarkColorCodeRow kSecondTableRows[] = {
    {{"Dic0"}, 1, 5, 31489, kVKQuarkColorSpot},
    {{"Foc0"}, 1, 7, 31490, kVKQuarkColorProcess},
    {{"Tru0"}, 1, 6, 31498, kVKQuarkColorProcess},
    {{"Toy0"}, 1, 4, 31499, kVKQuarkColorSpot},
    {{"QWN1"}, 0, 23, 7937, kVKQuarkColorProcess},
    {{"QWS1"}, 0, 23, 31488, kVKQuarkColorProcess},
    {{"QLAB"}, 2, 16, 0, 0},
    {{"QRGB"}, 0, 1, 0, 0},
    {{"QHSB"}, 0, 0, 0, 0},
    {{"ToCF"}, 2, 4, 31518, kVKQuarkColorSpot},
    {{"PnHx"}, 1, 3, 0, kVKQuarkColorLibrary},
    {{"PnBC"}, 1, 3, 31488, kVKQuarkColorLibrary},
    {{"PnPE", "PnPr"}, 1, 3, 31501, kVKQuarkColorLibrary},
    {{"PnMt"}, 1, 3, 31503, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PnPU"}, 1, 3, 31519, kVKQuarkColorLibrary},
    {{"PpCC"}, 1, 3, 31520, kVKQuarkColorLibrary | kVKQuarkColorProcess},
    {{"PpCU"}, 1, 3, 31521, kVKQuarkColorLibrary | kVKQuarkColorProcess},
    {{"PpBC"}, 1, 3, 31522, kVKQuarkColorLibrary},
    {{"PpBU"}, 1, 3, 31523, kVKQuarkColorLibrary},
    {{"PNGO", "PnGU"}, 2, 3, 31488, kVKQuarkColorLibrary},
    {{"PnSc"}, 2, 3, 31500, kVKQuarkColorLibrary},
    {{"PnSu"}, 2, 3, 31502, kVKQuarkColorLibrary},
    {{"PnMC"}, 2, 3, 31510, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PnCE"}, 2, 3, 31515, kVKQuarkColorLibrary | kVKQuarkColorProcess},
    {{"PnHC", "PnHS", "PnHU"}, 2, 3, 31516, kVKQuarkColorLibrary},
    {{"PnPS"}, 2, 3, 31516, kVKQuarkColorLibrary | kVKQuarkColorProcess},
    {{"PnEc", "PnFd", "PnNo", "PnPo"}, 2, 3, 31516, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PNCU"}, 2, 3, 31517, kVKQuarkColorLibrary | kVKQuarkColorProcess},
    {{"PnAC", "PpNC"}, 2, 3, 31524, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PnAU", "PpNU"}, 2, 3, 31525, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PpPC"}, 2, 3, 31526, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PpSC", "PnCo"}, 2, 3, 31527, kVKQuarkColorLibrary},
    {{"PnMh", "PnMo", "PnMq", "PnMz"}, 2, 3, 31527, kVKQuarkColorLibrary | kVKQuarkColorSpot},
    {{"PpSU", "PnUn"}, 2, 3, 31528, kVKQuarkColorLibrary},
    {{"PnMH", "PnMO", "PnMQ", "PnMZ"}, 2, 3, 31528, kVKQuarkColorLibrary | kVKQuarkColorSpot},
};
// The fallback row shows how to read the columns: space 1 and library kind 2. The Dic0 row is thus
// space 1 with library kind 5, the same kind that firstTableLibrary gives for that code.
const QuarkColorCodeTable kSecondTable = {
    kSecondTableRows, std::size(kSecondTableRows), {{}, 1, 2, 0, 0}, true};

// colorLibrary by library code (the first table of format 1792); sets the
// library flag where the table marks it.
int32_t firstTableLibrary(uint32_t code, VKColorDataRec *rec) {
  struct Row {
    std::initializer_list<const char *> codes;
    int32_t library;
    bool mark;
  };
  static const Row kRows[] = {
      {{"QHSB"}, 0, false},
      {{"QRGB"}, 1, false},
      {{"QWN1", "QWS1"}, 23, false},
      {{"QCMK"}, 2, false},
      {{"Toy0", "ToCF"}, 4, false},
      {{"Dic0"}, 5, false},
      {{"Tru0"}, 6, false},
      {{"Foc0"}, 7, false},
      {{"PnPr"}, 8, true},
      {{"PnPS", "PnUn"}, 10, true},
      {{"QLAB"}, 16, false},
      {{"PnHU"}, 21, true},
      {{"PnHC", "PnHx"}, 22, true},
      {{"PnAC", "PnBC", "PpBC", "PpCC", "PnMC", "PpNC", "PpPC", "PpSC", "PnCE",
        "PnPE", "PnMH", "PNGO", "PnMO", "PnMQ", "PnHS", "PnAU", "PpBU", "PNCU",
        "PpCU", "PnGU", "PpNU", "PnPU", "PpSU", "PnMZ", "PnEc", "PnSc", "PnFd",
        "PnMh", "PnCo", "PnMo", "PnNo", "PnPo", "PnMq", "PnMt", "PnSu", "PnMz"},
       3,
       true},
  };
  // The first row that holds the code wins, so a code should stand in one row only. The flag is
  // added to those already in the record, and an unmarked row clears nothing.
  for (const Row &row : kRows) {
    if (!VKQuarkCodeIn(code, row.codes)) continue;
    if (row.mark) rec->flags |= kVKColorRecordBuiltInLibrary;
    return row.library;
  }
  // Codes in no row, including the 0 of entries that carry no code, share kind 23 with QWN1 and
  // QWS1. This is provisional: the fallback of kSecondTable or the space 0 step of readColorTable3
  // can still change it.
  return 23;
}

// Keeps the component count in step with the space: four for space 1 (CMYK), three for the others.
// ColorValue is not touched, so values may be written before or after the call.
void setSpace(VKColorDataRec *rec, int32_t space) {
  rec->Space = space;
  rec->colorValueCount = space == 1 ? 4 : 3;
}

// Accepts digits and capital letters only; a lower-case letter gives -1 like any other character,
// and callers must test for that before using the number.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes up to four values from the text after its four-character code and returns how many it
// found; slots beyond that count are left as the caller set them. A value is up to three base-64
// digits, each the character minus 63, or is ended sooner by one of the marks below. "QCMK#!!!"
// gives 100, 0, 0, 0 and returns 4. Text of four characters or fewer returns 0.
int VKQuarkDecodeColorValues(const std::string &text, int32_t version, double values[4]) {
  int count = 0;
  size_t position = 4;
  while (count < 4 && position < text.size()) {
    uint32_t value = 0;
    int read = 0;  // characters of the current value read
    bool done = false;
    while (!done && position < text.size()) {
      const char c = text[position++];
      switch (c) {
        // This mark and the next stand for the two ends of the range and replace any digits read
        // before them in the same value.
        case '!':
          value = 0;
          done = true;
          break;
        case '#':
          value = 65535;
          done = true;
          break;
        case '%':
          // Alone, the mark means half, 32768. After digits it means their complement: "@%" has
          // the digit 1 and gives 65535. The mask matters for "?%", where 65536 - 0 has to wrap to
          // 0.
          value = read == 0 ? 32768 : (65536 - value) & 0xFFFF;
          done = true;
          break;
        case '$':
          // Ends a value of fewer than three digits, keeping what has been read; with no digits
          // before it the value is 0.
          done = true;
          break;
        default:
          value = (value * 64 + static_cast<uint32_t>(static_cast<uint8_t>(c) - 63)) & 0xFFFF;
          if (++read == 3) done = true;
          break;
      }
    }
    if (!done && read == 0) break;
    const double percent = value / 65535.0 * 100;
    // From version 1792 percentages are rounded to one decimal, so 21845 gives 33.3; earlier
    // versions keep the full quotient.
    values[count++] = version >= 1792 ? std::round(value / 65535.0 * 1000) / 10 : percent;
  }
  return count;
}

void QuarkSwatchReader::readColorTable3() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const int32_t version = manager->formatVersion;
  VKBinaryDict *colors = replaceSwatches();
  // A count is used only when its entries could fit in the file.
  auto plausible = [manager](int64_t count, int64_t size) {
    // The product is formed in 64 bits, so a large 32-bit count cannot overflow it. Negative
    // counts are refused too.
    return count >= 0 && count * size <= manager->fileLength;
  };
  manager->readBytes(nullptr, 4);
  const int32_t aliases = manager->read32();
  // Returning here or at the next two checks leaves the dictionary from replaceSwatches without
  // colours from this table, since no entry has been read yet.
  if (!plausible(aliases, 8)) return;
  manager->readBytes(nullptr, static_cast<int64_t>(aliases) * 8);
  manager->readBytes(nullptr, 4);
  const int32_t traps = manager->read32();
  if (!plausible(traps, 18)) return;
  manager->readBytes(nullptr, static_cast<int64_t>(traps) * 18);
  const int32_t count = manager->read32();
  if (!plausible(count, 8)) return;
  const bool big = manager->byteOrder == kVKQuarkBigEndian;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  auto readCode = [&]() {
    uint8_t bytes[4] = {};
    manager->readBytes(bytes, 4);
    // Puts the first character of the code in the top byte whatever the file's byte order, so that
    // the result can be compared with VKQuarkColorCode.
    if (!big) std::reverse(bytes, bytes + 4);
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  };

  for (int32_t entry = 0; entry < count && manager->readFailed == 0; ++entry) {
    auto color = VKRef<VKColorData>::adopt(new VKColorData());
    VKColorDataRec &rec = color.get()->record;
    rec.spotLibraryKind = -1;
    const int32_t number = static_cast<uint16_t>(manager->read16());
    const int32_t kind = manager->read32();
    if (kind == 0 || kind == 2) manager->readBytes(nullptr, 1);
    VKRef<VKString> name = VKRef<VKString>::adopt(version < 2048 && (kind == 1 || kind == 2)
                                                      ? manager->readCountedString()
                                                      : manager->readString());
    uint32_t flags = 0;
    uint32_t libraryCode = 0;
    uint32_t valueCode = 0;
    int32_t plate = 0;
    std::string libraryText;
    if (kind == 1) {
      manager->readBytes(nullptr, 38);
      const int32_t inks = manager->read32();
      // A count of -1 means that no ink list follows, and the fields after the list are absent
      // too. Such an entry keeps its codes and flags at 0.
      if (inks != -1) {
        // Each ink takes 4 + 2 + 2 + 4 + 20 = 32 bytes. With an implausible count the start of the
        // next entry is unknown, so the whole loop ends; colours stored so far stay.
        if (!plausible(inks, 32)) break;
        rec.mixedInks = VKRef<VKArray>::adopt(new VKArray(inks, 2));
        rec.spotLibraryKind = 17;
        rec.Space = 3;
        rec.Model = 3;
        for (int32_t ink = 0; ink < inks; ++ink) {
          manager->read32();
          const int32_t first = static_cast<uint16_t>(manager->read16());
          const int32_t second = static_cast<uint16_t>(manager->read16());
          const auto tint = static_cast<uint32_t>(manager->read32());
          manager->readBytes(nullptr, 20);
          auto info = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
          info.get()->record.mixedInkID = first;
          info.get()->record.inkID = second;
          // Scales the tint so that 65535 becomes 1.
          info.get()->record.tint = tint / 65535.0;
          rec.mixedInks.get()->addObject(info.get());
        }
        manager->readBytes(nullptr, 5);
        if (manager->read32() != 0) manager->read32();
      }
    } else if (kind == 2) {
      VKData *raw = nullptr;
      manager->readDataRecord(&raw);
      auto blend = VKRef<VKData>::adopt(raw);
      // The header has to be accepted before buildColorBlend reads the same bytes, as that call is
      // given no length. The fields after the record are skipped either way, which keeps the next
      // entry aligned.
      if (blend && readColorBlendHeader(blend.get()->bytes(), blend.get()->length())) {
        buildColorBlend(color.get(), blend.get()->bytes());
      }
      manager->readBytes(nullptr, 9);
      manager->readDataRecord(nullptr);
    } else {
      auto text = VKRef<VKString>::adopt(manager->readCountedString());
      if (text) libraryText = text.get()->cString();
      // The second string is not used but has to be read to reach the codes behind it.
      VKString *unused = manager->readCountedString();
      VKReleaseAndNull(&unused);
      libraryCode = readCode();
      valueCode = readCode();
      // The value code only feeds spotValues; the tables further down go by the library code.
      if (valueCode == 0) valueCode = libraryCode;
      uint8_t stored[4] = {};
      manager->readBytes(stored, 4);
      if (little) std::reverse(stored, stored + 4);
      uint8_t converted[4] = {};
      VKConvertRecordLayout(stored, converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                            "1W,5b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b");
      // The converted bytes are in little-endian order, so byte 0 supplies bits 0 to 7 and the bit
      // numbers tested below hold for both byte orders.
      flags = static_cast<uint32_t>(converted[0]) | static_cast<uint32_t>(converted[1]) << 8 |
              static_cast<uint32_t>(converted[2]) << 16 | static_cast<uint32_t>(converted[3]) << 24;
      manager->readBytes(nullptr, 24);
      plate = manager->read32();
      manager->readBytes(nullptr, 35);
      manager->readDataRecord(nullptr);
    }

    // Entries with bit 24 or 25 never become swatches. Their bytes are all consumed by now, so
    // skipping them is only a matter of going on. Kinds 1 and 2 have a flag word of 0 and cannot
    // end here.
    if (bit(flags, 25) || bit(flags, 24)) {
      const bool plateColor = bit(flags, 25) && bit(flags, 29) && !bit(flags, 21) &&
                              !bit(flags, 23) && !bit(flags, 24) && !bit(flags, 28) &&
                              !bit(flags, 30);
      static const char *const kPlateTexts[] = {"QCMK#!!!", "QCMK!#!!", "QCMK!!#!", "QCMK!!!#"};
      for (int index = 0; plateColor && index < 4; ++index) {
        // Text and plate number must agree: "QCMK!#!!" with plate 2 puts the entry's number in
        // slot 1.
        if (libraryText == kPlateTexts[index] && plate == index + 1) {
          processPlateColors_[index] = number;
          break;
        }
      }
      continue;
    }

    rec.Name = name ? name : VKRef<VKString>::adopt(new VKString(""));
    rec.colorID = number;
    rec.angle = 45;
    // Entries that got an ink list keep the 17 set with it; the others start from 2.
    if (kind != 1 || !rec.mixedInks) rec.spotLibraryKind = 2;
    rec.spotLibraryCode = static_cast<int32_t>(libraryCode);
    rec.spotValues[0] = static_cast<int32_t>(valueCode);
    rec.AlternateSpace = kVKReaderSwatchAlternateSpace;
    // A mixed-ink colour keeps its model.
    const bool mixed = rec.Space == 3;
    VKQuarkApplyColorFlags(&rec, flags, !mixed);
    rec.SwatchCreatorID = kVKReaderSwatchCreatorID;

    // Tested before the mixed-ink and library steps, so a built-in number decides the colour
    // whatever codes or text the entry holds.
    if (VKQuarkIsBuiltInColorNumber(number)) {
      VKQuarkSetBuiltInColor(&rec, version);
      colors->setObjectForKey(color.get(), number, 0, 0);
      continue;
    }
    if (mixed) {
      colors->setObjectForKey(color.get(), number, 0, 0);
      continue;
    }
    if ((rec.flags & kVKColorRecordSpotInkAlias) != 0) {
      // Plates 1, 2 and 3 give 5, 6 and 7, while 0 and 4 give 1. Any other plate leaves the 45 set
      // above.
      if (plate >= 1 && plate <= 3) rec.angle = 4 + plate;
      if (plate == 0 || plate == 4) rec.angle = 1;
    }
    rec.spotLibraryKind = firstTableLibrary(libraryCode, &rec);
    if (libraryCode == VKQuarkColorCode("QRGB") || libraryCode == VKQuarkColorCode("QWN1") ||
        libraryCode == VKQuarkColorCode("QWS1")) {
      if (number >= 2 && number <= 4) {
        setSpace(&rec, 0);
        // Numbers 2, 3 and 4 put 255 in the first, second and third component, so number 3 becomes
        // 0, 255, 0.
        for (int index = 0; index < 3; ++index)
          rec.ColorValue[index] = index == number - 2 ? 255 : 0;
      }
    }
    bool recognised = false;
    // The text needs more than its four-character prefix. It holds either a colour name after
    // "NAM=" or encoded values after a code.
    if (libraryText.size() > 4) {
      if (libraryText.compare(0, 4, "NAM=") == 0) {
        rec.spotColorKey = VKRef<VKString>::adopt(new VKString(libraryText.c_str()));
        setSpace(&rec, 0);
        recognised = VKNormalizeSpotColorName(&rec) != 0;
        if (!recognised) {
          // The name may spell the colour in hex: "NAM=#FF8000" gives 255, 128, 0 and the new name
          // "R=255 G=128 B=0". The character at index 4 is skipped unchecked, and the six digits
          // at 5 to 10 need a length of 11. If one of them is not a valid digit, name and values
          // stay as they are; a shorter text takes the grey branch.
          if (libraryCode == VKQuarkColorCode("QWS1") && libraryText.size() >= 11) {
            int rgb[3] = {};
            bool valid = true;
            for (int index = 0; index < 3; ++index) {
              const int high = hexValue(libraryText[5 + 2 * index]);
              const int low = hexValue(libraryText[6 + 2 * index]);
              valid = valid && high >= 0 && low >= 0;
              rgb[index] = high * 16 + low;
            }
            if (valid) {
              for (int index = 0; index < 3; ++index) rec.ColorValue[index] = rgb[index];
              const std::string rgbName = "R=" + std::to_string(rgb[0]) +
                                          " G=" + std::to_string(rgb[1]) +
                                          " B=" + std::to_string(rgb[2]);
              rec.Name = VKRef<VKString>::adopt(new VKString(rgbName.c_str()));
            }
          } else {
            // A library colour no library knows: 60 % grey, which the QRGB
            // row below brings to 153, 153, 153.
            libraryCode = VKQuarkColorCode("QRGB");
            rec.spotLibraryCode = static_cast<int32_t>(libraryCode);
            rec.spotLibraryKind = 1;
            for (int index = 0; index < 3; ++index) rec.ColorValue[index] = 60;
          }
        }
      } else {
        double values[4] = {};
        const int decoded = VKQuarkDecodeColorValues(libraryText, version, values);
        for (int index = 0; index < decoded; ++index) rec.ColorValue[index] = values[index];
        // Four values can only be CMYK. With fewer, the space is left to the library code.
        if (decoded == 4) setSpace(&rec, 1);
      }
    }
    // A recognised name already has its values, so the table must not be applied over them. For an
    // unknown name libraryCode was changed to QRGB above, and it is that row which is applied
    // here.
    if (!recognised) VKQuarkApplyColorCode(&rec, libraryCode, kSecondTable);
    // Catches recognised names, which skipped the table after being put in space 0, as well as
    // colours the table left there. The library code decides: QHSB, kind 0 in firstTableLibrary,
    // ends as 1, and a code such as PnMC turns to CMYK with kind 2.
    if (rec.Space == 0) {
      if (VKQuarkCodeIn(libraryCode, {"QWN1", "QWS1"})) {
        setSpace(&rec, 0);
        rec.spotLibraryKind = 23;
      } else if (libraryCode == VKQuarkColorCode("QLAB")) {
        setSpace(&rec, 2);
        rec.spotLibraryKind = 16;
      } else if (VKQuarkCodeIn(libraryCode, {"QRGB", "QHSB"})) {
        setSpace(&rec, 0);
        rec.spotLibraryKind = 1;
      } else {
        setSpace(&rec, 1);
        rec.spotLibraryKind = 2;
      }
    }
    colors->setObjectForKey(color.get(), number, 0, 0);
  }
}

}  // namespace vkReader
