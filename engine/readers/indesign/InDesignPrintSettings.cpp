// Print settings of InDesign documents: the print and booklet packets of
// the resources object, kept as read, their platform print record ('COCA',
// 'CRBN' or 'WIN ' blocks of the operating system's print system) that
// tells where the preset starts, the preset's fields in file order, and the
// booklet options.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPrintSettingsReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::packetData;
using parts::readCount;
using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::setBit;

namespace {

// Tags are four ASCII characters packed with the first in the highest byte: 'C', 'O', 'C', 'A' are
// 0x43, 0x4F, 0x43, 0x41. The tag WIN is padded with a space, 0x20.
constexpr uint32_t kTagCOCA = 0x434F4341;
constexpr uint32_t kTagCRBN = 0x4352424E;
constexpr uint32_t kTagWIN = 0x57494E20;
constexpr uint32_t kChunkMNSI = 0x4D4E5349;
constexpr uint32_t kChunkMPSt = 0x4D505374;
constexpr uint32_t kChunkMPgF = 0x4D506746;
constexpr uint32_t kChunkWDNm = 0x57444E6D;
constexpr uint32_t kTagMPrt = 0x4D507274;
// The longest "MPrt" record passed over before a preset.
constexpr int64_t kMaxMPrtLength = 390;
// The document preference flag set by a packet without a platform record
// that asks for no bleed marks.
constexpr uint32_t kDocumentPreferenceNoBleedMarks = 1u << 13;
// The booklet option's flag beside its three named ones.
constexpr uint32_t kBookletFurtherFlag = 1u << 3;

// Reads the preset's fields into one record.
class PresetReader {
 public:
  // The preset is held by reference, so reads land directly in the caller's record, which must
  // outlive this reader. The fields carry no names or offsets here; the position of data is the
  // only guide, and each read must consume exactly its field.
  PresetReader(IDObjectAccess *reader, VKData *data, VKPrintPreferenceRec *record)
      : reader_(reader), data_(data), record_(record), preset_(record->preset) {}

  int32_t u16() { return readShort(data_); }
  int32_t u32() { return readLong(data_); }
  double real() { return data_->readDouble(); }
  VKRef<VKString> string() { return VKRef<VKString>::adopt(reader_->readString(data_)); }
  // Consumes a whole 16-bit field but looks at its lowest bit only, so a stored 2 counts as off.
  void bit(int number) { bitTo(number, (data_->readUInt16() & 1) != 0); }
  // Clears as well as sets, so a default left in the flags does not survive a field that says off.
  // The shift is made in 64 bits because flag numbers go beyond 31, up to 42.
  void bitTo(int number, bool on) {
    const uint64_t bit = uint64_t{1} << number;
    preset_.flags = on ? preset_.flags | bit : preset_.flags & ~bit;
  }
  // Keeps in file order the values that have no field of their own. Once the array is full further
  // values are dropped, but the caller has already read them, so the position stays right.
  void stored(double value) {
    if (preset_.storedCount < static_cast<int32_t>(std::size(preset_.stored)))
      preset_.stored[preset_.storedCount++] = value;
  }
  void storeU16() { stored(u16()); }
  void realPair(double *pair) {
    pair[0] = real();
    pair[1] = real();
  }

  void readFirstFields();
  void readLaterFields();

