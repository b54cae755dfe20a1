/*
 * Builds an uncompressed TIFF with one strip in a growing buffer, following a plan made in
 * advance. Set-up checks the sizes, chooses the directory entries and computes where the value
 * blocks will lie; writing the header then emits those blocks in the order the offsets assumed,
 * and the reservation adds the strip that the put and take calls fill. The steps share nothing but
 * the state, so its image fields must not change between set-up and reservation. After a refused
 * set-up the output is null, and the header and reservation steps do nothing.
 */
#include "engine/foundation/images/VKTIFFWriter.h"

#include <algorithm>

#include "engine/foundation/containers/VKBytes.h"

namespace {

constexpr char kSoftware[] = "Norvane";
constexpr uint16_t kMagic = 42;
constexpr uint32_t kFirstDirectoryOffset = 8;
// The entries that set-up writes unconditionally. The five optional ones bring the total to 20,
// which is exactly kVKTIFFMaxEntries, so a further entry needs a larger array.
constexpr int32_t kBaseEntryCount = 15;
constexpr int32_t kPaletteValues = 768;
constexpr int64_t kOutputCapacity = 1024;
constexpr int64_t kOutputGrowStep = 64;
// At the cap the numerator is 400000 x 10000 = 4000000000, just below the LONG limit of
// 4294967295.
constexpr uint32_t kResolutionDenominator = 10000;
// Resolutions are capped so that the numerator fits a LONG.
constexpr double kMaxResolution = 400000;
constexpr uint8_t kPlaceholderGray = 0xCC;

enum Type : uint16_t {
  kByte = 1,
  kASCII = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kUndefined = 7,
};

enum Tag : uint16_t {
  kNewSubfileType = 254,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometricInterpretation = 262,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kResolutionUnit = 296,
  kSoftwareTag = 305,
  kColorMap = 320,
  kExtraSamples = 338,
  kPhotoshopResources = 34377,
  kICCProfile = 34675,
};

// The modes with one colour sample. Their bit depths fit in the entry's value field even with an
// alpha sample, so they get no separate block; set-up and the header writer must both ask this to
// agree on the layout.
bool InlineBitsPerSample(int32_t mode) {
  return mode == kVKTIFFModeBitmap || mode == kVKTIFFModeGray || mode == kVKTIFFModeIndexed;
}

int32_t BaseSamples(int32_t mode) {
  if (InlineBitsPerSample(mode)) return 1;
  if (mode == kVKTIFFModeRGB || mode == kVKTIFFModeLab) return 3;
  return 4;
}

int32_t SamplesPerPixel(const VKTIFFWriterState &state) {
  return BaseSamples(state.colorMode) + state.extraSamples;
}

// Any mode not listed, CMYK among them, is written as separated (5), in line with BaseSamples
// giving it 4 samples.
uint16_t Photometric(int32_t mode, int labFlag) {
  switch (mode) {
    case kVKTIFFModeBitmap:
      return 0;
    case kVKTIFFModeGray:
      return 1;
    case kVKTIFFModeRGB:
      return 2;
    case kVKTIFFModeIndexed:
      return 3;
    case kVKTIFFModeLab:
      return labFlag != 0 ? 8 : 2;
    default:
      return 5;
  }
}

// Bytes of the image data, in 64 bits.
int64_t ImageSize(const VKTIFFWriterState &state) {
  int64_t rowSize = 0;
  if (state.colorMode == kVKTIFFModeBitmap ||
      (state.colorMode == kVKTIFFModeGray && state.bitsPerSample == 1)) {
    // One-bit rows are padded to whole bytes: a width of 10 gives (10 + 7) / 8 = 2 bytes.
    rowSize = (int64_t{state.width} + 7) / 8;
  } else {
    rowSize = int64_t{state.width} * SamplesPerPixel(state);
  }
  int64_t size = rowSize * state.height;
  return state.bitsPerSample == 16 ? size * 2 : size;
}

bool HasImageResources(const VKTIFFWriterState &state) { return state.imageResources != nullptr; }

bool HasICCProfile(const VKTIFFWriterState &state) {
  return state.iccProfile != nullptr && state.iccProfileLength != 0;
}

// The sample layout has no meaning with a single sample per pixel, so the entry is left out there.
// Set-up uses this once to count and once to write, and the two must match.
bool HasPlanarConfiguration(const VKTIFFWriterState &state) {
  int32_t mode = state.colorMode;
  return !(mode == kVKTIFFModeBitmap || ((mode == kVKTIFFModeGray || mode == kVKTIFFModeIndexed) &&
                                         SamplesPerPixel(state) == 1));
}

// A SHORT, or a LONG for sizes above 65535.
VKTIFFDirectoryEntry SizeEntry(uint16_t tag, int32_t size) {
  uint16_t type = size > UINT16_MAX ? kLong : kShort;
  return {tag, type, 1, static_cast<uint32_t>(size), 0};
}

// The resolution as written: 0 (or less) becomes 72, and values just below
// or at a whole hundred snap to it.
double WrittenResolution(double resolution) {
  // Written as a negated comparison so that NaN also becomes 72.
  if (!(resolution > 0)) resolution = 72;
  resolution = std::min(resolution, kMaxResolution);
  // The whole part decides: 299.7 gives 299, remainder 99, and becomes 300; 300.5 gives remainder
  // 0 and becomes 300; 150.5 gives remainder 50 and is kept with its fraction.
  int64_t whole = static_cast<int64_t>(resolution);
  int64_t remainder = whole % 100;
  if (remainder == 99) return static_cast<double>((whole / 100 + 1) * 100);
  if (remainder == 0) return static_cast<double>(whole);
  return resolution;
}

// Any value other than the little-endian mark counts as big-endian.
bool IsBigEndian(const VKTIFFWriterState &state) { return state.byteOrder != kVKTIFFLittleEndian; }

// Appends length bytes of data, zeros where the data is shorter.
void AppendBlock(VKTIFFWriterState *state, VKData *data, int32_t length) {
  if (length <= 0) return;
  int64_t available = data != nullptr && data->bytes() != nullptr ? data->length() : 0;
  // The block has to take up exactly length bytes, because the offsets after it were computed from
  // that length. With a length of 100 and 60 bytes of data, 60 are copied and 40 zeros follow;
  // longer data is cut.
  int64_t copied = std::min<int64_t>(available, length);
  if (copied > 0) VKTIFFAppendBytes(state, data->bytes(), copied);
  if (state->output && length > copied) state->output->appendElements(length - copied, true);
}

// How the value field of entry is written.
uint16_t TypeOverrideFor(const VKTIFFWriterState &state, const VKTIFFDirectoryEntry &entry) {
  // For some tags the value field holds an offset although the entry's type is SHORT. Written by
  // its own type, the offset of a palette or of an RGB bit depth block would be cut to 16 bits, so
  // those are forced to LONG.
  switch (entry.tag) {
    case kBitsPerSample:
      if (state.colorMode == kVKTIFFModeBitmap) return 0;
      if (InlineBitsPerSample(state.colorMode) && state.extraSamples == 0) return 0;
      return kLong;
    case kColorMap:
    case kICCProfile:
    case kPhotoshopResources:
      return kLong;
    case kExtraSamples:
      return kShort;
    default:
      return 0;
  }
}

// Header bytes gathered in the state's byte order and appended to the
// output in one piece: a header with a palette is some 800 values, and
// appending each on its own costs a call into the output's growth check.
class HeaderBytes {
 public:
  // The byte order is taken once, here, so a change to the state during writing has no effect on
  // this object.
  explicit HeaderBytes(VKTIFFWriterState *state) : state_(state), bigEndian_(IsBigEndian(*state)) {}
  HeaderBytes(const HeaderBytes &) = delete;
  HeaderBytes &operator=(const HeaderBytes &) = delete;
  // Bytes still waiting reach the output here at the latest, which VKTIFFWriteEntry relies on.
  ~HeaderBytes() { flush(); }

