// The colour-space table of a vector picture's resource section: device,
// Lab, separation and DeviceN spaces and axial and radial shadings with their
// sampled, exponential, stitching and calculator functions. Every position is
// checked against the entry it belongs to before it is read.

#include <algorithm>
#include <cstring>

#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"

namespace vkReader {

// Copies the bit pattern of the 32-bit integer, so the float gets its byte order from i32 and no
// pointer of another type is read through.
float VKQuarkPictBytes::f32(int64_t position) const {
  const uint32_t raw = static_cast<uint32_t>(i32(position));
  float value = 0;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

namespace {

constexpr int32_t kGray = VKQuarkPictCode("gray");
constexpr int32_t kRGB = VKQuarkPictCode("rgb ");
constexpr int32_t kCMYK = VKQuarkPictCode("cmyk");
constexpr int32_t kCCS1 = VKQuarkPictCode("ccs1");
constexpr int32_t kLab = VKQuarkPictCode("lab ");
constexpr int32_t kCSPC = VKQuarkPictCode("CSPC");
constexpr int32_t kDNCS = VKQuarkPictCode("DNCS");
constexpr int32_t kAXSH = VKQuarkPictCode("AXSH");
constexpr int32_t kAXSA = VKQuarkPictCode("AXSA");
constexpr int32_t kRADL = VKQuarkPictCode("RADL");
constexpr int32_t kCFNC = VKQuarkPictCode("CFNC");
constexpr int32_t kNCFN = VKQuarkPictCode("NCFN");
constexpr int32_t kTLPT = VKQuarkPictCode("TLPT");
constexpr int32_t kSPCS = VKQuarkPictCode("SPCS");
constexpr int32_t kEIFT = VKQuarkPictCode("EIFT");
constexpr int32_t kSMPL = VKQuarkPictCode("SMPL");
constexpr int32_t kSTCH = VKQuarkPictCode("STCH");
constexpr int32_t kBSXA = VKQuarkPictCode("BSXA");
constexpr int32_t kTLPA = VKQuarkPictCode("TLPA");
constexpr int32_t kAxialMarker = static_cast<int32_t>(0x91677441u);
// Limits what a stored name length can make the readers collect; a longer name is refused, not
// cut.
constexpr int32_t kMaxNameUnits = 1024;

// The same rule VKQuarkEvalPSFunction applies to its inputs, so a value that goes through both is
// not changed a second time.
double input01(float value) { return value > 1 || value < 0 ? 1.0 : value; }

VKQuarkPictColor blackGrey() { return VKQuarkPictColor{0, {0, 0, 0, 1}}; }

// The first byte is scaled from 0 ... 255 to 0 ... 100, the other two are centred on 128: bytes
// 255, 128, 128 give 100, 0, 0.
VKQuarkPictColor labFromBytes(const VKQuarkPictBytes &bytes, int64_t p) {
  return VKQuarkPictColor{
      3, {bytes.u8(p) / 255.0 * 100, bytes.u8(p + 1) - 128.0, bytes.u8(p + 2) - 128.0, 0}};
}

// Reads a colour of n float32 components (1 grey, 3 RGB, 4 CMYK); other n
// leave it.
void readFloatColour(const VKQuarkPictBytes &bytes, int64_t p, int32_t n,
                     VKQuarkPictColor *colour) {
  // The colour then keeps what the caller put there, which is black grey for both colours of a
  // pair.
  if (n != 1 && n != 3 && n != 4) return;
  colour->model = n == 1 ? 0 : n == 3 ? 1 : 2;
  for (int32_t k = 0; k < 4; ++k) colour->components[k] = k < n ? bytes.f32(p + 4 * k) : 0;
  if (n == 3) colour->components[3] = 0;
}

// Where the exponential and tint records leave the position.
int64_t pairTail(int32_t n, bool negated, int32_t s) {
  int64_t tail = s;
  if (negated) tail += 24 + (n >= 1 && n <= 3 ? n + 2 : 0);
  return 4 * (tail - n);
}

// The bounds of one table entry. inEntry tests a single position, so a run of bytes such as a name
// needs its own comparison with entryEnd. The byte view is a reference into the picture, which
// must outlive the reader.
struct EntryReader {
  VKQuarkVectorPicture *picture;
  const VKQuarkPictBytes &bytes;
  int64_t sectionStart;
  int64_t entryEnd;

  bool inEntry(int64_t p) const { return p >= sectionStart && p < entryEnd; }

  // The DeviceN colourant names from p: a count and that many names. False
  // when a name is refused (too long, or running past the entry).
  bool readDeviceNNames(int64_t *p, VKQuarkPictColorSpace *record) const {
    *p += 4;
    const int32_t k = bytes.i32(*p);
    *p += 4;
    for (int32_t i = 0; i < k; ++i) {
      // Stops a huge count at the entry's end, because a name moves the position on by at least
      // its 4-byte length.
      if (!inEntry(*p)) return false;
      // The stored length is in bytes and a character takes two: 10 gives 5 units.
      const int32_t units = bytes.i32(*p) / 2;
      *p += 4;
      if (units < 0 || units > kMaxNameUnits || *p + 2 * int64_t{units} > entryEnd) return false;
      std::u16string name;
      for (int32_t u = 0; u < units; ++u)
        name.push_back(static_cast<char16_t>(bytes.i16(*p + 2 * u)));
      record->colourantNames.push_back(std::move(name));
      *p += 2 * int64_t{units};
    }
    *p += 16;
    const int32_t x = bytes.i32(*p);
    *p += x == 4 ? 28 : int64_t{x} + 24;
    return true;
  }
};

}  // namespace

// Compares exactly, and just the components the model uses, so the 1 that blackGrey puts in the
// fourth place plays no part for grey.
int VKQuarkPictColorsEqual(const VKQuarkPictColor &a, const VKQuarkPictColor &b) {
  if (a.model != b.model) return 0;
  int n = 0;
  switch (a.model) {
    case 0:
      n = 1;
      break;
    case 1:
    case 3:
      n = 3;
      break;
    case 2:
      n = 4;
      break;
    default:
      return 1;
  }
  for (int k = 0; k < n; ++k)
    if (a.components[k] != b.components[k]) return 0;
  return 1;
}

// The component count of a function pair; a negative count marks the pair
// as negated (kept in the record) and stands for its magnitude.
static int32_t readComponentCount(const VKQuarkPictBytes &bytes, int64_t at,
                                  VKQuarkPictColorSpace *record, bool *negated) {
  int32_t n = bytes.i32(at);
  *negated = n < 0;
  if (n < 0) {
    record->negatedCount = 1;
    // -INT32_MIN does not fit in an int32, so it becomes INT32_MAX, which both callers refuse as
    // too large. An ordinary -3 becomes 3.
    n = n == INT32_MIN ? INT32_MAX : -n;
  }
  record->componentCount = n;
  return n;
}
// Gets the start and end colour of one function: first and last sample of a sampled one, the two
// stored colours of an exponential one. The sampled branch also writes record->color; after the
// exponential branch that is left to the caller. Colours that cannot be read stay black grey.
void VKQuarkReadColorFunctionPair(const VKQuarkPictBytes &bytes, int64_t *position, int64_t end,
                                  VKQuarkPictColorSpace *record, VKQuarkPictColor *first,
                                  VKQuarkPictColor *second) {
  *first = blackGrey();
  *second = blackGrey();
  int64_t p = *position;
  if (bytes.i32(p) == kSMPL) {
    p += 8;
    const int32_t size = bytes.i32(p);
    p += 4;
    *position = p + std::max(size, 0);
    // The position has already been set behind the samples, so a refused size still lets the
    // caller go on from there.
    if (size <= 0 || p + size > end || !bytes.has(p, size)) return;
    // Three-byte (RGB) samples where the size allows them, else four-byte
    // (CMYK) samples: 12 bytes are RGB, 16 bytes CMYK. A size that divides
    // by both (12, 24) is read as RGB, as 12-byte RGB functions are written;
    // taking multiples of 4 first would read those as CMYK.
    const int32_t sampleBytes = size % 3 == 0 ? 3 : 4;
    // Whole samples only: 16 bytes give four of 4 bytes, with the last at offset 12; 10 bytes give
    // two, and the 2 bytes left over are ignored.
    const int32_t samples = size / sampleBytes;
    if (samples < 1) return;
    if (record->isLab != 0) {
      *first = labFromBytes(bytes, p);
      record->family = 3;
      record->componentCount = 3;
      record->color = labFromBytes(bytes, p + 3 * int64_t{samples - 1});
      record->color.model = 3;
      *second = record->color;
      return;
    }
    auto sample = [&](int64_t at) {
      VKQuarkPictColor colour{sampleBytes == 4 ? 2 : 1, {}};
      for (int k = 0; k < sampleBytes; ++k) colour.components[k] = bytes.u8(at + k) / 255.0;
      return colour;
    };
    record->componentCount = sampleBytes;
    *first = sample(p);
    record->color = sample(p + int64_t{samples - 1} * sampleBytes);
    *second = record->color;
    return;
  }
  // Exponential.
  p += 16;
  bool negated = false;
  int32_t n = readComponentCount(bytes, p, record, &negated);
  p += 4;
  // Such a count cannot belong to a colour, so the rest of the range is given up and both colours
  // stay black grey.
  if (n > 16) {
    *position = end;
    return;
  }
  for (int which = 0; which < 2; ++which) {
    if (which == 1) p += 4;
    // When the second colour does not fit, the first is kept and the second remains black grey.
    if (p + 4 * int64_t{n} > end) break;
    readFloatColour(bytes, p, n, which == 0 ? first : second);
    p += 4 * int64_t{n};
  }
  *position = p + pairTail(n, negated, 15);
}

// The stored numbers are inputs for record->program, not colours, so the program must be parsed
// before this is called. With an empty program both results are the same CMYK black, which the
// stitching reader sees as a flat function.
void VKQuarkReadTintFunctionPair(const VKQuarkPictBytes &bytes, int64_t *position, int64_t end,
                                 VKQuarkPictColorSpace *record, VKQuarkPictColor *first,
                                 VKQuarkPictColor *second) {
  *first = blackGrey();
  *second = blackGrey();
  int64_t p = *position + 16;
  bool negated = false;
  int32_t n = readComponentCount(bytes, p, record, &negated);
  p += 4;
  if (n > 64) {
    *position = end;
    return;
  }
  for (int which = 0; which < 2; ++which) {
    if (which == 1) p += 4;
    if (p + 4 * int64_t{n} > end) break;
    double inputs[16] = {};
    // Up to 64 inputs are accepted but 16 are evaluated; the position still moves past the full
    // number. With n = 20 that is 80 bytes for 16 values used.
    const int32_t kept = std::min(n, 16);
    for (int32_t k = 0; k < kept; ++k) inputs[k] = input01(bytes.f32(p + 4 * k));
    VKQuarkEvalPSFunction(record->program, kept, inputs, which == 0 ? first : second);
    p += 4 * int64_t{n};
  }
  const int32_t s = negated ? 9 : n == 1 ? 6 : n == 3 ? 12 : 9;
  *position = p + pairTail(n, negated, s);
}

// Builds gradient stops from a chain of functions and the bounds between them. A failure returns 0
// with *position unchanged, but bounds and stops may already have been added, so the callers clear
// both lists.
int VKQuarkReadStitchingFunction(const VKQuarkPictBytes &bytes, int64_t *position,
                                 VKQuarkPictColorSpace *record, int64_t end) {
  int64_t p = *position + 4;
  const int32_t k = bytes.i32(p);
  if (k < 0 || k > end) return 0;
  p += 4 + 8 * int64_t{k};
  const int32_t m = bytes.i32(p);
  p += 4;
  if (m < 0 || m > end) return 0;
  p += 4 * int64_t{m};
  int32_t nb = bytes.i32(p);
  p += 4;
  // A zero here is followed by the actual count in the next word.
  if (nb == 0) {
    nb = bytes.i32(p);
    p += 4;
  }
  // The whole list has to fit, because the loop below reads it without another check.
  if (nb < 0 || p + 4 * int64_t{nb} > end) return 0;
  for (int32_t i = 0; i < nb; ++i)
    record->bounds.push_back(std::clamp<double>(bytes.f32(p + 4 * i), 0, 1));
  p += 4 * int64_t{nb};
  int32_t nf = bytes.i32(p);
  p += 4;
  // A value other than 1 counts 4-byte words to pass over, and the number of functions follows
  // them: a 3 skips 12 bytes before that number is read.
  if (nf != 1) {
    if (nf < 0 || nf > end) return 0;
    p += 4 * int64_t{nf};
    if (p >= end) return 0;
    nf = bytes.i32(p);
    p += 4;
  }
  if (nf < 0 || nf > end - p) return 0;
  for (int32_t i = 0; i < nf; ++i) {
    if (p >= end) return 0;
    p += 16;
    const int32_t len = bytes.i32(p);
    p += 8;
    // The next function is found by the stored length and not by where the pair reader ended. A
    // negative length counts as 0, so the position still moves on by the 24 header bytes.
    const int64_t next = p + std::max(len, 0);
    VKQuarkPictColor first;
    VKQuarkPictColor second;
    int64_t at = p;
    if (record->family == kDNCS)
      VKQuarkReadTintFunctionPair(bytes, &at, end, record, &first, &second);
    else
      VKQuarkReadColorFunctionPair(bytes, &at, end, record, &first, &second);
    p = next;
    // The first function adds its start colour if it changes colour at all. Three changing
    // functions with bounds 0.3 and 0.7 give stops at 0, 0.3, 0.7 and 1.
    if (i == 0 && VKQuarkPictColorsEqual(first, second) == 0) {
      const double where = nf == 1 && !record->bounds.empty() ? record->bounds[0] : 0;
      record->stops.push_back({first, where});
      // Makes the end colour of a lone function use the second bound, or 1 without one: bounds 0.2
      // and 0.8 put its two stops at 0.2 and 0.8. It also ends the loop.
      if (nf == 1) i = 1;
    } else if (i == nf - 1 && VKQuarkPictColorsEqual(first, second) != 0 && i < nb) {
      break;
    }
    const double where = i < nb ? record->bounds[i] : i == 0 ? 0 : 1;
    record->stops.push_back({second, where});
  }
  p += 4;
  if (bytes.i32(p) == kBSXA) {
    p += 4;
    for (int c = 0; c < 6; ++c) record->coordinates[c] = bytes.f32(p + 4 * c);
    p += 24;
    for (int c = 0; c < 4; ++c) record->box[c] = bytes.f32(p + 4 * c);
    p += 16;
  } else if (record->family == kRADL) {
    *position = p + 12;
    return 1;
  } else if (record->family == kCFNC) {
    // A negative or huge stored count is cut so that the position stays
    // ahead and bounded; the entry's end check follows.
    *position = p + 4 * int64_t{std::clamp(bytes.i32(p), 0, 1 << 20)};
    return 1;
  } else {
    // The same distance as the block read above, 4 + 24 + 16 bytes, so the matrix tag is looked
    // for at the same place either way.
    p += 44;
  }
  p += 7;
  if (bytes.i32(p) == kTLPA) {
    p += 4;
    for (int c = 0; c < 6; ++c) record->matrix[c] = bytes.f32(p + 4 * c);
    p += 28;
  }
  *position = p;
  return 1;
}

// Walks the table entry by entry: the header letter and format version lead to the family tag, the
// family decides where the function section starts, and the functions fill in colour, stops or
// program. A finished record is appended to picture->colourSpaces; an entry that is refused is
// left out and the walk goes on with the next.
void VKQuarkReadPictColorSpaces(VKQuarkVectorPicture *picture, int64_t *position, int64_t dataEnd) {
  const VKQuarkPictBytes &bytes = picture->bytes;
  dataEnd = std::min(dataEnd, bytes.size());
  const int64_t sectionStart = *position;
  const int32_t count = bytes.i32(sectionStart);
  int64_t p = sectionStart + 4;
  int32_t firstKey = 0;
  // Without a request the version is 0, which selects the older layout below.
  const int32_t version = picture->request != nullptr ? picture->request->formatVersion : 0;
  for (int32_t index = 0; index < count && p < dataEnd; ++index) {
    const int64_t entryStart = p;
    const int32_t length = bytes.i32(entryStart + 24);
    const int64_t contentStart = entryStart + 32;
    // Without a usable length the next entry cannot be found, so the table ends here.
    if (length < 0) break;
    const int64_t entryEnd = std::min(contentStart + length, dataEnd);
    // Taken from the header, so a misread entry does not shift the ones after it. Unlike entryEnd
    // it is not cut to the data; the loop condition stops the walk there.
    const int64_t nextEntry = contentStart + length;
    const int32_t key = bytes.i32(entryStart + 5);
    if (index == 0) firstKey = key;
    p = nextEntry;
    if (length == 4) continue;
    // Such an entry takes up just 4 bytes of content whatever its length says, so the position set
    // above is replaced.
    if (key != firstKey && bytes.i32(contentStart) == 0) {
      p = contentStart + 4;
      continue;
    }

    VKQuarkPictColorSpace record;
    record.id = bytes.i32(entryStart);
    record.headerValue = bytes.i32(entryStart + 12);
    record.kind = bytes.u8(entryStart + 15);
    EntryReader entry{picture, bytes, sectionStart, entryEnd};
    int64_t c = contentStart;
    bool skip = false;
    // Reads the family tag at c and moves behind it. A leading 1 means that the tag is two words
    // further on, so c moves 12 bytes instead of 4.
    auto readFamily = [&]() {
      int32_t f = bytes.i32(c);
      c += 4;
      if (f == 1) {
        f = bytes.i32(c + 4);
        c += 8;
      }
      return f;
    };
    int32_t family = 0;
    const int32_t letter = record.kind;
    const bool shaded =
        letter == 'E' || letter == 'G' || letter == 'K' || letter == 'M' || letter == 'N';
    if (letter == 'A') {
      c += 4;
      family = readFamily();
    } else if (shaded && version < 2816) {
      const int32_t head = bytes.i32(c);
      if (head == kTLPT) {
        skip = true;
      } else {
        // These two tags stand at the start of the content themselves; otherwise one word comes
        // before them.
        if (head != kAXSH && head != kDNCS) c += 4;
        if (bytes.i32(c) == 1) {
          family = bytes.i32(c + 28);
          c += 32;
        } else {
          family = readFamily();
        }
      }
    } else if (shaded) {
      // In the newer layout the header letter decides how far the family tag lies from the start.
      c += 4;
      if (bytes.i32(c) == kGray) {
        family = readFamily();
      } else {
        c += 4;
        if (bytes.i32(c + 1) == kTLPT) {
          skip = true;
        } else {
          if (letter == 'M' || letter == 'E') {
            if (bytes.i32(c) == kNCFN)
              skip = true;
            else
              c += 4;
          } else if (letter == 'N') {
            c += 115;
          } else {
            c += 74;
            if (bytes.i32(c) == 1) c += 8;
          }
          if (!skip) family = readFamily();
        }
      }
    } else {
      family = readFamily();
    }
    if (skip) continue;

    record.family = family;
    int64_t alternate = -1;
    // What the family switch leaves to do: nothing more, the function section, a colourant name
    // and then the functions, or dropping the record.
    enum class Next { finish, functions, colourant, skipEntry };
    Next next = Next::finish;
    auto deviceTail = [&]() { return alternate >= 0 ? Next::colourant : Next::finish; };
    switch (family) {
      case kGray:
        record.componentCount = 1;
        record.color.model = 0;
        next = deviceTail();
        break;
      case kRGB:
        record.componentCount = 3;
        record.color.model = 1;
        next = deviceTail();
        break;
      case kCMYK:
        record.componentCount = 4;
        record.color.model = 2;
        c += 40;
        c += int64_t{bytes.i32(c)} + 8;
        // An axial shading may follow the colour space in the same entry; the record then takes
        // the shading's family and goes on to its functions. Otherwise it stays a plain CMYK
        // space.
        if (entry.inEntry(c) && bytes.i32(c) == kAXSH) {
          record.family = kAXSH;
          c += 8;
          if (bytes.i32(c) == kAXSA) c += 20;
          next = Next::functions;
        }
        break;
      case kCCS1:
        record.componentCount = 3;
        record.color.model = 3;
        record.isLab = 1;
        c += 120;
        break;
      case kCSPC: {
        c += 16;
        const int32_t x = bytes.i32(c);
        c += 4;
        alternate = c + x + 8;
        next = Next::colourant;
        if (x != 4) {
          c += 4;
          const int32_t y = bytes.i32(c);
          c += 4;
          if (y == kCCS1) {
            record.family = kLab;
            record.componentCount = 3;
            record.color.model = 3;
            record.isLab = 1;
          }
        }
        break;
      }
      case kDNCS:
        next = entry.readDeviceNNames(&c, &record) ? Next::functions : Next::skipEntry;
        break;
      case kAXSH:
      case kRADL:
        // A shading over a DeviceN space has its names before the functions. The record keeps the
        // shading's family, so the stitching reader reads its pairs as colours and not as tints.
        if (bytes.i32(c + 28) == kDNCS) {
          c += 32;
          next = entry.readDeviceNNames(&c, &record) ? Next::functions : Next::skipEntry;
          break;
        }
        record.componentCount = 4;
        record.color.model = 2;
        if (family == kAXSH) {
          const int32_t marker = bytes.i32(c + 4);
          if (marker == kAXSA) {
            c += 24;
          } else if (marker == kAxialMarker) {
            c += 20;
            c += int64_t{bytes.i32(c)} + 4 + 24;
          } else {
            c += 52;
          }
        } else {
          c += 8;
          record.radialValue = bytes.i32(c);
          c += 12;
          const int32_t x = bytes.i32(c);
          c += 4;
          if (x == 4)
            c += 56;
          else if (x == 76)
            c += 128;
        }
        next = Next::functions;
        break;
      case kCFNC:
        c += 16;
        next = Next::functions;
        break;
      case kNCFN:
        break;
      // An unknown tag does not drop the entry: the family is stored as 0 and the function section
      // is still tried.
      default:
        record.family = 0;
        next = Next::functions;
        break;
    }
    if (next == Next::skipEntry) continue;
    if (next == Next::colourant) {
      // The range is tested before the tag is read, since this position was computed from a stored
      // length.
      if (alternate < 0 || alternate >= dataEnd || !entry.inEntry(alternate) ||
          bytes.i32(alternate) != kSPCS)
        continue;
      c = alternate + 8;
      const int32_t units = bytes.i32(c) / 2;
      c += 4;
      if (units < 0 || units > kMaxNameUnits || c + 2 * int64_t{units} > entryEnd) continue;
      std::u16string name;
      for (int32_t u = 0; u < units; ++u)
        name.push_back(static_cast<char16_t>(bytes.i16(c + 2 * u)));
      record.colourantNames.push_back(std::move(name));
      c += 2 * int64_t{units} + 20;
      next = Next::functions;
    }

    // The function section.
    int32_t inputCount = 0;
    double inputs[16] = {};
    int64_t programStart = -1;
    int32_t programLength = 0;
    if (next == Next::functions && entry.inEntry(c)) {
      const int32_t len = bytes.i32(c);
      c += 8;
      const int32_t type = bytes.i32(c);
      VKQuarkPictColor first;
      VKQuarkPictColor second;
      if (type == kEIFT) {
        VKQuarkReadColorFunctionPair(bytes, &c, entryEnd, &record, &first, &second);
        // The exponential reader leaves record.color alone, so the end colour is stored here; the
        // sampled reader does this itself.
        record.color = second;
      } else if (type == kSMPL) {
        VKQuarkReadColorFunctionPair(bytes, &c, entryEnd, &record, &first, &second);
        // A sampled function has no bounds of its own, so its two end colours span the whole range
        // from 0 to 1.
        if (record.stops.empty()) {
          record.stops.push_back({first, 0});
          record.stops.push_back({second, 1});
        }
      } else if (type == kSTCH) {
        // The function's length counts from its type: a failed function
        // is passed over to the end it was read against.
        const int64_t functionEnd = c + std::max(len, 0);
        if (VKQuarkReadStitchingFunction(bytes, &c, &record, std::min(functionEnd, entryEnd)) ==
            0) {
          record.stops.clear();
          record.bounds.clear();
          // The DeviceN shading test further down goes on from c, so c has to reach the function's
          // end even after a failure.
          c = functionEnd;
        }
      } else if (type != kRGB && entry.inEntry(c)) {
        // In a calculator function there is no type tag: the word read as type is the first count,
        // halved to give the number of inputs.
        const int32_t m = bytes.i32(c) / 2;
        c += 4;
        if (m >= 0 && m < 16) {
          for (int32_t i = 0; i < m; ++i) {
            c += 4;
            inputs[i] = input01(bytes.f32(c));
            c += 4;
          }
          inputCount = m;
          const int32_t r = bytes.i32(c) / 2;
          if (r >= 0 && r <= entryEnd - c) {
            c += 4 + 8 * int64_t{r};
            programLength = entry.inEntry(c) ? bytes.i32(c) : 0;
            c += 4;
            // A program that does not end before the entry does is treated as absent, and c is
            // then not moved by its length.
            if (programLength < 0 || c + programLength >= entryEnd || c < sectionStart) {
              programLength = 0;
            } else if (programLength > 10 && bytes.u8(c) == '{') {
              programStart = c;
            }
            c += programLength;
          }
        }
      }
    }
    if (programStart >= 0) {
      // The view into the picture's bytes is needed just for this call, since the parser copies
      // the tokens into strings.
      record.program = VKQuarkParsePSProgram(
          std::string_view(reinterpret_cast<const char *>(bytes.data() + programStart),
                           static_cast<size_t>(programLength)));
      // The component count is the depth of the final stack: a program that leaves four entries
      // gives 4 and a CMYK colour. The program stays in the record for the tint reader.
      record.componentCount =
          VKQuarkEvalPSFunction(record.program, inputCount, inputs, &record.color);
    }
    picture->colourSpaces.push_back(std::move(record));

    // The DeviceN shading that may follow in the same entry.
    VKQuarkPictColorSpace &appended = picture->colourSpaces.back();
    // The record has been moved into the list, so work goes on through the reference, which holds
    // until the next push_back in a later round.
    if (appended.family == kDNCS && entryEnd - c > 12 && entry.inEntry(c)) {
      c += 20;
      c += int64_t{bytes.i32(c)} + 12;
      bool found = false;
      if (entry.inEntry(c) && bytes.i32(c) == kAXSH) {
        c += 4;
        if (bytes.i32(c) == 1) {
          c += 4;
          if (bytes.i32(c) == kAXSA) {
            found = true;
          } else {
            c += 16;
          }
        } else {
          c += 20;
        }
        // Second place to look: behind a block that starts with its own length.
        if (!found) {
          c += int64_t{bytes.i32(c)} + 8;
          found = entry.inEntry(c) && bytes.i32(c) == kAXSA;
        }
      }
      if (found) {
        c += 20;
        const int32_t len = bytes.i32(c);
        c += 8;
        const int32_t type = bytes.i32(c);
        VKQuarkPictColor first;
        VKQuarkPictColor second;
        if (entry.inEntry(c)) {
          if (type == kDNCS) {
            // The tint reader runs on a scratch record so that just the two counts are carried
            // over; the colour found above and the rest of the record stay as they are.
            VKQuarkPictColorSpace scratch;
            scratch.program = appended.program;
            VKQuarkReadTintFunctionPair(bytes, &c, entryEnd, &scratch, &first, &second);
            appended.componentCount = scratch.componentCount;
            appended.negatedCount = scratch.negatedCount;
          } else if (type == kSMPL) {
            VKQuarkReadColorFunctionPair(bytes, &c, entryEnd, &appended, &first, &second);
            if (appended.stops.empty()) {
              appended.stops.push_back({first, 0});
              appended.stops.push_back({second, 1});
            }
          } else if (type == kSTCH) {
            // The family is kDNCS here, so the stitching reader evaluates tints with
            // appended.program. The program therefore has to be parsed before this shading is
            // read.
            if (VKQuarkReadStitchingFunction(bytes, &c, &appended,
                                             std::min(c + std::max(len, 0), entryEnd)) == 0) {
              appended.stops.clear();
              appended.bounds.clear();
            }
          }
        }
      }
    }
  }
  *position = p + 1;
}

}  // namespace vkReader
