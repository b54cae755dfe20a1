/*
 * Opens GIO on first use and fills one table of function pointers that desktop launching calls
 * through. Gio() binds the names once, through the library object that gioLibrary() holds, and
 * from then on returns the same table, or null with the library's error text.
 */
#include "platform/launch/GioLibrary.h"

#include <string>

#include "platform/OnDemandLibrary.h"

namespace ardix::platform {

namespace {

// Kept apart from the table because Gio() still needs the library's error after binding has
// failed.
OnDemandLibrary &gioLibrary() {
  static OnDemandLibrary library(ARDIX_GIO_LIBRARY);
  return library;
}

}  // namespace

// The static initialiser runs once, even with several threads calling, and its result stays: a
// failed load is not tried again, and each later call that passes `error` gets the reason anew.
const GioFunctions *Gio(std::string *error) {
  // GObject's functions come through GIO's handle, which reaches the
  // libraries GIO depends on.
  static const GioFunctions *const loaded = []() -> const GioFunctions * {
    OnDemandLibrary &library = gioLibrary();
    // Static because its address outlives the lambda.
    static GioFunctions functions;
    const bool bound =
        library.bind(functions.objectUnref, "g_object_unref") &&
        library.bind(functions.typeCheckInstanceIsA, "g_type_check_instance_is_a") &&
        library.bind(functions.desktopAppInfoGetType, "g_desktop_app_info_get_type") &&
        library.bind(functions.desktopAppInfoNew, "g_desktop_app_info_new") &&
        library.bind(functions.desktopAppInfoNewFromFilename,
                     "g_desktop_app_info_new_from_filename") &&
        library.bind(functions.desktopAppInfoGetFilename, "g_desktop_app_info_get_filename") &&
        library.bind(functions.desktopAppInfoGetString, "g_desktop_app_info_get_string") &&
        library.bind(functions.appInfoGetId, "g_app_info_get_id") &&
        library.bind(functions.appInfoGetExecutable, "g_app_info_get_executable") &&
        library.bind(functions.appInfoLaunch, "g_app_info_launch") &&
        library.bind(functions.appInfoLaunchUris, "g_app_info_launch_uris") &&
        library.bind(functions.appInfoGetDefaultForUriScheme,
                     "g_app_info_get_default_for_uri_scheme") &&
        library.bind(functions.appInfoGetDefaultForType, "g_app_info_get_default_for_type") &&
        library.bind(functions.appInfoLaunchDefaultForUri, "g_app_info_launch_default_for_uri") &&
        library.bind(functions.fileNewForPath, "g_file_new_for_path") &&
        library.bind(functions.fileGetParent, "g_file_get_parent") &&
        library.bind(functions.fileGetUri, "g_file_get_uri") &&
        library.bind(functions.fileTrash, "g_file_trash") &&
        library.bind(functions.busGetSync, "g_bus_get_sync") &&
        library.bind(functions.dbusConnectionCallSync, "g_dbus_connection_call_sync") &&
        library.bind(functions.contentTypeGuess, "g_content_type_guess");
    // The chain of && stops at the first name that cannot be bound; null is returned then, so
    // callers never see a half-filled table.
    return bound ? &functions : nullptr;
  }();
  if (loaded == nullptr && error != nullptr) *error = gioLibrary().error();
  return loaded;
}

}  // namespace ardix::platform