 private:
  IDObjectAccess *reader_;
  VKData *data_;
  VKPrintPreferenceRec *record_;
  VKPrintPresetRec &preset_;
};

// Reads the part of the preset that is taken in for all versions. The statements follow the file
// order: moving, adding or dropping one shifts every later field.
void PresetReader::readFirstFields() {
  VKPrintPresetRec &p = preset_;
  VKPrintPreferenceRec &r = *record_;
  p.ActivePrinterPreset = string();
  p.customPreset = p.ActivePrinterPreset->isEqualToCString("kPrSt_DefaultName") ? 0 : 1;
  p.PrintTo = u32();
  p.Printer = string();
  // The printer name also tells the kind of output. The two names exclude each other, and any
  // other name leaves flags 39 and 40 as they were.
  if (p.Printer->isEqualToCString("kPrepress File"))
    bitTo(39, true);
  else if (p.Printer->isEqualToCString("Adobe PDF"))
    bitTo(40, true);
  r.PrintFile = string();
  p.PPD = string();
  if (p.PPD->isEqualToCString("kDevice Independent")) bitTo(41, true);
  p.PPDFile = string();
  // Tested only after both strings are read, since either one being empty is enough to set the
  // device type to 1.
  if (p.PPD->length() == 0 || p.PPDFile->length() == 0) p.DeviceType = 1;
  p.PostScriptLevel = u16();
  storeU16();
  p.PrintResolution = real();
  for (double &value : p.PaperSizeRect) value = real();
  for (double &value : p.ImageablePaperSizeRect) value = real();
  p.paperSizeKind = u32();
  if (p.paperSizeKind == -2) bitTo(42, true);
  p.PaperSize = string();
  // The fraction is cut off, not rounded: 595.9 becomes 595. The range that follows keeps its
  // fractions.
  p.PaperWidth = std::trunc(real());
  realPair(p.PaperWidthRange);
  p.PaperHeight = std::trunc(real());
  realPair(p.PaperHeightRange);
  r.PaperOffset = real();
  realPair(p.PaperOffsetRange);
  r.PaperGap = real();
  bit(9);
  storeU16();
  r.PrintPageOrientation = u16();
  storeU16();
  // These four are 32-bit fields, unlike the 16-bit ones that storeU16 takes; using storeU16 here
  // would lose eight bytes of alignment.
  for (int index = 0; index < 4; ++index) stored(u32());
  r.Copies = u16();
  // A negative count is replaced by one copy; zero is kept as read.
  if (r.Copies < 0) r.Copies = 1;
  storeU16();
  bit(2);
  bit(3);
  p.Flip = u16();
  storeU16();
  bit(22);
  bit(7);
  bit(6);
  p.pageRangeKind = u16();
  storeU16();
  p.PageRange = string();
  r.Sequence = u16();
  storeU16();
  bit(4);
  p.ColorOutput = u16();
  // Derived from the colour output, not read: modes 3 and 4 count as separations, and no bytes are
  // consumed.
  p.separations = p.ColorOutput == 3 || p.ColorOutput == 4 ? 1 : 0;
  storeU16();
}

// Continues at the exact position where readFirstFields stopped, so it must run second and on the
// same data.
void PresetReader::readLaterFields() {
  VKPrintPresetRec &p = preset_;
  VKPrintPreferenceRec &r = *record_;
  bit(21);
  bit(38);
  p.CompositeAngle = real();
  p.CompositeFrequency = real();
  p.CompositeScreening = string();
  p.Screening = p.CompositeScreening->isEqualToCString("kCustom") ? 1 : 0;
  p.SeparationScreening = string();
  // The sense is turned round: a stored 0 becomes mode 1, and any other value becomes mode 0.
  r.ScaleMode = u16() == 0 ? 1 : 0;
  storeU16();
  bit(10);
  r.ScaleWidth = real();
  r.ScaleHeight = real();
  r.PagePosition = u16();
  storeU16();
  p.PrintLayers = u16();
  storeU16();
  // One field drives two flags: 2 sets flag 11, 1 sets flag 12, and any other value clears both.
  const int32_t tiling = u16();
  bitTo(11, tiling == 2);
  bitTo(12, tiling == 1);
  storeU16();
  r.TilingType = u16();
  storeU16();
  r.TilingOverlap = real();
  // The file stores the number of thumbnails on a page, a square from 4 to 49, while the record
  // keeps an index one below its root: 25 is 5 by 5 and gives 4. Other counts give 0.
  switch (u16()) {
    case 4:
      r.ThumbnailsPerPage = 1;
      break;
    case 9:
      r.ThumbnailsPerPage = 2;
      break;
    case 16:
      r.ThumbnailsPerPage = 3;
      break;
    case 25:
      r.ThumbnailsPerPage = 4;
      break;
    case 36:
      r.ThumbnailsPerPage = 5;
      break;
    case 49:
      r.ThumbnailsPerPage = 6;
      break;
    default:
      r.ThumbnailsPerPage = 0;
      break;
  }
  storeU16();
  p.SendImageData = u16();
  storeU16();
  p.DataFormat = u16();
  storeU16();
  bit(37);
  p.presetValue = u16();
  storeU16();
  bit(30);
  bit(31);
  bit(32);
  bit(33);
  p.FontDownloading = u16();
  storeU16();
  bit(29);
  string();  // a name of no known use
  p.MarkLineWeight = u16();
  storeU16();
  p.MarkOffset = real();
  bool allMarks = true;
  // The numbers are in file order, which is not ascending. Each pass reads one field, and allMarks
  // survives only if all five are on.
  for (const int number : {14, 18, 17, 16, 15}) {
    const bool on = (data_->readUInt16() & 1) != 0;
    bitTo(number, on);
    allMarks = allMarks && on;
  }
  // Flag 13 has no field of its own here; it is the sum of the five marks, so one mark switched
  // off clears it.
  bitTo(13, allMarks);
  bit(19);
  p.BleedTop = real();
  bit(35);
  p.BleedInside = real();
  p.BleedBottom = real();
  p.BleedOutside = real();
  bit(20);
  p.Trapping = u16();
  storeU16();
  p.SourceSpace = u16();
  storeU16();
  p.Profile = u16();
  storeU16();
  p.profileName = string();
  storeU16();
  storeU16();
  string();  // a name of no known use
  // The record counts from one, the file from zero. A stored 3 becomes 4, which also sets flag 24.
  p.Intent = u16() + 1;
  bitTo(24, p.Intent == 4);
  storeU16();
  bit(23);
  storeU16();
  bit(8);
  // Four inks each have a switch, flags 25 to 28, followed by two numbers. The fifth pair after
  // the loop has no switch before it.
  for (int ink = 0; ink < 4; ++ink) {
    bit(25 + ink);
    p.inkScreens[ink][0] = real();
    p.inkScreens[ink][1] = real();
  }
  p.inkScreens[4][0] = real();
  p.inkScreens[4][1] = real();
  p.FlattenerPresetName = string();
  static const struct {
    const char *name;
    const char *stored;
  } kFlatteners[] = {{"[Low Resolution]", "kFlSt_LowDefaultName"},
                     {"[Medium Resolution]", "kFlSt_MediumDefaultName"},
                     {"[High Resolution]", "kFlSt_HighDefaultName"}};
  // Replaces a bracketed name by its stored key and notes the level, 0 for low to 2 for high. Any
  // other name is kept and leaves flattenerLevel untouched. After a replacement the remaining
  // names no longer match, so running on is harmless.
  for (int level = 0; level < 3; ++level) {
    if (!p.FlattenerPresetName->isEqualToCString(kFlatteners[level].name)) continue;
    p.FlattenerPresetName = VKRef<VKString>::adopt(new VKString(kFlatteners[level].stored));
    p.flattenerLevel = level;
  }
  bit(34);
  bit(5);
  storeU16();
  // Widened from unsigned, so a huge length cannot turn negative and pass the test below. A length
  // of zero, or one beyond the remaining bytes, ends the preset here and leaves flag 36 as it was.
  const int64_t length = static_cast<uint32_t>(data_->readUInt32());
  if (length > 0 && length <= parts::bytesLeft(data_)) {
    p.PaperSizeSelector = VKRef<VKObject>::adopt(data_->readData(length));
  } else {
    return;
  }
  bit(36);
}

// The legacy switches of the record from the preset's. The bridge's print
// information reads the record's own switch word, which the QuarkXPress
// reader fills; copying the preset's bits there lets it read InDesign
// settings the same way.
void copyPresetSwitches(VKPrintPreferenceRec *record) {
  static const struct {
    uint64_t preset;
    uint32_t flag;
  } kSwitches[] = {
      {kVKPresetCollating, kVKPrintCollating},
      {kVKPresetReverseOrder, kVKPrintReverseOrder},
      {kVKPresetPrintSpreads, kVKPrintSpreads},
      {kVKPresetPrintMasterPages, kVKPrintMasterPages},
      {kVKPresetPrintNonprinting, kVKPrintNonprinting},
      {kVKPresetPrintBlankPages, kVKPrintBlankPages},
      {kVKPresetPrintGuidesGrids, kVKPrintGuidesGrids},
      {kVKPresetPaperTransverse, kVKPrintPaperTransverse},
      {kVKPresetScaleProportional, kVKPrintScaleProportional},
      {kVKPresetThumbnails, kVKPrintThumbnails},
      {kVKPresetTile, kVKPrintTile},
  };
  // Copies both states, on and off, so this has to run after the preset's flags have been read.
  for (const auto &entry : kSwitches)
    setBit(&record->flags, entry.flag, (record->preset.flags & entry.preset) != 0);
}

}  // namespace