  void put8(uint8_t value) {
    if (count_ == sizeof bytes_) flush();
    bytes_[count_++] = value;
  }
  void put16(uint16_t value) {
    put8(static_cast<uint8_t>(bigEndian_ ? value >> 8 : value));
    put8(static_cast<uint8_t>(bigEndian_ ? value : value >> 8));
  }
  void put32(uint32_t value) {
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value);
    // The halves are ordered here and the bytes within them by put16: 0x01020304 in little-endian
    // order goes out as 04 03, then 02 01.
    put16(bigEndian_ ? high : low);
    put16(bigEndian_ ? low : high);
  }
  void flush() {
    // With nothing gathered this does nothing, since VKTIFFAppendBytes ignores a count of 0;
    // flushing twice is therefore harmless.
    VKTIFFAppendBytes(state_, bytes_, count_);
    count_ = 0;
  }

 private:
  VKTIFFWriterState *state_;
  bool bigEndian_;
  // Room for a whole header: 20 entries, a palette and the small blocks.
  uint8_t bytes_[2048];
  // The largest header, with 20 entries and a palette, takes 254 + 16 + 8 + 1536 = 1814 bytes, so
  // it goes out in one flush.
  size_t count_ = 0;
};

// The entry's 12 bytes, its value field written as typeOverride says (or as
// its own type when 0).
void PutEntry(HeaderBytes *bytes, const VKTIFFDirectoryEntry &entry, uint16_t typeOverride) {
  bytes->put16(entry.tag);
  bytes->put16(entry.type);
  bytes->put32(entry.count);
  uint16_t type = typeOverride != 0 ? typeOverride : entry.type;
  // Comes before the type check, because the two packed SHORTs must be ordered one by one whatever
  // override was passed.
  if (entry.valueShorts == 2) {
    bytes->put16(static_cast<uint16_t>(entry.value >> 16));
    bytes->put16(static_cast<uint16_t>(entry.value));
  } else if (type == kShort || type == 8) {
    // A SHORT occupies the first two bytes of the field in both byte orders, and the rest is zero.
    // Writing it as a LONG would put it in the last two bytes of a big-endian file.
    bytes->put16(static_cast<uint16_t>(entry.value));
    bytes->put16(0);
  } else {
    bytes->put32(entry.value);
  }
}

}  // namespace

