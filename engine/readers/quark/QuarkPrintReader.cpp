// The print settings of a project's last print job (a record from 1024, the
// header's print fields and the printer name record below), the document's
// print preference made from them, and the settings records the reader steps
// over.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKPrinterInfo.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPrintReader.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Reaches the end of the longest printer name: in files from version 2048 on, it starts at 216 and
// takes up to 80 two-byte units, ending at 376. The older layout, whose second name ends at 372,
// fits as well.
constexpr int64_t kPrintSettingsMinimum = 376;
// The widths must add up to the size handed to bitFieldWord: 32 bits here, 64 bits for the word 1
// layout.
constexpr const char *kSettingsWord0Layout =
    "1b,1b,1b,2b,1b,2b,1b,1b,2b,1b,1b,1b,1b,1b,1b,1b,3b,10b";
constexpr const char *kSettingsWord1Layout =
    "1b,1b,1b,1b,1b,1b,1b,2b,2b,2b,1b,1b,1b,2b,1b,1b,1b,1b,2b,2b,2b,1b,1b,1b,1b,3b,1b,12b,1b,1b,1b,"
    "1b,1b,1b,3b,7b";

// A bit-field word of a big-endian file brought into the little-endian
// layout, read as a little-endian number of size bytes.
uint64_t bitFieldWord(const uint8_t *bytes, int size, bool little, const char *layout) {
  // size may be at most 8, the room of this buffer and of the result.
  uint8_t converted[8] = {};
  if (little) {
    std::memcpy(converted, bytes, static_cast<size_t>(size));
  } else {
    VKConvertRecordLayout(bytes, converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                          layout);
  }
  uint64_t value = 0;
  // Starts at the last byte so that byte 0 ends up lowest: the bytes 01 00 00 80 give 0x80000001,
  // in which bitSet finds bits 0 and 31.
  for (int index = size - 1; index >= 0; --index) value = value << 8 | converted[index];
  return value;
}

bool bitSet(uint64_t word, int index) { return (word >> index & 1) != 0; }

// The text of a name field of fixed room: length-prefixed in "MM" files,
// NUL-terminated otherwise, cut at room - 1 bytes.
VKRef<VKString> fixedName(const uint8_t *bytes, int64_t room, bool little) {
  int64_t start = 0;
  int64_t count = 0;
  if (!little) {
    start = 1;
    // A length byte beyond the field is cut: with a room of 80, a stored 200 becomes 78 and the
    // text ends at byte 78 of the field.
    count = std::min<int64_t>(bytes[0], room - 2);
  } else {
    while (count < room - 1 && bytes[count] != 0) ++count;
  }
  return VKRef<VKString>::adopt(new VKString(reinterpret_cast<const char *>(bytes + start), count));
}

// The header's version-3 print fields copied into the printer settings:
// header bit -> printer flag bit.
struct FlagCopy {
  int headerBit;
  int printerBit;
};

// Sets the target bit but never clears it, so a 0 in the header leaves whatever the flags already
// held. The 64-bit one is needed because targets go up to bit 38.
void copyBit(uint64_t *flags, int32_t word, int from, int to) {
  if ((static_cast<uint32_t>(word) >> from & 1) != 0) flags[0] |= 1ull << to;
}

}  // namespace