// Expects presetOffset and the wrapper flags to be set by parsePrintPreference. With an offset of
// zero it reads on from the current position, which the caller has left just behind the leading
// word.
void IDPrintSettingsReader::readPrintPreset(VKData *data, VKPrintPreference *preference) {
  if (data == nullptr || preference == nullptr) return;
  VKPrintPresetRec &preset = preference->record.preset;
  if (preset.presetOffset == 0) {
    data->skip(6);
  } else {
    if ((preset.flags & kVKPresetWrapperCOCA) == 0) {
      data->skip(1);
      if (data->readUInt32() == kTagMPrt) {
        const int64_t length =
            std::min<int64_t>(static_cast<uint32_t>(data->readUInt32()), kMaxMPrtLength);
        data->skip(length);
      } else if ((preset.flags & kVKPresetWrapperCRBN) != 0) {
        // In a CRBN wrapper a missing MPrt tag means no preset is read: the fields keep their
        // defaults and the legacy switches are not copied.
        return;
      }
    }
    // The offset equals the platform record's length. The 12 bytes added are the 2-byte word and
    // 4-byte length at the head, plus the 6 bytes also skipped in the other branch. A length of
    // 100 puts the preset at byte 112.
    data->seek(preset.presetOffset);
    data->skip(12);
  }
  PresetReader reader(&objects_, data, &preference->record);
  reader.readFirstFields();
  // Documents up to version 3 stop after the first group, and the later fields keep their
  // defaults.
  if (context_.versionCode > kVersion3) reader.readLaterFields();
  copyPresetSwitches(&preference->record);
}

