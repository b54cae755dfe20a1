// JPEG through libjpeg-turbo. Library errors jump back to the call that
// started the work; only C frames lie between.

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

namespace {

// The libjpeg part must stay the first member: ErrorExit gets a pointer to it and casts that back
// to the whole struct.
struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump makes the setjmp of the calling
// function return 1, and that function then cleans up and reports failure.
void ErrorExit(j_common_ptr common) {
  std::longjmp(reinterpret_cast<ErrorManager *>(common->err)->jump, 1);
}

// Drops warnings and trace messages. Damage that libjpeg reports only as a warning therefore does
// not stop the decoding.
void IgnoreMessage(j_common_ptr, int) {}

void InstallErrorManager(ErrorManager *error) {
  // Fills in all the default handlers, so the two replacements must come after it. This has to be
  // done before the library object is created, since creation can already report an error.
  jpeg_std_error(&error->manager);
  error->manager.error_exit = ErrorExit;
  error->manager.emit_message = IgnoreMessage;
}

constexpr double kCentimetresPerInch = 2.54;

void ReadDensity(const jpeg_decompress_struct &info, BitmapImage *image) {
  // Leaves the image's resolution as it was when the file gives none.
  if (info.X_density == 0 || info.Y_density == 0) return;
  // Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 dots per centimetre become 118
  // * 2.54 = 299.72 per inch. With any other unit the two numbers give only the shape of a pixel,
  // and no resolution is taken from them.
  double scale = info.density_unit == 1 ? 1.0 : info.density_unit == 2 ? kCentimetresPerInch : 0;
  if (scale == 0) return;
  image->horizontalResolution = info.X_density * scale;
  image->verticalResolution = info.Y_density * scale;
}

// What CMYK samples are XORed with to give the amount of each ink left
// out: 0 where an Adobe marker says they are stored inverted, else 255.
uint32_t CMYKFlip(const jpeg_decompress_struct &info) { return info.saw_Adobe_marker ? 0 : 255; }

// The red, green and blue of one pixel's four CMYK samples.
struct RGBSamples {
  uint32_t red, green, blue;
};
// Each factor is the light an ink lets through, scaled by that of black. With flip 255 the samples
// 255, 0, 128 and black 0 become 0, 255, 127 and 255, which give the colour 0, 255, 127. The
// largest product is 255 * 255, so the results fit in a byte.
RGBSamples RGBOfCMYK(const uint8_t *cmyk, uint32_t flip) {
  const uint32_t k = cmyk[3] ^ flip;
  return {(cmyk[0] ^ flip) * k / 255, (cmyk[1] ^ flip) * k / 255, (cmyk[2] ^ flip) * k / 255};
}

// Converts one decoded row into RGBA; four-component data is CMYK.
void StoreRow(const jpeg_decompress_struct &info, const uint8_t *source, uint8_t *destination) {
  const uint32_t flip = CMYKFlip(info);
  for (JDIMENSION x = 0; x < info.output_width; ++x, destination += 4) {
    if (info.out_color_components == 4) {
      const RGBSamples rgb = RGBOfCMYK(source + x * 4, flip);
      destination[0] = static_cast<uint8_t>(rgb.red);
      destination[1] = static_cast<uint8_t>(rgb.green);
      destination[2] = static_cast<uint8_t>(rgb.blue);
    } else if (info.out_color_components == 3) {
      for (int i = 0; i < 3; ++i) destination[i] = source[x * 3 + i];
    } else {
      // One component is grey, repeated in all three channels.
      destination[0] = destination[1] = destination[2] = source[x];
    }
    destination[3] = 255;
  }
}

// The scale of M/8 libjpeg's DCT scaling gives: the smallest M whose output
// is at least minWidth x minHeight (each at most the image's own size).
void ChooseDCTScale(jpeg_decompress_struct *info, int32_t minWidth, int32_t minHeight) {
  // With each wanted side at most the image's own, the full scale 8/8 satisfies both and the loop
  // always ends with a usable scale. The minimums must be positive here, as a negative one would
  // turn into a huge unsigned number; both callers check that.
  const JDIMENSION wantWidth = std::clamp<JDIMENSION>(minWidth, 1, info->image_width);
  const JDIMENSION wantHeight = std::clamp<JDIMENSION>(minHeight, 1, info->image_height);
  constexpr unsigned kEighths = 8;
  for (unsigned eighths = 1; eighths <= kEighths; ++eighths) {
    info->scale_num = eighths;
    info->scale_denom = kEighths;
    // Works out the output size for this scale without decoding. For a 1000 x 800 image wanted at
    // 300 x 200 or more, 1/8 gives 125 x 100, 2/8 gives 250 x 200, still too narrow, and 3/8 gives
    // 375 x 300, which is taken.
    jpeg_calc_output_dimensions(info);
    if (info->output_width >= wantWidth && info->output_height >= wantHeight) return;
  }
}

}  // namespace

