// jbig2dec's functions that the program calls, forwarded to the library
// opened on the first call: only JBIG2 pictures need them, and other runs no
// longer load the library at start. A function called anywhere in the
// program gets its line below; the link names any that lacks one.

#include <cstddef>
#include <cstdint>

#include <jbig2.h>
// jbig2.h defines "inline" away for C compilers without it, which would turn
// the standard library's inline namespaces into plain ones in the files
// compiled after this one in a batch.
#undef inline

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(jbig2Library, ARDIX_JBIG2DEC_LIBRARY)

#define ARDIX_JBIG2_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(jbig2Library(), Result, name, parameters, arguments)

ARDIX_JBIG2_FUNCTION(int, jbig2_complete_page, (Jbig2Ctx * ctx), (ctx))
ARDIX_JBIG2_FUNCTION(Jbig2Allocator *, jbig2_ctx_free, (Jbig2Ctx * ctx), (ctx))
ARDIX_JBIG2_FUNCTION(int, jbig2_data_in, (Jbig2Ctx * ctx, const unsigned char *data, size_t size),
                     (ctx, data, size))
ARDIX_JBIG2_FUNCTION(Jbig2Allocator *, jbig2_global_ctx_free, (Jbig2GlobalCtx * global_ctx),
                     (global_ctx))
ARDIX_JBIG2_FUNCTION(Jbig2GlobalCtx *, jbig2_make_global_ctx, (Jbig2Ctx * ctx), (ctx))
ARDIX_JBIG2_FUNCTION(Jbig2Image *, jbig2_page_out, (Jbig2Ctx * ctx), (ctx))
ARDIX_JBIG2_FUNCTION(void, jbig2_release_page, (Jbig2Ctx * ctx, Jbig2Image *image), (ctx, image))
ARDIX_JBIG2_FUNCTION(Jbig2Ctx *, jbig2_ctx_new_imp,
                     (Jbig2Allocator * allocator, Jbig2Options options, Jbig2GlobalCtx *global_ctx,
                      Jbig2ErrorCallback error_callback, void *error_callback_data,
                      int jbig2_version_major, int jbig2_version_minor),
                     (allocator, options, global_ctx, error_callback, error_callback_data,
                      jbig2_version_major, jbig2_version_minor))

#undef ARDIX_JBIG2_FUNCTION
