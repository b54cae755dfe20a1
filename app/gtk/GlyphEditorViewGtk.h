#pragma once

// The glyph editor sheet on GTK 4: a modal window over its document window
// with the font list (a Gtk::ColumnView of name, missing and substituted
// counts), the glyph grid (a Gtk::GridView of a picture and a one-character
// entry per glyph), the zoom slider bound to "glyphEditorZoom", Help,
// Cancel and Save. It goes with its document window (the answer is then
// cancelled) and when the controller closes it.

#include <memory>

#include <gtkmm.h>

#include "app/glyphs/GlyphEditorView.h"

class GlyphEditorViewController;

namespace desktop {

std::unique_ptr<GlyphEditorView> makeGtkGlyphEditorView(
    std::shared_ptr<GlyphEditorViewController> controller, Gtk::Window *parent);

}  // namespace desktop