void IDPrintSettingsReader::readPrintPreferenceRecord(int32_t packetTag) {
  const bool booklet = packetTag == tag::kPrintBookletPreference;
  VKRef<VKData> &slot = booklet ? context_.listExtras.printBookletPreferencePacket
                                : context_.listExtras.printPreferencePacket;
  // The slot is replaced only when the resources object has such a packet; otherwise a packet
  // already kept there is the one parsed next.
  if (VKData *data =
          packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(), packetTag)))
    slot = VKRef<VKData>::retain(data);
  parsePrintPreference(booklet);
}

// Works from the kept packet, so it can run again without the resources object: the preference
// object is reused, and its defaults are set anew before the fields are read.
void IDPrintSettingsReader::parsePrintPreference(bool isBooklet) {
  VKData *data = (isBooklet ? context_.listExtras.printBookletPreferencePacket
                            : context_.listExtras.printPreferencePacket)
                     .get();
  if (data == nullptr) return;
  VKRef<VKObject> &slot = isBooklet ? context_.listExtras.printBookletPrintPreference
                                    : context_.listExtras.printPreference;
  if (!slot) slot = VKRef<VKObject>::adopt(new VKPrintPreference());
  auto *preference = static_cast<VKPrintPreference *>(slot.get());
  VKInitPrintPreferenceDefaults(context_.dataRec(), preference);
  // The document keeps the settings and the packet, whose platform print
  // record the IDML writer copies.
  VKObject **kept = isBooklet ? &context_.dataRec()->printBookletPrintPreference
                              : &context_.dataRec()->printPreference;
  VKData **record =
      isBooklet ? &context_.dataRec()->bookletPrintRecord : &context_.dataRec()->printRecord;
  // The document holds its own reference beside the one in listExtras. When it already keeps this
  // object, nothing is done, so repeated parsing does not pile up references. The packet below
  // follows the same rule.
  if (*kept != preference) {
    VKReleaseAndNull(kept);
    *kept = preference;
    preference->retain();
  }
  if (*record != data) {
    VKReleaseAndNull(record);
    *record = data;
    data->retain();
  }
  VKPrintPresetRec &preset = preference->record.preset;
  data->seek(0);
  // A leading zero means that no platform record precedes the preset, which then follows at once.
  if (data->readUInt16() == 0) {
    preset.platformLength = 0;
    preset.presetOffset = 0;
    readPrintPreset(data, preference);
    if ((preset.flags & kVKPresetBleedMarks) == 0)
      context_.dataRec()->documentPreference.flags |= kDocumentPreferenceNoBleedMarks;
    return;
  }
  preset.platformLength = static_cast<int32_t>(data->readUInt32());
  preset.presetOffset = preset.platformLength;
  const uint32_t platformTag = data->readUInt32();
  bool parsed = false;
  // Parses the settings at the data's position once; false when it did not.
  auto parseHere = [&]() {
    if (parsed || preset.platformLength == 0) return false;
    parsed = true;
    readPrintPreset(data, preference);
    return true;
  };
  // Moving to the end makes isAtEnd true, which ends the chunk loop below.
  auto toEnd = [&]() { data->seek(data->length()); };
  if (platformTag == kTagCOCA) {
    preset.flags |= kVKPresetWrapperCOCA;
    if (parseHere()) toEnd();
    return;
  }
  // With any other platform tag the preference keeps its defaults.
  if (platformTag != kTagCRBN && platformTag != kTagWIN) return;
  const bool carbon = platformTag == kTagCRBN;
  if (carbon) preset.flags |= kVKPresetWrapperCRBN;
  const int64_t chunks = static_cast<uint32_t>(data->readUInt32());
  for (int64_t chunk = 0; chunk < chunks && !data->isAtEnd(); ++chunk) {
    const uint32_t chunkTag = data->readUInt32();
    int64_t length = readCount(data);
    // A negative length would move the position backwards, so the walk ends there.
    if (length < 0) break;
    const int64_t chunkStart = data->position();
    if (carbon) {
      if (chunkTag == kChunkMNSI) {
        // This chunk carries a second length of its own, which replaces the one in the chunk head.
        length = static_cast<uint32_t>(data->readUInt32());
        data->skip(length);
      } else if (chunkTag == kChunkMPSt || chunkTag == kChunkMPgF) {
        data->skip(length);
      } else if (parseHere()) {
        toEnd();
      }
    } else if (chunkTag != kChunkWDNm) {
      // Parsing jumps to the preset by its absolute offset, away from the chunk. The position is
      // therefore set from chunkStart: a chunk of 20 bytes starting at 64 leads to 84, or to the
      // end of the data if that comes first.
      parseHere();
      // Past the chunk, parsed or not, to the next chunk head.
      data->seek(std::min<int64_t>(chunkStart + length, data->length()));
    } else {
      data->skip(length);
    }
  }
}

