#include "platform/PreferencesStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unicode/unistr.h>
#include <nlohmann/json.hpp>

namespace ardix::platform {
namespace {

using Json = nlohmann::json;

// Identity of one version of a store file: a replaced file has a new inode,
// an edited one a new time or size.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  off_t size = 0;

  bool operator==(const FileStamp &) const = default;
};

struct CachedDocument {
  FileStamp stamp;
  Json document = Json::object();
};

std::mutex cacheMutex;
std::map<std::string, CachedDocument> cache;

// Closes a descriptor when the scope ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

std::string configurationDirectory() {
  // Relative paths in these variables are invalid by the XDG rules.
  const char *configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') return configHome;
  const char *home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd *result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
      result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return std::string(result->pw_dir) + "/.config";
  }
  return {};
}

bool isUsableDomain(std::string_view domain) {
  return !domain.empty() && domain != "." && domain != ".." &&
         domain.find('/') == std::string_view::npos && domain.find('\0') == std::string_view::npos;
}

FileStamp stampOf(const std::string &path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  return {true,
          status.st_dev,
          status.st_ino,
          static_cast<int64_t>(status.st_mtim.tv_sec),
          static_cast<int64_t>(status.st_mtim.tv_nsec),
          status.st_size};
}

bool readWholeFile(int descriptor, std::string *text) {
  char block[65536];
  for (;;) {
    ssize_t count = read(descriptor, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    text->append(block, static_cast<size_t>(count));
  }
}

bool writeWholeBuffer(int descriptor, const std::string &text) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t count = write(descriptor, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

// The document in the file; an absent, unreadable or malformed file, or one
// whose top level is not an object, reads as an empty document. `unreadable`
// tells whether a file was there but held no document (an empty file is an
// empty document).
Json loadDocument(const std::string &path, bool *unreadable = nullptr) {
  if (unreadable != nullptr) *unreadable = false;
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (unreadable != nullptr) *unreadable = errno != ENOENT;
    return Json::object();
  }
  std::string text;
  if (!readWholeFile(file.get(), &text)) {
    if (unreadable != nullptr) *unreadable = true;
    return Json::object();
  }
  if (text.empty()) return Json::object();
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) {
    if (unreadable != nullptr) *unreadable = true;
    return Json::object();
  }
  return document;
}

// Renames an unreadable store file to the first free
// "<file>.unreadable[-N]" name. Called with the write lock held.
bool moveAside(const std::string &path) {
  std::string target = path + ".unreadable";
  for (int number = 1; stampOf(target).exists; ++number) {
    if (number > 10000) return false;
    target = path + ".unreadable-" + std::to_string(number);
  }
  return rename(path.c_str(), target.c_str()) == 0;
}

// The store files this thread looked at since its outermost
// PreferencesReadTogether began; empty outside one.
thread_local int readingTogether = 0;
thread_local std::vector<std::string> lookedAtTogether;
// The store file of each domain read since the outermost
// PreferencesReadTogether began: finding it reads the environment.
thread_local std::vector<std::pair<std::string, std::string>> pathsTogether;

// The cached document of `path`, reloaded when the file changed. Called
// with cacheMutex held.
const CachedDocument &freshDocument(const std::string &path) {
  CachedDocument &entry = cache[path];
  FileStamp stamp = stampOf(path);
  if (stamp != entry.stamp || !stamp.exists) {
    entry.document = stamp.exists ? loadDocument(path) : Json::object();
    entry.stamp = stamp;
  }
  return entry;
}

// The cached document of `path`, reloaded when the file changed. Inside a
// PreferencesReadTogether the file is looked at once: later reads take the
// copy that look gave, unless the copy was dropped meanwhile. Called with
// cacheMutex held.
const Json &currentDocument(const std::string &path) {
  if (readingTogether > 0) {
    const auto kept = cache.find(path);
    if (kept != cache.end() && std::find(lookedAtTogether.begin(), lookedAtTogether.end(), path) !=
                                   lookedAtTogether.end()) {
      return kept->second.document;
    }
    lookedAtTogether.push_back(path);
  }
  return freshDocument(path).document;
}

// True when `stored` and `value` are written alike in the file: a whole
// number read back (unsigned) matches the same number given signed, while 3
// and 3.0 differ, their types being kept.
bool sameStoredText(const Json &stored, const Json &value) {
  constexpr auto replace = Json::error_handler_t::replace;
  return stored.dump(-1, ' ', false, replace) == value.dump(-1, ' ', false, replace);
}

