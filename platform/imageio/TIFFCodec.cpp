// TIFF through libtiff, reading from and writing to memory.

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "platform/dispatch/DetachedThreads.h"
#include "platform/imageio/BilevelImage.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/PlainTIFF.h"
#include "platform/imageio/ReducedImage.h"
#include "platform/imageio/TIFFLZWEncoder.h"

namespace ardix::platform {

namespace {

// A seekable byte buffer for libtiff's client interface: a read-only view
// of the input, or a growing output.
struct MemoryFile {
  const uint8_t *input = nullptr;
  std::vector<uint8_t> *output = nullptr;
  size_t length = 0;
  size_t position = 0;
  // A written file may leave out a stretch of itself: bytes written there
  // are dropped (and read back as zeros), those after it are kept holeLength
  // bytes earlier in output.
  size_t holeBegin = 0;
  size_t holeLength = 0;

  const uint8_t *data() const { return output ? output->data() : input; }
};

// The stretch of [position, end) that is all kept or all left out, from
// position; whether it is left out.
size_t PieceEnd(const MemoryFile &file, size_t position, size_t end, bool *inHole) {
  const size_t holeEnd = file.holeBegin + file.holeLength;
  *inHole = position >= file.holeBegin && position < holeEnd;
  if (*inHole) return std::min(end, holeEnd);
  return position < file.holeBegin ? std::min(end, file.holeBegin) : end;
}

size_t KeptAt(const MemoryFile &file, size_t position) {
  return position < file.holeBegin ? position : position - file.holeLength;
}

tmsize_t ReadWithHole(MemoryFile *file, uint8_t *destination, size_t count) {
  const size_t end = std::min(file->length, file->position + count);
  const size_t start = file->position;
  for (size_t at = start; at < end;) {
    bool inHole = false;
    const size_t pieceEnd = PieceEnd(*file, at, end, &inHole);
    if (inHole) {
      std::memset(destination + (at - start), 0, pieceEnd - at);
    } else {
      std::memcpy(destination + (at - start), file->output->data() + KeptAt(*file, at),
                  pieceEnd - at);
    }
    at = pieceEnd;
  }
  file->position = end;
  return static_cast<tmsize_t>(end - start);
}

tmsize_t WriteWithHole(MemoryFile *file, const uint8_t *bytes, size_t count) {
  const size_t start = file->position;
  const size_t end = start + count;
  for (size_t at = start; at < end;) {
    bool inHole = false;
    const size_t pieceEnd = PieceEnd(*file, at, end, &inHole);
    if (!inHole) {
      const size_t kept = KeptAt(*file, at);
      try {
        if (kept + (pieceEnd - at) > file->output->size())
          file->output->resize(kept + (pieceEnd - at));
      } catch (const std::bad_alloc &) {
        return 0;
      }
      std::memcpy(file->output->data() + kept, bytes + (at - start), pieceEnd - at);
    }
    at = pieceEnd;
  }
  file->position = end;
  file->length = std::max(file->length, end);
  return static_cast<tmsize_t>(count);
}

tmsize_t ReadFile(thandle_t handle, void *destination, tmsize_t count) {
  auto *file = static_cast<MemoryFile *>(handle);
  if (count < 0 || file->position >= file->length) return 0;
  if (file->holeLength > 0 && file->output != nullptr)
    return ReadWithHole(file, static_cast<uint8_t *>(destination), static_cast<size_t>(count));
  size_t taken = std::min(file->length - file->position, static_cast<size_t>(count));
  std::memcpy(destination, file->data() + file->position, taken);
  file->position += taken;
  return static_cast<tmsize_t>(taken);
}

tmsize_t WriteFile(thandle_t handle, void *bytes, tmsize_t count) {
  auto *file = static_cast<MemoryFile *>(handle);
  if (file->output == nullptr || count < 0) return 0;
  if (file->holeLength > 0)
    return WriteWithHole(file, static_cast<const uint8_t *>(bytes), static_cast<size_t>(count));
  size_t end = file->position + static_cast<size_t>(count);
  const auto *from = static_cast<const uint8_t *>(bytes);
  // Memory refused here fails the write (libtiff then fails the file)
  // instead of unwinding through libtiff.
  try {
    if (file->position == file->output->size()) {
      // Appended (strips, most of a file): copied once, not cleared first.
      file->output->insert(file->output->end(), from, from + count);
    } else {
      if (end > file->output->size()) file->output->resize(end);
      std::memcpy(file->output->data() + file->position, from, static_cast<size_t>(count));
    }
  } catch (const std::bad_alloc &) {
    return 0;
  }
  file->position = end;
  file->length = std::max(file->length, end);
  return count;
}

toff_t SeekFile(thandle_t handle, toff_t offset, int whence) {
  auto *file = static_cast<MemoryFile *>(handle);
  uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->length : 0;
  file->position = static_cast<size_t>(base + offset);
  return file->position;
}

int CloseFile(thandle_t) { return 0; }

toff_t FileSize(thandle_t handle) { return static_cast<MemoryFile *>(handle)->length; }

int MapFile(thandle_t, void **, toff_t *) { return 0; }

void UnmapFile(thandle_t, void *, toff_t) {}

int IgnoreMessage(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TIFFCloser {
  void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

std::unique_ptr<TIFF, TIFFCloser> OpenMemoryFile(MemoryFile *file, const char *mode) {
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, IgnoreMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreMessage, nullptr);
  TIFF *tiff = TIFFClientOpenExt("memory", mode, file, ReadFile, WriteFile, SeekFile, CloseFile,
                                 FileSize, MapFile, UnmapFile, options);
  TIFFOpenOptionsFree(options);
  return std::unique_ptr<TIFF, TIFFCloser>(tiff);
}

double ResolutionInInches(TIFF *tiff, ttag_t tag) {
  float value = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tiff, tag, &value) || !(value > 0)) return 72;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  return unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
}

}  // namespace

