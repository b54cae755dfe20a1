/*
 * Turns a flat run of tagged values into a document. read() checks the leading mark, has the data
 * cut into entries and the entries grouped into sections, and then moves two shared cursors,
 * currentEntry_ and currentSection_, over those lists. Both lists end in items with a zero tag or
 * marker, on which the loops stop. openFile must succeed before read(), because the data is
 * borrowed from the file manager and is gone after closeFile. Some file kinds take a shorter path
 * that builds an empty document and only passes over the entries.
 */
#include "engine/readers/affinity/AFPReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

// Callers split the result into high and low byte: 263 is 1 * 256 + 7 and gives 1 and 7, while 512
// gives 2 and 0.
int32_t VKAffinityVersionForFormat(int32_t format) {
  switch (format) {
    case 6:
      return 263;
    case 7:
      return 264;
    case 8:
      return 265;
    case 9:
      return 266;
    default:
      return 512;
  }
}

namespace vkReader {

namespace {

constexpr int32_t kStatusNotThisFormat = -8;
constexpr int32_t kStatusUnexpected = -3;
// Set by buildSections in the third marker byte of a section opened by MpCh; read() demands it of
// the first section.
constexpr uint8_t kDocumentSectionMarker = 177;
constexpr double kDefaultResolution = 300;
constexpr double kPointsPerInch = 72;
// Most entries one document may cut its data into (8 bytes of data each at
// least, in practice far more), so that data of tags and nothing else cannot
// make the list take memory without bound; the rest is left unread with a
// warning.
constexpr int64_t kMaxEntries = int64_t{1} << 23;
constexpr const char *kDefaultProfileName = "U.S. Web Coated (SWOP) v2";

// Engine unit codes.
constexpr int32_t kUnitPoints = 0;
constexpr int32_t kUnitPicas = 1;
constexpr int32_t kUnitInches = 2;
constexpr int32_t kUnitMillimetres = 4;
constexpr int32_t kUnitCentimetres = 5;

// The slot owns its string. The old one is released before the new one is made, so text must not
// point into it.
void replaceString(VKString **slot, const char *text) {
  if (*slot != nullptr) (*slot)->release();
  *slot = new VKString(text);
}

}  // namespace

AFPReader *AFPReader::create(VKFilePath *path, VKAppPreferences *preferences) {
  return new AFPReader(path, preferences);
}

AFPReader::AFPReader(VKFilePath *path, VKAppPreferences *preferences)
    : VKDocument(path, preferences, kVKDocumentTypeAffinityPublisher), sourcePath_(path) {}

AFPReader::~AFPReader() {
  releaseSectionRecord(&documentRecord_);
  masterList_.clear();
  spreadList_.clear();
  closeFile();
}

// Closing first releases the manager of an earlier open, also when the stream is null. If the
// manager exists but has no document data, the answer is 1 and the manager is held until the next
// close.
int32_t AFPReader::openFile(VKInputStream *stream) {
  closeFile();
  if (stream == nullptr) return 1;
  fileManager_ = AFPFileMgr::create(this, stream);
  openedStream_ = stream;
  data_ = fileManager_ != nullptr ? fileManager_->documentData() : nullptr;
  return fileManager_ == nullptr || data_ == nullptr ? 1 : 0;
}

// The borrowed data pointer is cleared before its owner is released. Entries left from a read stay
// in the list, but their payload is then null and reads of them give zeros.
void AFPReader::closeFile() {
  data_ = nullptr;
  openedStream_ = nullptr;
  VKReleaseAndNull(&fileManager_);
}

// The total follows the spreads. No setting here asks for a step count
// stored with the document instead (the preferences have no such switch,
// and no reader keeps one), so that branch of the total is not taken.
int64_t AFPReader::prepareToRead() {
  // Without a manager or a spread count a fixed total of 20 is used. Otherwise each spread counts
  // three steps: 4 spreads give 3 * 4 + 2 = 14.
  if (fileManager_ == nullptr || dataRec->spreadCount == 0) {
    dataRec->progressTotal = 20;
  } else {
    dataRec->progressTotal = int64_t{3} * dataRec->spreadCount + 2;
    dataRec->progressDone = 0;
  }
  return dataRec->progressTotal;
}

// Repairs the resolution before dividing, so the scale stays finite and above zero: 300 gives
// 0.24, 144 gives 0.5.
void AFPReader::updatePointScale() {
  if (!(std::isfinite(resolution_) && resolution_ > 0)) resolution_ = kDefaultResolution;
  pointScale_ = kPointsPerInch / resolution_;
}

void AFPReader::setMeasurementUnits(int32_t code) {
  int32_t unit = kUnitPoints;
  switch (code) {
    case 5:
    case 7:
      unit = kUnitPoints;
      break;
    case 6:
      unit = kUnitInches;
      break;
    case 8:
      unit = kUnitMillimetres;
      break;
    case 9:
      unit = kUnitCentimetres;
      break;
    case 25:
      unit = kUnitPicas;
      break;
    // Unlisted codes, 0 among them, are settled by language: points when it is unset or 0,
    // millimetres otherwise.
    default: {
      const int32_t language = VKLanguageType();
      unit = language != kVKLanguageTypeUnset && language != 0 ? kUnitMillimetres : kUnitPoints;
      break;
    }
  }
  dataRec->viewPreference.HorizontalMeasurementUnits = unit;
  dataRec->viewPreference.VerticalMeasurementUnits = unit;
}

// Payload access: every read stays inside the entry's value and the data.

const uint8_t *AFPReader::payload(const Entry &entry) const {
  if (data_ == nullptr || data_->bytes() == nullptr) return nullptr;
  // The 4 steps over the tag. The pointer carries no length, so users must stay within entry.size.
  return data_->bytes() + entry.start + 4;
}

void AFPReader::copyPayload(const Entry &entry, int64_t offset, void *destination,
                            int64_t count) const {
  // Zeroing first means that the destination is fully set on every path. Four bytes asked of a
  // value of two give those two and then two zeros; an offset outside the value gives zeros only.
  std::memset(destination, 0, static_cast<size_t>(count));
  const uint8_t *bytes = payload(entry);
  if (bytes == nullptr || offset < 0 || offset >= entry.size) return;
  const int64_t available = std::min(count, entry.size - offset);
  std::memcpy(destination, bytes + offset, static_cast<size_t>(available));
}

uint8_t AFPReader::payloadByte(const Entry &entry, int64_t offset) const {
  uint8_t value = 0;
  copyPayload(entry, offset, &value, 1);
  return value;
}

int32_t AFPReader::payloadInt32(const Entry &entry, int64_t offset) const {
  uint8_t b[4];
  copyPayload(entry, offset, b, 4);
  return static_cast<int32_t>(VKLoadLE32(b));
}

double AFPReader::payloadDouble(const Entry &entry, int64_t offset) const {
  double value = 0;
  copyPayload(entry, offset, &value, sizeof value);
  return value;
}

const AFPReader::Entry *AFPReader::entryAt(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(entries_.size())) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

const AFPReader::Entry *AFPReader::current() const { return entryAt(currentEntry_); }

// Null means no list or a negative index. An index past the end is not an error, so callers may
// step on without checking the count.
const AFPReader::Section *AFPReader::section(int32_t index) const {
  if (sections_.empty() || index < 0) return nullptr;
  // Past the list: the closing zero section.
  if (index >= static_cast<int32_t>(sections_.size())) return &sections_.back();
  return &sections_[static_cast<size_t>(index)];
}

// Each turn takes the tag at the position, or looks for the next known one, and records its value.
// The next turn starts where VKAFPValueLength left the position. Values that later steps need
// early, such as the resolution, are picked up on the way.
int32_t AFPReader::buildEntryList() {
  entries_.clear();
  if (data_ == nullptr) {
    entries_.push_back(Entry{});
    return 0;
  }
  data_->seek(0);
  bool profileNext = false;
  const int64_t end = data_->length();
  while (data_->position() < end) {
    if (static_cast<int64_t>(entries_.size()) >= kMaxEntries) {
      VKAddDocumentError(
          this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 0,
          "The document holds more values than the reader takes; the rest is not read.");
      break;
    }
    uint32_t word = 0;
    const int64_t position = data_->position();
    if (!VKAFPWordAt(data_, position, &word)) break;
    if (VKAFPFindTag(word) == nullptr) {
      // An unknown word is passed over: at offset 100 the search goes on from 104. The word is
      // then loaded again, because the entry must carry the tag that was found.
      data_->seek(position + 4);
      if (VKAFPNextKnownTag(data_) == nullptr) break;
      VKAFPWordAt(data_, data_->position(), &word);
    }
    Entry entry;
    entry.index = static_cast<int32_t>(entries_.size());
    entry.tag = word;
    entry.start = data_->position();
    data_->seek(entry.start + 4);
    entry.size = VKAFPValueLength(data_, word);
    // A negative length means the end of the value is not known. The entry takes the rest and
    // closes the list: a tag at 900 in 1000 bytes gets 1000 - 904 = 96.
    const bool last = entry.size < 0;
    if (last) entry.size = end - (entry.start + 4);

    // The flag lasts for one entry, so a Data value counts as a profile only directly after ICCP.
    const bool wasProfile = profileNext;
    profileNext = false;
    switch (word) {
      case VKAFPTag("DDRF"):
        settingsDDRF_ = payloadByte(entry, 0);
        break;
      case VKAFPTag("PPTy"):
        settingsPPTy_ = payloadByte(entry, 0);
        break;
      case VKAFPTag("DPI "):
      case VKAFPTag("ppi "):
        resolution_ = payloadDouble(entry, 0);
        updatePointScale();
        break;
      case VKAFPTag("ICCP"):
        profileNext = true;
        break;
      case VKAFPTag("Data"):
        // The profile starts after the first 4 bytes of the value, so there must be more than 4.
        // An empty description leaves the present name in place.
        if (wasProfile && entry.size > 4) {
          std::string description;
          VKICCProfileDescription(payload(entry) + 4, entry.size - 4, &description);
          if (!description.empty()) replaceString(&dataRec->CMYKProfile, description.c_str());
        }
        break;
      case VKAFPTag("Majr"):
        major_ = payloadInt32(entry, 0);
        break;
      case VKAFPTag("Minr"):
        minor_ = payloadInt32(entry, 0);
        break;
      case VKAFPTag("MpCh"):
        masterEntryIndex_ = entry.index;
        masterCount_ = payloadInt32(entry, 0);
        break;
      // The format is a 16-bit number at offset 2. Format 7 gives 264, thus major 1 and minor 8,
      // replacing what earlier Majr and Minr entries set; later ones replace it in turn.
      case VKAFPTag("Pers"): {
        uint8_t b[2];
        copyPayload(entry, 2, b, 2);
        const int32_t code = VKAffinityVersionForFormat(static_cast<int16_t>(VKLoadLE16(b)));
        setFileVersion(code);
        versionMajor_ = static_cast<int16_t>(code >> 8);
        versionMinor_ = static_cast<int16_t>(code & 0xFF);
        major_ = versionMajor_;
        minor_ = versionMinor_;
        break;
      }
      case VKAFPTag("XMPD"):
        xmpEntryIndex_ = entry.index;
        break;
      default:
        break;
    }
    entries_.push_back(entry);
    if (last) break;
  }
  // The closing entry has tag 0, which ends the walks; buildSections leaves it out of its count.
  entries_.push_back(Entry{static_cast<int32_t>(entries_.size()), 0, 0, 0});
  return 0;
}

int32_t AFPReader::buildSections() {
  sections_.clear();
  // An index and not a pointer, since adding a section can move the list's storage. It is -1 until
  // the first section starts.
  int32_t open = -1;
  const auto count = static_cast<int32_t>(entries_.size()) - 1;  // without the closing entry
  auto startSection = [&](int32_t index) {
    Section started;
    started.first = started.last = index;
    sections_.push_back(started);
    open = static_cast<int32_t>(sections_.size()) - 1;
  };
  // Counts from the end of the value: back 2 in a value of 6 bytes reads offset 4. A value that is
  // too short gives 0.
  auto tailByte = [&](const Entry &entry, int64_t back) {
    return entry.size >= back ? payloadByte(entry, entry.size - back) : static_cast<uint8_t>(0);
  };
  for (int32_t index = 0; index < count; ++index) {
    const Entry &entry = entries_[static_cast<size_t>(index)];
    switch (entry.tag) {
      case VKAFPTag("CLiT"):
        // CLiT sets the end of the open section in any case: with sections started at 10 and 25,
        // the first ends at 24.
        if (open >= 0) sections_[static_cast<size_t>(open)].last = index - 1;
        startSection(index);
        sections_.back().marker[0] = payloadByte(entry, 0);
        sections_.back().marker[1] = tailByte(entry, 2);
        sections_.back().marker[2] = tailByte(entry, 1);
        break;
      case VKAFPTag("avin"):
        // An avin entry starts a section only when none is open; otherwise it just rewrites two
        // marker bytes of the open one.
        if (open < 0) startSection(index);
        sections_[static_cast<size_t>(open)].marker[1] = tailByte(entry, 2);
        sections_[static_cast<size_t>(open)].marker[2] = tailByte(entry, 1);
        break;
      case VKAFPTag("MpCh"):
        // First equal to last marks a section whose end is not set yet. An end set earlier is
        // kept.
        if (open >= 0 &&
            sections_[static_cast<size_t>(open)].first == sections_[static_cast<size_t>(open)].last)
          sections_[static_cast<size_t>(open)].last = index - 1;
        startSection(index);
        sections_.back().marker[2] = kDocumentSectionMarker;
        break;
      case VKAFPTag("XMPD"):
        // XMPD ends the open section just before itself and starts none.
        if (open >= 0 &&
            sections_[static_cast<size_t>(open)].first == sections_[static_cast<size_t>(open)].last)
          sections_[static_cast<size_t>(open)].last = index - 1;
        break;
      default:
        break;
    }
  }
  // The last section runs to the last real entry if nothing ended it before.
  if (open >= 0 &&
      sections_[static_cast<size_t>(open)].first == sections_[static_cast<size_t>(open)].last)
    sections_[static_cast<size_t>(open)].last = count - 1;
  sections_.push_back(Section{});
  sections_.push_back(Section{});
  return 0;
}

// More than a query: when the entries or sections run out it sets endOfData_, and from then on it
// answers true. The entry at the section's last index still belongs to it.
bool AFPReader::sectionEnded() {
  const Entry *entry = current();
  const Section *now = section(currentSection_);
  if (entry == nullptr || entry->tag == 0 || now == nullptr || now->marker[2] == 0) {
    endOfData_ = 1;
    return true;
  }
  return entry->index > now->last || endOfData_ != 0;
}

VKString *AFPReader::stringFromPayload(const Entry &entry) const {
  const int32_t count = payloadInt32(entry, 0);
  if (count <= 0 || entry.size < 4) return new VKString("");
  // A count larger than the value is cut to what is there. The trailing zero is dropped only when
  // the whole text is present: count 5 over ABCD and a zero gives 4 characters. The caller owns
  // the result.
  int64_t length = std::min<int64_t>(count, entry.size - 4);
  const auto *bytes = reinterpret_cast<const char *>(payload(entry) + 4);
  if (length == count && length > 0 && bytes[length - 1] == 0) --length;
  return new VKString(bytes, length);
}

VKString *AFPReader::stringFromEntry() {
  const Entry *entry = current();
  return entry != nullptr ? stringFromPayload(*entry) : new VKString("");
}

// Walks from the current entry, so read() sets it to 0 first. It stops on the first CLiT or avin
// and leaves the cursor there.
int32_t AFPReader::readFileInfo() {
  for (; current() != nullptr && current()->tag != 0; ++currentEntry_) {
    const Entry &entry = *current();
    switch (entry.tag) {
      case VKAFPTag("Bild"):
        build_ = payloadInt32(entry, 0);
        break;
      case VKAFPTag("Date"):
        dateText_ = VKRef<VKString>::adopt(stringFromEntry());
        break;
      case VKAFPTag("Majr"):
        major_ = payloadInt32(entry, 0);
        break;
      case VKAFPTag("Minr"):
        minor_ = payloadInt32(entry, 0);
        break;
      case VKAFPTag("Pers"): {
        uint8_t b[2];
        copyPayload(entry, 2, b, 2);
        const int32_t code = VKAffinityVersionForFormat(static_cast<int16_t>(VKLoadLE16(b)));
        setFileVersion(code);
        major_ = versionMajor_ = static_cast<int16_t>(code >> 8);
        minor_ = versionMinor_ = static_cast<int16_t>(code & 0xFF);
        break;
      }
      case VKAFPTag("Plat"):
        platformName_ = VKRef<VKString>::adopt(stringFromEntry());
        break;
      case VKAFPTag("Prod"):
        productName_ = VKRef<VKString>::adopt(stringFromEntry());
        break;
      case VKAFPTag("Revn"):
        revision_ = payloadInt32(entry, 0);
        break;
      case VKAFPTag("CLiT"):
      case VKAFPTag("avin"):
        return 0;
      default:
        break;
    }
  }
  return 0;
}

int32_t AFPReader::read() {
  prepareFonts();
  uint32_t mark = 0;
  // Tested before any entry is built, so data with another first word is turned away at once.
  if (data_ == nullptr || !VKAFPWordAt(data_, 0, &mark) || mark != kVKAFPDataMark)
    return kStatusNotThisFormat;
  int32_t status = buildEntryList();
  if (status == 0) status = buildSections();
  if (status != 0) return status;
  data_->seek(0);
  currentEntry_ = 0;

  const uint32_t kind = fileManager_->kind();
  int32_t (AFPReader::*special)() = nullptr;
  if (kind == VKAFPTag("Clip")) {
    special = &AFPReader::readClipFile;
  } else if (kind == VKAFPTag("AsAr")) {
    special = &AFPReader::readAsArFile;
  } else if (kind == VKAFPTag("PrfP")) {
    special = &AFPReader::readPrfPFile;
  } else if (kind == VKAFPTag("AfBk")) {
    special = &AFPReader::readAfBkFile;
  }
  if (special != nullptr) {
    // Only the Clip kind can answer 0 and be finished; the others report that they are not read. A
    // cancel seen by stepProgress replaces either status.
    status = (this->*special)();
    if (status == 0) finishReading();
    return stepProgress() ? kVKStatusCancelled : status;
  }

  VKInitDocumentDefaults(dataRec);
  adjustDefaults();
  VKCreateDefaultStylesAndSwatches(dataRec, 1);
  readFileInfo();

  currentSection_ = 0;
  const Section *first = section(0);
  // The sections must begin with the one opened by MpCh, as its record supplies the spread count
  // and the facing pages flag.
  if (first == nullptr || first->marker[2] != kDocumentSectionMarker) return kStatusUnexpected;
  currentEntry_ = first->first;
  documentRecord_.flags |= AFPSpreadRecord::kDocument;
  status = readSection(&documentRecord_);
  if (status != 0) return status;

  if ((documentRecord_.flags & AFPSpreadRecord::kFacingPages) != 0) {
    dataRec->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  } else {
    dataRec->documentPreference.flags &= ~VKDocumentPreference::kFacingPages;
  }
  spreadCount_ =
      documentRecord_.children.empty() ? 0 : static_cast<int32_t>(documentRecord_.children.front());
  if (spreadCount_ == 0) spreadCount_ = 1;
  // These counts are provisional, taken from the document record and from MpCh. They are replaced
  // below by the lengths of the arrays really built.
  dataRec->spreadCount = spreadCount_;
  dataRec->masterSpreadCount = masterCount_;
  prepare();

  // Section 0 was the document itself, so the walk goes on from section 1.
  currentSection_ = 1;
  if (const Section *next = section(1)) currentEntry_ = next->first;
  status = readSpreadSections();
  if (status == 0) status = builder_.buildSpreads(masterList_, spreadList_);

  // Done even after a failed status, so that the document has at least one master and one spread
  // before the counts are taken.
  if (dataRec->masterSpreads == nullptr || dataRec->masterSpreads->count() == 0)
    builder_.addSpread(nullptr, true);
  if (dataRec->spreads == nullptr || dataRec->spreads->count() == 0)
    builder_.addSpread(nullptr, false);
  dataRec->masterSpreadCount =
      dataRec->masterSpreads != nullptr ? static_cast<int32_t>(dataRec->masterSpreads->count()) : 0;
  dataRec->spreadCount =
      dataRec->spreads != nullptr ? static_cast<int32_t>(dataRec->spreads->count()) : 0;

  if (status == 0) {
    // The default name is used only when no name is set by then.
    if (dataRec->CMYKProfile == nullptr || dataRec->CMYKProfile->length() == 0)
      replaceString(&dataRec->CMYKProfile, kDefaultProfileName);
    finishReading();
  }
  return stepProgress() ? kVKStatusCancelled : status;
}

// Special kinds: an empty one-page document, then the entries passed over.

void AFPReader::finishSpecial() {
  VKInitDocumentDefaults(dataRec);
  adjustDefaults();
  VKCreateDefaultStylesAndSwatches(dataRec, 1);
  dataRec->spreadCount = 1;
  dataRec->documentPreference.flags &= ~VKDocumentPreference::kFacingPages;
  VKAddDefaultLayer(this);
  VKAddMasterSpread(this, false);
  VKAddSpread(this);
}

// Looks for the Nods entry and takes its value as a number of entries to pass, counting from Nods
// itself. A value of 3 moves the cursor three entries on, or to the closing entry if that comes
// first. Units are set only when Nods was found with a count that is not negative.
int32_t AFPReader::readClipFile() {
  currentEntry_ = 0;
  finishSpecial();
  currentSection_ = 0;
  int64_t nodes = -1;
  for (; !sectionEnded(); ++currentEntry_) {
    const Entry &entry = *current();
    if (entry.tag == VKAFPTag("Nods")) {
      nodes = payloadInt32(entry, 0);
      break;
    }
    if (entry.tag == VKAFPTag("fmt ") && payloadInt32(entry, 0) == 0) unitsKind_ = 0;
  }
  if (nodes >= 0) {
    for (int64_t passed = 0; passed < nodes && current() != nullptr && current()->tag != 0;
         ++passed)
      ++currentEntry_;
    setMeasurementUnits(unitsKind_);
  }
  return 0;
}

int32_t AFPReader::readAsArFile() {
  // A list of one entry holds just the closing one, so the answer comes before any document is
  // built. The status is the same after a full walk.
  if (entries_.size() <= 1) return kStatusNotThisFormat;
  currentEntry_ = 0;
  finishSpecial();
  currentSection_ = 0;
  while (!sectionEnded()) ++currentEntry_;
  return kStatusNotThisFormat;
}

int32_t AFPReader::readPrfPFile() { return readAsArFile(); }

int32_t AFPReader::readAfBkFile() {
  if (entries_.size() <= 1) return kStatusNotThisFormat;
  currentEntry_ = 0;
  finishSpecial();
  currentSection_ = 0;
  while (!sectionEnded()) {
    const uint32_t tag = current()->tag;
    // The cursor moves before the tag is tested, so it ends up one past the entry that stopped the
    // loop.
    ++currentEntry_;
    if (tag == VKAFPTag("Hist") || tag == VKAFPTag("Thum") || tag == VKAFPTag("XMPD")) break;
  }
  return kStatusNotThisFormat;
}

}  // namespace vkReader
