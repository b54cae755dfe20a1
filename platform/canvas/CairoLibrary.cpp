// cairo's functions that the program calls, forwarded to the library opened
// on the first call: a conversion that draws nothing (every conversion to a
// package) then never loads cairo, nor the dozen libraries it brings (pixman,
// X11 and its protocol libraries). A cairo function called anywhere in the
// program gets its line below; the link names any that lacks one.

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/ForwardedFunction.h"

// The lines below name cairoLibrary() as the library they forward to, so this line has to stay
// above them. To add a function, give its result type, its name, the parameter list and the
// argument list, the last two each in parentheses of their own so that their commas do not split
// the macro's arguments; without parameters these are (void) and (). The types have to agree with
// the cairo headers included above. The argument order needs care: two exchanged doubles, such as
// x and y, still compile and would reach cairo the wrong way round.
ARDIX_FORWARDING_LIBRARY(cairoLibrary, ARDIX_CAIRO_LIBRARY)

#define ARDIX_CAIRO_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(cairoLibrary(), Result, name, parameters, arguments)

ARDIX_CAIRO_FUNCTION(void, cairo_arc,
                     (cairo_t * cr, double xc, double yc, double radius, double angle1,
                      double angle2),
                     (cr, xc, yc, radius, angle1, angle2))
ARDIX_CAIRO_FUNCTION(void, cairo_clip, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_clip_extents,
                     (cairo_t * cr, double *x1, double *y1, double *x2, double *y2),
                     (cr, x1, y1, x2, y2))
