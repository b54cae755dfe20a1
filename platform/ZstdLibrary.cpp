// libzstd's functions that the program calls, forwarded to the library opened
// on the first call: only the formats that hold Zstandard frames need it, and
// other runs no longer load it at start. A function called anywhere in the
// program gets its line below; the link names any that lacks one.

#include <cstddef>

// zstd.h marks its functions visible; the definitions below are hidden.
#define ZSTDLIB_VISIBLE
#include <zstd.h>

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(zstdLibrary, ARDIX_ZSTD_LIBRARY)

#define ARDIX_ZSTD_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(zstdLibrary(), Result, name, parameters, arguments)

ARDIX_ZSTD_FUNCTION(unsigned, ZSTD_isError, (size_t code), (code))
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_compressBound, (size_t srcSize), (srcSize))
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_compress,
                    (void *dst, size_t dstCapacity, const void *src, size_t srcSize,
                     int compressionLevel),
                    (dst, dstCapacity, src, srcSize, compressionLevel))
ARDIX_ZSTD_FUNCTION(ZSTD_DStream *, ZSTD_createDStream, (void), ())
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_freeDStream, (ZSTD_DStream * zds), (zds))
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_initDStream, (ZSTD_DStream * zds), (zds))
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_DCtx_reset, (ZSTD_DCtx * dctx, ZSTD_ResetDirective reset),
                    (dctx, reset))
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_decompressStream,
                    (ZSTD_DStream * zds, ZSTD_outBuffer *output, ZSTD_inBuffer *input),
                    (zds, output, input))
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_DStreamInSize, (void), ())
ARDIX_ZSTD_FUNCTION(size_t, ZSTD_DStreamOutSize, (void), ())

#undef ARDIX_ZSTD_FUNCTION
