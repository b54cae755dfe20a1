// HarfBuzz's functions that the program calls, forwarded to the library
// opened on the first call: a conversion that shapes no text (every
// conversion to a package) then never loads HarfBuzz, nor Graphite, which
// it brings. A HarfBuzz function called anywhere in the program gets its
// line below; the link names any that lacks one.

#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include "platform/ForwardedFunction.h"

// Must stand before the lines below, since each of them reaches the library through
// harfBuzzLibrary(). Such a line gives the result type, the function's name, its parameters and
// the arguments to pass on; the last two are wrapped in parentheses so that their commas do not
// split them into further macro arguments. The arguments repeat the parameter names in the same
// order: hb_face_create takes (hb_blob_t * blob, unsigned int index) and passes (blob, index). A
// function without parameters has (void) and (). Types must agree with the HarfBuzz headers
// included above, which declare the same functions.
ARDIX_FORWARDING_LIBRARY(harfBuzzLibrary, ARDIX_HARFBUZZ_LIBRARY)

#define ARDIX_HARFBUZZ_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(harfBuzzLibrary(), Result, name, parameters, arguments)

ARDIX_HARFBUZZ_FUNCTION(void, hb_buffer_add_utf16,
                        (hb_buffer_t * buffer, const uint16_t *text, int text_length,
                         unsigned int item_offset, int item_length),
                        (buffer, text, text_length, item_offset, item_length))
ARDIX_HARFBUZZ_FUNCTION(hb_buffer_t *, hb_buffer_create, (void), ())
ARDIX_HARFBUZZ_FUNCTION(void, hb_buffer_destroy, (hb_buffer_t * buffer), (buffer))
ARDIX_HARFBUZZ_FUNCTION(void, hb_buffer_reset, (hb_buffer_t * buffer), (buffer))
ARDIX_HARFBUZZ_FUNCTION(hb_glyph_info_t *, hb_buffer_get_glyph_infos,
                        (hb_buffer_t * buffer, unsigned int *length), (buffer, length))
ARDIX_HARFBUZZ_FUNCTION(hb_glyph_position_t *, hb_buffer_get_glyph_positions,
                        (hb_buffer_t * buffer, unsigned int *length), (buffer, length))
ARDIX_HARFBUZZ_FUNCTION(void, hb_buffer_guess_segment_properties, (hb_buffer_t * buffer), (buffer))
ARDIX_HARFBUZZ_FUNCTION(void, hb_buffer_set_cluster_level,
                        (hb_buffer_t * buffer, hb_buffer_cluster_level_t cluster_level),
                        (buffer, cluster_level))
ARDIX_HARFBUZZ_FUNCTION(void, hb_buffer_set_direction,
                        (hb_buffer_t * buffer, hb_direction_t direction), (buffer, direction))
ARDIX_HARFBUZZ_FUNCTION(void, hb_buffer_set_script, (hb_buffer_t * buffer, hb_script_t script),
                        (buffer, script))
ARDIX_HARFBUZZ_FUNCTION(hb_blob_t *, hb_blob_create,
                        (const char *data, unsigned int length, hb_memory_mode_t mode,
                         void *user_data, hb_destroy_func_t destroy),
                        (data, length, mode, user_data, destroy))
ARDIX_HARFBUZZ_FUNCTION(void, hb_blob_destroy, (hb_blob_t * blob), (blob))
ARDIX_HARFBUZZ_FUNCTION(hb_face_t *, hb_face_create, (hb_blob_t * blob, unsigned int index),
                        (blob, index))
ARDIX_HARFBUZZ_FUNCTION(void, hb_face_destroy, (hb_face_t * face), (face))
ARDIX_HARFBUZZ_FUNCTION(hb_face_t *, hb_face_get_empty, (void), ())
ARDIX_HARFBUZZ_FUNCTION(hb_font_t *, hb_font_create, (hb_face_t * face), (face))
ARDIX_HARFBUZZ_FUNCTION(hb_font_t *, hb_font_create_sub_font, (hb_font_t * parent), (parent))
ARDIX_HARFBUZZ_FUNCTION(hb_font_t *, hb_font_get_empty, (void), ())
ARDIX_HARFBUZZ_FUNCTION(hb_font_t *, hb_font_get_parent, (hb_font_t * font), (font))
ARDIX_HARFBUZZ_FUNCTION(hb_bool_t, hb_font_get_nominal_glyph,
                        (hb_font_t * font, hb_codepoint_t unicode, hb_codepoint_t *glyph),
                        (font, unicode, glyph))
ARDIX_HARFBUZZ_FUNCTION(void, hb_font_destroy, (hb_font_t * font), (font))
ARDIX_HARFBUZZ_FUNCTION(hb_font_funcs_t *, hb_font_funcs_create, (void), ())
ARDIX_HARFBUZZ_FUNCTION(void, hb_font_funcs_make_immutable, (hb_font_funcs_t * ffuncs), (ffuncs))
ARDIX_HARFBUZZ_FUNCTION(void, hb_font_funcs_set_nominal_glyph_func,
                        (hb_font_funcs_t * ffuncs, hb_font_get_nominal_glyph_func_t func,
                         void *user_data, hb_destroy_func_t destroy),
                        (ffuncs, func, user_data, destroy))
ARDIX_HARFBUZZ_FUNCTION(void, hb_font_set_funcs,
                        (hb_font_t * font, hb_font_funcs_t *klass, void *font_data,
                         hb_destroy_func_t destroy),
                        (font, klass, font_data, destroy))
ARDIX_HARFBUZZ_FUNCTION(void, hb_font_set_ptem, (hb_font_t * font, float ptem), (font, ptem))
ARDIX_HARFBUZZ_FUNCTION(void, hb_font_set_scale, (hb_font_t * font, int x_scale, int y_scale),
                        (font, x_scale, y_scale))
ARDIX_HARFBUZZ_FUNCTION(hb_font_t *, hb_ft_font_create_referenced, (FT_Face ft_face), (ft_face))
ARDIX_HARFBUZZ_FUNCTION(void, hb_ft_font_set_load_flags, (hb_font_t * font, int load_flags),
                        (font, load_flags))
ARDIX_HARFBUZZ_FUNCTION(void, hb_ot_font_set_funcs, (hb_font_t * font), (font))
ARDIX_HARFBUZZ_FUNCTION(void, hb_shape,
                        (hb_font_t * font, hb_buffer_t *buffer, const hb_feature_t *features,
                         unsigned int num_features),
                        (font, buffer, features, num_features))
ARDIX_HARFBUZZ_FUNCTION(hb_unicode_funcs_t *, hb_unicode_funcs_get_default, (void), ())
ARDIX_HARFBUZZ_FUNCTION(hb_script_t, hb_unicode_script,
                        (hb_unicode_funcs_t * ufuncs, hb_codepoint_t unicode), (ufuncs, unicode))
