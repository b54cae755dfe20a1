#pragma once

// GIO's functions that desktop launching uses, from the library opened when
// one of them is first needed: conversions on the terminal launch nothing
// and need not load GIO (nor the libraries it brings) at start.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>

namespace ardix::platform {

struct GioFunctions {
  decltype(&::g_object_unref) objectUnref = nullptr;
  decltype(&::g_type_check_instance_is_a) typeCheckInstanceIsA = nullptr;
  decltype(&::g_desktop_app_info_get_type) desktopAppInfoGetType = nullptr;
  decltype(&::g_desktop_app_info_new) desktopAppInfoNew = nullptr;
  decltype(&::g_desktop_app_info_new_from_filename) desktopAppInfoNewFromFilename = nullptr;
  decltype(&::g_desktop_app_info_get_filename) desktopAppInfoGetFilename = nullptr;
  decltype(&::g_desktop_app_info_get_string) desktopAppInfoGetString = nullptr;
  decltype(&::g_app_info_get_id) appInfoGetId = nullptr;
  decltype(&::g_app_info_get_executable) appInfoGetExecutable = nullptr;
  decltype(&::g_app_info_launch) appInfoLaunch = nullptr;
  decltype(&::g_app_info_launch_uris) appInfoLaunchUris = nullptr;
  decltype(&::g_app_info_get_default_for_uri_scheme) appInfoGetDefaultForUriScheme = nullptr;
  decltype(&::g_app_info_get_default_for_type) appInfoGetDefaultForType = nullptr;
  decltype(&::g_app_info_launch_default_for_uri) appInfoLaunchDefaultForUri = nullptr;
  decltype(&::g_file_new_for_path) fileNewForPath = nullptr;
  decltype(&::g_file_get_parent) fileGetParent = nullptr;
  decltype(&::g_file_get_uri) fileGetUri = nullptr;
  decltype(&::g_file_trash) fileTrash = nullptr;
  decltype(&::g_bus_get_sync) busGetSync = nullptr;
  decltype(&::g_dbus_connection_call_sync) dbusConnectionCallSync = nullptr;
  decltype(&::g_content_type_guess) contentTypeGuess = nullptr;
};

// The functions, once the library is opened; null when it cannot be (with
// the reason in *error when error is not null).
const GioFunctions *Gio(std::string *error = nullptr);

}  // namespace ardix::platform