namespace {

// True when libtiff, which opened the file as tiff, gives it plain's size.
bool SizedAsPlain(TIFF *tiff, const PlainTIFF &plain) {
  uint32_t width = 0;
  uint32_t height = 0;
  return TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
         TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
         plain.width == static_cast<int32_t>(width) && plain.height == static_cast<int32_t>(height);
}

// ReadPlainTIFF for a file libtiff opened as tiff, of the size libtiff
// gives it.
bool ReadPlainOfSize(TIFF *tiff, const uint8_t *bytes, size_t length, PlainTIFF *plain) {
  return ReadPlainTIFF(bytes, length, plain) && SizedAsPlain(tiff, *plain);
}

// Turns count of libtiff's packed RGBA words, in place, into the straight
// RGBA samples DecodeImage gives.
void PackedWordsToRGBA(uint8_t *pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t *pixel = pixels + i * 4;
    // A packed word holds R, G, B and A from its low byte up, so on a
    // little-endian machine an opaque pixel is already in place.
    if constexpr (std::endian::native == std::endian::little) {
      if (pixel[3] == 255) continue;
    }
    uint32_t packed = 0;
    std::memcpy(&packed, pixel, sizeof packed);
    uint8_t alpha = static_cast<uint8_t>(TIFFGetA(packed));
    uint8_t samples[3] = {static_cast<uint8_t>(TIFFGetR(packed)),
                          static_cast<uint8_t>(TIFFGetG(packed)),
                          static_cast<uint8_t>(TIFFGetB(packed))};
    // libtiff gives premultiplied samples; straighten them (an opaque
    // pixel's samples stay as they are, without the divisions).
    if (alpha == 255) {
      std::memcpy(pixel, samples, 3);
      pixel[3] = alpha;
      continue;
    }
    for (int c = 0; c < 3; ++c) pixel[c] = StraightenSample(samples[c], alpha);
    pixel[3] = alpha;
  }
}

// Decodes through libtiff's RGBA reading, or with plainAllowed reads the
// samples of a plain file straight (the same pixels, see PlainTIFF.h);
// libtiff opens the file either way, so that the same files open and the
// resolution comes from the same fields.

bool DecodeTIFFFile(const uint8_t *bytes, size_t length, BitmapImage *image, bool plainAllowed) {
  MemoryFile file{bytes, nullptr, length, 0};
  auto tiff = OpenMemoryFile(&file, "rm");
  if (!tiff) return false;
  uint32_t width = 0;
  uint32_t height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
      !AllocateImage(image, width, height)) {
    return false;
  }
  PlainTIFF plain;
  if (plainAllowed && ReadPlainOfSize(tiff.get(), bytes, length, &plain)) {
    for (int32_t y = 0; y < plain.height; ++y) PlainTIFFRowRGBA(plain, y, image->row(y));
    image->horizontalResolution = ResolutionInInches(tiff.get(), TIFFTAG_XRESOLUTION);
    image->verticalResolution = ResolutionInInches(tiff.get(), TIFFTAG_YRESOLUTION);
    return true;
  }
  // libtiff fills the image's own pixels with its packed words (one word per
  // pixel, the size of an RGBA pixel), which are then turned into samples
  // in place: no second image-sized buffer.
  static_assert(sizeof(uint32_t) == 4);
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height,
                                 reinterpret_cast<uint32_t *>(image->pixels.data()),
                                 ORIENTATION_TOPLEFT, 0)) {
    return false;
  }
  PackedWordsToRGBA(image->pixels.data(), static_cast<size_t>(width) * height);
  image->horizontalResolution = ResolutionInInches(tiff.get(), TIFFTAG_XRESOLUTION);
  image->verticalResolution = ResolutionInInches(tiff.get(), TIFFTAG_YRESOLUTION);
  return true;
}

}  // namespace

bool DecodeBilevelTIFF(const uint8_t *bytes, size_t length, BilevelImage *image) {
  if (bytes == nullptr || image == nullptr) return false;
  // Every picture drawn asks this first: a plain file of other samples is
  // told apart by its tags alone, without opening it through libtiff.
  PlainTIFF plain;
  if (ReadPlainTIFF(bytes, length, &plain) &&
      (plain.bitsPerSample != 1 || plain.alpha != PlainTIFF::Alpha::None ||
       (plain.kind != PlainTIFF::Kind::Gray && plain.kind != PlainTIFF::Kind::InvertedGray)))
    return false;
  MemoryFile file{bytes, nullptr, length, 0};
  auto tiff = OpenMemoryFile(&file, "rm");
  if (!tiff) return false;
  BilevelImage made;
  made.horizontalResolution = ResolutionInInches(tiff.get(), TIFFTAG_XRESOLUTION);
  made.verticalResolution = ResolutionInInches(tiff.get(), TIFFTAG_YRESOLUTION);
  if (ReadPlainOfSize(tiff.get(), bytes, length, &plain)) {
    if (plain.bitsPerSample != 1 || plain.alpha != PlainTIFF::Alpha::None ||
        (plain.kind != PlainTIFF::Kind::Gray && plain.kind != PlainTIFF::Kind::InvertedGray))
      return false;
    if (!MakeBilevelImage(plain.samples, plain.rowBytes, plain.width, plain.height,
                          plain.kind == PlainTIFF::Kind::InvertedGray, &made))
      return false;
    *image = std::move(made);
    return true;
  }
  // A compressed one (CCITT, LZW): its strips as libtiff decodes them.
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  if (TIFFIsTiled(tiff.get()) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits) ||
      !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples) ||
      !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar) ||
      !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) ||
      !TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) || bits != 1 || samples != 1 ||
      planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT || width == 0 ||
      height == 0 || rowsPerStrip == 0 ||
      (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK) ||
      !ImageSizeFits(width, height, 4)) {
    return false;
  }
  const size_t rowBytes = (size_t{width} + 7) / 8;
  const uint32_t stripRows = std::min(rowsPerStrip, height);
  std::vector<uint8_t> rows;
  try {
    rows.resize(rowBytes * height);
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (uint32_t first = 0; first < height; first += stripRows) {
    const uint32_t count = std::min(stripRows, height - first);
    const auto size = static_cast<tmsize_t>(rowBytes * count);
    if (TIFFReadEncodedStrip(tiff.get(), TIFFComputeStrip(tiff.get(), first, 0),
                             rows.data() + rowBytes * first, size) != size)
      return false;
  }
  if (!MakeBilevelImage(rows.data(), rowBytes, static_cast<int32_t>(width),
                        static_cast<int32_t>(height), photometric == PHOTOMETRIC_MINISWHITE, &made))
    return false;
  *image = std::move(made);
  return true;
}

