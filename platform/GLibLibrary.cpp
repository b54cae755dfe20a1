// GLib's functions that the program calls, forwarded to the library opened on
// the first call: only the main loop, desktop launching and page drawing need
// them, and conversions no longer load GLib (with PCRE2) at start. The
// desktop and headless modules link GLib themselves; opening it by its
// run-time name then gives the same copy. A function called anywhere in the
// program gets its line below; the link names any that lacks one.

#include <cstdarg>

#include <glib.h>

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(glibLibrary, ARDIX_GLIB_LIBRARY)

#define ARDIX_GLIB_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(glibLibrary(), Result, name, parameters, arguments)

ARDIX_GLIB_FUNCTION(void, g_free, (gpointer mem), (mem))
ARDIX_GLIB_FUNCTION(gchar *, g_ascii_strdown, (const gchar *str, gssize len), (str, len))
ARDIX_GLIB_FUNCTION(GBytes *, g_bytes_new, (gconstpointer data, gsize size), (data, size))
ARDIX_GLIB_FUNCTION(void, g_bytes_unref, (GBytes * bytes), (bytes))
ARDIX_GLIB_FUNCTION(void, g_error_free, (GError * error), (error))
ARDIX_GLIB_FUNCTION(gboolean, g_file_test, (const gchar *filename, GFileTest test),
                    (filename, test))
ARDIX_GLIB_FUNCTION(gchar *, g_filename_to_uri,
                    (const gchar *filename, const gchar *hostname, GError **error),
                    (filename, hostname, error))
ARDIX_GLIB_FUNCTION(gchar *, g_find_program_in_path, (const gchar *program), (program))
ARDIX_GLIB_FUNCTION(char *, g_uri_parse_scheme, (const char *uri), (uri))
ARDIX_GLIB_FUNCTION(void, g_list_free, (GList * list), (list))
ARDIX_GLIB_FUNCTION(void, g_list_free_full, (GList * list, GDestroyNotify free_func),
                    (list, free_func))
ARDIX_GLIB_FUNCTION(GList *, g_list_prepend, (GList * list, gpointer data), (list, data))
ARDIX_GLIB_FUNCTION(GList *, g_list_reverse, (GList * list), (list))
ARDIX_GLIB_FUNCTION(GMainContext *, g_main_context_default, (void), ())
ARDIX_GLIB_FUNCTION(GSource *, g_main_context_find_source_by_user_data,
                    (GMainContext * context, gpointer user_data), (context, user_data))
ARDIX_GLIB_FUNCTION(GMainContext *, g_main_context_ref, (GMainContext * context), (context))
ARDIX_GLIB_FUNCTION(void, g_main_context_unref, (GMainContext * context), (context))
ARDIX_GLIB_FUNCTION(GSource *, g_idle_source_new, (void), ())
ARDIX_GLIB_FUNCTION(GSource *, g_timeout_source_new, (guint interval), (interval))
ARDIX_GLIB_FUNCTION(guint, g_source_attach, (GSource * source, GMainContext *context),
                    (source, context))
ARDIX_GLIB_FUNCTION(void, g_source_destroy, (GSource * source), (source))
ARDIX_GLIB_FUNCTION(void, g_source_set_callback,
                    (GSource * source, GSourceFunc func, gpointer data, GDestroyNotify notify),
                    (source, func, data, notify))
ARDIX_GLIB_FUNCTION(void, g_source_set_priority, (GSource * source, gint priority),
                    (source, priority))
ARDIX_GLIB_FUNCTION(void, g_source_unref, (GSource * source), (source))
ARDIX_GLIB_FUNCTION(const GVariantType *, g_variant_type_checked_, (const gchar *type_string),
                    (type_string))
ARDIX_GLIB_FUNCTION(void, g_variant_builder_init,
                    (GVariantBuilder * builder, const GVariantType *type), (builder, type))
ARDIX_GLIB_FUNCTION(void, g_variant_builder_add_value, (GVariantBuilder * builder, GVariant *value),
                    (builder, value))
ARDIX_GLIB_FUNCTION(GVariant *, g_variant_new_va,
                    (const gchar *format_string, const gchar **endptr, va_list *app),
                    (format_string, endptr, app))
ARDIX_GLIB_FUNCTION(void, g_variant_unref, (GVariant * value), (value))

#undef ARDIX_GLIB_FUNCTION

// The functions taking their values after the format hand them on as a list
// to the forwarded ones above, as GLib's own do.
extern "C" __attribute__((visibility("hidden"))) GVariant *g_variant_new(const gchar *format_string,
                                                                         ...) {
  va_list values;
  va_start(values, format_string);
  GVariant *value = g_variant_new_va(format_string, nullptr, &values);
  va_end(values);
  return value;
}

extern "C" __attribute__((visibility("hidden"))) void g_variant_builder_add(
    GVariantBuilder *builder, const gchar *format_string, ...) {
  va_list values;
  va_start(values, format_string);
  GVariant *value = g_variant_new_va(format_string, nullptr, &values);
  va_end(values);
  g_variant_builder_add_value(builder, value);
}
