/*
 * Keeps the glyphs a user has edited for a font in one file per font name and kind. The file is a
 * row of chunks, each a four-byte tag, a length and that many bytes: version, font name, font kind
 * and entry count, then an information and a picture chunk for each glyph, and an end mark.
 * Loading replaces the record's set with the file's; saving merges the record's used glyphs into
 * the set and writes it when something calls for it. The folder functions create what they name
 * and return a path that the caller releases.
 */
#include "engine/pdf/content/glyphs/VKEditedGlyphSets.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/io/VKFilePath.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char *kMakerFolderName = "Norvane";
constexpr const char *kEditedGlyphSetFolderName = "EditedGlyphSets";
// The application's own folder is named after the program: a Linux build has
// no bundle whose name could name it.
constexpr const char *kApplicationFolderName = "Ardix";
// UTF-16 units of a font name read from a file.
constexpr uint32_t kFontNameUnits = 1024;
// Bytes of the font-name part of a file name.
constexpr size_t kFileNameFontBytes = 200;

bool tagIs(const VKGlyphSetChunkHeader &header, const char *tag) {
  return std::memcmp(header.tag, tag, 4) == 0;
}

// Low byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
// getUInt32 reads it back the same way.
void putUInt32(uint8_t *out, uint32_t value) {
  for (int index = 0; index < 4; ++index) out[index] = static_cast<uint8_t>(value >> (8 * index));
}
void putInt16(uint8_t *out, int16_t value) {
  out[0] = static_cast<uint8_t>(static_cast<uint16_t>(value));
  out[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}
uint32_t getUInt32(const uint8_t *in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}
// The cast brings the sign back: the bytes FF FF give -1.
int16_t getInt16(const uint8_t *in) { return static_cast<int16_t>(in[0] | in[1] << 8); }

// Lays an entry out at fixed offsets that decodeEntry must match: numbers at 0 and 4, characters
// at 8, suggestion at 16, bounds at 24, space flag at 32, picture length at 36 and ownership at
// 48. The bytes in between stay zero.
void encodeEntry(const VKEditedGlyph &entry, uint8_t out[kVKEditedGlyphInfoSize]) {
  std::memset(out, 0, kVKEditedGlyphInfoSize);
  putUInt32(out, static_cast<uint32_t>(entry.id));
  putUInt32(out + 4, static_cast<uint32_t>(entry.code));
  for (int index = 0; index < 4; ++index) {
    putInt16(out + 8 + 2 * index, static_cast<int16_t>(entry.chars.units[index]));
    putInt16(out + 16 + 2 * index, static_cast<int16_t>(entry.suggestion.units[index]));
  }
  putInt16(out + 24, entry.bounds.top);
  putInt16(out + 26, entry.bounds.left);
  putInt16(out + 28, entry.bounds.bottom);
  putInt16(out + 30, entry.bounds.right);
  putUInt32(out + 32, static_cast<uint32_t>(entry.spaceFlag));
  putUInt32(out + 36, static_cast<uint32_t>(entry.imageLength));
  putUInt32(out + 48, static_cast<uint32_t>(entry.owned));
}

// Ownership is not taken from the file: the reader sets it when it has loaded a picture itself.
void decodeEntry(const uint8_t in[kVKEditedGlyphInfoSize], VKEditedGlyph *entry) {
  entry->id = static_cast<int32_t>(getUInt32(in));
  entry->code = static_cast<int32_t>(getUInt32(in + 4));
  for (int index = 0; index < 4; ++index) {
    entry->chars.units[index] = static_cast<uint16_t>(getInt16(in + 8 + 2 * index));
    entry->suggestion.units[index] = static_cast<uint16_t>(getInt16(in + 16 + 2 * index));
  }
  entry->bounds = {getInt16(in + 24), getInt16(in + 26), getInt16(in + 28), getInt16(in + 30)};
  entry->spaceFlag = static_cast<int32_t>(getUInt32(in + 32));
  entry->imageLength = static_cast<int32_t>(getUInt32(in + 36));
}

void skip(std::istream &in, uint64_t length) {
  in.ignore(static_cast<std::streamsize>(std::min<uint64_t>(length, INT64_MAX)));
}

// Bytes read into buffer; the stream fails when fewer remain.
bool readExactly(std::istream &in, void *buffer, uint64_t length) {
  // The count decides, not the stream's state, so a request for zero bytes succeeds.
  in.read(static_cast<char *>(buffer), static_cast<std::streamsize>(length));
  return static_cast<uint64_t>(in.gcount()) == length;
}

// Takes over the parent and releases it on each path, so calls can be nested without keeping the
// inner result. A null parent gives null, which carries a failure through the nesting.
VKFilePath *folderBelow(VKFilePath *parent, const char *component) {
  if (parent == nullptr) return nullptr;
  VKFilePath *folder = parent->pathByAppendingComponent(component, true);
  parent->release();
  if (folder == nullptr) return nullptr;
  // Creating fails when the folder is already there, so a failure counts only if no folder stands
  // at the path.
  if (folder->createDirectory() != 0 && !folder->isDirectory()) {
    folder->release();
    return nullptr;
  }
  return folder;
}

std::string utf8Of(const VKUniStr64 &name) {
  VKUniStr1024 wide = {};
  // The count is held to the 64 units the source can store.
  VKUniStrSetChars(&wide, name.units, std::min<uint32_t>(name.count, 64));
  std::string text(4 * 1024 + 4, '\0');
  VKUniStrToUTF8(&wide, text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The path of the record's file in the folder.
std::optional<std::string> setPath(const VKFilePath *folder, const VKUniStr64 &name, int32_t kind) {
  // No folder gives no path, which loading and saving report as a failure.
  if (folder == nullptr || folder->UTF8String() == nullptr) return std::nullopt;
  const std::string fileName = VKGlyphSetFileName(name, kind);
  return std::string(folder->UTF8String()) + "/" + fileName;
}

void writeSet(std::ostream &out, const VKGlyphConversionRec &record, VKEditedGlyphSet &set) {
  uint8_t word[4];
  putUInt32(word, kVKGlyphSetVersion);
  VKWriteGlyphSetChunk(out, "VKGS", word, 4);
  std::vector<uint8_t> name;
  // At most 64 units, low byte first; the reader compares the name in this same form.
  for (uint32_t index = 0; index < std::min<uint32_t>(record.fontName.count, 64); ++index) {
    name.push_back(static_cast<uint8_t>(record.fontName.units[index]));
    name.push_back(static_cast<uint8_t>(record.fontName.units[index] >> 8));
  }
  VKWriteGlyphSetChunk(out, "FNTN", name.data(), static_cast<uint32_t>(name.size()));
  putUInt32(word, static_cast<uint32_t>(record.fontKind));
  VKWriteGlyphSetChunk(out, "FTYP", word, 4);
  putUInt32(word, static_cast<uint32_t>(set.entries.size()));
  VKWriteGlyphSetChunk(out, "NUMG", word, 4);
  // An entry made from a glyph keeps the glyph's picture after it has been
  // written: the picture is shared, not borrowed, so holding it costs
  // nothing, and a later rewrite of the set (the user edits the font again)
  // still writes it instead of an entry without a picture.
  for (VKEditedGlyph &entry : set.entries) {
    // The picture is written only if the recorded length agrees with it. Otherwise the length is
    // set to 0 in the entry itself, so that the information chunk and the empty picture chunk
    // after it agree.
    const bool hasImage = entry.image && !entry.image->empty() &&
                          entry.imageLength == static_cast<int32_t>(entry.image->size());
    if (!hasImage) entry.imageLength = 0;
    uint8_t info[kVKEditedGlyphInfoSize];
    encodeEntry(entry, info);
    VKWriteGlyphSetChunk(out, "GINF", info, kVKEditedGlyphInfoSize);
    VKWriteGlyphSetChunk(out, "GIMG", hasImage ? entry.image->data() : nullptr,
                         static_cast<uint32_t>(entry.imageLength));
  }
  VKWriteGlyphSetChunk(out, "FEND", nullptr, 0);
}

}  // namespace

// Builds a name that stays inside its folder: control characters, slashes, backslashes and colons
// become "_", and leading dots are dropped, so "..A/B" gives "A_B". The kind's short code and the
// extension follow.
std::string VKGlyphSetFileName(const VKUniStr64 &fontName, int32_t fontKind) {
  std::string name = utf8Of(fontName);
  for (char &c : name) {
    // Compared as unsigned, so the bytes of characters beyond ASCII are not taken for control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') c = '_';
  }
  const size_t firstKept = name.find_first_not_of('.');
  // A name of dots alone is emptied here and becomes "_" below.
  name.erase(0, firstKept == std::string::npos ? name.size() : firstKept);
  if (name.size() > kFileNameFontBytes) {
    // Cut at a character boundary.
    size_t cut = kFileNameFontBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty()) name = "_";
  // Both OpenType kinds share one code and therefore one file.
  const char *code = fontKind == kVKFontKindOpenType ? VKFontKindShortCode(kVKFontKindOpenTypeCFF)
                                                     : VKFontKindShortCode(fontKind);
  return name + "_" + code + ".vkg";
}

// With null bytes only the header goes out, so the length must then be 0; any other length would
// make the reader skip into the chunks that follow.
void VKWriteGlyphSetChunk(std::ostream &out, const char tag[4], const void *bytes,
                          uint32_t length) {
  uint8_t header[8];
  std::memcpy(header, tag, 4);
  putUInt32(header + 4, length);
  out.write(reinterpret_cast<const char *>(header), 8);
  if (bytes != nullptr && length != 0) out.write(static_cast<const char *>(bytes), length);
}

void VKReadGlyphSetChunkHeader(std::istream &in, VKGlyphSetChunkHeader *header) {
  uint8_t bytes[8] = {};
  // A short read gives a zero tag and length, which VKReadEditedGlyphSet takes as the end of the
  // file.
  if (!readExactly(in, bytes, 8)) std::memset(bytes, 0, sizeof bytes);
  std::memcpy(header->tag, bytes, 4);
  header->length = getUInt32(bytes + 4);
}

// Fills the set from a stream. The caller must have put the expected font name into the set, as it
// is compared with the stored one. A wrong version or name is refused; a file that breaks off
// after the version gives 0 with the entries read until then.
int32_t VKReadEditedGlyphSet(std::istream &in, VKEditedGlyphSet *set) {
  VKGlyphSetChunkHeader header;
  VKReadGlyphSetChunkHeader(in, &header);
  uint8_t word[4] = {};
  if (!tagIs(header, "VKGS") || header.length < 4 || !readExactly(in, word, 4) ||
      getUInt32(word) != kVKGlyphSetVersion) {
    return kVKGlyphSetWrongFile;
  }
  // Each chunk may be longer than what is known of it; the surplus is skipped here and below.
  skip(in, header.length - 4);
  bool pending = false;  // header holds a chunk already read
  for (;;) {
    if (!pending) VKReadGlyphSetChunkHeader(in, &header);
    pending = false;
    static const char kZero[4] = {0, 0, 0, 0};
    if (tagIs(header, "FEND") || (std::memcmp(header.tag, kZero, 4) == 0 && header.length == 0)) {
      return 0;
    }
    if (!in) return 0;
    // Starts the list: glyph chunks before this one are skipped, and a second one empties the list
    // again. The count is stored as declared and does not limit how many entries are read.
    if (tagIs(header, "NUMG")) {
      if (header.length >= 4 && readExactly(in, word, 4)) {
        set->entryCount = static_cast<int32_t>(getUInt32(word));
        set->entries.clear();
        set->hasList = true;
        skip(in, header.length - 4);
      } else {
        skip(in, header.length);
      }
    } else if (tagIs(header, "FNTN")) {
      // The name is read up to its buffer; the rest of the chunk is skipped.
      const uint32_t units = std::min(header.length / 2, kFontNameUnits);
      std::vector<uint8_t> bytes(static_cast<size_t>(units) * 2);
      if (!readExactly(in, bytes.data(), bytes.size())) return kVKGlyphSetWrongFile;
      skip(in, header.length - bytes.size());
      // Lengths are compared first, then unit by unit; a name of five units needs ten bytes. This
      // also keeps the loop within the 64 units of the set's name.
      bool same = units == std::min<uint32_t>(set->fontName.count, 64);
      for (uint32_t index = 0; same && index < units; ++index) {
        same = (bytes[2 * index] | bytes[2 * index + 1] << 8) == set->fontName.units[index];
      }
      if (!same) return kVKGlyphSetWrongFile;
    } else if (tagIs(header, "GINF") && set->hasList) {
      uint8_t info[kVKEditedGlyphInfoSize] = {};
      // A shorter chunk leaves the remaining fields at zero.
      const uint32_t taken = std::min<uint32_t>(header.length, kVKEditedGlyphInfoSize);
      if (!readExactly(in, info, taken)) return 0;
      skip(in, header.length - taken);
      VKEditedGlyph entry;
      decodeEntry(info, &entry);
      entry.image.reset();
      entry.owned = 0;
      const int32_t declared = entry.imageLength;
      // The length stays 0 until the picture has really been read, so an entry never claims bytes
      // it lacks.
      entry.imageLength = 0;
      VKReadGlyphSetChunkHeader(in, &header);
      if (tagIs(header, "GIMG")) {
        std::shared_ptr<std::vector<uint8_t>> image;
        // A picture counts only when it has the size of its bounds and
        // the bounds fit a glyph cell: recognition walks the picture by its
        // bounds, so any other picture would be read past its bytes.
        const int32_t width = entry.bounds.right - entry.bounds.left;
        const int32_t height = entry.bounds.bottom - entry.bounds.top;
        // One byte per pixel: bounds 30 wide and 40 high need a picture chunk of 1200 bytes and a
        // declared length of 1200.
        const bool fits = width > 0 && height > 0 && width <= 2000 && height <= 2000 &&
                          entry.bounds.top >= 0 && entry.bounds.left >= 0 &&
                          static_cast<int64_t>(width) * height == header.length &&
                          declared == static_cast<int32_t>(header.length);
        if (fits) {
          try {
            image = std::make_shared<std::vector<uint8_t>>(header.length);
          } catch (const std::bad_alloc &) {
            // Without memory for the picture the entry is kept without it, and its bytes are
            // skipped below.
            image.reset();
          }
        }
        if (image && readExactly(in, image->data(), image->size())) {
          entry.image = std::move(image);
          entry.imageLength = static_cast<int32_t>(header.length);
          entry.owned = 1;
        } else if (!image) {
          skip(in, header.length);
        }
      } else {
        // The header just read belongs to the next chunk; the loop must use it instead of reading
        // another.
        pending = true;
      }
      try {
        set->entries.push_back(std::move(entry));
      } catch (const std::bad_alloc &) {
        return 0;
      }
    } else {
      skip(in, header.length);
    }
  }
}

void VKReleaseEditedGlyphSet(VKEditedGlyphSet *set) {
  if (set == nullptr) return;
  set->entries.clear();
  // Clearing alone would keep the memory of the list; the font name is left as it was.
  set->entries.shrink_to_fit();
  set->hasList = false;
  set->entryCount = 0;
}

// Returns 0 when the set was loaded, -1 when there is no record, folder or file, and the reader's
// status otherwise. Before the file is open the record's set is untouched; a refused file leaves
// it empty.
int32_t VKLoadEditedGlyphSet(VKGlyphConversionRec *record) {
  if (record == nullptr) return -1;
  VKFilePath *folder = VKEditedGlyphSetFolder();
  const std::optional<std::string> path = setPath(folder, record->fontName, record->fontKind);
  if (folder != nullptr) folder->release();
  if (!path) return -1;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return -1;
  VKReleaseEditedGlyphSet(&record->glyphSet);
  // Must come before reading, which checks the stored name against this one.
  record->glyphSet.fontName = record->fontName;
  const int32_t status = VKReadEditedGlyphSet(in, &record->glyphSet);
  if (status != 0) VKReleaseEditedGlyphSet(&record->glyphSet);
  return status;
}

// Returns 1 when all records went through and 0 at the first failure, which ends the loop; files
// already written for earlier records stay. A folder passed in remains the caller's, while one
// made here is released at the end.
int32_t VKSaveEditedGlyphSets(const std::vector<VKGlyphConversionRec *> &records,
                              const VKFilePath *givenFolder) {
  VKFilePath *ownFolder = givenFolder == nullptr ? VKEditedGlyphSetFolder() : nullptr;
  const VKFilePath *folder = givenFolder != nullptr ? givenFolder : ownFolder;
  int32_t result = 1;
  for (VKGlyphConversionRec *record : records) {
    if (record == nullptr) continue;
    const std::optional<std::string> path = setPath(folder, record->fontName, record->fontKind);
    if (!path) {
      result = 0;
      break;
    }
    VKEditedGlyphSet &set = record->glyphSet;
    // An empty set first takes over the entries already on disk, so that the write below adds to
    // them instead of replacing them. A file that is refused is ignored.
    if (set.entries.empty()) {
      std::ifstream in(*path, std::ios::binary);
      if (in) {
        VKEditedGlyphSet loaded;
        loaded.fontName = record->fontName;
        if (VKReadEditedGlyphSet(in, &loaded) == 0) set = std::move(loaded);
      }
    }
    set.fontName = record->fontName;
    set.hasList = true;
    std::error_code error;
    // A missing file is written even if no glyph changes anything.
    bool needed = record->request.reserved[2] != 0 || !std::filesystem::exists(*path, error);
    std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
    for (size_t index = record->embedded.firstGlyph(); index < glyphs.size(); ++index) {
      VKGlyphInfo &glyph = glyphs[index];
      if ((glyph.flags & kVKGlyphUsed) == 0) continue;
      auto entry = std::find_if(set.entries.begin(), set.entries.end(),
                                [&](const VKEditedGlyph &e) { return e.id == glyph.glyphSetID; });
      if (entry == set.entries.end()) {
        VKEditedGlyph added;
        // Ids count from 1: the entry added to a set of three gets 4.
        added.id = static_cast<int32_t>(set.entries.size()) + 1;
        added.code = glyph.code;
        added.chars = glyph.assignment;
        // A suggestion is kept only while the glyph has no characters assigned.
        if (glyph.assignment.empty()) added.suggestion = glyph.suggestion;
        added.bounds = glyph.inkBounds;
        added.spaceFlag = glyph.spaceFlag;
        added.image = glyph.image;
        added.imageLength = glyph.image ? static_cast<int32_t>(glyph.image->size()) : 0;
        try {
          set.entries.push_back(std::move(added));
        } catch (const std::bad_alloc &) {
          break;
        }
        // The glyph remembers its entry, so the next save updates that entry instead of adding
        // another.
        glyph.glyphSetID = set.entries.back().id;
        needed = true;
        continue;
      }
      // A glyph without a name keeps its entry as it is: the entry stands for
      // the glyph the set was made from.
      if (glyph.name[0] == 0) continue;
      entry->spaceFlag = glyph.spaceFlag;
      // The editor's assignment holds the glyph's characters or what the
      // user typed over them; one the user emptied empties the entry too.
      if (entry->chars.units[0] != glyph.assignment.units[0]) {
        entry->chars = glyph.assignment;
        needed = true;
      } else if (!(entry->chars == glyph.chars)) {
        entry->chars = glyph.chars;
        needed = true;
      }
      if (entry->chars.empty()) {
        entry->suggestion = glyph.suggestion;
      } else {
        // Clearing the first unit is enough to end the text of the suggestion.
        entry->suggestion.units[0] = 0;
      }
    }
    set.entryCount = static_cast<int32_t>(set.entries.size());
    if (!needed) continue;
    // Written beside the file and renamed over it, so that a failure never
    // destroys the earlier set.
    const std::string temporary = *path + ".tmp" + std::to_string(getpid());
    {
      // The inner block closes the stream before the rename, so the finished file is complete when
      // it takes its place.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (out) writeSet(out, *record, set);
      // Flushing first brings out errors of bytes still in the buffer, which the test after it
      // would otherwise miss.
      out.flush();
      if (!out) {
        out.close();
        std::filesystem::remove(temporary, error);
        result = 0;
        break;
      }
    }
    // Both names lie in the same folder, so the rename replaces the old file in one step.
    std::filesystem::rename(temporary, *path, error);
    if (error) {
      std::filesystem::remove(temporary, error);
      result = 0;
      break;
    }
  }
  if (ownFolder != nullptr) ownFolder->release();
  return result;
}

VKFilePath *VKMakerSupportFolder() {
  // The user's library folder is where this platform keeps application
  // data, the place of the application-support folder.
  return folderBelow(VKSpecialFolderPath(2), kMakerFolderName);
}

// The folder above is created on the way. The caller releases the result, which is null when
// either level cannot be made.
VKFilePath *VKEditedGlyphSetFolder() {
  return folderBelow(VKMakerSupportFolder(), kEditedGlyphSetFolderName);
}

// Lies beside the folder of the glyph sets, under the same parent and with the same ownership.
VKFilePath *VKApplicationSupportFolder() {
  return folderBelow(VKMakerSupportFolder(), kApplicationFolderName);
}