// Reads the record at the manager's current position. A missing or short record leaves printer_ as
// it was; otherwise the fields go into printer_, from which readPrintPreferences later builds the
// preference.
void QuarkPrintReader::readPrintSettings() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->length() < kPrintSettingsMinimum) return;
  // Fields from 376 on count as 0 when the record ends before them.
  std::vector<uint8_t> bytes(std::max<size_t>(static_cast<size_t>(record.get()->length()), 480), 0);
  std::memcpy(bytes.data(), record.get()->bytes(), static_cast<size_t>(record.get()->length()));
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const int32_t version = manager->formatVersion;

  const uint64_t word0 = bitFieldWord(bytes.data(), 4, little, kSettingsWord0Layout);
  const uint64_t word1 = bitFieldWord(bytes.data() + 8, 8, little, kSettingsWord1Layout);
  const auto paperIndex =
      static_cast<int16_t>(VKLoad16(bytes.data() + 16, VKByteOrderLittleIf(little)));
  const uint16_t resolution = VKLoad16(bytes.data() + 18, VKByteOrderLittleIf(little));
  // The scale is stored as a reciprocal in 65536ths and rounded to three decimals below: 131072
  // gives 0.5, and 98304 gives 0.667.
  const auto divisor =
      static_cast<int32_t>(VKLoad32(bytes.data() + 48, VKByteOrderLittleIf(little)));

  // An existing printer object is reused, so flags and fields not assigned here keep their earlier
  // values.
  if (!printer_) printer_ = VKRef<VKQuarkPrinter>::adopt(new VKQuarkPrinter());
  VKQuarkPrinter *settings = printer_.get();
  uint64_t flags = settings->printerFlags;
  auto setBit = [&flags](int index, bool on) {
    flags = on ? flags | 1ull << index : flags & ~(1ull << index);
  };
  // Bit 11 ends up set when word 0 bit 1 is clear, whatever the paper index, and also when that
  // bit is set but the paper index is 0.
  setBit(11, !bitSet(word0, 1) ? true : paperIndex == 0);
  // The flags are stored before setColorMode and loaded again after it, so that the local copy
  // cannot overwrite a change the call makes to them.
  settings->printerFlags = flags;
  if (bitSet(word0, 0)) {
    // Bit 12 wins over bit 13, and with neither set the mode is 3 again. Mode 2 therefore needs
    // bit 13 set and bit 12 clear.
    settings->setColorMode(bitSet(word0, 12) ? 3 : bitSet(word0, 13) ? 2 : 3);
  } else {
    settings->setColorMode(bitSet(word1, 14) ? 1 : 0);
  }
  flags = settings->printerFlags;
  setBit(1, bitSet(word0, 16));
  setBit(2, bitSet(word1, 3));
  // Stored inverted: a set bit 31 clears printer flag 17.
  setBit(17, !bitSet(word1, 31));
  settings->printerFlags = flags;

  settings->paperIndex = paperIndex;
  settings->resolution = resolution;
  // A divisor of 0 gives no usable scale: the scale stays as it was.
  if (divisor != 0) settings->scale = std::trunc(65536.0 / divisor * 1000 + 0.5) / 1000;

  if (version >= 2048) {
    uint32_t length = VKLoad32(bytes.data() + 212, VKByteOrderLittleIf(little));
    // The length counts 16-bit units, not bytes. The cap of 80 keeps the loop from running into
    // the second name at 376.
    length = std::min<uint32_t>(length, 80);
    std::u16string name;
    for (uint32_t index = 0; index < length; ++index) {
      name.push_back(static_cast<char16_t>(
          VKLoad16(bytes.data() + 216 + 2 * index, VKByteOrderLittleIf(little))));
    }
    settings->printerName =
        VKRef<VKString>::adopt(new VKString(name.data(), static_cast<int64_t>(name.size())));
    // In a record of just 376 bytes this field lies wholly in the zero padding, which gives an
    // empty name.
    settings->ppdName = fixedName(bytes.data() + 376, 80, little);
  } else {
    settings->printerName = fixedName(bytes.data() + 212, 80, little);
    settings->ppdName = fixedName(bytes.data() + 292, 80, little);
  }
}

