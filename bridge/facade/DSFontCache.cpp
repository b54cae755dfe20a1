#include "bridge/facade/DSFontCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

#include "engine/foundation/strings/VKPrintableText.h"
#include "platform/text/Font.h"
#include "platform/text/FontDescriptor.h"

namespace {

struct FontCacheObject {
  std::shared_ptr<ardix::platform::Font> font;
  std::optional<timespec> modifiedDate;
};

std::mutex &cacheLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, FontCacheObject> &cache() {
  static std::map<std::string, FontCacheObject> entries;
  return entries;
}

std::mutex &logLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(const std::string &)> &logSink() {
  static std::function<void(const std::string &)> sink;
  return sink;
}

// The modification time of a regular file; none for a missing file or a
// folder.
std::optional<timespec> modificationTime(const std::string &path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return status.st_mtim;
}

bool sameTime(const std::optional<timespec> &a, const std::optional<timespec> &b) {
  if (!a || !b) return !a && !b;
  return a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

}  // namespace

void DSFontLog(const std::string &line) {
  std::lock_guard guard(logLock());
  if (logSink()) {
    logSink()(line);
  } else {
    std::fprintf(stderr, "%s\n", VKPrintableText(line).c_str());
  }
}

void DSSetFontLogSink(std::function<void(const std::string &)> sink) {
  std::lock_guard guard(logLock());
  logSink() = std::move(sink);
}

bool DSFontCache::setFont(std::shared_ptr<ardix::platform::Font> font, const std::string &path) {
  if (path.empty()) return true;
  FontCacheObject entry{std::move(font), modificationTime(path)};
  std::lock_guard guard(cacheLock());
  cache()[path] = std::move(entry);
  return true;
}

std::shared_ptr<ardix::platform::Font> DSFontCache::font(const std::string &path) {
  if (path.empty()) return nullptr;
  const std::optional<timespec> modified = modificationTime(path);
  // A file that is gone (or a folder) is a miss, whatever was cached: a
  // cached answer would report a font whose file was deleted as still found.
  if (!modified) return nullptr;
  {
    std::lock_guard guard(cacheLock());
    auto found = cache().find(path);
    if (found != cache().end() && sameTime(found->second.modifiedDate, modified))
      return found->second.font;
  }
  // A file that cannot be opened is no answer to keep: it may become
  // readable without a new modification time (its permissions change).
  if (::access(path.c_str(), R_OK) != 0) return nullptr;
  // Parsing runs outside the lock, so that a large collection being parsed
  // does not hold up the lookups of other files (documents read on other
  // threads); two threads parsing one file at once store equal answers.
  std::shared_ptr<ardix::platform::Font> font;
  const std::vector<ardix::platform::FontDescriptor> faces =
      ardix::platform::FontDescriptorsForFile(path);
  if (!faces.empty()) font = ardix::platform::Font::FromDescriptor(faces.front());
  setFont(font, path);
  DSFontLog("Font Resolution: Found - " + (font ? font->postScriptName() : std::string("(null)")));
  return font;
}