void VKTIFFSetUpDirectory(VKTIFFWriterState *state, int labFlag) {
  if (state == nullptr) return;
  // Dropped before the checks, so a refused set-up cannot leave the output of an earlier image
  // behind.
  state->output = VKRef<VKData>();
  int64_t imageSize = ImageSize(*state);
  if (state->width < 0 || state->height < 0 || state->extraSamples < 0 || state->extraSamples > 1 ||
      imageSize > kVKTIFFMaxImageBytes) {
    return;
  }
  state->output = VKRef<VKData>::adopt(new VKData(1, 0, kOutputCapacity, kOutputGrowStep, false));
  // Set-up resets the order to big-endian. A caller who wants little-endian sets it after this
  // call and before the header is written.
  state->byteOrder = kVKTIFFBigEndian;
  state->magic = kMagic;
  state->firstDirectoryOffset = kFirstDirectoryOffset;

  int32_t mode = state->colorMode;
  int32_t samples = SamplesPerPixel(*state);
  // These conditions must mirror those around the optional entries below; otherwise entryCount and
  // the block offsets, which both follow from this count, would not match the entries stored.
  int32_t count = kBaseEntryCount;
  if (HasPlanarConfiguration(*state)) ++count;
  if (mode == kVKTIFFModeIndexed) ++count;
  if (state->extraSamples != 0) ++count;
  if (HasImageResources(*state)) ++count;
  if (HasICCProfile(*state)) ++count;
  state->entryCount = static_cast<int16_t>(count);

  // Value blocks after the header, the count, the entries and the
  // next-directory offset.
  uint32_t offset = 14 + 12 * static_cast<uint32_t>(count);
  // The fixed 14 bytes are the 8-byte header, the 2-byte count and the 4-byte next offset. Plain
  // grey has 15 entries, so its blocks start at 14 + 180 = 194; with 16 and 8 bytes of blocks the
  // image follows at 218.
  uint32_t bitsOffset = offset;
  if (!InlineBitsPerSample(mode)) offset += 2 * static_cast<uint32_t>(samples);
  uint32_t xResolutionOffset = offset;
  offset += 8;
  uint32_t yResolutionOffset = offset;
  offset += 8;
  uint32_t softwareOffset = offset;
  uint32_t softwareCount = sizeof kSoftware;
  // An odd length is rounded up to keep the next block on an even offset; the header writer adds
  // the matching zero.
  offset += softwareCount + (softwareCount & 1);
  uint32_t paletteOffset = offset;
  if (mode == kVKTIFFModeIndexed) offset += 2 * kPaletteValues;
  // The profile block comes before the resources here, although its entry comes after theirs. The
  // header writer appends the two blocks in this same order.
  uint32_t iccOffset = offset;
  if (HasICCProfile(*state)) offset += static_cast<uint32_t>(state->iccProfileLength);
  uint32_t resourcesOffset = offset;
  if (HasImageResources(*state)) offset += static_cast<uint32_t>(state->imageResourcesLength);
  uint32_t imageOffset = offset;

  VKTIFFDirectoryEntry bits = {kBitsPerSample, kShort, static_cast<uint32_t>(samples), 0, 0};
  uint32_t bitsValue = static_cast<uint16_t>(state->bitsPerSample);
  if (mode == kVKTIFFModeBitmap) {
    bits.value = 1;
  } else if (mode == kVKTIFFModeGray || mode == kVKTIFFModeIndexed) {
    if (mode == kVKTIFFModeIndexed) bitsValue = 8;
    // With alpha both depths are packed into the field: 8 bits gives 0x00080008, which PutEntry
    // writes as two SHORTs because valueShorts is 2.
    bits.value = state->extraSamples != 0 ? (bitsValue << 16) | bitsValue : bitsValue;
    bits.valueShorts = state->extraSamples != 0 ? 2 : 0;
  } else {
    bits.value = bitsOffset;
  }

  // TIFF wants the entries sorted by ascending tag, so a new one belongs at its tag's place and
  // must also be counted above.
  VKTIFFDirectoryEntry *entry = state->entries;
  *entry++ = {kNewSubfileType, kLong, 1, 0, 0};
  *entry++ = SizeEntry(kImageWidth, state->width);
  *entry++ = SizeEntry(kImageLength, state->height);
  *entry++ = bits;
  *entry++ = {kCompression, kShort, 1, 1, 0};
  *entry++ = {kPhotometricInterpretation, kShort, 1, Photometric(mode, labFlag), 0};
  *entry++ = {kStripOffsets, kLong, 1, imageOffset, 0};
  *entry++ = {kOrientation, kShort, 1, 1, 0};
  *entry++ = {kSamplesPerPixel, kShort, 1, static_cast<uint32_t>(samples), 0};
  *entry++ = SizeEntry(kRowsPerStrip, state->height);
  *entry++ = {kStripByteCounts, kLong, 1, static_cast<uint32_t>(imageSize), 0};
  *entry++ = {kXResolution, kRational, 1, xResolutionOffset, 0};
  *entry++ = {kYResolution, kRational, 1, yResolutionOffset, 0};
  // The 1 means chunky: the samples of a pixel lie next to each other.
  if (HasPlanarConfiguration(*state)) *entry++ = {kPlanarConfiguration, kShort, 1, 1, 0};
  *entry++ = {kResolutionUnit, kShort, 1, 2, 0};
  *entry++ = {kSoftwareTag, kASCII, softwareCount, softwareOffset, 0};
  if (mode == kVKTIFFModeIndexed) {
    *entry++ = {kColorMap, kShort, static_cast<uint32_t>(kPaletteValues), paletteOffset, 0};
  }
  if (state->extraSamples != 0) {
    *entry++ = {kExtraSamples, kShort, 1, static_cast<uint32_t>(state->extraSamples), 0};
  }
  if (HasImageResources(*state)) {
    *entry++ = {kPhotoshopResources, kByte, static_cast<uint32_t>(state->imageResourcesLength),
                resourcesOffset, 0};
  }
  if (HasICCProfile(*state)) {
    *entry++ = {kICCProfile, kUndefined, static_cast<uint32_t>(state->iccProfileLength), iccOffset,
                0};
  }
}

