/*
 * Decodes JPEG 2000 data held in memory with OpenJPEG and turns its separate integer planes into
 * interleaved 8-bit samples. The entry point picks the codec from the leading bytes, feeds
 * OpenJPEG through three callbacks that share one read position, and checks the declared size
 * between reading the header and decoding. CopySamples then scales the planes into the result,
 * through a fast path when all of them match the image's resolution and one component at a time
 * otherwise.
 */
#include "engine/pdf/file/codecs/VKPDFJPXImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <openjpeg.h>

#include "engine/foundation/containers/VKDataBlocks.h"

namespace {

constexpr uint8_t kJP2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
constexpr uint8_t kCodestreamSignature[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr int32_t kMaxPrecision = 31;

// OpenJPEG's input: the data in memory with a read position.
struct MemoryInput {
  const uint8_t *bytes;
  int64_t length;
  int64_t position;
};

OPJ_SIZE_T ReadInput(void *buffer, OPJ_SIZE_T count, void *userData) {
  MemoryInput *input = static_cast<MemoryInput *>(userData);
  int64_t left = input->length - input->position;
  // End of data is reported as -1, the value OpenJPEG expects there, while a short read is a
  // success: with 10 bytes left and 64 asked for, this call returns 10 and the next one -1.
  if (left <= 0) return static_cast<OPJ_SIZE_T>(-1);
  int64_t copied = std::min<int64_t>(left, static_cast<int64_t>(count));
  std::memcpy(buffer, input->bytes + input->position, static_cast<size_t>(copied));
  input->position += copied;
  return static_cast<OPJ_SIZE_T>(copied);
}

OPJ_OFF_T SkipInput(OPJ_OFF_T count, void *userData) {
  MemoryInput *input = static_cast<MemoryInput *>(userData);
  // The move is cut to the data at both ends and the distance really moved is returned: at
  // position 90 of 100, a skip of 20 returns 10.
  int64_t target = std::clamp<int64_t>(input->position + count, 0, input->length);
  OPJ_OFF_T skipped = target - input->position;
  input->position = target;
  return skipped;
}

OPJ_BOOL SeekInput(OPJ_OFF_T position, void *userData) {
  MemoryInput *input = static_cast<MemoryInput *>(userData);
  // A refused seek leaves the position as it was; the position just past the last byte is allowed.
  if (position < 0 || position > input->length) return OPJ_FALSE;
  input->position = position;
  return OPJ_TRUE;
}

void IgnoreMessage(const char *, void *) {}

// OpenJPEG objects released on every path.
struct Decoding {
  opj_codec_t *codec = nullptr;
  opj_stream_t *stream = nullptr;
  opj_image_t *image = nullptr;
  // Each pointer is tested because an early return can come before any of them is set.
  ~Decoding() {
    if (image != nullptr) opj_image_destroy(image);
    if (stream != nullptr) opj_stream_destroy(stream);
    if (codec != nullptr) opj_destroy_codec(codec);
  }
};

// How a component's samples scale to 0 ... 255: an offset for signed
// samples, the clamp to the precision's range, then a shift down to 8 bits
// or a spread up to them.
struct SampleScale {
  int64_t offset = 0;
  int64_t maximum = 255;
  int32_t shift = 0;
  bool spread = false;

  explicit SampleScale(const opj_image_comp_t &component) {
    // Precisions outside 1 to 31 are pulled into that range, which keeps the shifts below valid
    // and maximum at 1 or more, so the division in operator() never divides by zero.
    const auto precision =
        static_cast<int32_t>(std::clamp<OPJ_UINT32>(component.prec, 1, kMaxPrecision));
    // Signed samples are moved up by half their range: at 8 bits, -128 becomes 0 and 127 becomes
    // 255.
    if (component.sgnd != 0) offset = int64_t{1} << (precision - 1);
    maximum = (int64_t{1} << precision) - 1;
    shift = precision >= 8 ? precision - 8 : 0;
    spread = precision < 8;
  }

  uint8_t operator()(OPJ_INT32 value) const {
    // The sum is made in 64 bits, so adding the offset cannot overflow a 32-bit sample.
    const int64_t sample = std::clamp<int64_t>(value + offset, 0, maximum);
    // At 4 bits a sample of 8 gives 8 * 255 / 15 = 136 and 15 gives 255; at 12 bits the shift is
    // 4, so 4095 gives 255.
    return static_cast<uint8_t>(spread ? sample * 255 / maximum : sample >> shift);
  }
};

// The samples of planes all at the image's own resolution, written pixel
// by pixel, all of a pixel's samples together: kCount samples a pixel, or
// components when kCount is 0.
template <int64_t kCount>
void InterleavePlanes(const opj_image_t *image, int64_t width, int64_t height, int64_t components,
                      uint8_t *out) {
  // A kCount above 0 makes the inner loops' bound a compile-time constant. The caller must have
  // checked that every plane has data, at least width columns and at least one row, because
  // columns are not clamped here.
  const int64_t count = kCount > 0 ? kCount : components;
  std::vector<SampleScale> scales;
  scales.reserve(static_cast<size_t>(count));
  for (int64_t index = 0; index < count; ++index) scales.emplace_back(image->comps[index]);
  std::vector<const OPJ_INT32 *> lines(static_cast<size_t>(count));
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t index = 0; index < count; ++index) {
      const opj_image_comp_t &plane = image->comps[index];
      // Row y of the plane, kept within it as CopySamples keeps it.
      const int64_t row = std::clamp<int64_t>(y, 0, int64_t{plane.h} - 1);
      // Rows are stepped by the plane's own width, which may exceed the image's. A plane with too
      // few rows repeats its last one: with 10 rows, y = 12 reads row 9.
      lines[static_cast<size_t>(index)] = plane.data + row * int64_t{plane.w};
    }
    for (int64_t x = 0; x < width; ++x) {
      for (int64_t index = 0; index < count; ++index)
        *out++ = scales[static_cast<size_t>(index)](lines[static_cast<size_t>(index)][x]);
    }
  }
}

