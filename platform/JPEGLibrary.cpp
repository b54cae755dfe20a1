// libjpeg's functions that the program calls, forwarded to the library opened
// on the first call: only JPEG pictures (PDF DCT streams, JPEG files read or
// written) need it, and other runs no longer load it at start. A function
// called anywhere in the program gets its line below; the link names any that
// lacks one.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(jpegLibrary, ARDIX_JPEG_LIBRARY)

#define ARDIX_JPEG_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(jpegLibrary(), Result, name, parameters, arguments)

ARDIX_JPEG_FUNCTION(struct jpeg_error_mgr *, jpeg_std_error, (struct jpeg_error_mgr * err), (err))
ARDIX_JPEG_FUNCTION(void, jpeg_CreateCompress,
                    (j_compress_ptr cinfo, int version, size_t structsize),
                    (cinfo, version, structsize))
ARDIX_JPEG_FUNCTION(void, jpeg_CreateDecompress,
                    (j_decompress_ptr cinfo, int version, size_t structsize),
                    (cinfo, version, structsize))
ARDIX_JPEG_FUNCTION(void, jpeg_destroy_compress, (j_compress_ptr cinfo), (cinfo))
ARDIX_JPEG_FUNCTION(void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))
ARDIX_JPEG_FUNCTION(void, jpeg_mem_dest,
                    (j_compress_ptr cinfo, unsigned char **outbuffer, unsigned long *outsize),
                    (cinfo, outbuffer, outsize))
ARDIX_JPEG_FUNCTION(void, jpeg_mem_src,
                    (j_decompress_ptr cinfo, const unsigned char *inbuffer, unsigned long insize),
                    (cinfo, inbuffer, insize))
ARDIX_JPEG_FUNCTION(void, jpeg_set_defaults, (j_compress_ptr cinfo), (cinfo))
ARDIX_JPEG_FUNCTION(void, jpeg_set_quality,
                    (j_compress_ptr cinfo, int quality, boolean force_baseline),
                    (cinfo, quality, force_baseline))
ARDIX_JPEG_FUNCTION(void, jpeg_start_compress, (j_compress_ptr cinfo, boolean write_all_tables),
                    (cinfo, write_all_tables))
ARDIX_JPEG_FUNCTION(JDIMENSION, jpeg_write_scanlines,
                    (j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines),
                    (cinfo, scanlines, num_lines))
ARDIX_JPEG_FUNCTION(void, jpeg_finish_compress, (j_compress_ptr cinfo), (cinfo))
ARDIX_JPEG_FUNCTION(int, jpeg_read_header, (j_decompress_ptr cinfo, boolean require_image),
                    (cinfo, require_image))
ARDIX_JPEG_FUNCTION(boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))
ARDIX_JPEG_FUNCTION(void, jpeg_calc_output_dimensions, (j_decompress_ptr cinfo), (cinfo))
ARDIX_JPEG_FUNCTION(JDIMENSION, jpeg_read_scanlines,
                    (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines),
                    (cinfo, scanlines, max_lines))
ARDIX_JPEG_FUNCTION(boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))
// Also stored as a source manager's resynchronising function.
ARDIX_JPEG_FUNCTION(boolean, jpeg_resync_to_restart, (j_decompress_ptr cinfo, int desired),
                    (cinfo, desired))

#undef ARDIX_JPEG_FUNCTION