void VKTIFFWriteEntry(VKTIFFWriterState *state, const VKTIFFDirectoryEntry &entry,
                      uint16_t typeOverride) {
  if (state == nullptr || !state->output) return;
  HeaderBytes bytes(state);
  PutEntry(&bytes, entry, typeOverride);
}

void VKTIFFWriteHeader(VKTIFFWriterState *state) {
  if (state == nullptr || !state->output) return;
  HeaderBytes bytes(state);
  bytes.put16(state->byteOrder);
  bytes.put16(state->magic);
  bytes.put32(state->firstDirectoryOffset);
  bytes.put16(static_cast<uint16_t>(state->entryCount));
  // The count is bounded by the array size as well, since the state is open to callers and could
  // hold a larger number.
  for (int32_t index = 0; index < state->entryCount && index < kVKTIFFMaxEntries; ++index) {
    const VKTIFFDirectoryEntry &entry = state->entries[index];
    PutEntry(&bytes, entry, TypeOverrideFor(*state, entry));
  }
  bytes.put32(0);
  // From here on the blocks must follow the order in which set-up handed out their offsets: bit
  // depths, resolutions, software name, palette, profile, resources.
  if (!InlineBitsPerSample(state->colorMode)) {
    for (int32_t sample = 0; sample < SamplesPerPixel(*state); ++sample) {
      bytes.put16(static_cast<uint16_t>(state->bitsPerSample));
    }
  }
  for (double resolution : {state->xResolution, state->yResolution}) {
    bytes.put32(static_cast<uint32_t>(WrittenResolution(resolution) * kResolutionDenominator));
    bytes.put32(kResolutionDenominator);
  }
  // The loop includes the terminating zero, which the entry's count of 8 covers too.
  for (char letter : kSoftware) bytes.put8(static_cast<uint8_t>(letter));
  if ((sizeof kSoftware & 1) != 0) bytes.put8(0);
  if (state->colorMode == kVKTIFFModeIndexed) {
    for (uint16_t value : state->palette) bytes.put16(value);
  }
  // The blocks below go straight to the output, so the gathered header has to get there first or
  // it would end up behind them.
  bytes.flush();
  if (HasICCProfile(*state)) AppendBlock(state, state->iccProfile, state->iccProfileLength);
  if (HasImageResources(*state)) {
    AppendBlock(state, state->imageResources, state->imageResourcesLength);
  }
}

