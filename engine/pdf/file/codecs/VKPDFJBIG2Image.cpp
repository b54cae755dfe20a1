#include "engine/pdf/file/codecs/VKPDFJBIG2Image.h"

#include <cstddef>
#include <cstdint>

#include <jbig2.h>
// jbig2.h defines "inline" away for C compilers without it, which would turn
// the standard library's inline namespaces into plain ones in every file
// compiled after this one in a unity batch.
#undef inline

#include "engine/foundation/containers/VKBytes.h"

namespace {

// The library's messages are not passed on: an image it cannot decode comes
// back without pages, and the image reader reports that image as not
// decodable.
void IgnoreMessage(void *, const char *, Jbig2Severity, uint32_t) {}

// A decoding context, freed on every path.
struct Context {
  Jbig2Ctx *context = nullptr;
  ~Context() {
    if (context != nullptr) jbig2_ctx_free(context);
  }
};

// The global segments as a context of their own; null without globals or
// when they cannot be read.
Jbig2GlobalCtx *MakeGlobals(const uint8_t *globals, int64_t length) {
  if (globals == nullptr || length <= 0) return nullptr;
  Jbig2Ctx *context =
      jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, IgnoreMessage, nullptr);
  if (context == nullptr) return nullptr;
  jbig2_data_in(context, globals, static_cast<size_t>(length));
  // The global context takes the context over.
  return jbig2_make_global_ctx(context);
}

}  // namespace

bool VKPDFDecodeJBIG2Data(const uint8_t *bytes, int64_t length, const uint8_t *globals,
                          int64_t globalsLength, int64_t maxSamples, VKPDFJBIG2Image *image) {
  if (image == nullptr) return false;
  *image = VKPDFJBIG2Image();
  if (bytes == nullptr || length <= 0) return false;
  Jbig2GlobalCtx *globalContext = MakeGlobals(globals, globalsLength);
  {
    Context decoding;
    decoding.context =
        jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, globalContext, IgnoreMessage, nullptr);
    if (decoding.context != nullptr) {
      jbig2_data_in(decoding.context, bytes, static_cast<size_t>(length));
      jbig2_complete_page(decoding.context);
      while (Jbig2Image *page = jbig2_page_out(decoding.context)) {
        int64_t size = int64_t{page->height} * page->stride;
        // A side or row beyond the record's 32-bit fields counts as over
        // the limit, whatever the other side is (a page may be 0 high).
        const bool overLimit = page->width > INT32_MAX || page->height > INT32_MAX ||
                               page->stride > INT32_MAX ||
                               int64_t{page->width} * page->height > maxSamples;
        const bool fits = !overLimit && page->data != nullptr;
        if (fits && !image->pages) {
          image->width = static_cast<int32_t>(page->width);
          image->height = static_cast<int32_t>(page->height);
          image->stride = static_cast<int32_t>(page->stride);
          image->pages = VKRef<VKData>::adopt(new VKData(1, 0, size, 0, false));
        }
        void *destination =
            fits && image->pages ? image->pages->appendElements(size, false) : nullptr;
        if (destination != nullptr) VKCopyBytes(page->data, destination, size);
        jbig2_release_page(decoding.context, page);
        if (destination == nullptr) {
          *image = VKPDFJBIG2Image();
          image->overSampleLimit = overLimit;
          break;
        }
      }
    }
  }
  if (globalContext != nullptr) jbig2_global_ctx_free(globalContext);
  return static_cast<bool>(image->pages);
}
