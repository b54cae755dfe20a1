// libtiff's functions that the program calls, forwarded to the library opened
// on the first call: a conversion that reads and writes no TIFF image then
// never loads libtiff, nor the compression libraries it brings (WebP, LZMA,
// LERC, JBIG, libdeflate). A libtiff function called anywhere in the program
// gets its line below; the link names any that lacks one.

#include <tiffio.h>

#include <cstdarg>

#include "platform/ForwardedFunction.h"

// Gives the tiffLibrary() that each ARDIX_TIFF_FUNCTION line passes on, so the forwarded functions
// share one library. The signatures below must agree with those in tiffio.h, which supplies the
// types they use.
ARDIX_FORWARDING_LIBRARY(tiffLibrary, ARDIX_TIFF_LIBRARY)

#define ARDIX_TIFF_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(tiffLibrary(), Result, name, parameters, arguments)

ARDIX_TIFF_FUNCTION(TIFF *, TIFFClientOpenExt,
                    (const char *name, const char *mode, thandle_t client, TIFFReadWriteProc read,
                     TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close,
                     TIFFSizeProc size, TIFFMapFileProc map, TIFFUnmapFileProc unmap,
                     TIFFOpenOptions *options),
                    (name, mode, client, read, write, seek, close, size, map, unmap, options))
ARDIX_TIFF_FUNCTION(void, TIFFClose, (TIFF * tiff), (tiff))
ARDIX_TIFF_FUNCTION(uint32_t, TIFFDefaultStripSize, (TIFF * tiff, uint32_t request),
                    (tiff, request))
ARDIX_TIFF_FUNCTION(int, TIFFIsTiled, (TIFF * tiff), (tiff))
ARDIX_TIFF_FUNCTION(TIFF *, TIFFOpen, (const char *path, const char *mode), (path, mode))
ARDIX_TIFF_FUNCTION(TIFFOpenOptions *, TIFFOpenOptionsAlloc, (void), ())
ARDIX_TIFF_FUNCTION(void, TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
ARDIX_TIFF_FUNCTION(void, TIFFOpenOptionsSetErrorHandlerExtR,
                    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void *userData),
                    (options, handler, userData))
ARDIX_TIFF_FUNCTION(void, TIFFOpenOptionsSetWarningHandlerExtR,
                    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void *userData),
                    (options, handler, userData))
ARDIX_TIFF_FUNCTION(int, TIFFReadRGBAImageOriented,
                    (TIFF * tiff, uint32_t width, uint32_t height, uint32_t *raster,
                     int orientation, int stopOnError),
                    (tiff, width, height, raster, orientation, stopOnError))
ARDIX_TIFF_FUNCTION(int, TIFFReadRGBAStripExt,
                    (TIFF * tiff, uint32_t row, uint32_t *raster, int stopOnError),
                    (tiff, row, raster, stopOnError))
ARDIX_TIFF_FUNCTION(uint32_t, TIFFComputeStrip, (TIFF * tiff, uint32_t row, uint16_t sample),
                    (tiff, row, sample))
ARDIX_TIFF_FUNCTION(tmsize_t, TIFFReadEncodedStrip,
                    (TIFF * tiff, uint32_t strip, void *buffer, tmsize_t size),
                    (tiff, strip, buffer, size))
ARDIX_TIFF_FUNCTION(uint64_t, TIFFStripSize64, (TIFF * tiff), (tiff))
ARDIX_TIFF_FUNCTION(int, TIFFReadScanline,
                    (TIFF * tiff, void *buffer, uint32_t row, uint16_t sample),
                    (tiff, buffer, row, sample))
ARDIX_TIFF_FUNCTION(uint64_t, TIFFScanlineSize64, (TIFF * tiff), (tiff))
ARDIX_TIFF_FUNCTION(int, TIFFVGetField, (TIFF * tiff, uint32_t tag, va_list values),
                    (tiff, tag, values))
ARDIX_TIFF_FUNCTION(int, TIFFVGetFieldDefaulted, (TIFF * tiff, uint32_t tag, va_list values),
                    (tiff, tag, values))
ARDIX_TIFF_FUNCTION(int, TIFFVSetField, (TIFF * tiff, uint32_t tag, va_list values),
                    (tiff, tag, values))
ARDIX_TIFF_FUNCTION(int, TIFFWriteDirectory, (TIFF * tiff), (tiff))
ARDIX_TIFF_FUNCTION(tmsize_t, TIFFWriteRawStrip,
                    (TIFF * tiff, uint32_t strip, void *data, tmsize_t size),
                    (tiff, strip, data, size))
ARDIX_TIFF_FUNCTION(int, TIFFWriteScanline,
                    (TIFF * tiff, void *buffer, uint32_t row, uint16_t sample),
                    (tiff, buffer, row, sample))

#undef ARDIX_TIFF_FUNCTION

// The functions taking their values after the tag hand them on as a list to
// the forwarded functions above, as libtiff's own do.
extern "C" __attribute__((visibility("hidden"))) int TIFFGetField(TIFF *tiff, uint32_t tag, ...) {
  // A variadic function cannot hand its unnamed arguments directly to another, so they travel as a
  // va_list to the V variant, whose fixed parameter list lets the macro forward it. Hidden
  // visibility keeps this definition out of the dynamic symbol table, so libtiff's own calls to
  // TIFFGetField do not bind to it.
  va_list values;
  // va_start needs the last named parameter, and its type must be one that the default argument
  // promotions leave unchanged: uint32_t is, uint16_t would not be.
  va_start(values, tag);
  // For a read the unnamed arguments are pointers that libtiff fills in. Their types are not
  // checked against the tag, so the caller must pass what the tag calls for, such as a uint32_t *
  // for TIFFTAG_IMAGEWIDTH.
  const int found = TIFFVGetField(tiff, tag, values);
  // va_end must run in the function that called va_start, so the result is kept until after it
  // instead of being returned directly.
  va_end(values);
  return found;
}

extern "C" __attribute__((visibility("hidden"))) int TIFFGetFieldDefaulted(TIFF *tiff, uint32_t tag,
                                                                           ...) {
  va_list values;
  va_start(values, tag);
  // The difference from TIFFGetField shows for a tag that the directory lacks: libtiff then
  // supplies the tag's default if it has one, and 0 means that there is neither a stored value nor
  // a default.
  const int found = TIFFVGetFieldDefaulted(tiff, tag, values);
  va_end(values);
  return found;
}

extern "C" __attribute__((visibility("hidden"))) int TIFFSetField(TIFF *tiff, uint32_t tag, ...) {
  va_list values;
  va_start(values, tag);
  // Here the unnamed arguments are mostly the values themselves, already promoted by the call: a
  // uint16_t arrives as int and a float as double, which is how libtiff takes them off the list.
  const int set = TIFFVSetField(tiff, tag, values);
  va_end(values);
  return set;
}
