/*
 * Finds a font's names with a few positioned reads instead of loading the whole font. Read goes
 * from the file header, through a collection's offset list when there is one, to the face's table
 * directory, checks the header and profile tables, and then copies the naming table into memory.
 * It keeps just the records whose strings lie inside that copy, so name can slice the bytes
 * without checking bounds again. For a requested id, name orders the records by FontNameRank and
 * turns the strings into UTF-8 with DecodeFontName. Failures come back as an empty optional.
 */
#include "platform/text/FontNameTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/TextEncodings.h"

namespace ardix::platform {

namespace {

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformWindows = 3;
// Just this one English id gets the best rank; another, such as 0x809, ranks with the other
// Windows languages.
constexpr uint16_t kWindowsEnglish = 0x409;

// The parameter type admits only literals of four characters and their terminator. The first
// character lands in the highest byte, so the result equals bigEndian32 of the same bytes in a
// file: "name" gives 0x6E616D65.
constexpr uint32_t tagOf(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t kCollectionTag = tagOf("ttcf");
constexpr uint32_t kTrueTypeVersion = 0x00010000;
constexpr uint32_t kOpenTypeTag = tagOf("OTTO");
constexpr uint32_t kAppleTrueTypeTag = tagOf("true");
constexpr uint32_t kNameTag = tagOf("name");
constexpr uint32_t kHeaderTag = tagOf("head");
constexpr uint32_t kProfileTag = tagOf("maxp");
// Sizes of the fixed parts FreeType reads of the header and profile tables.
constexpr uint32_t kHeaderTableBytes = 54;
// The glyph count ends here: two bytes at offset 4.
constexpr uint32_t kProfileTableBytes = 6;
constexpr uint32_t kUnitsPerEmOffset = 18;
constexpr uint32_t kGlyphCountOffset = 4;
// The units per em FreeType accepts for a TrueType program.
constexpr uint16_t kFewestUnitsPerEm = 16;
constexpr uint16_t kMostUnitsPerEm = 16384;
// A language tag id is 0x8000 and up in a format 1 table.
constexpr uint16_t kFirstLanguageTag = 0x8000;

uint16_t bigEndian16(const uint8_t *bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 bits as an int
// would reach the sign bit.
uint32_t bigEndian32(const uint8_t *bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

// Reads byte ranges of one open file, refusing any that passes its end.
class FileBytes {
 public:
  // A failed open leaves a negative descriptor and a size of zero, so the object still exists and
  // its reads return false.
  explicit FileBytes(const std::string &path)
      : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status {};
    // Anything but a regular file keeps size zero, which makes a request for even one byte fail.
    if (descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode))
      size_ = static_cast<uint64_t>(status.st_size);
  }
  ~FileBytes() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  // A copy would close the same descriptor a second time.
  FileBytes(const FileBytes &) = delete;
  FileBytes &operator=(const FileBytes &) = delete;

  bool read(uint64_t offset, uint64_t length, uint8_t *into) const {
    // The offset is tested first so that the subtraction cannot wrap, and offset plus length is
    // never formed, which could overflow. With 100 bytes, 20 bytes at offset 90 are refused
    // because 20 exceeds 10.
    if (descriptor_ < 0 || offset > size_ || length > size_ - offset) return false;
    while (length > 0) {
      // pread may return fewer bytes than asked, so the loop advances by what came. It takes the
      // offset as an argument and leaves the file position alone.
      const ssize_t count =
          ::pread(descriptor_, into, static_cast<size_t>(length), static_cast<off_t>(offset));
      if (count < 0 && errno == EINTR) continue;
      // Zero here means the file became shorter after its size was taken; stopping keeps the loop
      // from running forever.
      if (count <= 0) return false;
      into += count;
      offset += static_cast<uint64_t>(count);
      length -= static_cast<uint64_t>(count);
    }
    return true;
  }
  bool readInto(uint64_t offset, uint64_t length, std::vector<uint8_t> *into) const {
    // Tested before the resize, so a false length in the file cannot cause a large allocation.
    if (offset > size_ || length > size_ - offset) return false;
    into->resize(static_cast<size_t>(length));
    return read(offset, length, into->data());
  }

 private:
  int descriptor_;
  uint64_t size_ = 0;
};

// The offset counts from the start of the file, even for a face inside a collection.
struct TableEntry {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The first entry of the tag that has bytes, as FreeType looks tables up.
std::optional<TableEntry> findTable(const std::vector<uint8_t> &directory, uint32_t tag) {
  // An entry is 16 bytes, with the tag at 0, the offset at 8 and the length at 12. An entry of
  // zero length is passed over, and the search goes on to a later one with the same tag.
  for (size_t position = 0; position + 16 <= directory.size(); position += 16) {
    const uint8_t *entry = directory.data() + position;
    if (bigEndian32(entry) != tag) continue;
    const uint32_t length = bigEndian32(entry + 12);
    if (length != 0) return TableEntry{bigEndian32(entry + 8), length};
  }
  return std::nullopt;
}

}  // namespace

int FontNameRank(uint16_t platformID, uint16_t languageID) {
  if (platformID == kPlatformWindows) return languageID == kWindowsEnglish ? 0 : 3;
  // Language 0 is English on this platform; its other languages are never chosen.
  if (platformID == kPlatformMacintosh) return languageID == 0 ? 1 : -1;
  if (platformID == kPlatformUnicode) return 2;
  return -1;
}

std::optional<std::string> DecodeFontName(uint16_t platformID, uint16_t encodingID,
                                          std::span<const uint8_t> bytes) {
  std::u16string units;
  if (platformID == kPlatformMacintosh) {
    if (encodingID != 0) return std::nullopt;
    // Mac Roman is ASCII below 0x80, and most names are ASCII: only other
    // bytes need the converter, which is costly to open.
    if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte < 0x80; })) {
      return std::string(bytes.begin(), bytes.end());
    }
    std::optional<std::u16string> decoded = DecodeString(bytes, kStringEncodingMacRoman);
    if (!decoded) return std::nullopt;
    units = std::move(*decoded);
  } else {
    // A last odd byte is dropped, so the bytes 00 41 00 give "A" and a single byte gives an empty
    // string. Surrogate pairs stay two units here and are joined by the conversion to UTF-8.
    for (size_t index = 0; index + 1 < bytes.size(); index += 2) {
      units.push_back(static_cast<char16_t>(bytes[index] << 8 | bytes[index + 1]));
    }
  }
  std::string text;
  icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(text);
  return text;
}