// Without the packet the document's booklet option is left as it is. An existing option object is
// refilled, not replaced, so pointers to it stay valid.
void IDPrintSettingsReader::readPrintBookletOption() {
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kPrintBookletOption));
  if (data == nullptr) return;
  if (context_.dataRec()->printBookletOption == nullptr)
    context_.dataRec()->printBookletOption = new VKPrintBookletOption();
  VKPrintBookletOptionRec &record =
      static_cast<VKPrintBookletOption *>(context_.dataRec()->printBookletOption)->record;
  // The packet opens with this 32-bit field, of which the lowest bit alone is used. The fields
  // below follow in file order, so their sequence is part of the format.
  setBit(&record.flags, kBookletFurtherFlag, (data->readUInt32() & 1) != 0);
  record.PageRange = VKRef<VKString>::adopt(objects_.readString(data));
  record.BookletType = readLong(data);
  record.TopMargin = data->readDouble();
  record.BottomMargin = data->readDouble();
  record.LeftMargin = data->readDouble();
  record.RightMargin = data->readDouble();
  record.SpaceBetweenPages = data->readDouble();
  record.Creep = data->readDouble();
  record.BleedBetweenPages = data->readDouble();
  record.SignatureSize = readLong(data);
  // The three named switches come last, after the signature size, and each one sets or clears its
  // flag in a reused record.
  setBit(&record.flags, kVKPrintBookletAutoAdjustMargins, readFlag(data));
  setBit(&record.flags, kVKPrintBookletMarginsUniformSize, readFlag(data));
  setBit(&record.flags, kVKPrintBookletPrintBlankPrinterSpreads, readFlag(data));
}

}  // namespace vkReader
