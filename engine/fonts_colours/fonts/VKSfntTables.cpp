/*
 * Works out a font file's kind, state bits and names from its raw bytes. VKFontInfoFromFontData
 * picks a kind from the first four bytes, then has VKParseSfntTables walk the table directory,
 * which may refine that kind. For a collection it parses each member into a temporary VKSfntInfo
 * and moves the result to the target only when the PostScript name matches. The names put into the
 * target are owned references, which its holder frees with VKReleaseFontNames.
 */
#include "engine/fonts_colours/fonts/VKSfntTables.h"

#include <cstring>
#include <string>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"

namespace {

constexpr uint32_t kMaximumEntries = kVKSfntMaximumEntries;
// Names are cut at this many characters.
constexpr uint32_t kMaximumNameCharacters = 1024;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kHighestNameID = 8;

// The names slot of each name id 0 to 8.
constexpr VKFontNameSlot kSlotOfNameID[] = {
    kVKFontNameCopyright,  kVKFontNameFamily,    kVKFontNameStyle,
    kVKFontNameUnique,     kVKFontNameFull,      kVKFontNameVersion,
    kVKFontNamePostScript, kVKFontNameTrademark, kVKFontNameManufacturer,
};

// Accepts the tag in either byte order: "true" matches as 0x74727565 and as 0x65757274.
bool isTag(uint32_t value, uint32_t expected) {
  return value == expected || value == VKReverseBytes32(expected);
}

// Bounds-checked big-endian reads over the file's bytes.
class FontBytes {
 public:
  // Only borrows the bytes, which must outlive this object.
  FontBytes(const uint8_t *bytes, int64_t length) : bytes_(bytes), length_(length) {}

  // Comparing count with length_ - offset, after offset <= length_ is known, avoids a sum that
  // could overflow. With 100 bytes, offset 96 holds a count of 4 but not of 5.
  bool holds(int64_t offset, int64_t count) const {
    return bytes_ != nullptr && offset >= 0 && count >= 0 && offset <= length_ &&
           count <= length_ - offset;
  }
  // These accessors do no checking themselves; callers must first ask holds about the range.
  uint16_t uint16(int64_t offset) const { return VKLoadBE16(bytes_ + offset); }
  uint32_t uint32(int64_t offset) const { return VKLoadBE32(bytes_ + offset); }
  const uint8_t *at(int64_t offset) const { return bytes_ + offset; }

