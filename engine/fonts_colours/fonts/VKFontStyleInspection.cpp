#include "engine/fonts_colours/fonts/VKFontStyleInspection.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/fonts_colours/fonts/VKFontFileInfo.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"

namespace {

// The longest font-service identifier kept.
constexpr size_t kMaximumTypekitIDLength = 1023;
// Font files larger than this are not read into memory.
constexpr uint64_t kMaximumFontFileSize = 512ull * 1024 * 1024;

VKData *readWholeFile(const char *path, uint64_t size) {
  if (size == 0 || size > kMaximumFontFileSize) return nullptr;
  std::FILE *stream = std::fopen(path, "rb");
  if (stream == nullptr) return nullptr;
  auto length = static_cast<int64_t>(size);
  auto *data = new VKData(1, length, 0, 0, false);
  size_t read = data->bytes() == nullptr
                    ? 0
                    : std::fread(data->bytes(), 1, static_cast<size_t>(length), stream);
  std::fclose(stream);
  if (read != static_cast<size_t>(length)) {
    data->release();
    return nullptr;
  }
  return data;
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

  if (!familyRecord.buffer && VKFontFileInfoHasPath(info)) {
    VKRef<VKFilePath> path =
        VKRef<VKFilePath>::adopt(new VKFilePath(info.systemName->cString(), false, false));
    if (path->exists()) {
      info.flags |= kVKFontStateFileFound;
      info.value = path->fileSize(true);
      familyRecord.buffer =
          VKRef<VKData>::adopt(readWholeFile(info.systemName->cString(), path->fileSize(false)));
    }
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