void VKTIFFReserveImageData(VKTIFFWriterState *state) {
  if (state == nullptr || !state->output) return;
  int64_t size = ImageSize(*state);
  // Equals the strip offset written in the directory as long as nothing was appended after the
  // header.
  state->imageOffset = static_cast<int32_t>(state->output->length());
  uint8_t *area = static_cast<uint8_t *>(state->output->appendElements(size, false));
  state->writePosition = area;
  // The size fits int32 because set-up refused anything above kVKTIFFMaxImageBytes. If no area was
  // obtained, 0 sends later bytes to the appending path.
  state->remaining = area != nullptr ? static_cast<int32_t>(size) : 0;
}

void VKTIFFPutByte(VKTIFFWriterState *state, uint8_t byte) {
  if (state == nullptr) return;
  if (state->writePosition != nullptr && state->remaining > 0) {
    *state->writePosition++ = byte;
    --state->remaining;
    return;
  }
  // Clearing the position ends use of the area for good, so VKTIFFTakeImageArea returns null from
  // now on.
  state->writePosition = nullptr;
  VKTIFFAppendBytes(state, &byte, 1);
}

void VKTIFFPutBytes(VKTIFFWriterState *state, const uint8_t *bytes, int64_t count) {
  if (state == nullptr || bytes == nullptr || count <= 0) return;
  if (state->writePosition != nullptr && state->remaining > 0) {
    // A run that crosses the end of the area is split: with 1 byte left and 3 to put, 1 is stored
    // here and 2 are appended below.
    const int64_t stored = std::min<int64_t>(count, state->remaining);
    VKCopyBytes(bytes, state->writePosition, stored);
    state->writePosition += stored;
    state->remaining -= static_cast<int32_t>(stored);
    bytes += stored;
    count -= stored;
    if (count == 0) return;
  }
  state->writePosition = nullptr;
  VKTIFFAppendBytes(state, bytes, count);
}

uint8_t *VKTIFFTakeImageArea(VKTIFFWriterState *state, int64_t count) {
  // The request is met whole or not at all. On null the position is unchanged, and the caller can
  // still use VKTIFFPutBytes, which splits.
  if (state == nullptr || state->writePosition == nullptr || count <= 0 ||
      count > state->remaining) {
    return nullptr;
  }
  uint8_t *area = state->writePosition;
  state->writePosition += count;
  state->remaining -= static_cast<int32_t>(count);
  return area;
}

void VKTIFFAppendBytes(VKTIFFWriterState *state, const void *bytes, int64_t count) {
  if (state == nullptr || !state->output || bytes == nullptr || count <= 0) return;
  void *destination = state->output->appendElements(count, false);
  // Without room the bytes are dropped and the caller is not told.
  if (destination != nullptr) VKCopyBytes(bytes, destination, count);
}

VKData *VKMakeGrayTIFF(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  VKTIFFWriterState state;
  state.width = width;
  state.height = height;
  state.colorMode = kVKTIFFModeGray;
  state.bitsPerSample = 8;
  state.xResolution = 72;
  state.yResolution = 72;
  VKTIFFSetUpDirectory(&state, 0);
  VKTIFFWriteHeader(&state);
  VKTIFFReserveImageData(&state);
  // Covers an image above the size limit, for which set-up leaves no output, and a reservation
  // that yielded no area.
  if (!state.output || state.writePosition == nullptr) return nullptr;
  VKFillBytes(state.writePosition, state.remaining, kPlaceholderGray);
  VKData *output = state.output.get();
  // The local state gives up its reference on return, so one more is taken here for the caller.
  output->retain();
  return output;
}