 private:
  const uint8_t *bytes_;
  int64_t length_;
};

// The text of a name record as UTF-8.
VKString *nameText(const FontBytes &bytes, int64_t offset, uint16_t length, uint16_t platform,
                   uint16_t encoding) {
  std::u16string units;
  if (platform == kPlatformMacintosh && encoding == 0) {
    uint32_t count = length < kMaximumNameCharacters ? length : kMaximumNameCharacters;
    for (uint32_t index = 0; index < count; ++index) units.push_back(*bytes.at(offset + index));
  } else {
    // The length is in bytes, so an odd last byte is dropped: 7 bytes give 3 units.
    uint32_t count = length / 2u;
    if (count > kMaximumNameCharacters) count = kMaximumNameCharacters;
    for (uint32_t index = 0; index < count; ++index) {
      units.push_back(static_cast<char16_t>(bytes.uint16(offset + 2 * index)));
    }
  }
  // Names are nearly always ASCII: such a name is made from its bytes,
  // which gives the same text without the conversion from UTF-16.
  std::string ascii;
  ascii.reserve(units.size());
  for (char16_t unit : units) {
    // One zero or non-ASCII unit sends the whole name through the UTF-16 constructor, and the
    // bytes gathered so far are discarded.
    if (unit == 0 || unit > 0x7F) {
      return new VKString(units.data(), static_cast<int64_t>(units.size()));
    }
    ascii.push_back(static_cast<char>(unit));
  }
  return new VKString(ascii.data(), static_cast<int64_t>(ascii.size()));
}

// The table starts with a 6-byte header, followed by 12-byte records. The caller has already
// checked that the whole table lies within the file.
void parseNameTable(VKSfntInfo *target, const FontBytes &bytes, int64_t table, int64_t length) {
  if (length < 6 || !bytes.holds(table, 6)) return;
  uint16_t count = bytes.uint16(table + 2);
  // Record offsets count from this string storage, whose own offset counts from the start of the
  // table.
  int64_t strings = table + bytes.uint16(table + 4);
  bool decided[kHighestNameID + 1] = {};
  for (uint16_t index = 0; index < count; ++index) {
    int64_t record = table + 6 + 12 * static_cast<int64_t>(index);
    // Later records lie still further on, so the walk can stop. A table of 30 bytes has room for
    // two records, at 6 and 18.
    if (record + 12 > table + length || !bytes.holds(record, 12)) break;
    uint16_t platform = bytes.uint16(record);
    uint16_t encoding = bytes.uint16(record + 2);
    uint16_t language = bytes.uint16(record + 4);
    uint16_t nameID = bytes.uint16(record + 6);
    uint16_t stringLength = bytes.uint16(record + 8);
    int64_t stringOffset = strings + bytes.uint16(record + 10);
    // The range test on nameID must come first, since it guards the index into decided.
    if (nameID > kHighestNameID || language != 0 || decided[nameID]) continue;
    // A record whose text runs past the file does not decide its id, so a later one can still
    // supply the name.
    if (!bytes.holds(stringOffset, stringLength)) continue;
    decided[nameID] = true;
    VKString *text = nameText(bytes, stringOffset, stringLength, platform, encoding);
    VKString *&slot = target->names.names[kSlotOfNameID[nameID]];
    // An empty text leaves the slot as it was, but the id stays decided and later records are
    // ignored.
    if (text->length() == 0) {
      text->release();
      continue;
    }
    // The slot owns its string, so the old one is released before the new reference is stored.
    VKReleaseAndNull(&slot);
    slot = text;
  }
}

// A table of colour glyphs: its state bit, and the TrueType or OpenType
// kind turns into the colour kind.
void markColourGlyphs(VKSfntInfo *target, uint16_t stateBit, int32_t trueTypeKind,
                      int32_t openTypeKind) {
  // The bit is set whatever the kind; a font already marked as CFF keeps that kind.
  target->stateBits |= stateBit;
  if (target->kind == kVKFontKindTrueType) {
    target->kind = trueTypeKind;
  } else if (target->kind == kVKFontKindOpenType || target->kind == kVKFontKindOpenTypeTT) {
    target->kind = openTypeKind;
  }
}

}  // namespace

void VKParseSfntTables(VKSfntInfo *target, const uint8_t *file, int64_t fileLength,
                       int64_t tableDirectoryOffset) {
  FontBytes bytes(file, fileLength);
  if (!bytes.holds(tableDirectoryOffset, 12)) return;
  uint16_t tableCount = bytes.uint16(tableDirectoryOffset + 4);
  if (tableCount > kMaximumEntries) return;
  // Tables take effect in directory order, which matters for the kind: with signature 0x00010000,
  // "DSIG" turns TrueType into OpenTypeTT, and a following "SVG " turns that into OpenTypeSVG.
  for (uint16_t index = 0; index < tableCount; ++index) {
    int64_t record = tableDirectoryOffset + 12 + 16 * static_cast<int64_t>(index);
    if (!bytes.holds(record, 16)) continue;
    uint32_t tableTag = bytes.uint32(record);
    // Table offsets count from the start of the file, also for a member of a collection. Widening
    // to 64 bits keeps large values positive.
    int64_t offset = bytes.uint32(record + 8);
    int64_t length = bytes.uint32(record + 12);
    if (!bytes.holds(offset, length)) continue;
    if (tableTag == VKFileTypeCode("name")) {
      parseNameTable(target, bytes, offset, length);
    } else if (tableTag == VKFileTypeCode("CFF ")) {
      target->stateBits |= kVKFontStateHasCFF;
      target->kind = kVKFontKindOpenTypeCFF;
    } else if (tableTag == VKFileTypeCode("DSIG")) {
      target->stateBits |= kVKFontStateHasDSIG;
      // A "DSIG" after "CFF " must not replace the more specific CFF kind.
      if ((target->stateBits & kVKFontStateHasCFF) == 0) target->kind = kVKFontKindOpenTypeTT;
    } else if (tableTag == VKFileTypeCode("sbix")) {
      markColourGlyphs(target, kVKFontStateHasSbix, kVKFontKindTrueTypeEmoji,
                       kVKFontKindOpenTypeEmoji);
    } else if (tableTag == VKFileTypeCode("SVG ")) {
      markColourGlyphs(target, kVKFontStateHasSVG, kVKFontKindTrueTypeSVG, kVKFontKindOpenTypeSVG);
    } else if (tableTag == VKFileTypeCode("OS/2") && length >= 10) {
      // The licence flags are the two bytes at offset 8, hence the minimum length of 10. The bit
      // is cleared otherwise, so the table overrides an earlier state.
      if ((bytes.uint16(offset + 8) & 0x2) != 0) {
        target->stateBits |= kVKFontStateRestrictedEmbedding;
      } else {
        target->stateBits &= static_cast<uint16_t>(~kVKFontStateRestrictedEmbedding);
      }
    }
  }
}