// Fills result only once all samples are written; on failure the only field it may change is
// overSampleLimit.
bool CopySamples(const opj_image_t *image, int64_t maxSamples, VKPDFJPXImage *result) {
  int64_t width = int64_t{image->x1} - image->x0;
  int64_t height = int64_t{image->y1} - image->y0;
  int64_t components = image->numcomps;
  if (width <= 0 || height <= 0 || components <= 0) return false;
  if (width * height * components > maxSamples) {
    result->overSampleLimit = true;
    return false;
  }
  for (int64_t index = 0; index < components; ++index) {
    const opj_image_comp_t &component = image->comps[index];
    // dx and dy are divisors in the coordinate mapping below, so a zero in any component refuses
    // the whole image before memory is taken for it.
    if (component.data == nullptr || component.dx == 0 || component.dy == 0) return false;
  }
  VKRef<VKData> samples =
      VKRef<VKData>::adopt(new VKData(1, width * height * components, 0, 0, true));
  if (samples->bytes() == nullptr) return false;
  uint8_t *output = samples->bytes();
  // Every byte is written below: a mapped block's pages are made at once
  // rather than a fault at a time.
  const auto total = static_cast<size_t>(width * height * components);
  if (total >= kVKDataMappedBlockSize) VKPrepareDataBlockForWriting(output, total);
  // Planes at the image's own resolution (most images) are written pixel
  // by pixel, rather than a component at a time through the whole image.
  bool allFull = true;
  for (int64_t index = 0; index < components; ++index) {
    const opj_image_comp_t &plane = image->comps[index];
    // Width must cover the image because InterleavePlanes reads columns unclamped, while one row
    // is enough because it clamps rows. A single subsampled plane sends all components through the
    // slower loop.
    allFull = allFull && plane.dx == 1 && plane.dy == 1 && int64_t{plane.w} >= width && plane.h > 0;
  }
  if (allFull) {
    // One, three and four components get a fixed count; other counts, such as 2 or 5, are looped
    // over at run time.
    switch (components) {
      case 1:
        InterleavePlanes<1>(image, width, height, components, output);
        break;
      case 3:
        InterleavePlanes<3>(image, width, height, components, output);
        break;
      case 4:
        InterleavePlanes<4>(image, width, height, components, output);
        break;
      default:
        InterleavePlanes<0>(image, width, height, components, output);
        break;
    }
  }
  for (int64_t component = 0; !allFull && component < components; ++component) {
    const opj_image_comp_t &plane = image->comps[component];
    int64_t planeWidth = plane.w;
    int64_t planeHeight = plane.h;
    // Component coordinates of the image's top-left pixel.
    int64_t planeX0 = (int64_t{image->x0} + plane.dx - 1) / plane.dx;
    // Plane origins are rounded up: an image starting at 3 with a step of 2 has its first plane
    // sample at (3 + 1) / 2 = 2.
    int64_t planeY0 = (int64_t{image->y0} + plane.dy - 1) / plane.dy;
    const SampleScale scale(plane);
    // A plane at the image's own resolution maps column x to x.
    const bool fullWidth = plane.dx == 1 && planeWidth >= width && planeHeight > 0;
    for (int64_t y = 0; y < height; ++y) {
      int64_t row = (int64_t{image->y0} + y) / plane.dy - planeY0;
      row = std::clamp<int64_t>(row, 0, planeHeight - 1);
      // Points at this component's byte in the row's first pixel, then advances a whole pixel at a
      // time: for width 4 and 3 components, component 1 of row 2 starts at 2 * 4 * 3 + 1 = 25.
      uint8_t *out = output + y * width * components + component;
      if (fullWidth) {
        const OPJ_INT32 *line = plane.data + row * planeWidth;
        for (int64_t x = 0; x < width; ++x, out += components) *out = scale(line[x]);
        continue;
      }
      for (int64_t x = 0; x < width; ++x, out += components) {
        // With x0 = 3 and dx = 2 the plane starts at 2, so x = 0 to 3 give columns -1, 0, 0 and 1;
        // the clamp below turns the -1 into 0.
        int64_t column = (int64_t{image->x0} + x) / plane.dx - planeX0;
        column = std::clamp<int64_t>(column, 0, planeWidth - 1);
        OPJ_INT32 value =
            planeWidth > 0 && planeHeight > 0 ? plane.data[row * planeWidth + column] : 0;
        *out = scale(value);
      }
    }
  }
  result->width = static_cast<int32_t>(width);
  result->height = static_cast<int32_t>(height);
  result->components = static_cast<int32_t>(components);
  // This is the precision as the data declares it, without the clamp SampleScale applies.
  result->precision = static_cast<int32_t>(image->comps[0].prec);
  result->samples = samples;
  return true;
}

}  // namespace

