#pragma once

// Test support for JPEG decoding: JPEG data made at test time with
// libjpeg, baseline or progressive, of a busy pattern that compresses
// poorly, and its samples as libjpeg itself decodes them.

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ardix::testing {

// A JPEG of width x height pixels of components (1, 3 or 4) samples, rows
// one after another; CMYK (4) with Adobe's marker (which says the samples
// are stored inverted) or without.
inline std::string JPEGOfSamples(int width, int height, int components, const uint8_t *samples,
                                 int quality, bool progressive, bool adobeMarker = true) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (components == 4) info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(width) * components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t *>(samples) + info.next_scanline * stride};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string data(reinterpret_cast<const char *>(buffer), size);
  std::free(buffer);
  return data;
}

// width x height pixels of components (1, 3 or 4) samples; 4 makes Adobe
// CMYK data.
inline std::string MadeJPEG(int width, int height, int components, bool progressive) {
  const size_t stride = static_cast<size_t>(width) * components;
  std::vector<uint8_t> samples(stride * static_cast<size_t>(height));
  uint32_t noise = 1;
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < stride; ++i) {
      noise = noise * 1103515245u + 12345u;
      samples[static_cast<size_t>(y) * stride + i] =
          static_cast<uint8_t>((static_cast<int>(i) + y) / 4 + (noise >> 25));
    }
  }
  return JPEGOfSamples(width, height, components, samples.data(), 92, progressive);
}

// The samples of data as libjpeg decodes them in its default output colour
// space.
inline std::string DecodedJPEG(const std::string &data) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.data()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  std::string samples;
  std::vector<uint8_t> row(static_cast<size_t>(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    samples.append(reinterpret_cast<const char *>(row.data()), row.size());
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return samples;
}

}  // namespace ardix::testing