bool DecodeTIFFCMYK(const uint8_t *bytes, size_t length, CMYKSamples *image) {
  MemoryFile file{bytes, nullptr, length, 0};
  auto tiff = OpenMemoryFile(&file, "rm");
  if (!tiff) return false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t photometric = 0;
  uint16_t samples = 0;
  uint16_t bits = 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t inkSet = INKSET_CMYK;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) ||
      photometric != PHOTOMETRIC_SEPARATED || TIFFIsTiled(tiff.get()) ||
      !ImageSizeFits(width, height, 4)) {
    return false;
  }
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_INKSET, &inkSet);
  if (samples != 4 || bits != 8 || planar != PLANARCONFIG_CONTIG || inkSet != INKSET_CMYK ||
      TIFFScanlineSize64(tiff.get()) != uint64_t{width} * 4) {
    return false;
  }
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  // Other orientations are turned by libtiff's RGBA reading alone.
  if (orientation != ORIENTATION_TOPLEFT) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> read(rowBytes * height);
  for (uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tiff.get(), read.data() + rowBytes * y, y, 0) < 0) return false;
  }
  image->width = static_cast<int32_t>(width);
  image->height = static_cast<int32_t>(height);
  image->samples = std::move(read);
  return true;
}

bool DecodeTIFF(const uint8_t *bytes, size_t length, BitmapImage *image) {
  return DecodeTIFFFile(bytes, length, image, true);
}

bool DecodeTIFFAtLeast(const uint8_t *bytes, size_t length, int32_t minWidth, int32_t minHeight,
                       BitmapImage *image) {
  PlainTIFF plain;
  // Blocks of one pixel a side would only copy the file's pixels.
  if (minWidth < 1 || minHeight < 1 || !ReadPlainTIFF(bytes, length, &plain) ||
      (ReducedSide(plain.width, minWidth) == plain.width &&
       ReducedSide(plain.height, minHeight) == plain.height))
    return DecodeTIFF(bytes, length, image);
  MemoryFile file{bytes, nullptr, length, 0};
  auto tiff = OpenMemoryFile(&file, "rm");
  if (!tiff || !SizedAsPlain(tiff.get(), plain)) return DecodeTIFF(bytes, length, image);
  const int32_t width = ReducedSide(plain.width, minWidth);
  const int32_t height = ReducedSide(plain.height, minHeight);
  // The file's own rows, one at a time, averaged as they come: no image of
  // the file's size is made. Opaque 8-bit grey and RGB samples are averaged
  // where they lie; other layouts go through their RGBA rows.
  const bool opaque = plain.alpha == PlainTIFF::Alpha::None;
  const bool direct = opaque && plain.bitsPerSample == 8 &&
                      ((plain.kind == PlainTIFF::Kind::Gray && plain.samplesPerPixel == 1) ||
                       (plain.kind == PlainTIFF::Kind::RGB && plain.samplesPerPixel == 3));
  const auto row = [&plain, direct](int32_t y, uint8_t *scratch) -> const uint8_t * {
    if (direct) return plain.samples + static_cast<size_t>(y) * plain.rowBytes;
    PlainTIFFRowRGBA(plain, y, scratch);
    return scratch;
  };
  if (!ReduceImageRows(plain.width, plain.height, direct ? plain.samplesPerPixel : 4, row, opaque,
                       width, height, image))
    return false;
  image->horizontalResolution =
      ResolutionInInches(tiff.get(), TIFFTAG_XRESOLUTION) * width / plain.width;
  image->verticalResolution =
      ResolutionInInches(tiff.get(), TIFFTAG_YRESOLUTION) * height / plain.height;
  return true;
}

bool ReadOpenedPlainTIFF(const uint8_t *bytes, size_t length, PlainTIFF *tiff) {
  // The plain reader refuses most other files at once: libtiff opens only
  // what it accepted.
  if (!ReadPlainTIFF(bytes, length, tiff)) return false;
  MemoryFile file{bytes, nullptr, length, 0};
  auto opened = OpenMemoryFile(&file, "rm");
  return opened && SizedAsPlain(opened.get(), *tiff);
}

bool DecodeTIFFThroughLibtiff(const uint8_t *bytes, size_t length, BitmapImage *image) {
  return DecodeTIFFFile(bytes, length, image, false);
}

namespace {

// The samples of a file written: straight RGBA pixels with unassociated
// alpha, or a bilevel image's packed rows as they stand.
struct FileSamples {
  uint16_t bitsPerSample = 8;
  uint16_t samplesPerPixel = 4;
  uint16_t photometric = PHOTOMETRIC_RGB;
  bool alpha = true;