int VKPDFDecodeJPXData(const uint8_t *bytes, int64_t length, int64_t maxSamples,
                       VKPDFJPXImage *image) {
  if (image == nullptr) return 0;
  *image = VKPDFJPXImage();
  if (bytes == nullptr || length <= 0) return 0;
  OPJ_CODEC_FORMAT format;
  // The length is tested first so that memcmp never reads past short data.
  if (length >= static_cast<int64_t>(sizeof kJP2Signature) &&
      std::memcmp(bytes, kJP2Signature, sizeof kJP2Signature) == 0) {
    format = OPJ_CODEC_JP2;
  } else if (length >= static_cast<int64_t>(sizeof kCodestreamSignature) &&
             std::memcmp(bytes, kCodestreamSignature, sizeof kCodestreamSignature) == 0) {
    format = OPJ_CODEC_J2K;
  } else {
    return 0;
  }
  MemoryInput input = {bytes, length, 0};
  // Declared after input, so the stream that points at input is destroyed before it.
  Decoding decoding;
  decoding.codec = opj_create_decompress(format);
  decoding.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (decoding.codec == nullptr || decoding.stream == nullptr) return 0;
  opj_set_error_handler(decoding.codec, IgnoreMessage, nullptr);
  opj_set_warning_handler(decoding.codec, IgnoreMessage, nullptr);
  opj_set_info_handler(decoding.codec, IgnoreMessage, nullptr);
  // No free function is given because input lives on this function's stack.
  opj_stream_set_user_data(decoding.stream, &input, nullptr);
  opj_stream_set_user_data_length(decoding.stream, static_cast<OPJ_UINT64>(length));
  opj_stream_set_read_function(decoding.stream, ReadInput);
  opj_stream_set_skip_function(decoding.stream, SkipInput);
  opj_stream_set_seek_function(decoding.stream, SeekInput);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // OpenJPEG needs this order: set up the decoder, read the header, then decode. The header step
  // creates the image that the size check below relies on.
  if (!opj_setup_decoder(decoding.codec, &parameters) ||
      !opj_read_header(decoding.stream, decoding.codec, &decoding.image) ||
      decoding.image == nullptr) {
    return 0;
  }
  // The declared size is checked before OpenJPEG allocates the planes.
  int64_t declared = (int64_t{decoding.image->x1} - decoding.image->x0) *
                     (int64_t{decoding.image->y1} - decoding.image->y0) * decoding.image->numcomps;
  if (declared <= 0) return 0;
  if (declared > maxSamples) {
    image->overSampleLimit = true;
    return 0;
  }
  // Data that decodes but fails to finish is refused too, so no samples are copied from it.
  if (!opj_decode(decoding.codec, decoding.stream, decoding.image) ||
      !opj_end_decompress(decoding.codec, decoding.stream)) {
    return 0;
  }
  return CopySamples(decoding.image, maxSamples, image) ? 1 : 0;
}