void VKFontInfoFromFontData(VKSfntInfo *target, const uint8_t *file, int64_t fileLength,
                            const char *postScriptName) {
  FontBytes bytes(file, fileLength);
  if (!bytes.holds(0, 4)) return;
  uint32_t signature = bytes.uint32(0);
  if (!isTag(signature, VKFileTypeCode("ttcf"))) {
    if (signature == 0x00010000 || signature == 0x00000100 ||
        isTag(signature, VKFileTypeCode("true"))) {
      target->kind = kVKFontKindTrueType;
    } else if (isTag(signature, VKFileTypeCode("typ1"))) {
      target->kind = kVKFontKindType1;
    } else if (isTag(signature, VKFileTypeCode("LWFN"))) {
      target->kind = kVKFontKindLWFN;
    } else if (isTag(signature, VKFileTypeCode("OTTO"))) {
      target->kind = kVKFontKindOpenTypeTT;
    }
    // The kind has to be set before this call, because the tables refine it. An unknown signature
    // leaves the kind alone, but the directory is still tried.
    VKParseSfntTables(target, file, fileLength, 0);
    return;
  }

  target->stateBits |= kVKFontStateCollection;
  target->kind = kVKFontKindTrueTypeC;
  if (!bytes.holds(8, 4)) return;
  uint32_t memberCount = bytes.uint32(8);
  if (memberCount > kMaximumEntries) return;
  // The member offsets start at byte 12, so with 3 members the tag of a collection signature is
  // looked for at byte 24.
  int64_t afterOffsets = 12 + 4 * static_cast<int64_t>(memberCount);
  if (bytes.holds(afterOffsets, 4) && bytes.uint32(afterOffsets) == VKFileTypeCode("DSIG")) {
    target->kind = kVKFontKindOpenTypeTT;
  }
  for (uint32_t member = 0; member < memberCount; ++member) {
    int64_t entry = 12 + 4 * static_cast<int64_t>(member);
    if (!bytes.holds(entry, 4)) break;
    // A fresh info for each member keeps the tables of members that do not match out of the
    // target.
    VKSfntInfo memberInfo;
    VKParseSfntTables(&memberInfo, file, fileLength, bytes.uint32(entry));
    const VKString *memberName = memberInfo.names.names[kVKFontNamePostScript];
    if (postScriptName != nullptr && memberName != nullptr &&
        memberName->isEqualToCString(postScriptName)) {
      VKReleaseFontNames(&target->names);
      // Copying the pointers hands the names over to the target, so memberInfo's names are not
      // released on this path.
      target->names = memberInfo.names;
      // The member's own signature is not examined, so a kind here comes from its tables; 0 keeps
      // the collection's kind.
      if (memberInfo.kind != 0) target->kind = memberInfo.kind;
      target->stateBits |= memberInfo.stateBits & kVKFontStateTableBits;
      return;
    }
    VKReleaseFontNames(&memberInfo.names);
  }
}