bool DecodeJPEG(const uint8_t *bytes, size_t length, BitmapImage *image) {
  // Minimums of 0 mean no reduction.
  return DecodeJPEGAtLeast(bytes, length, 0, 0, image);
}

bool DecodeJPEGAtLeast(const uint8_t *bytes, size_t length, int32_t minWidth, int32_t minHeight,
                       BitmapImage *image) {
  jpeg_decompress_struct info;
  ErrorManager error;
  info.err = &error.manager;
  InstallErrorManager(&error);
  // Constructed before setjmp, so an error jump does not skip its destructor; it is released by
  // the return below.
  std::vector<uint8_t> row;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  // libjpeg turns YCCK into CMYK but not CMYK into RGB, so four components are taken as CMYK and
  // StoreRow does the rest. One component is left as grey.
  if (info.num_components == 4) {
    info.out_color_space = JCS_CMYK;
  } else if (info.num_components != 1) {
    info.out_color_space = JCS_RGB;
  }
  // Checked on the header alone, before the decompression allocates its working memory. The full
  // size counts even when the image would be reduced.
  if (!ImageSizeFits(info.image_width, info.image_height, 4)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Reduced only when asked for a size below the image's own.
  const bool reduced = minWidth > 0 && minHeight > 0 &&
                       (static_cast<JDIMENSION>(minWidth) < info.image_width ||
                        static_cast<JDIMENSION>(minHeight) < info.image_height);
  // The scale has to be chosen between reading the header and starting, because the start fixes
  // the output size.
  if (reduced) ChooseDCTScale(&info, minWidth, minHeight);
  jpeg_start_decompress(&info);
  if (!AllocateImage(image, info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // The number of components per output pixel is known only after the start, as it follows from
  // the chosen colour space.
  row.resize(static_cast<size_t>(info.output_width) * info.out_color_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, which advances output_scanline to the next row.
    int32_t y = static_cast<int32_t>(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    StoreRow(info, row.data(), image->row(y));
  }
  ReadDensity(info, image);
  // A reduced image covers the same inches with fewer pixels.
  image->horizontalResolution *= static_cast<double>(info.output_width) / info.image_width;
  // 800 rows at 300 per inch read as 300 rows become 300 * 300 / 800 = 112.5 per inch. Unreduced
  // images are multiplied by 1.
  image->verticalResolution *= static_cast<double>(info.output_height) / info.image_height;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

namespace {

// A decompression whose libjpeg steps each catch the library's errors
// themselves (only C frames between the jump and its target), so that C++
// work can go between them.
struct SurfaceDecompression {
  // The struct owns the libjpeg object: its destructor releases it on every return of the caller,
  // so the step functions can simply return false. The info points at the error member beside it,
  // so an object must stay where it was made and not be copied.
  jpeg_decompress_struct info{};
  ErrorManager error{};
  bool created = false;
  SurfaceDecompression() { info.err = &error.manager; }
  ~SurfaceDecompression() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// Cairo's ARGB32 words in memory order.
constexpr J_COLOR_SPACE kSurfaceColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Reads the header and starts the decompression of one- or three-component
// data into cairo's word order, four-component data as CMYK, at the scale
// DecodeJPEGAtLeast takes.
bool StartSurfaceDecompression(SurfaceDecompression *decompression, const uint8_t *bytes,
                               size_t length, int32_t minWidth, int32_t minHeight) {
  jpeg_decompress_struct &info = decompression->info;
  InstallErrorManager(&decompression->error);
  // A jump may only go to a function that is still running, so each step sets its own target
  // before its first library call.
  if (setjmp(decompression->error.jump) != 0) return false;
  jpeg_create_decompress(&info);
  // Set once creation has succeeded, so the destructor does not release an object that was never
  // set up.
  decompression->created = true;
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  // Other component counts are refused here, before a surface is made.
  if ((info.num_components != 1 && info.num_components != 3 && info.num_components != 4) ||
      !ImageSizeFits(info.image_width, info.image_height, 4))
    return false;
  // For one and three components libjpeg-turbo writes whole 4-byte pixels with the alpha byte at
  // 255. Opaque pixels are the same premultiplied or not, so the rows need no further work.
  info.out_color_space = info.num_components == 4 ? JCS_CMYK : kSurfaceColorSpace;
  if (minWidth > 0 && minHeight > 0 &&
      (static_cast<JDIMENSION>(minWidth) < info.image_width ||
       static_cast<JDIMENSION>(minHeight) < info.image_height))
    ChooseDCTScale(&info, minWidth, minHeight);
  jpeg_start_decompress(&info);
  return true;
}

bool ReadSurfaceRows(SurfaceDecompression *decompression, uint8_t *data, int stride) {
  jpeg_decompress_struct &info = decompression->info;
  if (setjmp(decompression->error.jump) != 0) return false;
  while (info.output_scanline < info.output_height) {
    // The stride is cairo's row length in bytes and can be more than 4 times the width. The offset
    // is computed in ptrdiff_t so that a large image does not overflow int.
    JSAMPROW rows[1] = {data + static_cast<ptrdiff_t>(info.output_scanline) * stride};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

// CMYK rows, each read into samples (output_width x 4 bytes) and made
// opaque words of the colours StoreRow gives.
bool ReadCMYKSurfaceRows(SurfaceDecompression *decompression, uint8_t *data, int stride,
                         uint8_t *samples) {
  jpeg_decompress_struct &info = decompression->info;
  if (setjmp(decompression->error.jump) != 0) return false;
  const uint32_t flip = CMYKFlip(info);
  while (info.output_scanline < info.output_height) {
    // The row's address is taken before the read, which moves output_scanline on.
    auto *target =
        reinterpret_cast<uint32_t *>(data + static_cast<ptrdiff_t>(info.output_scanline) * stride);
    JSAMPROW rows[1] = {samples};
    jpeg_read_scanlines(&info, rows, 1);
    const uint8_t *cmyk = samples;
    for (JDIMENSION x = 0; x < info.output_width; ++x, cmyk += 4) {
      const RGBSamples rgb = RGBOfCMYK(cmyk, flip);
      // Alpha is the top byte of the native word, whatever the byte order in memory. The three
      // colours are at most 255, so they cannot spill into each other.
      target[x] = 0xFF000000u | rgb.red << 16 | rgb.green << 8 | rgb.blue;
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

std::unique_ptr<CairoImageSurface> DecodeJPEGSurfaceAtLeast(const uint8_t *bytes, size_t length,
                                                            int32_t minWidth, int32_t minHeight) {
  // The steps run in a fixed order: start, which settles the output size, then allocate the
  // surface and any row buffer, then read. The allocations stand between the steps, where no
  // libjpeg call is running, so an error jump cannot skip C++ cleanup.
  SurfaceDecompression decompression;
  if (!StartSurfaceDecompression(&decompression, bytes, length, minWidth, minHeight))
    return nullptr;
  const jpeg_decompress_struct &info = decompression.info;
  // The rows are left as the surface is made: libjpeg writes them below.
  auto surface = std::make_unique<CairoImageSurface>(static_cast<int32_t>(info.output_width),
                                                     static_cast<int32_t>(info.output_height),
                                                     [](int32_t, uint32_t *) {});
  cairo_surface_t *made = surface->surface();
  if (made == nullptr) return nullptr;
  // CMYK goes through a row of its samples, converted into the surface's
  // words as it is read; no RGBA image of the picture is made.
  std::vector<uint8_t> samples;
  // Stays empty for other colour spaces, and that emptiness selects the reader below. Allocated
  // here so that the reader itself allocates no C++ memory.
  if (info.out_color_space == JCS_CMYK) samples.resize(static_cast<size_t>(info.output_width) * 4);
  if (!(samples.empty()
            ? ReadSurfaceRows(&decompression, cairo_image_surface_get_data(made),
                              cairo_image_surface_get_stride(made))
            : ReadCMYKSurfaceRows(&decompression, cairo_image_surface_get_data(made),
                                  cairo_image_surface_get_stride(made), samples.data())))
    return nullptr;
  // The pixels were written behind cairo's back, so it has to be told before the surface is used
  // for drawing.
  cairo_surface_mark_dirty(made);
  return surface;
}

bool DecodeJPEGCMYK(const uint8_t *bytes, size_t length, CMYKSamples *image) {
  jpeg_decompress_struct info;
  ErrorManager error;
  info.err = &error.manager;
  InstallErrorManager(&error);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  // Only four-component data is accepted; grey and RGB files give false, not a conversion.
  if (info.num_components != 4 || !ImageSizeFits(info.image_width, info.image_height, 4)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&info);
  const size_t rowBytes = static_cast<size_t>(info.output_width) * 4;
  image->width = static_cast<int32_t>(info.output_width);
  image->height = static_cast<int32_t>(info.output_height);
  // Rows are stored without padding, so the image is read straight into its final place. An error
  // after this point leaves *image partly filled, and its contents mean nothing when the result is
  // false.
  image->samples.assign(rowBytes * info.output_height, 0);
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {image->samples.data() + rowBytes * info.output_scanline};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // Makes the samples amounts of ink, 0 for none and 255 for full, whichever way the file stored
  // them: 223 in a file with the marker becomes 32. This is the opposite sense to RGBOfCMYK's
  // factors, which count the ink left out.
  if (inverted) {
    for (uint8_t &sample : image->samples) sample = static_cast<uint8_t>(255 - sample);
  }
  return true;
}

bool EncodeJPEGRows(const RGBARows &rows, int quality,
                    const std::optional<ImageResolution> &resolution,
                    std::vector<uint8_t> *output) {
  if (output == nullptr || rows.width < 1 || rows.height < 1 || !rows.fill) return false;
  jpeg_compress_struct info;
  ErrorManager error;
  info.err = &error.manager;
  InstallErrorManager(&error);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  // Only one RGBA row and one RGB row are held at a time, so the memory for pixels does not grow
  // with the height.
  std::vector<uint8_t> source(static_cast<size_t>(rows.width) * 4);
  std::vector<uint8_t> row(static_cast<size_t>(rows.width) * 3);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  // libjpeg allocates the buffer with malloc and may replace it by a larger one as data grows. It
  // belongs to this function, and destroying the compressor does not free it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(rows.width);
  info.image_height = static_cast<JDIMENSION>(rows.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs the input colour space set above and resets the other parameters, so quality, sampling
  // and density have to follow it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (quality >= 100) {
    // Full colour resolution at the highest quality.
    info.comp_info[0].h_samp_factor = 1;
    // The default gives the first component factors of 2 x 2 against 1 x 1 for the colour
    // components, which halves the colour in both directions. Setting 1 x 1 makes them equal.
    info.comp_info[0].v_samp_factor = 1;
  }
  if (resolution) {
    info.density_unit = 1;
    // The file holds whole numbers; adding 0.5 before the cut rounds, so 299.6 is stored as 300.
    info.X_density = static_cast<UINT16>(resolution->horizontal + 0.5);
    info.Y_density = static_cast<UINT16>(resolution->vertical + 0.5);
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Called once for each row from top to bottom, so a source that can only be read in order will
    // do.
    rows.fill(static_cast<int32_t>(info.next_scanline), source.data());
    for (int32_t x = 0; x < rows.width; ++x) {
      // JPEG has no alpha, so each colour is blended with white by the pixel's alpha.
      for (int i = 0; i < 3; ++i)
        row[x * 3 + i] = CompositeOverWhite(source[x * 4 + i], source[x * 4 + 3]);
    }
    JSAMPROW lines[1] = {row.data()};
    jpeg_write_scanlines(&info, lines, 1);
  }
  jpeg_finish_compress(&info);
  // Buffer and size are final only after jpeg_finish_compress has written the remaining data, so
  // the copy must come after it.
  output->assign(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return true;
}

bool EncodeJPEG(const BitmapImage &image, int quality,
                const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output) {
  // The callback refers to the image, which lives through the call, and copies one row at a time.
  const RGBARows rows{image.width, image.height, [&image](int32_t y, uint8_t *destination) {
                        std::memcpy(destination, image.row(y),
                                    static_cast<size_t>(image.width) * 4);
                      }};
  return EncodeJPEGRows(rows, quality, resolution, output);
}

}  // namespace ardix::platform