  size_t rowBytes(int32_t width) const {
    return (static_cast<size_t>(std::max(width, 0)) * samplesPerPixel * bitsPerSample + 7) / 8;
  }
};

// Opens a file in output and sets the fields of an image of those samples
// in strips of libtiff's default size.
std::unique_ptr<TIFF, TIFFCloser> StartTIFF(MemoryFile *file, int32_t width, int32_t height,
                                            const FileSamples &samples, bool lzw,
                                            const std::optional<ImageResolution> &resolution) {
  auto tiff = OpenMemoryFile(file, "w");
  if (!tiff) return nullptr;
  uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  bool set =
      TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
      TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
      TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, samples.bitsPerSample) &&
      TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, samples.samplesPerPixel) &&
      (!samples.alpha || TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, extra)) &&
      TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, samples.photometric) &&
      TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
      TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff.get(), 0)) &&
      TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
  if (set && resolution) {
    set =
        TIFFSetField(tiff.get(), TIFFTAG_XRESOLUTION, static_cast<float>(resolution->horizontal)) &&
        TIFFSetField(tiff.get(), TIFFTAG_YRESOLUTION, static_cast<float>(resolution->vertical)) &&
        TIFFSetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  if (!set) return nullptr;
  return tiff;
}

}  // namespace

namespace {

// Rows made when asked, of any samples: fill writes row y, samples'
// rowBytes, to destination.
struct SampleRows {
  int32_t width = 0;
  int32_t height = 0;
  FileSamples samples;
  const std::function<void(int32_t y, uint8_t *destination)> *fill = nullptr;
};

// The rows a file is written from: an image's own, or rows made when asked
// into a buffer of the asking thread's.
class RowSource {
 public:
  explicit RowSource(const BitmapImage &image)
      : image_(&image), width_(image.width), height_(image.height) {}
  explicit RowSource(const SampleRows &rows)
      : fill_(rows.fill), width_(rows.width), height_(rows.height), samples_(rows.samples) {}
  // Rows of samples held one after another, each as the file has it.
  RowSource(const uint8_t *rows, int32_t width, int32_t height, const FileSamples &samples)
      : held_(rows), width_(width), height_(height), samples_(samples) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const FileSamples &samples() const { return samples_; }
  size_t rowBytes() const { return samples_.rowBytes(width_); }
  // False for an image without rows, or with fewer pixels than its size
  // says: nothing to write.
  bool complete() const {
    if (width_ <= 0 || height_ <= 0) return false;
    if (held_ != nullptr) return true;
    if (image_ == nullptr) return fill_ != nullptr && static_cast<bool>(*fill_);
    return image_->pixels.size() / rowBytes() >= static_cast<size_t>(height_);
  }
  // count rows from first, one after another; made in *buffer (sized for
  // them beforehand, so that no helper thread allocates) unless the image
  // holds them.
  const uint8_t *rows(uint32_t first, uint32_t count, std::vector<uint8_t> *buffer) const {
    if (image_ != nullptr) return image_->row(static_cast<int32_t>(first));
    if (held_ != nullptr) return held_ + rowBytes() * first;
    buffer->resize(rowBytes() * count);
    for (uint32_t index = 0; index < count; ++index) {
      (*fill_)(static_cast<int32_t>(first + index), buffer->data() + rowBytes() * index);
    }
    return buffer->data();
  }

