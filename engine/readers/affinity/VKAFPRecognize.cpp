/*
 * Decides from a few bytes whether a stream is an Affinity Publisher document, and gives its
 * version as major * 256 + minor, or -1. Checks run from cheap to costly: the header, the table
 * mark, the start of the document data, then a scan of its tags. An "#FT3" table ends the matter
 * early, while an "#FT4" one needs the data. The format number in the data gives a first version,
 * which the scan may refine or reject by product name. The public function rewinds the stream and
 * holds the result to the accepted range.
 */
#include "engine/readers/affinity/VKAFPRecognize.h"

#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/VKAFPFileMgr.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

namespace {

constexpr int32_t kNotRecognised = -1;
// 263 is 1 * 256 + 7 and 767 is 2 * 256 + 255.
constexpr int32_t kLowestCode = 263;
constexpr int32_t kHighestCode = 767;
constexpr int64_t kFirstPartBytes = 512;
constexpr int64_t kFormatOffset = 12;
constexpr int64_t kFirstScannedTag = 17;
constexpr int32_t kScanFromCode = 265;
// Kept in lower case, since only the file's bytes are folded before comparing.
constexpr const char kProductName[] = "affinity publisher";

// Bounded little-endian reads of the block; 0 past its end.
int32_t int32At(const VKData *block, int64_t offset) {
  uint32_t word = 0;
  return VKAFPWordAt(block, offset, &word) ? static_cast<int32_t>(word) : 0;
}

int16_t int16At(const VKData *block, int64_t offset) {
  // Written as a subtraction from the length so that a large offset cannot overflow; a block under
  // two bytes refuses every offset.
  if (offset < 0 || offset > block->length() - 2) return 0;
  return static_cast<int16_t>(VKLoadLE16(block->bytes() + offset));
}

// Compares the first 18 characters only, so "Affinity Publisher 2.1" matches as well. Only ASCII
// letters are folded.
bool namesProduct(const VKData *block, int64_t offset) {
  const int64_t length = sizeof kProductName - 1;
  if (offset < 0 || offset > block->length() - length) return false;
  const uint8_t *p = block->bytes() + offset;
  for (int64_t i = 0; i < length; ++i) {
    uint8_t c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    if (c != static_cast<uint8_t>(kProductName[i])) return false;
  }
  return true;
}

// Steps over a counted field at the tag: the tag, the count and the counted
// bytes and one more.
void skipCounted(VKData *block, int64_t tag) {
  // Widened to 64 bits, so adding to a large count does not overflow. A count of 1 moves to tag +
  // 10; a negative count steps over the tag and the count alone.
  const int64_t count = int32At(block, tag + 4);
  if (count < 0) {
    block->seek(tag + 8);
    return;
  }
  block->seek(tag + 8 + count + 1);
}

// Majr replaces the code and Minr adds to it: 2 gives 512, then 1 gives 513. Without a Majr, a
// Minr adds to the version passed in. A block with no Prod tag is not rejected.
int32_t scanTags(VKData *block, int32_t code) {
  block->seek(kFirstScannedTag);
  while (VKAFPNextTag(block)) {
    const int64_t tag = block->position();
    uint32_t word = 0;
    VKAFPWordAt(block, tag, &word);
    const VKAFPTagRow *row = VKAFPFindTag(word);
    // At least 4, so the scan moves past each tag and cannot find the same one again.
    const int64_t step = row != nullptr && row->step > 0 ? row->step : 4;
    switch (word) {
      case VKAFPTag("Majr"):
        code = int16At(block, tag + 4) * 256;
        block->seek(tag + step);
        break;
      case VKAFPTag("Minr"):
        code += int32At(block, tag + 4);
        block->seek(tag + step);
        break;
      case VKAFPTag("Prod"):
        if (!namesProduct(block, tag + 8)) return kNotRecognised;
        skipCounted(block, tag);
        break;
      case VKAFPTag("Date"):
      case VKAFPTag("Plat"):
        skipCounted(block, tag);
        break;
      // These tags end the scan with the code found so far.
      case VKAFPTag("CLiT"):
      case VKAFPTag("Chld"):
      case VKAFPTag("Frst"):
      case VKAFPTag("Scnd"):
      case VKAFPTag("Sprd"):
      case VKAFPTag("TWBo"):
      case VKAFPTag("TWSt"):
      case VKAFPTag("TrAn"):
      case VKAFPTag("TrCn"):
      case VKAFPTag("avin"):
        return code;
      default:
        block->seek(tag + step);
        break;
    }
  }
  return code;
}

int32_t recognise(VKInputStream *stream) {
  uint8_t header[kVKAFPHeaderLength] = {};
  int64_t got = 0;
  stream->seek(0);
  stream->read(header, kVKAFPHeaderLength, &got);
  if (got < kVKAFPHeaderLength) return kNotRecognised;
  const uint32_t kind = VKLoadLE32(header + 8);
  if (VKLoadLE32(header) != kVKAFPFileMark || std::memcmp(header + 12, "#Inf", 4) != 0 ||
      (kind != VKAFPTag("Prsn") && kind != VKAFPTag("Clip")))
    return kNotRecognised;
  // Read as signed, so positions from 0x80000000 up are negative and refused.
  const auto table = static_cast<int32_t>(VKLoadLE32(header + 16));
  uint8_t tableHeader[kVKAFPTableHeaderLength] = {};
  if (table < 0 || stream->seek(table) != 0) return kNotRecognised;
  stream->read(tableHeader, kVKAFPTableHeaderLength, &got);
  // Only the four bytes of the table mark are needed, so a table cut short after them is still
  // accepted.
  if (got < 4) return kNotRecognised;
  if (std::memcmp(tableHeader, "#FT3", 4) == 0) return kLowestCode;
  if (std::memcmp(tableHeader, "#FT4", 4) != 0) return kNotRecognised;
  if (std::memcmp(header + 72, "#Fil", 4) != 0) return kNotRecognised;

  VKRef<VKData> block;
  // A "Clip" body is taken as plain whatever it starts with; if it lacks the data mark, the check
  // further down turns it away.
  if (VKLoadLE32(header + 76) == kVKAFPDataMark || kind == VKAFPTag("Clip")) {
    stream->seek(76);
    block = VKRef<VKData>::adopt(stream->readData(kFirstPartBytes));
    if (!block) {
      // A shorter file: what it holds.
      stream->seek(76);
      const int64_t rest = stream->length() - 76;
      if (rest > 0) block = VKRef<VKData>::adopt(stream->readData(rest));
    }
  } else {
    block = VKRef<VKData>::adopt(VKAFPReadFilBlock(stream, kVKAFPFilPosition, 0, true));
  }
  if (!block) return kNotRecognised;
  if (int32At(block.get(), 0) != static_cast<int32_t>(kVKAFPDataMark)) return kNotRecognised;
  const auto word = static_cast<uint32_t>(int32At(block.get(), 6));
  if (word == VKAFPTag("Pers") || word == VKAFPTag("Clip")) {
    const int32_t code = VKAffinityVersionForFormat(int16At(block.get(), kFormatOffset));
    // Below 265 (1 * 256 + 9) the format's version is final and the product name is not looked at.
    return code >= kScanFromCode ? scanTags(block.get(), code) : code;
  }
  // 2 * 256 + 0, without a scan.
  if (word == VKAFPTag("Book") || word == VKAFPTag("PCFl")) return 512;
  return kNotRecognised;
}

}  // namespace

bool VKAFPNextTag(VKData *block) { return VKAFPNextKnownTag(block) != nullptr; }

int32_t VKRecognizeAffinityPublisher(VKInputStream *stream, int32_t) {
  if (stream == nullptr) return kNotRecognised;
  int32_t code = recognise(stream);
  // Done for every outcome, so the caller can hand the stream on from its start.
  stream->seek(0);
  // Also catches versions the scan read from the data: a Majr of 3 gives 768 and is refused.
  if (code < kLowestCode || code > kHighestCode) code = kNotRecognised;
  return code;
}