ARDIX_CAIRO_FUNCTION(void, cairo_close_path, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(cairo_t *, cairo_create, (cairo_surface_t * target), (target))
ARDIX_CAIRO_FUNCTION(void, cairo_curve_to,
                     (cairo_t * cr, double x1, double y1, double x2, double y2, double x3,
                      double y3),
                     (cr, x1, y1, x2, y2, x3, y3))
ARDIX_CAIRO_FUNCTION(void, cairo_destroy, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_fill, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_font_face_destroy, (cairo_font_face_t * font_face), (font_face))
ARDIX_CAIRO_FUNCTION(void *, cairo_font_face_get_user_data,
                     (cairo_font_face_t * font_face, const cairo_user_data_key_t *key),
                     (font_face, key))
ARDIX_CAIRO_FUNCTION(cairo_status_t, cairo_font_face_set_user_data,
                     (cairo_font_face_t * font_face, const cairo_user_data_key_t *key,
                      void *user_data, cairo_destroy_func_t destroy),
                     (font_face, key, user_data, destroy))
ARDIX_CAIRO_FUNCTION(cairo_status_t, cairo_font_face_status, (cairo_font_face_t * font_face),
                     (font_face))
ARDIX_CAIRO_FUNCTION(cairo_font_options_t *, cairo_font_options_create, (void), ())
ARDIX_CAIRO_FUNCTION(void, cairo_font_options_destroy, (cairo_font_options_t * options), (options))
ARDIX_CAIRO_FUNCTION(void, cairo_font_options_set_hint_metrics,
                     (cairo_font_options_t * options, cairo_hint_metrics_t hint_metrics),
                     (options, hint_metrics))
ARDIX_CAIRO_FUNCTION(void, cairo_font_options_set_hint_style,
                     (cairo_font_options_t * options, cairo_hint_style_t hint_style),
                     (options, hint_style))
ARDIX_CAIRO_FUNCTION(int, cairo_format_stride_for_width, (cairo_format_t format, int width),
                     (format, width))
ARDIX_CAIRO_FUNCTION(cairo_font_face_t *, cairo_ft_font_face_create_for_ft_face,
                     (FT_Face face, int load_flags), (face, load_flags))
ARDIX_CAIRO_FUNCTION(cairo_surface_t *, cairo_get_group_target, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_get_matrix, (cairo_t * cr, cairo_matrix_t *matrix), (cr, matrix))
ARDIX_CAIRO_FUNCTION(cairo_scaled_font_t *, cairo_get_scaled_font, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(cairo_pattern_t *, cairo_get_source, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_glyph_path,
                     (cairo_t * cr, const cairo_glyph_t *glyphs, int num_glyphs),
                     (cr, glyphs, num_glyphs))
ARDIX_CAIRO_FUNCTION(void, cairo_identity_matrix, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(cairo_surface_t *, cairo_image_surface_create,
                     (cairo_format_t format, int width, int height), (format, width, height))
ARDIX_CAIRO_FUNCTION(cairo_surface_t *, cairo_image_surface_create_for_data,
                     (unsigned char *data, cairo_format_t format, int width, int height,
                      int stride),
                     (data, format, width, height, stride))
ARDIX_CAIRO_FUNCTION(unsigned char *, cairo_image_surface_get_data, (cairo_surface_t * surface),
                     (surface))
ARDIX_CAIRO_FUNCTION(cairo_format_t, cairo_image_surface_get_format, (cairo_surface_t * surface),
                     (surface))
ARDIX_CAIRO_FUNCTION(int, cairo_image_surface_get_height, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(int, cairo_image_surface_get_stride, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(int, cairo_image_surface_get_width, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(void, cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))
ARDIX_CAIRO_FUNCTION(void, cairo_mask, (cairo_t * cr, cairo_pattern_t *pattern), (cr, pattern))
ARDIX_CAIRO_FUNCTION(void, cairo_mask_surface,
                     (cairo_t * cr, cairo_surface_t *surface, double surface_x, double surface_y),
                     (cr, surface, surface_x, surface_y))
ARDIX_CAIRO_FUNCTION(void, cairo_matrix_init,
                     (cairo_matrix_t * matrix, double xx, double yx, double xy, double yy,
                      double x0, double y0),
                     (matrix, xx, yx, xy, yy, x0, y0))
ARDIX_CAIRO_FUNCTION(void, cairo_matrix_init_identity, (cairo_matrix_t * matrix), (matrix))
ARDIX_CAIRO_FUNCTION(void, cairo_matrix_multiply,
                     (cairo_matrix_t * result, const cairo_matrix_t *a, const cairo_matrix_t *b),
                     (result, a, b))
ARDIX_CAIRO_FUNCTION(void, cairo_mesh_pattern_begin_patch, (cairo_pattern_t * pattern), (pattern))
ARDIX_CAIRO_FUNCTION(void, cairo_mesh_pattern_end_patch, (cairo_pattern_t * pattern), (pattern))
ARDIX_CAIRO_FUNCTION(void, cairo_mesh_pattern_line_to,
                     (cairo_pattern_t * pattern, double x, double y), (pattern, x, y))
ARDIX_CAIRO_FUNCTION(void, cairo_mesh_pattern_move_to,
                     (cairo_pattern_t * pattern, double x, double y), (pattern, x, y))
ARDIX_CAIRO_FUNCTION(void, cairo_mesh_pattern_set_corner_color_rgb,
                     (cairo_pattern_t * pattern, unsigned int corner_num, double red, double green,
                      double blue),
                     (pattern, corner_num, red, green, blue))
ARDIX_CAIRO_FUNCTION(void, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
ARDIX_CAIRO_FUNCTION(void, cairo_new_path, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_new_sub_path, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_paint, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_paint_with_alpha, (cairo_t * cr, double alpha), (cr, alpha))
ARDIX_CAIRO_FUNCTION(void, cairo_pattern_add_color_stop_rgb,
                     (cairo_pattern_t * pattern, double offset, double red, double green,
                      double blue),
                     (pattern, offset, red, green, blue))
ARDIX_CAIRO_FUNCTION(void, cairo_pattern_add_color_stop_rgba,
                     (cairo_pattern_t * pattern, double offset, double red, double green,
                      double blue, double alpha),
                     (pattern, offset, red, green, blue, alpha))
ARDIX_CAIRO_FUNCTION(cairo_pattern_t *, cairo_pattern_create_for_surface,
                     (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(cairo_pattern_t *, cairo_pattern_create_linear,
                     (double x0, double y0, double x1, double y1), (x0, y0, x1, y1))
ARDIX_CAIRO_FUNCTION(cairo_pattern_t *, cairo_pattern_create_mesh, (void), ())
ARDIX_CAIRO_FUNCTION(cairo_pattern_t *, cairo_pattern_create_radial,
                     (double cx0, double cy0, double radius0, double cx1, double cy1,
                      double radius1),
                     (cx0, cy0, radius0, cx1, cy1, radius1))
ARDIX_CAIRO_FUNCTION(void, cairo_pattern_destroy, (cairo_pattern_t * pattern), (pattern))
ARDIX_CAIRO_FUNCTION(void, cairo_pattern_get_matrix,
                     (cairo_pattern_t * pattern, cairo_matrix_t *matrix), (pattern, matrix))
ARDIX_CAIRO_FUNCTION(cairo_status_t, cairo_pattern_get_surface,
                     (cairo_pattern_t * pattern, cairo_surface_t **surface), (pattern, surface))
ARDIX_CAIRO_FUNCTION(cairo_pattern_t *, cairo_pattern_reference, (cairo_pattern_t * pattern),
                     (pattern))
ARDIX_CAIRO_FUNCTION(void, cairo_pattern_set_extend,
                     (cairo_pattern_t * pattern, cairo_extend_t extend), (pattern, extend))
ARDIX_CAIRO_FUNCTION(void, cairo_pattern_set_filter,
                     (cairo_pattern_t * pattern, cairo_filter_t filter), (pattern, filter))
ARDIX_CAIRO_FUNCTION(void, cairo_pattern_set_matrix,
                     (cairo_pattern_t * pattern, const cairo_matrix_t *matrix), (pattern, matrix))
ARDIX_CAIRO_FUNCTION(cairo_status_t, cairo_pattern_status, (cairo_pattern_t * pattern), (pattern))
ARDIX_CAIRO_FUNCTION(cairo_surface_t *, cairo_pdf_surface_create,
                     (const char *filename, double width_in_points, double height_in_points),
                     (filename, width_in_points, height_in_points))
ARDIX_CAIRO_FUNCTION(cairo_surface_t *, cairo_pdf_surface_create_for_stream,
                     (cairo_write_func_t write_func, void *closure, double width_in_points,
                      double height_in_points),
                     (write_func, closure, width_in_points, height_in_points))
ARDIX_CAIRO_FUNCTION(void, cairo_pdf_surface_set_metadata,
                     (cairo_surface_t * surface, cairo_pdf_metadata_t metadata, const char *utf8),
                     (surface, metadata, utf8))
ARDIX_CAIRO_FUNCTION(void, cairo_pdf_surface_set_size,
                     (cairo_surface_t * surface, double width_in_points, double height_in_points),
                     (surface, width_in_points, height_in_points))
ARDIX_CAIRO_FUNCTION(cairo_pattern_t *, cairo_pop_group, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_pop_group_to_source, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_push_group, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_recording_surface_ink_extents,
                     (cairo_surface_t * surface, double *x0, double *y0, double *width,
                      double *height),
                     (surface, x0, y0, width, height))
ARDIX_CAIRO_FUNCTION(void, cairo_rectangle,
                     (cairo_t * cr, double x, double y, double width, double height),
                     (cr, x, y, width, height))
ARDIX_CAIRO_FUNCTION(cairo_t *, cairo_reference, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_reset_clip, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_restore, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_rotate, (cairo_t * cr, double angle), (cr, angle))
ARDIX_CAIRO_FUNCTION(void, cairo_save, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_scaled_font_destroy, (cairo_scaled_font_t * scaled_font),
                     (scaled_font))
ARDIX_CAIRO_FUNCTION(cairo_scaled_font_t *, cairo_scaled_font_reference,
                     (cairo_scaled_font_t * scaled_font), (scaled_font))
ARDIX_CAIRO_FUNCTION(cairo_status_t, cairo_scaled_font_status, (cairo_scaled_font_t * scaled_font),
                     (scaled_font))
ARDIX_CAIRO_FUNCTION(void, cairo_scale, (cairo_t * cr, double sx, double sy), (cr, sx, sy))
ARDIX_CAIRO_FUNCTION(void, cairo_select_font_face,
                     (cairo_t * cr, const char *family, cairo_font_slant_t slant,
                      cairo_font_weight_t weight),
                     (cr, family, slant, weight))
ARDIX_CAIRO_FUNCTION(void, cairo_set_antialias, (cairo_t * cr, cairo_antialias_t antialias),
                     (cr, antialias))
ARDIX_CAIRO_FUNCTION(void, cairo_set_dash,
                     (cairo_t * cr, const double *dashes, int num_dashes, double offset),
                     (cr, dashes, num_dashes, offset))
ARDIX_CAIRO_FUNCTION(void, cairo_set_fill_rule, (cairo_t * cr, cairo_fill_rule_t fill_rule),
                     (cr, fill_rule))
ARDIX_CAIRO_FUNCTION(void, cairo_set_font_face, (cairo_t * cr, cairo_font_face_t *font_face),
                     (cr, font_face))
ARDIX_CAIRO_FUNCTION(void, cairo_set_font_matrix, (cairo_t * cr, const cairo_matrix_t *matrix),
                     (cr, matrix))
ARDIX_CAIRO_FUNCTION(void, cairo_set_font_options,
                     (cairo_t * cr, const cairo_font_options_t *options), (cr, options))
ARDIX_CAIRO_FUNCTION(void, cairo_set_font_size, (cairo_t * cr, double size), (cr, size))
ARDIX_CAIRO_FUNCTION(void, cairo_set_line_cap, (cairo_t * cr, cairo_line_cap_t line_cap),
                     (cr, line_cap))
ARDIX_CAIRO_FUNCTION(void, cairo_set_line_join, (cairo_t * cr, cairo_line_join_t line_join),
                     (cr, line_join))
ARDIX_CAIRO_FUNCTION(void, cairo_set_line_width, (cairo_t * cr, double width), (cr, width))
ARDIX_CAIRO_FUNCTION(void, cairo_set_miter_limit, (cairo_t * cr, double limit), (cr, limit))
ARDIX_CAIRO_FUNCTION(void, cairo_set_operator, (cairo_t * cr, cairo_operator_t op), (cr, op))
ARDIX_CAIRO_FUNCTION(void, cairo_set_scaled_font,
                     (cairo_t * cr, const cairo_scaled_font_t *scaled_font), (cr, scaled_font))
ARDIX_CAIRO_FUNCTION(void, cairo_set_source, (cairo_t * cr, cairo_pattern_t *source), (cr, source))
ARDIX_CAIRO_FUNCTION(void, cairo_set_source_rgb,
                     (cairo_t * cr, double red, double green, double blue), (cr, red, green, blue))
ARDIX_CAIRO_FUNCTION(void, cairo_set_source_rgba,
                     (cairo_t * cr, double red, double green, double blue, double alpha),
                     (cr, red, green, blue, alpha))
ARDIX_CAIRO_FUNCTION(void, cairo_set_source_surface,
                     (cairo_t * cr, cairo_surface_t *surface, double x, double y),
                     (cr, surface, x, y))
ARDIX_CAIRO_FUNCTION(void, cairo_set_tolerance, (cairo_t * cr, double tolerance), (cr, tolerance))
ARDIX_CAIRO_FUNCTION(void, cairo_show_glyphs,
                     (cairo_t * cr, const cairo_glyph_t *glyphs, int num_glyphs),
                     (cr, glyphs, num_glyphs))
ARDIX_CAIRO_FUNCTION(void, cairo_show_page, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_show_text, (cairo_t * cr, const char *utf8), (cr, utf8))
ARDIX_CAIRO_FUNCTION(void, cairo_show_text_glyphs,
                     (cairo_t * cr, const char *utf8, int utf8_len, const cairo_glyph_t *glyphs,
                      int num_glyphs, const cairo_text_cluster_t *clusters, int num_clusters,
                      cairo_text_cluster_flags_t cluster_flags),
                     (cr, utf8, utf8_len, glyphs, num_glyphs, clusters, num_clusters,
                      cluster_flags))
ARDIX_CAIRO_FUNCTION(cairo_status_t, cairo_status, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_stroke, (cairo_t * cr), (cr))
ARDIX_CAIRO_FUNCTION(void, cairo_stroke_extents,
                     (cairo_t * cr, double *x1, double *y1, double *x2, double *y2),
                     (cr, x1, y1, x2, y2))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_finish, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_flush, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_get_device_offset,
                     (cairo_surface_t * surface, double *x_offset, double *y_offset),
                     (surface, x_offset, y_offset))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_get_device_scale,
                     (cairo_surface_t * surface, double *x_scale, double *y_scale),
                     (surface, x_scale, y_scale))
ARDIX_CAIRO_FUNCTION(cairo_surface_type_t, cairo_surface_get_type, (cairo_surface_t * surface),
                     (surface))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_mark_dirty, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_set_device_offset,
                     (cairo_surface_t * surface, double x_offset, double y_offset),
                     (surface, x_offset, y_offset))
ARDIX_CAIRO_FUNCTION(void, cairo_surface_set_device_scale,
                     (cairo_surface_t * surface, double x_scale, double y_scale),
                     (surface, x_scale, y_scale))
ARDIX_CAIRO_FUNCTION(cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
ARDIX_CAIRO_FUNCTION(void, cairo_text_extents,
                     (cairo_t * cr, const char *utf8, cairo_text_extents_t *extents),
                     (cr, utf8, extents))
ARDIX_CAIRO_FUNCTION(void, cairo_transform, (cairo_t * cr, const cairo_matrix_t *matrix),
                     (cr, matrix))
ARDIX_CAIRO_FUNCTION(void, cairo_translate, (cairo_t * cr, double tx, double ty), (cr, tx, ty))
ARDIX_CAIRO_FUNCTION(void, cairo_user_to_device, (cairo_t * cr, double *x, double *y), (cr, x, y))
ARDIX_CAIRO_FUNCTION(void, cairo_user_to_device_distance, (cairo_t * cr, double *dx, double *dy),
                     (cr, dx, dy))

#undef ARDIX_CAIRO_FUNCTION
