/*
 * Binds the poppler-glib functions by name on the first call of Poppler() and gives each later
 * call the same table, or null if the library or one of its functions was not found.
 */
#include "platform/pdf/PopplerLibrary.h"

#include "platform/OnDemandLibrary.h"

namespace ardix::platform {

const PopplerFunctions *Poppler() {
  // The initialiser runs once, even when threads call together, so a failure is remembered and not
  // tried again.
  static const PopplerFunctions *const loaded = []() -> const PopplerFunctions * {
    static OnDemandLibrary library(ARDIX_POPPLER_GLIB_LIBRARY);
    static PopplerFunctions functions;
    // The chain stops at the first name that fails, and a partly filled table is never handed out.
    const bool bound =
        library.bind(functions.documentNewFromFile, "poppler_document_new_from_file") &&
        library.bind(functions.documentNewFromBytes, "poppler_document_new_from_bytes") &&
        library.bind(functions.documentGetNPages, "poppler_document_get_n_pages") &&
        library.bind(functions.documentGetPage, "poppler_document_get_page") &&
        library.bind(functions.pageGetSize, "poppler_page_get_size") &&
        library.bind(functions.pageRender, "poppler_page_render") &&
        library.bind(functions.pageRenderForPrinting, "poppler_page_render_for_printing") &&
        library.bind(functions.errorQuark, "poppler_error_quark") &&
        library.bind(functions.objectUnref, "g_object_unref");
    return bound ? &functions : nullptr;
  }();
  return loaded;
}

}  // namespace ardix::platform
