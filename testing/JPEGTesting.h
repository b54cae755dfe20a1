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

// width x height pixels of components (1, 3 or 4) samples; 4 makes Adobe
// CMYK data.
inline std::string MadeJPEG(int width, int height, int components, bool progressive) {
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
  jpeg_set_quality(&info, 92, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * components);
  uint32_t noise = 1;
  while (info.next_scanline < info.image_height) {
    const auto y = static_cast<int>(info.next_scanline);
    for (size_t i = 0; i < row.size(); ++i) {
      noise = noise * 1103515245u + 12345u;
      row[i] = static_cast<uint8_t>((static_cast<int>(i) + y) / 4 + (noise >> 25));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string data(reinterpret_cast<const char *>(buffer), size);
  std::free(buffer);
  return data;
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