std::optional<FontNameTable> FontNameTable::Read(const std::string &path, int64_t faceIndex) {
  if (faceIndex < 0) return std::nullopt;
  const FileBytes file(path);
  uint8_t header[12];
  if (!file.read(0, sizeof header, header)) return std::nullopt;
  uint64_t start = 0;
  // The bits above hold a named instance, which shares its face's naming table: index 0x20001
  // reads face 1.
  const auto subfont = static_cast<uint32_t>(faceIndex & 0xFFFF);
  if (bigEndian32(header) == kCollectionTag) {
    if (subfont >= bigEndian32(header + 8)) return std::nullopt;
    uint8_t offset[4];
    // The offset list follows the 12-byte collection header, four bytes for each face, so face 2
    // has its entry at byte 20.
    if (!file.read(12 + uint64_t{4} * subfont, sizeof offset, offset)) return std::nullopt;
    start = bigEndian32(offset);
    // The face's own header replaces the collection's, so the steps below are the same for both
    // kinds of file.
    if (!file.read(start, sizeof header, header)) return std::nullopt;
  } else if (subfont != 0) {
    return std::nullopt;
  }
  const uint32_t version = bigEndian32(header);
  // An offset that leads to another collection header is refused here too.
  if (version != kTrueTypeVersion && version != kOpenTypeTag && version != kAppleTrueTypeTag)
    return std::nullopt;
  const uint16_t tableCount = bigEndian16(header + 4);
  std::vector<uint8_t> directory;
  // The 16-bit count bounds this allocation at 16 × 65,535 bytes, about 1 MB.
  if (tableCount == 0 || !file.readInto(start + 12, uint64_t{16} * tableCount, &directory))
    return std::nullopt;

  const std::optional<TableEntry> head = findTable(directory, kHeaderTag);
  const std::optional<TableEntry> profile = findTable(directory, kProfileTag);
  const std::optional<TableEntry> names = findTable(directory, kNameTag);
  if (!head || !profile || !names || head->length < kHeaderTableBytes ||
      profile->length < kProfileTableBytes) {
    return std::nullopt;
  }
  uint8_t field[2];
  // Widened to 64 bits, because a stated offset close to 4 GiB would wrap in 32.
  if (!file.read(uint64_t{head->offset} + kUnitsPerEmOffset, sizeof field, field))
    return std::nullopt;
  const uint16_t unitsPerEm = bigEndian16(field);
  if (unitsPerEm < kFewestUnitsPerEm || unitsPerEm > kMostUnitsPerEm) return std::nullopt;
  if (!file.read(uint64_t{profile->offset} + kGlyphCountOffset, sizeof field, field) ||
      bigEndian16(field) == 0) {
    return std::nullopt;
  }

  // No more of the table is read than its 16-bit counts and offsets can
  // reach (the header, 65,535 records, a format 1 table's 65,535 language
  // tags; strings lie within 3 × 65,535 bytes of its start): a length the
  // file states beyond that would only make a hostile file allocate.
  constexpr uint32_t kMostNameTableBytes = 6 + 12 * 0xFFFF + 2 + 4 * 0xFFFF;
  FontNameTable table;
  // Just the part that is kept must lie within the file, at most 1,048,568 bytes.
  if (names->length < 6 ||
      !file.readInto(names->offset, std::min(names->length, kMostNameTableBytes), &table.table_))
    return std::nullopt;
  const std::vector<uint8_t> &bytes = table.table_;
  const uint16_t format = bigEndian16(bytes.data());
  const uint16_t recordCount = bigEndian16(bytes.data() + 2);
  const uint16_t storageOffset = bigEndian16(bytes.data() + 4);
  const uint64_t storageLimit = bytes.size();
  // The lowest offset a string may start at, which is the end of the records: with two records, 6
  // + 24 = 30. The file states its storage offset separately, and a string that would overlap the
  // records is dropped.
  uint64_t storageStart = 6 + uint64_t{12} * recordCount;
  if (format > 1 || storageStart > storageLimit) return std::nullopt;
  // A format 1 table's language tags follow its records; a record of a tag
  // whose string is missing or outside the table is left out.
  std::vector<bool> languageTagValid;
  if (format == 1) {
    if (storageStart + 2 > storageLimit) return std::nullopt;
    const uint16_t tagCount = bigEndian16(bytes.data() + storageStart);
    const uint64_t tagsStart = storageStart + 2;
    // The limit moves past the tag list. With two records and one tag the count is at 30, the tag
    // at 32, and strings start at 36 or later.
    storageStart = tagsStart + uint64_t{4} * tagCount;
    if (storageStart > storageLimit) return std::nullopt;
    for (uint16_t index = 0; index < tagCount; ++index) {
      const uint8_t *tag = bytes.data() + tagsStart + uint64_t{4} * index;
      const uint16_t length = bigEndian16(tag);
      const uint64_t offset = uint64_t{storageOffset} + bigEndian16(tag + 2);
      // An entry is added for a bad tag as well, so that position n keeps standing for language id
      // 0x8000 + n.
      languageTagValid.push_back(length != 0 && offset >= storageStart &&
                                 offset + length <= storageLimit);
    }
  }
  for (uint16_t index = 0; index < recordCount; ++index) {
    const uint8_t *record = bytes.data() + 6 + uint64_t{12} * index;
    const uint16_t length = bigEndian16(record + 8);
    const uint64_t offset = uint64_t{storageOffset} + bigEndian16(record + 10);
    if (length == 0 || offset < storageStart || offset + length > storageLimit) continue;
    const uint16_t language = bigEndian16(record + 4);
    // With one tag in the table, id 0x8001 gives 1, which is not below the size of 1, and the
    // record is dropped. The size test must come first, as it guards the lookup after it.
    if (format == 1 && language >= kFirstLanguageTag &&
        (language - kFirstLanguageTag >= static_cast<int>(languageTagValid.size()) ||
         !languageTagValid[language - kFirstLanguageTag])) {
      continue;
    }
    // The offset is now relative to the table's start, and at most 131,070. Records hold offsets
    // rather than pointers, so they stay valid when the table object is copied or moved.
    table.records_.push_back(Record{bigEndian16(record), bigEndian16(record + 2), language,
                                    bigEndian16(record + 6), static_cast<uint32_t>(offset),
                                    length});
  }
  return table;
}

std::optional<std::string> FontNameTable::name(FontNameID id) const {
  std::optional<std::string> best;
  int bestRank = -1;
  for (const Record &record : records_) {
    if (record.nameID != static_cast<uint16_t>(id)) continue;
    const int rank = FontNameRank(record.platformID, record.languageID);
    // Ranks are compared before decoding, so a record that cannot win costs no conversion. On
    // equal ranks the earlier record stays.
    if (rank < 0 || (bestRank >= 0 && rank >= bestRank)) continue;
    std::optional<std::string> text =
        DecodeFontName(record.platformID, record.encodingID,
                       std::span<const uint8_t>(table_.data() + record.offset, record.length));
    // A string that cannot be decoded does not claim its rank, which leaves a less preferred
    // record free to supply the name.
    if (!text || text->empty()) continue;
    best = std::move(text);
    bestRank = rank;
  }
  return best;
}

}  // namespace ardix::platform