// True when the store file as it is now holds `value` under `key`, so that
// storing it again would write the same document. Looks at the file itself,
// never at a copy kept for values read together. Without the write lock this
// is sound: files are only ever replaced whole, and a writer holding the
// lock starts from the version seen here or a later one, so the value stays
// as if it had been written at this moment.
bool alreadyStored(const std::string &path, const std::string &key, const Json &value) {
  std::lock_guard lock(cacheMutex);
  const CachedDocument &entry = freshDocument(path);
  if (!entry.stamp.exists) return false;
  const auto found = entry.document.find(key);
  return found != entry.document.end() && sameStoredText(*found, value);
}

std::u16string utf16FromUTF8(const std::string &text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  return std::u16string(unicode.getBuffer(), static_cast<size_t>(unicode.length()));
}

std::optional<std::string> decimalText(const Json &value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return std::string(value.get<bool>() ? "1" : "0");
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) {
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits, value.get<double>(),
                                std::chars_format::fixed);
    if (result.ec != std::errc()) return value.dump();
    return std::string(digits, result.ptr);
  }
  return std::nullopt;
}

std::optional<PreferenceValue> typedValue(const Json &value) {
  if (value.is_boolean()) return PreferenceValue(value.get<bool>());
  // Unsigned numbers count as integers too: test them first.
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number <= static_cast<uint64_t>(INT64_MAX)) {
      return PreferenceValue(static_cast<int64_t>(number));
    }
    return PreferenceValue(static_cast<double>(number));
  }
  if (value.is_number_integer()) return PreferenceValue(value.get<int64_t>());
  if (value.is_number_float()) return PreferenceValue(value.get<double>());
  if (value.is_string()) return PreferenceValue(value.get<std::string>());
  return std::nullopt;
}

Json jsonValue(const PreferenceValue &value) {
  return std::visit([](const auto &held) { return Json(held); }, value);
}