 private:
  const BitmapImage *image_ = nullptr;
  const std::function<void(int32_t y, uint8_t *destination)> *fill_ = nullptr;
  const uint8_t *held_ = nullptr;
  int32_t width_;
  int32_t height_;
  FileSamples samples_;
};

bool WriteTIFFByRows(const RowSource &source, bool lzw,
                     const std::optional<ImageResolution> &resolution,
                     std::vector<uint8_t> *output) {
  output->clear();
  if (!source.complete()) return false;
  MemoryFile file{nullptr, output, 0, 0};
  auto tiff = StartTIFF(&file, source.width(), source.height(), source.samples(), lzw, resolution);
  bool set = tiff != nullptr;
  // libtiff may change the row it is given: a copy of the image's own.
  std::vector<uint8_t> row(source.rowBytes());
  std::vector<uint8_t> made;
  for (int32_t y = 0; set && y < source.height(); ++y) {
    std::memcpy(row.data(), source.rows(static_cast<uint32_t>(y), 1, &made), row.size());
    set = TIFFWriteScanline(tiff.get(), row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  set = set && TIFFWriteDirectory(tiff.get());
  tiff.reset();
  output->resize(file.length);
  return set;
}

}  // namespace

bool EncodeTIFFByRows(const BitmapImage &image, bool lzw,
                      const std::optional<ImageResolution> &resolution,
                      std::vector<uint8_t> *output) {
  return WriteTIFFByRows(RowSource(image), lzw, resolution, output);
}

namespace {

// Strips are compressed independently, so a large image's strips are
// shared with a few helper threads (one per this many input bytes, at most
// the shared helpers). A thread takes a run of strips of about kBatchBytes
// at a time: a strip is often only a few kilobytes, which compress in less
// time than handing them between threads costs. Strips are handed out in
// order and written in order; at most kWindowPerThread runs per thread are
// compressed ahead of the strip written next, so the memory held stays a
// few strips. The encoders and strip buffers are made by the calling thread
// and reused: helpers allocate nothing, so the allocator makes no memory
// pools for them.
constexpr size_t kBytesPerHelper = size_t{64} << 10;
constexpr size_t kBatchBytes = size_t{32} << 10;
constexpr size_t kWindowPerThread = 2;

// Strips of stripBytes a thread takes at a time.
size_t StripsPerBatch(size_t stripBytes) {
  return std::max<size_t>(1, kBatchBytes / std::max<size_t>(1, stripBytes));
}

class StripCompression {
 public:
  StripCompression(const RowSource &source, uint32_t rowsPerStrip, size_t strips, size_t helpers)
      : source_(source),
        rowsPerStrip_(rowsPerStrip),
        batch_(StripsPerBatch(source.rowBytes() * rowsPerStrip)),
        window_((helpers + 1) * kWindowPerThread * batch_),
        compressed_(strips),
        ready_(strips, false) {
    const size_t stripBytes = source.rowBytes() * rowsPerStrip;
    for (size_t index = 0; index <= helpers; ++index) {
      encoders_.push_back(std::make_unique<TIFFLZWEncoder>());
      // Rows made for a strip go here, one buffer per encoder.
      rowBuffers_.emplace_back().reserve(stripBytes);
    }
    // The window's strips and the one being written.
    for (size_t index = 0; index <= std::min(window_, strips); ++index) {
      free_.emplace_back().reserve(TIFFLZWEncoder::maxStripSize(stripBytes));
    }
  }

  // Helper number helper (from 1): compresses strips until none is left to
  // start or the writer stops, then returns, free for another file's strips.
  // A helper that starts late finds nothing to do.
  void help(size_t helper) {
    std::unique_lock<std::mutex> guard(lock_);
    while (true) {
      room_.wait(guard, [this] { return stopping_ || allStarted() || mayStart(); });
      if (stopping_ || allStarted()) return;
      compressBatch(helper, guard);
    }
  }

  // The writer: hands each strip to write in order, compressing strips
  // itself while the next one is not ready; false at the first failure.
  template <typename Write>
  bool writeInOrder(const Write &write) {
    std::unique_lock<std::mutex> guard(lock_);
    for (size_t index = 0; index < compressed_.size(); ++index) {
      while (!ready_[index]) {
        if (mayStart()) {
          compressBatch(0, guard);
        } else {
          stripsReady_.wait(guard);
        }
      }
      if (failed_) {
        stopping_ = true;
        room_.notify_all();
        return false;
      }
      std::vector<uint8_t> strip = std::move(compressed_[index]);
      // Helpers wait only for room in the window: they are woken when this
      // strip makes room for a run.
      const bool couldStart = mayStart();
      written_ = index + 1;
      const bool opened = !couldStart && mayStart();
      guard.unlock();
      if (opened) room_.notify_one();
      const bool ok = write(index, strip);
      guard.lock();
      free_.push_back(std::move(strip));
      if (!ok) {
        stopping_ = true;
        room_.notify_all();
        return false;
      }
    }
    return true;
  }

  // Stops the helpers and waits until none still reads the image: after
  // it, the image may go, while helpers yet to start only return.
  void stop() {
    std::unique_lock<std::mutex> guard(lock_);
    stopping_ = true;
    room_.notify_all();
    stripsReady_.wait(guard, [this] { return compressing_ == 0; });
  }

 private:
  bool allStarted() const { return next_ >= compressed_.size(); }
  // Whether the next run fits in the window (the last one may be short).
  bool mayStart() const {
    return !allStarted() && std::min(next_ + batch_, compressed_.size()) <= written_ + window_;
  }

  void compressBatch(size_t encoder, std::unique_lock<std::mutex> &guard) {
    const size_t first = next_;
    const size_t end = std::min(first + batch_, compressed_.size());
    next_ = end;
    // Helpers waiting for room now have nothing left to start here.
    if (allStarted()) room_.notify_all();
    // Each strip compresses into a buffer of its own, which the writer
    // takes only once the strip is ready.
    for (size_t index = first; index < end && !free_.empty(); ++index) {
      compressed_[index] = std::move(free_.back());
      free_.pop_back();
    }
    ++compressing_;
    guard.unlock();
    bool made = true;
    // Memory refused on one thread fails the file; no thread may end by it.
    try {
      for (size_t index = first; index < end; ++index) {
        const auto firstRow = static_cast<uint32_t>(index * rowsPerStrip_);
        const uint32_t rows =
            std::min(rowsPerStrip_, static_cast<uint32_t>(source_.height()) - firstRow);
        encoders_[encoder]->encodeStrip(source_.rows(firstRow, rows, &rowBuffers_[encoder]),
                                        source_.rowBytes() * rows, &compressed_[index]);
      }
    } catch (const std::bad_alloc &) {
      made = false;
    }
    guard.lock();
    --compressing_;
    if (!made) failed_ = true;
    for (size_t index = first; index < end; ++index) ready_[index] = true;
    stripsReady_.notify_all();
  }

  const RowSource &source_;
  const uint32_t rowsPerStrip_;
  const size_t batch_;
  const size_t window_;
  std::vector<std::unique_ptr<TIFFLZWEncoder>> encoders_;
  std::vector<std::vector<uint8_t>> rowBuffers_;
  std::mutex lock_;
  // Helpers wait for room in the window; the writer (and stop) for strips
  // compressed. Apart, so that a finished run wakes no helper for nothing.
  std::condition_variable room_;
  std::condition_variable stripsReady_;
  std::vector<std::vector<uint8_t>> compressed_;
  std::vector<bool> ready_;
  std::vector<std::vector<uint8_t>> free_;
  size_t next_ = 0;
  size_t written_ = 0;
  size_t compressing_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
};

}  // namespace

namespace {

bool WriteTIFF(const RowSource &source, bool lzw, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output) {
  const size_t rowBytes = source.rowBytes();
  if (!lzw || !source.complete()) return WriteTIFFByRows(source, lzw, resolution, output);
  // Whole strips compressed here and written as they are: the same file as
  // libtiff's row by row compression, in a fraction of its time.
  output->clear();
  MemoryFile file{nullptr, output, 0, 0};
  auto tiff = StartTIFF(&file, source.width(), source.height(), source.samples(), lzw, resolution);
  uint32_t rowsPerStrip = 0;
  bool set = tiff != nullptr &&
             TIFFGetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) == 1 && rowsPerStrip > 0;
  if (set) {
    const auto height = static_cast<uint32_t>(source.height());
    const size_t strips = (size_t{height} + rowsPerStrip - 1) / rowsPerStrip;
    // Shared helpers: a picture-heavy document would otherwise start and
    // end threads by the hundred. Bilevel rows take none: at one bit a
    // pixel a whole 600 dpi page, even a halftone one, compresses here in a
    // few milliseconds, less than handing its strips around costs.
    HelperThreads &pool = HelperThreads::shared();
    const size_t batches = (strips + StripsPerBatch(rowBytes * rowsPerStrip) - 1) /
                           StripsPerBatch(rowBytes * rowsPerStrip);
    const size_t helperCount =
        source.samples().bitsPerSample == 1
            ? 0
            : std::min<size_t>({batches - 1, pool.count(), rowBytes * height / kBytesPerHelper});
    // Made before any helper is asked: a refusal of memory fails the file.
    // Queued tasks hold it weakly, so that tasks still queued when the file
    // is done keep none of its buffers; a helper that gets it while the
    // file ends holds it until it has returned.
    std::shared_ptr<StripCompression> compression;
    try {
      compression = std::make_shared<StripCompression>(source, rowsPerStrip, strips, helperCount);
      const std::weak_ptr<StripCompression> shared = compression;
      for (size_t index = 1; index <= helperCount; ++index) {
        pool.post([shared, index] {
          if (auto held = shared.lock()) held->help(index);
        });
      }
    } catch (const std::bad_alloc &) {
      if (!compression) return false;
    }
    set = compression->writeInOrder([&](size_t index, const std::vector<uint8_t> &strip) {
      const auto size = static_cast<tmsize_t>(strip.size());
      return TIFFWriteRawStrip(tiff.get(), static_cast<uint32_t>(index),
                               const_cast<uint8_t *>(strip.data()), size) == size;
    });
    compression->stop();
  }
  set = set && TIFFWriteDirectory(tiff.get());
  tiff.reset();
  output->resize(file.length);
  return set;
}

}  // namespace

bool EncodeTIFF(const BitmapImage &image, bool lzw,
                const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output) {
  return WriteTIFF(RowSource(image), lzw, resolution, output);
}

namespace {

// The samples of an RGB file without alpha.
constexpr FileSamples kRGBSamples{8, 3, PHOTOMETRIC_RGB, false};

// RGBA rows, each made by rgba into a row of the caller's thread, written
// as RGB.
bool WriteRGBTIFF(int32_t width, int32_t height,
                  const std::function<void(int32_t y, uint8_t *destination)> &rgba, bool lzw,
                  const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output) {
  // A row of RGBA for each thread that may make rows at once, made here:
  // the compression's helpers allocate nothing.
  std::mutex lock;
  std::vector<std::vector<uint8_t>> spare(HelperThreads::shared().count() + 1);
  for (std::vector<uint8_t> &row : spare) row.resize(static_cast<size_t>(std::max(width, 0)) * 4);
  const std::function<void(int32_t, uint8_t *)> fill = [&](int32_t y, uint8_t *destination) {
    std::vector<uint8_t> row;
    {
      std::lock_guard<std::mutex> guard(lock);
      if (!spare.empty()) {
        row = std::move(spare.back());
        spare.pop_back();
      }
    }
    if (row.size() < static_cast<size_t>(width) * 4) row.resize(static_cast<size_t>(width) * 4);
    rgba(y, row.data());
    const uint8_t *source = row.data();
    for (int32_t x = 0; x < width; ++x, source += 4, destination += 3)
      std::memcpy(destination, source, 3);
    std::lock_guard<std::mutex> guard(lock);
    spare.push_back(std::move(row));
  };
  return WriteTIFF(RowSource(SampleRows{width, height, kRGBSamples, &fill}), lzw, resolution,
                   output);
}

}  // namespace

bool EncodeTIFFWithoutOpaqueAlpha(const BitmapImage &image, bool lzw,
                                  const std::optional<ImageResolution> &resolution,
                                  std::vector<uint8_t> *output) {
  const size_t pixels = static_cast<size_t>(std::max(image.width, 0)) *
                        static_cast<size_t>(std::max(image.height, 0));
  bool opaque = image.pixels.size() >= pixels * 4;
  for (size_t index = 0; opaque && index < pixels; ++index)
    opaque = image.pixels[index * 4 + 3] == 255;
  if (!opaque) return EncodeTIFF(image, lzw, resolution, output);
  return WriteRGBTIFF(
      image.width, image.height,
      [&image](int32_t y, uint8_t *destination) {
        std::memcpy(destination, image.row(y), static_cast<size_t>(image.width) * 4);
      },
      lzw, resolution, output);
}

bool UncompressedTIFFLayout(int32_t width, int32_t height,
                            const std::optional<ImageResolution> &resolution, TIFFLayout *layout) {
  if (layout == nullptr || !ImageSizeFits(width, height, 4)) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
  // The pixels follow the 8-byte header: they are left out of the file
  // written here, whose strips are all written at once.
  constexpr size_t kHeaderBytes = 8;
  std::vector<uint8_t> kept;
  MemoryFile file{nullptr, &kept, 0, 0};
  file.holeBegin = kHeaderBytes;
  file.holeLength = pixelBytes;
  auto tiff = StartTIFF(&file, width, height, FileSamples(), false, resolution);
  uint32_t rowsPerStrip = 0;
  bool set = tiff != nullptr &&
             TIFFGetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) == 1 && rowsPerStrip > 0;
  if (!set) return false;
  const auto rows = static_cast<uint32_t>(height);
  const uint32_t strips = (rows + rowsPerStrip - 1) / rowsPerStrip;
  // What a strip holds is dropped: any bytes of its size will do.
  std::vector<uint8_t> strip(rowBytes * std::min(rowsPerStrip, rows));
  for (uint32_t index = 0; set && index < strips; ++index) {
    const uint32_t count = std::min(rowsPerStrip, rows - index * rowsPerStrip);
    const auto size = static_cast<tmsize_t>(rowBytes * count);
    set = TIFFWriteRawStrip(tiff.get(), index, strip.data(), size) == size;
  }
  // The strips lie one after another from the header on.
  uint64_t *offsets = nullptr;
  set = set && TIFFGetField(tiff.get(), TIFFTAG_STRIPOFFSETS, &offsets) == 1 && offsets != nullptr;
  for (uint32_t index = 0; set && index < strips; ++index)
    set = offsets[index] == kHeaderBytes + size_t{index} * rowsPerStrip * rowBytes;
  set = set && TIFFWriteDirectory(tiff.get());
  tiff.reset();
  if (!set || file.length < kHeaderBytes + pixelBytes || kept.size() != file.length - pixelBytes)
    return false;
  layout->length = file.length;
  layout->pixelOffset = kHeaderBytes;
  layout->before.assign(kept.begin(), kept.begin() + kHeaderBytes);
  layout->after.assign(kept.begin() + kHeaderBytes, kept.end());
  return true;
}

