/*
 * Finds, describes and starts desktop applications through GIO, and uses the same library for
 * content types, file URIs and the trash. The functions that call GIO first fetch its function
 * table from Gio() and give an empty, false or error result when that is null. Applications pass
 * between functions as the path of their desktop entry file: the default-application lookups
 * return such a path, and the launch functions load the entry from it again. No state is kept here
 * between calls, so GLib objects and strings are released before each function returns.
 */
#include "platform/launch/DesktopLaunch.h"

#include <cstdio>
#include <memory>

#include "platform/launch/GioLibrary.h"

namespace ardix::platform {

namespace {

// Owners of GLib's references and allocations (an object is only ever made
// through GIO's functions, so they are loaded when one is released).
struct ObjectUnref {
  // unique_ptr skips its deleter for a null pointer, so an empty holder never dereferences the
  // table.
  void operator()(gpointer object) const { Gio()->objectUnref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;
struct Free {
  // Only for strings the caller owns. Strings that GIO lends out stay with their object and must
  // not be wrapped in GText.
  void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, Free>;

// Constructing a std::string from null is undefined, and GLib uses null for an absent value.
std::string textOrEmpty(const char *text) { return text == nullptr ? std::string() : text; }

// Null stands for both an empty path and an entry GIO cannot load, so callers need one check.
GObjectPtr<GDesktopAppInfo> entryAt(const GioFunctions &gio, const std::string &path) {
  if (path.empty()) return nullptr;
  return GObjectPtr<GDesktopAppInfo>(gio.desktopAppInfoNewFromFilename(path.c_str()));
}

// GDesktopAppInfo implements the GAppInfo interface, so only the pointer type changes. No
// reference is taken, and the result lives as long as info's owner.
GAppInfo *asAppInfo(GDesktopAppInfo *info) { return reinterpret_cast<GAppInfo *>(info); }

// The application's desktop entry file, when the application comes from one.
std::optional<std::string> desktopEntryFile(const GioFunctions &gio, GAppInfo *info) {
  // GAppInfo is an interface with other possible implementations, so the type is checked before
  // the downcast below.
  if (info == nullptr || !gio.typeCheckInstanceIsA(reinterpret_cast<GTypeInstance *>(info),
                                                   gio.desktopAppInfoGetType())) {
    return std::nullopt;
  }
  const char *file = gio.desktopAppInfoGetFilename(reinterpret_cast<GDesktopAppInfo *>(info));
  if (file == nullptr) return std::nullopt;
  return std::string(file);
}

// For use after Gio() has returned null: it asks again, this time with a string to receive the
// reason.
LaunchOutcome withoutGio() {
  LaunchOutcome outcome;
  std::string reason;
  Gio(&reason);
  outcome.errorMessage = "Applications cannot be started: " + reason;
  return outcome;
}

// "/opt/tool/tool.desktop" gives "tool.desktop"; a path without a slash comes back whole.
std::string baseName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// An ID is a file name such as "editor.desktop", which GIO looks up in the application
// directories. One with a slash is refused before the lookup.
std::optional<std::string> DesktopEntryPathForID(const std::string &desktopID) {
  if (desktopID.empty() || desktopID.find('/') != std::string::npos) return std::nullopt;
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return std::nullopt;
  GObjectPtr<GDesktopAppInfo> info(gio->desktopAppInfoNew(desktopID.c_str()));
  if (!info) return std::nullopt;
  // The string belongs to info, which is released on return, so the result has to be a copy.
  const char *file = gio->desktopAppInfoGetFilename(info.get());
  if (file == nullptr) return std::nullopt;
  return std::string(file);
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::string &path) {
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return std::nullopt;
  GObjectPtr<GDesktopAppInfo> info = entryAt(*gio, path);
  if (!info) return std::nullopt;
  DesktopEntry entry;
  entry.path = path;
  const char *id = gio->appInfoGetId(asAppInfo(info.get()));
  // GIO may have no ID for an entry loaded by file name; the file's own name then stands in.
  entry.id = id != nullptr ? std::string(id) : baseName(path);
  // This getter returns a new string that must be freed, unlike the ID and the executable, which
  // are borrowed from info.
  GText name(gio->desktopAppInfoGetString(info.get(), "Name"));
  entry.name = textOrEmpty(name.get());
  entry.executable = textOrEmpty(gio->appInfoGetExecutable(asAppInfo(info.get())));
  return entry;
}

// Checks without starting anything: the entry must load, name an executable, and that program must
// be found through PATH.
bool CanLaunchDesktopEntry(const std::string &path) {
  std::optional<DesktopEntry> entry = ReadDesktopEntry(path);
  if (!entry || entry->executable.empty()) return false;
  GText program(g_find_program_in_path(entry->executable.c_str()));
  return program != nullptr;
}

LaunchOutcome LaunchDesktopEntry(const std::string &path,
                                 const std::vector<std::string> &filePaths) {
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return withoutGio();
  LaunchOutcome outcome;
  GObjectPtr<GDesktopAppInfo> info = entryAt(*gio, path);
  if (!info) {
    outcome.errorMessage = "No application entry at " + path;
    return outcome;
  }
  GList *files = nullptr;
  for (const std::string &filePath : filePaths) {
    // Prepending avoids walking the list for each file but builds it backwards: a, b, c becomes c,
    // b, a until the reverse below restores the order. No files leaves a null list, which is a
    // valid empty GList.
    files = g_list_prepend(files, gio->fileNewForPath(filePath.c_str()));
  }
  files = g_list_reverse(files);
  GError *error = nullptr;
  outcome.launched = gio->appInfoLaunch(asAppInfo(info.get()), files, nullptr, &error) != FALSE;
  // The list owns one reference to each GFile, so the files are released together with the nodes,
  // once the launch call is done with them.
  g_list_free_full(files, gio->objectUnref);
  if (!outcome.launched) {
    outcome.errorMessage = error != nullptr && error->message != nullptr
                               ? std::string(error->message)
                               : "The application could not be started";
  }
  if (error != nullptr) g_error_free(error);
  return outcome;
}

LaunchOutcome LaunchDesktopEntryWithURIs(const std::string &path,
                                         const std::vector<std::string> &uris) {
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return withoutGio();
  LaunchOutcome outcome;
  GObjectPtr<GDesktopAppInfo> info = entryAt(*gio, path);
  if (!info) {
    outcome.errorMessage = "No application entry at " + path;
    return outcome;
  }
  GList *list = nullptr;
  // The nodes borrow the characters of the strings in uris, which outlive the call. The cast only
  // satisfies GList's non-const pointer.
  for (const std::string &uri : uris) list = g_list_prepend(list, const_cast<char *>(uri.c_str()));
  list = g_list_reverse(list);
  GError *error = nullptr;
  outcome.launched = gio->appInfoLaunchUris(asAppInfo(info.get()), list, nullptr, &error) != FALSE;
  // Frees the nodes alone; the text still belongs to uris.
  g_list_free(list);
  if (!outcome.launched) {
    outcome.errorMessage = error != nullptr && error->message != nullptr
                               ? std::string(error->message)
                               : "The application could not be started";
  }
  if (error != nullptr) g_error_free(error);
  return outcome;
}

std::optional<std::string> DefaultApplicationForURIScheme(const std::string &scheme) {
  if (scheme.empty()) return std::nullopt;
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return std::nullopt;
  // May hold null when no handler is registered; desktopEntryFile turns that into an empty result.
  GObjectPtr<GAppInfo> info(gio->appInfoGetDefaultForUriScheme(scheme.c_str()));
  return desktopEntryFile(*gio, info.get());
}

LaunchOutcome OpenURIWithSchemeHandler(const std::string &uri) {
  LaunchOutcome outcome;
  GText scheme(g_uri_parse_scheme(uri.c_str()));
  if (scheme == nullptr) {
    outcome.errorMessage = "Not a URI: " + uri;
    return outcome;
  }
  // Schemes are case-insensitive, so "HTTPS" becomes "https" before both the refusals and the
  // handler lookup.
  GText lower(g_ascii_strdown(scheme.get(), -1));
  const std::string name = textOrEmpty(lower.get());
  // Files, web pages and inline data are never opened for a caller: only
  // an application that registered the scheme gets the URI.
  if (name == "file" || name == "http" || name == "https" || name == "data") {
    outcome.errorMessage = "Not opened: a " + name + ": URI";
    return outcome;
  }
  const std::optional<std::string> entry = DefaultApplicationForURIScheme(name);
  if (!entry) {
    outcome.errorMessage = "No application handles " + name + ": URIs";
    return outcome;
  }
  // The URI goes on exactly as given; only the scheme used for the lookup was lowercased.
  return LaunchDesktopEntryWithURIs(*entry, {uri});
}

// Asks a running file manager to show the item, and otherwise opens the parent folder. The D-Bus
// call blocks for up to five seconds.
bool RevealInFileManager(const std::string &path) {
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return false;
  GError *error = nullptr;
  GDBusConnection *bus = gio->busGetSync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus != nullptr) {
    const std::string uri = FileURIForPath(path);
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri.c_str());
    // g_variant_new consumes the builder, and the call takes over the floating tuple, so neither
    // is released here. With auto-start off, a service that is not running gives a null reply and
    // control reaches the folder fallback.
    GVariant *reply = gio->dbusConnectionCallSync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    gio->objectUnref(bus);
    if (reply != nullptr) {
      g_variant_unref(reply);
      return true;
    }
  } else if (error != nullptr) {
    g_error_free(error);
  }
  // No file manager service: the folder opens instead.
  GObjectPtr<GFile> file(gio->fileNewForPath(path.c_str()));
  GObjectPtr<GFile> folder(gio->fileGetParent(file.get()));
  // The root directory has no parent, so there is no folder to open.
  if (!folder) return false;
  GText folderURI(gio->fileGetUri(folder.get()));
  return gio->appInfoLaunchDefaultForUri(folderURI.get(), nullptr, nullptr) != FALSE;
}

std::optional<std::string> ContentTypeOfFile(const std::string &path) {
  // Enough of the start of the file for the magic rules of the types the
  // applications open.
  constexpr size_t kSniffBytes = 16 * 1024;
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return std::nullopt;
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::nullopt;
  std::string head(kSniffBytes, '\0');
  // A file shorter than the buffer gives a smaller count, and only that many bytes are passed on:
  // 300 bytes read means the zero padding after them is not examined.
  const size_t count = std::fread(head.data(), 1, head.size(), file.get());
  // fread also stops short at the end of a file, so only ferror tells a failed read, such as one
  // on a directory, from a small file.
  if (std::ferror(file.get())) return std::nullopt;
  gboolean uncertain = FALSE;
  GText type(gio->contentTypeGuess(path.c_str(), reinterpret_cast<const guchar *>(head.data()),
                                   count, &uncertain));
  if (type == nullptr) return std::nullopt;
  return std::string(type.get());
}

std::optional<std::string> DefaultApplicationForContentType(const std::string &contentType) {
  if (contentType.empty()) return std::nullopt;
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return std::nullopt;
  // FALSE also accepts applications that take only local files and not URIs.
  GObjectPtr<GAppInfo> info(gio->appInfoGetDefaultForType(contentType.c_str(), FALSE));
  return desktopEntryFile(*gio, info.get());
}

// The file must be readable, since its type comes from its content as well as its name.
std::optional<std::string> DefaultApplicationForFile(const std::string &path) {
  std::optional<std::string> type = ContentTypeOfFile(path);
  if (!type) return std::nullopt;
  return DefaultApplicationForContentType(*type);
}

std::string FileURIForPath(const std::string &path) {
  const GioFunctions *gio = Gio();
  if (gio == nullptr) return std::string();
  GObjectPtr<GFile> file(gio->fileNewForPath(path.c_str()));
  GText uri(gio->fileGetUri(file.get()));
  return textOrEmpty(uri.get());
}

std::string DescribeLaunch(const std::string &entryPath,
                           const std::vector<std::string> &filePaths) {
  std::optional<DesktopEntry> entry = ReadDesktopEntry(entryPath);
  std::string text = entry ? entry->id : baseName(entryPath);
  for (const std::string &filePath : filePaths) text += " " + FileURIForPath(filePath);
  return text;
}

bool MoveToTrash(const std::string &path, std::string *error) {
  const GioFunctions *gio = Gio(error);
  if (gio == nullptr) return false;
  GObjectPtr<GFile> file(gio->fileNewForPath(path.c_str()));
  GError *failure = nullptr;
  const bool moved = gio->fileTrash(file.get(), nullptr, &failure) != FALSE;
  // error is optional, and the message is copied before the GError that owns it is freed.
  if (!moved && error != nullptr) {
    *error = failure != nullptr && failure->message != nullptr ? failure->message : "no trash";
  }
  if (failure != nullptr) g_error_free(failure);
  return moved;
}

}  // namespace ardix::platform
