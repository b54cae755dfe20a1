#include "engine/fonts_colours/fonts/VKFontStyleInspection.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/fonts_colours/fonts/VKFontFileInfo.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDataBlocks.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "platform/FileSystem.h"

namespace {

// The longest font-service identifier kept.
constexpr size_t kMaximumTypekitIDLength = 1023;
// Font files larger than this are not read into memory.
constexpr uint64_t kMaximumFontFileSize = 512ull * 1024 * 1024;

// From this size on the buffer of a file's inspected parts is asked for as
// a mapped block: it comes zero from the system and only the pages the
// parts are read into are ever touched, where a heap block of the file's
// size would be cleared whole. Smaller files gain less than the mapping
// costs.
constexpr uint64_t kMappedInspectionSize = 64 * 1024;

// Room past the file's size that makes its buffer a mapped block; none in
// builds that never map blocks.
int64_t mappedInspectionRoom(uint64_t size) {
  constexpr size_t mappedFrom = kVKDataMappedBlockSize;
  if (mappedFrom == SIZE_MAX || size < kMappedInspectionSize || size >= mappedFrom) return 0;
  return static_cast<int64_t>(mappedFrom - size);
}

// Reads the file's bytes from offset on (at most length of them) into the
// same place of the buffer; false when none could be read.
bool readPart(std::FILE *stream, VKData *data, int64_t offset, int64_t length) {
  if (offset < 0 || length <= 0 || offset >= data->length()) return false;
  length = std::min(length, data->length() - offset);
  if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(data->bytes() + offset, 1, static_cast<size_t>(length), stream) > 0;
}

// Reads the parts of a table directory the inspection looks at: the
// directory itself and its "name" and "OS/2" tables.
void readDirectoryParts(std::FILE *stream, VKData *data, int64_t directory) {
  if (!readPart(stream, data, directory, 12)) return;
  const uint8_t *bytes = data->bytes();
  if (directory + 6 > data->length()) return;
  const uint16_t tableCount = VKLoadBE16(bytes + directory + 4);
  if (tableCount > kVKSfntMaximumEntries) return;
  if (!readPart(stream, data, directory + 12, 16 * static_cast<int64_t>(tableCount))) return;
  for (uint16_t index = 0; index < tableCount; ++index) {
    const int64_t record = directory + 12 + 16 * static_cast<int64_t>(index);
    if (record + 16 > data->length()) break;
    const uint32_t tag = VKLoadBE32(bytes + record);
    if (tag != VKFileTypeCode("name") && tag != VKFileTypeCode("OS/2")) continue;
    readPart(stream, data, VKLoadBE32(bytes + record + 8), VKLoadBE32(bytes + record + 12));
  }
}

// The file's bytes as far as the inspection reads them, in a buffer of the
// file's size: the header, the table directories (every member's, for a
// collection) and the tables read from them. The rest stays zero and is
// never touched, so neither reading nor memory is spent on glyphs.
VKData *readInspectedParts(const char *path, uint64_t size) {
  if (size == 0 || size > kMaximumFontFileSize) return nullptr;
  std::FILE *stream = std::fopen(path, "rb");
  if (stream == nullptr) return nullptr;
  auto *data = new VKData(1, static_cast<int64_t>(size), mappedInspectionRoom(size), 0, true);
  const bool read = data->bytes() != nullptr && readPart(stream, data, 0, 12);
  // A file shorter than a table directory's header has no directory to
  // follow; its bytes are inspected as they are.
  const bool header = read && data->length() >= 12;
  const uint32_t collection = VKFileTypeCode("ttcf");
  const uint32_t signature = header ? VKLoadBE32(data->bytes()) : 0;
  if (header && (signature == collection || signature == VKReverseBytes32(collection))) {
    const uint32_t memberCount = VKLoadBE32(data->bytes() + 8);
    // The member offsets and the tag that follows them.
    if (memberCount <= kVKSfntMaximumEntries &&
        readPart(stream, data, 12, 4 * static_cast<int64_t>(memberCount) + 4)) {
      for (uint32_t member = 0; member < memberCount; ++member) {
        const int64_t entry = 12 + 4 * static_cast<int64_t>(member);
        if (entry + 4 > data->length()) break;
        readDirectoryParts(stream, data, VKLoadBE32(data->bytes() + entry));
      }
    }
  } else if (header) {
    readDirectoryParts(stream, data, 0);
  }
  std::fclose(stream);
  if (!read) {
    data->release();
    return nullptr;
  }
  return data;
}

bool fontFileExists(const char *systemName) {
  VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath(systemName, false, false));
  return VKLookAtFontFile(path->UTF8String()).exists;
}