bool EncodeTIFFRows(const RGBARows &rows, bool lzw,
                    const std::optional<ImageResolution> &resolution,
                    std::vector<uint8_t> *output) {
  return WriteTIFF(RowSource(SampleRows{rows.width, rows.height, FileSamples(), &rows.fill}), lzw,
                   resolution, output);
}

namespace {

// Whether every pixel of the plain file is opaque: one without an alpha
// sample, or whose alpha samples (the last of each pixel's) are all 255.
bool plainIsOpaque(const PlainTIFF &plain) {
  if (plain.alpha == PlainTIFF::Alpha::None) return true;
  if (plain.bitsPerSample != 8 || plain.samplesPerPixel < 2) return false;
  const auto step = static_cast<size_t>(plain.samplesPerPixel);
  for (int32_t y = 0; y < plain.height; ++y) {
    const uint8_t *row = plain.samples + static_cast<size_t>(y) * plain.rowBytes;
    for (size_t at = step - 1; at < static_cast<size_t>(plain.width) * step; at += step) {
      if (row[at] != 255) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<bool> EncodePlainTIFF(const uint8_t *bytes, size_t length, bool lzw,
                                    const std::optional<ImageResolution> &resolution,
                                    std::vector<uint8_t> *output) {
  // Accepted as DecodeTIFF accepts it for its own plain reading, within the
  // size it decodes.
  PlainTIFF plain;
  if (bytes == nullptr || !ReadOpenedPlainTIFF(bytes, length, &plain) ||
      !ImageSizeFits(plain.width, plain.height, 4)) {
    return std::nullopt;
  }
  // A bilevel image keeps its one bit a pixel: its rows are written as they
  // stand, under the same photometric interpretation.
  if (plain.bitsPerSample == 1) {
    const FileSamples bilevel{
        1, 1,
        static_cast<uint16_t>(plain.kind == PlainTIFF::Kind::InvertedGray ? PHOTOMETRIC_MINISWHITE
                                                                          : PHOTOMETRIC_MINISBLACK),
        false};
    if (plain.rowBytes == bilevel.rowBytes(plain.width)) {
      return WriteTIFF(RowSource(plain.samples, plain.width, plain.height, bilevel), lzw,
                       resolution, output);
    }
    const std::function<void(int32_t, uint8_t *)> copy = [&plain](int32_t y, uint8_t *destination) {
      std::memcpy(destination, plain.samples + static_cast<size_t>(y) * plain.rowBytes,
                  plain.rowBytes);
    };
    return WriteTIFF(RowSource(SampleRows{plain.width, plain.height, bilevel, &copy}), lzw,
                     resolution, output);
  }
  // Opaque 8-bit RGB, most pictures: the RGB rows the file is written from
  // are the file's own rows, read where they lie rather than made again
  // through RGBA.
  if (plain.kind == PlainTIFF::Kind::RGB && plain.alpha == PlainTIFF::Alpha::None &&
      plain.bitsPerSample == 8 && plain.samplesPerPixel == 3 &&
      plain.rowBytes == kRGBSamples.rowBytes(plain.width)) {
    return WriteTIFF(RowSource(plain.samples, plain.width, plain.height, kRGBSamples), lzw,
                     resolution, output);
  }
  const std::function<void(int32_t, uint8_t *)> rowRGBA =
      [&plain](int32_t y, uint8_t *destination) { PlainTIFFRowRGBA(plain, y, destination); };
  if (plainIsOpaque(plain))
    return WriteRGBTIFF(plain.width, plain.height, rowRGBA, lzw, resolution, output);
  return EncodeTIFFRows(RGBARows{plain.width, plain.height, rowRGBA}, lzw, resolution, output);
}

namespace {

// EncodeTIFFAsJPEG for an 8-bit contiguous RGB image with no extra sample
// or one alpha sample, its strips decoded by libtiff and converted as its
// RGBA reading converts them: premultiplied (unassociated alpha, rounded to
// the nearest), then straightened again. Nothing for other images; a strip
// that does not decode leaves the file to the RGBA reading as well.
std::optional<bool> encodeRGBStripsAsJPEG(TIFF *tiff, uint32_t width, uint32_t height,
                                          uint32_t rowsPerStrip, int quality,
                                          const std::optional<ImageResolution> &resolution,
                                          std::vector<uint8_t> *output) {
  uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, extraCount = 0;
  uint16_t *extraKinds = nullptr;
  if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds)) {
    return std::nullopt;
  }
  if (bits != 8 || planar != PLANARCONFIG_CONTIG || photometric != PHOTOMETRIC_RGB) {
    return std::nullopt;
  }
  bool unassociated = false;
  if (samples == 4 && extraCount == 1 && extraKinds != nullptr) {
    unassociated = extraKinds[0] == EXTRASAMPLE_UNASSALPHA;
  } else if (!(samples == 3 && extraCount == 0)) {
    return std::nullopt;
  }
  const uint32_t stripRows = std::min(rowsPerStrip, height);
  const size_t rowBytes = static_cast<size_t>(width) * samples;
  if (TIFFStripSize64(tiff) < rowBytes * stripRows) return std::nullopt;
  std::vector<uint8_t> strip;
  try {
    strip.resize(rowBytes * stripRows);
  } catch (const std::bad_alloc &) {
    return std::nullopt;
  }
  uint32_t first = 0;
  uint32_t count = 0;
  bool read = true;
  const RGBARows rows{
      static_cast<int32_t>(width), static_cast<int32_t>(height),
      [&](int32_t y, uint8_t *destination) {
        const auto row = static_cast<uint32_t>(y);
        if (read && (count == 0 || row < first || row >= first + count)) {
          first = row - row % stripRows;
          count = std::min(stripRows, height - first);
          const auto size = static_cast<tmsize_t>(rowBytes * count);
          read = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, first, 0), strip.data(), size) ==
                 size;
        }
        if (!read) {
          std::memset(destination, 0, static_cast<size_t>(width) * 4);
          return;
        }
        const uint8_t *source = strip.data() + static_cast<size_t>(row - first) * rowBytes;
        if (samples == 3) {
          for (uint32_t x = 0; x < width; ++x, source += 3, destination += 4) {
            std::memcpy(destination, source, 3);
            destination[3] = 255;
          }
          return;
        }
        // Four samples are already in place; only pixels that are not
        // opaque change.
        std::memcpy(destination, source, rowBytes);
        for (uint32_t x = 0; x < width; ++x, destination += 4) {
          const uint8_t alpha = destination[3];
          if (alpha == 255) continue;
          for (int c = 0; c < 3; ++c) {
            const uint32_t premultiplied =
                unassociated ? PremultiplySample(destination[c], alpha) : destination[c];
            destination[c] = StraightenSample(premultiplied, alpha);
          }
        }
      }};
  std::vector<uint8_t> encoded;
  const bool made = EncodeJPEGRows(rows, quality, resolution, &encoded);
  if (!read) return std::nullopt;
  *output = std::move(encoded);
  return made;
}

}  // namespace