// Writes `text` beside `path` and renames it over `path`.
bool replaceFile(const std::string &path, const std::string &text) {
  std::string temporaryPath = path + ".XXXXXX";
  int descriptor = mkostemp(temporaryPath.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  FileDescriptor file(descriptor);
  bool written =
      fchmod(file.get(), 0600) == 0 && writeWholeBuffer(file.get(), text) && fsync(file.get()) == 0;
  if (!written || rename(temporaryPath.c_str(), path.c_str()) != 0) {
    unlink(temporaryPath.c_str());
    return false;
  }
  return true;
}

// Makes the folder and any missing parents, readable by the user only.
bool makeDirectories(const std::string &path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

PreferencesReadTogether::PreferencesReadTogether() { ++readingTogether; }

PreferencesReadTogether::~PreferencesReadTogether() {
  if (--readingTogether > 0) return;
  lookedAtTogether.clear();
  pathsTogether.clear();
}

std::string PreferencesFilePath(std::string_view domain) {
  if (!isUsableDomain(domain)) return {};
  std::string directory = configurationDirectory();
  if (directory.empty()) return {};
  return directory + "/ardix/" + std::string(domain) + ".json";
}

namespace {

// PreferencesFilePath, found once per domain for the values read together.
// The store file of the domain: the one found earlier inside a
// PreferencesReadTogether, else made in `made`. Valid until the thread's
// next call.
const std::string &storeFileOf(std::string_view domain, std::string *made) {
  if (readingTogether == 0) return *made = PreferencesFilePath(domain);
  for (const auto &[known, path] : pathsTogether) {
    if (known == domain) return path;
  }
  return pathsTogether.emplace_back(domain, PreferencesFilePath(domain)).second;
}

}  // namespace

std::optional<std::u16string> CopyPreferenceValue(std::string_view key, std::string_view domain) {
  std::string made;
  const std::string &path = storeFileOf(domain, &made);
  if (path.empty()) return std::nullopt;
  std::lock_guard lock(cacheMutex);
  const Json &document = currentDocument(path);
  auto found = document.find(key);
  if (found == document.end()) return std::nullopt;
  std::optional<std::string> text = decimalText(*found);
  if (!text) return std::nullopt;
  return utf16FromUTF8(*text);
}

namespace {

// Runs `change` on the file's current document under the write lock and
// writes the result; an unreadable file is first renamed aside. A change
// that returns false leaves the file as it is. With `removeFile`, an empty
// result removes the file instead. `afterwards`, when given, runs still under
// the lock once the document is as the change wants it, and its answer is
// the result.
bool updateDocument(std::string_view domain, const std::function<bool(Json &)> &change,
                    bool removeFile = false, const std::function<bool()> &afterwards = {}) {
  std::string path = PreferencesFilePath(domain);
  if (path.empty()) return false;
  if (!makeDirectories(path.substr(0, path.rfind('/')))) return false;

  std::lock_guard lock(cacheMutex);
  FileDescriptor lockFile(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lockFile.get() < 0) return false;
  int locked;
  do {
    locked = flock(lockFile.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return false;

  // Another process may have written since our last read: start from the file.
  bool unreadable = false;
  Json document = loadDocument(path, &unreadable);
  if (!change(document)) return afterwards ? afterwards() : true;
  if (unreadable && !moveAside(path)) return false;
  CachedDocument &entry = cache[path];
  if (removeFile && document.empty()) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    entry.document = Json::object();
    entry.stamp = stampOf(path);
    return true;
  }
  std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  if (!replaceFile(path, text)) return false;
  entry.document = Json::parse(text, nullptr, false);
  entry.stamp = stampOf(path);
  return afterwards ? afterwards() : true;  // the lock is released when lockFile closes
}

// Stores `value` under `key`; a value the file already holds under that key
// leaves the file as it is (no lock, rewrite or flush for the same content).
bool storeValue(std::string_view domain, std::string_view key, const Json &value) {
  const std::string path = PreferencesFilePath(domain);
  if (path.empty()) return false;
  const std::string name(key);
  if (alreadyStored(path, name, value)) return true;
  return updateDocument(domain, [&](Json &document) {
    Json &slot = document[name];
    if (sameStoredText(slot, value)) return false;
    slot = value;
    return true;
  });
}

}  // namespace

bool SetPreferenceValue(std::string_view key, std::string_view value, std::string_view domain) {
  return storeValue(domain, key, Json(std::string(value)));
}

std::optional<PreferenceValue> CopyPreferenceTypedValue(std::string_view key,
                                                        std::string_view domain) {
  std::string path = PreferencesFilePath(domain);
  if (path.empty()) return std::nullopt;
  std::lock_guard lock(cacheMutex);
  const Json &document = currentDocument(path);
  auto found = document.find(key);
  if (found == document.end()) return std::nullopt;
  return typedValue(*found);
}

bool SetPreferenceTypedValue(std::string_view key, const PreferenceValue &value,
                             std::string_view domain) {
  if (const double *real = std::get_if<double>(&value); real != nullptr && !std::isfinite(*real)) {
    return false;
  }
  return storeValue(domain, key, jsonValue(value));
}

bool RemovePreferenceValue(std::string_view key, std::string_view domain) {
  return updateDocument(domain,
                        [&](Json &document) { return document.erase(std::string(key)) > 0; });
}

bool RemovePreferenceDomain(std::string_view domain) {
  return updateDocument(
      domain,
      [](Json &document) {
        document = Json::object();
        return true;
      },
      /*removeFile=*/true);
}

bool SynchronizePreferences(std::string_view domain) {
  std::string path = PreferencesFilePath(domain);
  if (path.empty()) return false;
  std::lock_guard lock(cacheMutex);
  cache.erase(path);
  return true;
}

bool ImportPreferenceDomain(std::string_view formerDomain, std::string_view domain) {
  const std::string formerPath = PreferencesFilePath(formerDomain);
  const std::string path = PreferencesFilePath(domain);
  if (formerPath.empty() || path.empty()) return false;
  if (formerPath == path) return true;
  const std::string markerPath = formerPath + ".copied-to-" + std::string(domain);
  // Most users never had the former file: asked first, it settles the
  // question with one look.
  if (!stampOf(formerPath).exists || stampOf(markerPath).exists) return true;

  bool formerReadable = true;
  bool importing = false;
  const bool done = updateDocument(
      domain,
      [&](Json &document) {
        // Checked again under the lock: another process may have copied.
        if (stampOf(markerPath).exists) return false;
        bool unreadable = false;
        Json former = loadDocument(formerPath, &unreadable);
        if (unreadable) {
          formerReadable = false;
          return false;
        }
        importing = true;
        bool changed = false;
        for (auto item = former.begin(); item != former.end(); ++item) {
          if (document.contains(item.key())) continue;
          document[item.key()] = item.value();
          changed = true;
        }
        return changed;
      },
      /*removeFile=*/false,
      [&] {
        if (!importing) return true;
        FileDescriptor marker(
            open(markerPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        return marker.get() >= 0 || errno == EEXIST;
      });
  return done && formerReadable;
}

}  // namespace ardix::platform