// Takes two consecutive records, the first stepped over and the second holding the printer name,
// and gets the other settings from the header. The two reads must stay in this order.
void QuarkPrintReader::readPrintSettingsBefore1024() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  manager->readDataRecord(nullptr);
  if (!printer_) printer_ = VKRef<VKQuarkPrinter>::adopt(new VKQuarkPrinter());
  VKQuarkPrinter *settings = printer_.get();
  settings->scale = 1.0;

  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  // With no record or an empty one, the earlier printer name stays.
  if (record && record.get()->length() > 0) {
    const uint8_t *bytes = record.get()->bytes();
    const int64_t length = record.get()->length();
    int64_t start = 0;
    int64_t count = 0;
    if (manager->byteOrder != kVKQuarkLittleEndian) {
      start = 1;
      // The length byte cannot reach past the record: a stored 20 in an 11-byte record gives 10
      // characters.
      count = std::min<int64_t>(bytes[0], length - 1);
    } else {
      // Without a NUL the whole record is the name.
      const void *end = std::memchr(bytes, 0, static_cast<size_t>(length));
      count = end != nullptr ? static_cast<const uint8_t *>(end) - bytes : length;
    }
    settings->printerName = VKRef<VKString>::adopt(VKQuarkTextToString(
        context_.fileManager(), &context_.document, bytes + start, count, textEncoding_));
  }

  uint64_t flags = settings->printerFlags;
  const int32_t word28 = static_cast<uint16_t>(manager->header16(28));
  static const FlagCopy kWord28[] = {{2, 6}, {3, 5},  {4, 4}, {5, 7}, {6, 8},
                                     {7, 2}, {8, 10}, {9, 1}, {14, 3}};
  // For example, a header word of 0x0204 has bits 2 and 9 set, which set printer bits 6 and 1.
  for (const FlagCopy &copy : kWord28) copyBit(&flags, word28, copy.headerBit, copy.printerBit);
  // Header bit 11 works the other way round: printer bit 9 is set when it is clear.
  if ((word28 >> 11 & 1) == 0) flags |= 1ull << 9;
  settings->settingValues[0] = word28 >> 12 & 1;
  settings->paperIndex = manager->header8(30);
  settings->settings[0] = VKQuarkFixedToDouble(manager->header32(32));
  settings->resolution = manager->header16(36);
  // Four 4-byte fixed-point numbers at 38, 42, 46 and 50 go to slots 1 to 4; slots 0 and 5 come
  // from 32 and 96.
  for (int index = 0; index < 4; ++index)
    settings->settings[1 + index] = VKQuarkFixedToDouble(manager->header32(38 + 4 * index));
  const int32_t word56 = static_cast<uint16_t>(manager->header16(56));
  copyBit(&flags, word56, 0, 38);
  flags &= ~(1ull << 34);
  copyBit(&flags, word56, 1, 33);
  settings->settingValues[1] = manager->header8(60);
  const int32_t byte62 = manager->header8(62);
  copyBit(&flags, byte62, 0, 18);
  copyBit(&flags, byte62, 1, 19);
  settings->settings[5] = VKQuarkFixedToDouble(manager->header32(96));
  settings->printerFlags = flags;
}

// Run this after the print settings have been read. It resets the preference to the defaults each
// time, and with no printer_ those defaults stand.
void QuarkPrintReader::readPrintPreferences() {
  if (!printPreference_)
    printPreference_ = VKRef<VKPrintPreference>::adopt(new VKPrintPreference());
  VKInitPrintPreferenceDefaults(context_.model(), printPreference_.get());
  VKPrintPreferenceRec &preference = printPreference_.get()->record;
  if (!printer_) return;
  const VKQuarkPrinter *settings = printer_.get();
  const uint64_t flags = settings->printerFlags;
  preference.codes[kQuarkPrintCodeResolution] = static_cast<int32_t>(settings->resolution);
  const bool separations = (flags & kQuarkPrinterSeparations) != 0;
  preference.codes[kQuarkPrintCodeSeparations] = separations ? 1 : 0;
  // Indexed by colorMode(), which must stay within 0 to 3. Modes 0 and 1 both give gray output.
  static const int32_t kOutputByMode[] = {
      kQuarkColorOutputCompositeGray, kQuarkColorOutputCompositeGray, kQuarkColorOutputCompositeRGB,
      kQuarkColorOutputCompositeCMYK};
  // Separations take precedence over the colour mode.
  preference.codes[kQuarkPrintCodeColorOutput] =
      separations ? kQuarkColorOutputSeparations : kOutputByMode[settings->colorMode()];
  if ((flags & kQuarkPrinterSpreads) != 0) {
    preference.flags |= kVKPrintSpreads;
  } else {
    // Cleared explicitly, since the defaults may have set it.
    preference.flags &= ~static_cast<uint32_t>(kVKPrintSpreads);
  }
  // A factor becomes a percentage: 0.5 gives 50.
  preference.ScaleWidth = 100 * settings->scale;
  const bool deviceIndependent = (flags & kQuarkPrinterDeviceIndependent) != 0;
  preference.codes[kQuarkPrintCodeDeviceIndependent] = deviceIndependent ? 1 : 0;
  preference.PrintPageOrientation = (flags & kQuarkPrinterLandscape) != 0 ? 1 : 0;
  preference.codes[kQuarkPrintCodeRegistrationMarks] = settings->marksFlags >> 7 & 1;
  preference.values[kQuarkPrintValueBleedTop] = settings->bleedTop;
  preference.values[kQuarkPrintValueBleedBottom] = settings->bleedBottom;
  preference.values[kQuarkPrintValueBleedInside] = settings->bleedInside;
  preference.values[kQuarkPrintValueBleedOutside] = settings->bleedOutside;

  if (!settings->printerName) return;
  preference.strings[kQuarkPrintStringPrinter] =
      VKRef<VKString>::adopt(new VKString(settings->printerName.get()));
  // The paper index counts from 1, so anything lower selects no paper and the default paper size
  // stays.
  if (deviceIndependent || settings->paperIndex < 1) return;
  // The process-wide printer list, loaded on first use; none when the
  // printing services give no list.
  const std::vector<VKPrinterInfo> *printers = VKBuildPrinterList();
  if (printers == nullptr) return;
  for (const VKPrinterInfo &info : *printers) {
    if (!VKHasPrefix(info.name.c_str(), settings->printerName.get()->cString(), true)) continue;
    const auto index = static_cast<size_t>(settings->paperIndex - 1);
    // Index 3 needs a printer with at least three paper names. Even when the list is too short,
    // the search ends at this first matching printer.
    if (index < info.paperNames.size()) {
      preference.strings[kQuarkPrintStringPaperSize] =
          VKRef<VKString>::adopt(new VKString(info.paperNames[index].c_str()));
    }
    break;
  }
}