std::optional<bool> EncodeTIFFAsJPEG(const uint8_t *bytes, size_t length, int quality,
                                     const std::optional<ImageResolution> &resolution,
                                     std::vector<uint8_t> *output) {
  // Only what DecodeImage takes for a TIFF.
  if (bytes == nullptr || output == nullptr || length < 4 ||
      (std::memcmp(bytes, "MM\0*", 4) != 0 && std::memcmp(bytes, "II*\0", 4) != 0)) {
    return std::nullopt;
  }
  PlainTIFF plain;
  if (ReadOpenedPlainTIFF(bytes, length, &plain)) {
    if (!ImageSizeFits(plain.width, plain.height, 4)) return std::nullopt;
    const RGBARows rows{plain.width, plain.height, [&plain](int32_t y, uint8_t *destination) {
                          PlainTIFFRowRGBA(plain, y, destination);
                        }};
    return EncodeJPEGRows(rows, quality, resolution, output);
  }
  MemoryFile file{bytes, nullptr, length, 0};
  auto tiff = OpenMemoryFile(&file, "rm");
  if (!tiff || TIFFIsTiled(tiff.get())) return std::nullopt;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rowsPerStrip = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) ||
      orientation != ORIENTATION_TOPLEFT || !ImageSizeFits(width, height, 4) || width == 0 ||
      height == 0 || rowsPerStrip == 0) {
    return std::nullopt;
  }
  // Eight-bit RGB samples, alone or with one alpha sample, are the most
  // common kind (the pictures this program writes, placeholders among
  // them): their strips are decoded as they stand and turned into the
  // pixels libtiff's RGBA reading would give, without that reading's set-up
  // for every strip.
  if (const std::optional<bool> direct = encodeRGBStripsAsJPEG(
          tiff.get(), width, height, rowsPerStrip, quality, resolution, output)) {
    return direct;
  }
  // libtiff's RGBA reading of one strip: the same words its reading of the
  // whole image gives for those rows, bottom row first.
  const uint32_t stripRows = std::min(rowsPerStrip, height);
  std::vector<uint32_t> strip;
  try {
    strip.resize(static_cast<size_t>(width) * stripRows);
  } catch (const std::bad_alloc &) {
    return std::nullopt;
  }
  uint32_t first = 0;
  uint32_t count = 0;
  bool read = true;
  const RGBARows rows{static_cast<int32_t>(width), static_cast<int32_t>(height),
                      [&](int32_t y, uint8_t *destination) {
                        const auto row = static_cast<uint32_t>(y);
                        if (read && (count == 0 || row < first || row >= first + count)) {
                          first = row - row % stripRows;
                          count = std::min(stripRows, height - first);
                          read = TIFFReadRGBAStripExt(tiff.get(), first, strip.data(), 1) == 1;
                        }
                        if (!read) {
                          std::memset(destination, 0, static_cast<size_t>(width) * 4);
                          return;
                        }
                        std::memcpy(
                            destination,
                            strip.data() + static_cast<size_t>(count - 1 - (row - first)) * width,
                            static_cast<size_t>(width) * 4);
                        PackedWordsToRGBA(destination, width);
                      }};
  std::vector<uint8_t> encoded;
  const bool made = EncodeJPEGRows(rows, quality, resolution, &encoded);
  // A strip that does not read leaves the file to DecodeTIFF, which goes on
  // past damaged strips.
  if (!read) return std::nullopt;
  *output = std::move(encoded);
  return made;
}

}  // namespace ardix::platform
