#pragma once

// poppler-glib's functions, from the library opened when a PDF page is first
// drawn: conversions and most commands draw none and need not load it (nor
// the libraries it brings).

#include <poppler.h>

namespace ardix::platform {

struct PopplerFunctions {
  decltype(&::poppler_document_new_from_file) documentNewFromFile = nullptr;
  decltype(&::poppler_document_new_from_bytes) documentNewFromBytes = nullptr;
  decltype(&::poppler_document_get_n_pages) documentGetNPages = nullptr;
  decltype(&::poppler_document_get_page) documentGetPage = nullptr;
  decltype(&::poppler_page_get_size) pageGetSize = nullptr;
  decltype(&::poppler_page_render) pageRender = nullptr;
  decltype(&::poppler_page_render_for_printing) pageRenderForPrinting = nullptr;
  decltype(&::poppler_error_quark) errorQuark = nullptr;
  // GObject's, reached through poppler-glib, which depends on it: the
  // program does not link GObject.
  decltype(&::g_object_unref) objectUnref = nullptr;
};

// The functions, once the library is opened; null when it cannot be (no
// document then opens for drawing).
const PopplerFunctions *Poppler();

}  // namespace ardix::platform