void QuarkPrintReader::skipSettingsRecords() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  // Kept so that, once the records are walked, a failure among these unused settings does not
  // count against the rest of the import.
  const int32_t failed = manager->readFailed;
  const int32_t version = manager->formatVersion;
  if (version < 2560) {
    VKData *raw = nullptr;
    manager->readDataRecord(&raw);
    auto record = VKRef<VKData>::adopt(raw);
    int64_t count = 0;
    // The count sits in the first four bytes; a record of four bytes or fewer counts as 0.
    if (record && record.get()->length() > 4) {
      count = static_cast<int32_t>(VKLoad32(
          record.get()->bytes(), VKByteOrderLittleIf(manager->byteOrder == kVKQuarkLittleEndian)));
    }
    // Every record starts with its 4-byte length: no more records than the
    // file holds, whatever the count says (a read past the end in recovery
    // leaves the position where it is).
    count = std::min<int64_t>(count, manager->fileLength / 4);
    // A negative count, or a failure already noted on entry, steps over nothing.
    while (count > 0 && manager->filePosition < manager->fileLength && manager->readFailed == 0) {
      manager->readDataRecord(nullptr);
      --count;
    }
  } else {
    const int32_t count = manager->read32();
    // A count outside 1 to 100 is not taken as a list, and no entries are read.
    if (count > 100 || count < 1) return;
    std::vector<std::pair<int16_t, int16_t>> entries;
    // All the 4-byte entries come before the first data block, so they are collected first and
    // their blocks stepped over afterwards in the same order.
    for (int32_t index = 0; index < count; ++index) {
      const int16_t first = manager->read16();
      const int16_t kind = manager->read16();
      entries.emplace_back(first, kind);
    }
    // Blocks carry no length that is read here, so the size comes from the kind and version alone.
    // One wrong size would shift every later read.
    for (const auto &[first, kind] : entries) {
      switch (kind) {
        case -1: {
          manager->readBytes(nullptr, 4);
          const int32_t value = manager->read32();
          // The last four bytes are there when both numbers are nonzero, so this block takes 8 or
          // 12 bytes.
          if (first != 0 && value != 0) manager->readBytes(nullptr, 4);
          break;
        }
        case 0:
        case 5:
          manager->readBytes(nullptr, 192);
          break;
        case 3:
          manager->readBytes(nullptr, version < 3328 ? 248 : 284);
          break;
        case 4:
          manager->readBytes(nullptr, 340);
          break;
        case 7:
          manager->readBytes(nullptr, version >= 3840 ? 380 : 192);
          break;
        // Other kinds are taken to have no block, and the position stays put.
        default:
          break;
      }
    }
  }
  manager->readFailed = failed;
}

}  // namespace vkReader