// The sizes of the font file at the path and the parts of it the inspection
// reads. The item's attributes are asked for once; a resource fork is looked
// for only where the item is no regular file, which has none.
VKFontFileBytes readFontFile(const char *systemName) {
  VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath(systemName, false, false));
  VKFontFileBytes file;
  const char *pathText = path->UTF8String();
  std::optional<ardix::platform::FileAttributes> attributes =
      pathText != nullptr ? ardix::platform::ItemAttributes(pathText) : std::nullopt;
  if (attributes && attributes->type == ardix::platform::FileType::regular) {
    file.size = attributes->size;
    file.sizeWithFork = file.size;
  } else {
    // Not a plain file, or gone since it was looked at: the path's own
    // answers, as for any item.
    file.size = path->fileSize(false);
    file.sizeWithFork = path->fileSize(true);
  }
  file.bytes = VKRef<VKData>::adopt(readInspectedParts(systemName, file.size));
  return file;
}

// Runs the byte inspection on the file information's names, kind and bits.
void inspectBytes(VKFontFileInfo *info, const VKData *bytes, const VKString *postScriptName) {
  VKSfntInfo sfnt;
  for (int slot = 0; slot < kVKFontNameCount; ++slot) {
    if (info->names[slot])
      sfnt.names.names[slot] = static_cast<VKString *>(info->names[slot]->retain());
  }
  sfnt.kind = info->fontType;
  sfnt.stateBits = static_cast<uint16_t>(info->flags);
  VKFontInfoFromFontData(&sfnt, bytes->bytes(), bytes->length(), postScriptName->cString());
  for (int slot = 0; slot < kVKFontNameCount; ++slot) {
    info->names[slot] = VKRef<VKString>::adopt(sfnt.names.names[slot]);
  }
  info->fontType = sfnt.kind;
  info->flags = (info->flags & ~0xFFFFu) | sfnt.stateBits;
}

// Marks the font and family when the unique name carries "<TkD-" markers;
// the first marker's identifier becomes the font's TypekitID.
void findTypekitMarkers(VKFontFamilyRec &family, VKFontStyleRec &style) {
  const VKString *unique = style.fontInformation.names[kVKFontNameUnique].get();
  if (unique == nullptr) return;
  std::string name(unique->cString());
  for (size_t position = 0; position + 5 <= name.size(); ++position) {
    if (!VKHasPrefix(name.c_str() + position, "<TkD-", true)) continue;
    style.flags |= kVKFontFlagTypekitMarker;
    family.flags |= kVKFontFlagTypekitMarker;
    if (style.TypekitID) continue;
    size_t start = position + 1;
    size_t end = name.find('>', start);
    if (end == std::string::npos) end = name.size();
    std::string identifier = name.substr(start, std::min(end - start, kMaximumTypekitIDLength));
    style.TypekitID = VKRef<VKString>::adopt(new VKString(identifier.c_str()));
  }
}

}  // namespace

int VKFontStyleReadFontFile(VKDocumentDataRec *rec, VKFontFamily *family, VKFontStyle *style) {
  if (family == nullptr || style == nullptr) return 0;
  VKFontFamilyRec &familyRecord = family->record;
  VKFontStyleRec &styleRecord = style->record;
  VKFontFileInfo &info = styleRecord.fontInformation;

  if (!familyRecord.buffer && VKFontFileInfoHasPath(info) &&
      fontFileExists(info.systemName->cString())) {
    VKFontFileBytes file = VKReadFontFileBytes(info.systemName->cString(), readFontFile);
    info.flags |= kVKFontStateFileFound;
    info.value = file.sizeWithFork;
    familyRecord.buffer = std::move(file.bytes);
  }
  if (familyRecord.buffer) {
    if (styleRecord.PostScriptName && styleRecord.PostScriptName->length() > 0) {
      inspectBytes(&info, familyRecord.buffer.get(), styleRecord.PostScriptName.get());
    }
    findTypekitMarkers(familyRecord, styleRecord);
    if (info.flags & kVKFontStateCollection) {
      familyRecord.fontInformation.flags |= kVKFontStateCollection;
    }
  }
  if (info.fontType != kVKFontKindUnknown) styleRecord.FontType = info.fontType;
  if (VKFontFileInfoHasPath(info)) {
    info.fontSource = static_cast<int32_t>(VKFontLocationOfPath(rec, info.systemName->cString()));
  }
  return familyRecord.buffer ? 1 : 0;
}

void VKReadFontFileAhead(const char *systemName) {
  if (!VKInFontFileLookScope() || systemName == nullptr || systemName[0] == '\0' ||
      !fontFileExists(systemName)) {
    return;
  }
  VKReadFontFileBytes(systemName, readFontFile);
}
