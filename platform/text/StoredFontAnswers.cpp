#include "platform/text/StoredFontAnswers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>

#include "platform/text/FontconfigLibrary.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ardix::platform {
namespace stored_font_answers {

// The identity of one file or folder at the time the answers were made.
struct StampEntry {
  std::string path;
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  bool sameIdentity(const StampEntry &other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
  }
};

}  // namespace stored_font_answers

namespace {

using stored_font_answers::StampEntry;

constexpr char kMagic[8] = {'A', 'R', 'D', 'X', 'F', 'N', 'T', '1'};
// A file larger than this is no file this store wrote.
constexpr size_t kLargestFile = size_t{8} << 20;
// Answers beyond this many are not kept: questions come from documents, and
// a store that grows past it starts again.
constexpr size_t kMostAnswers = 8192;
// How long a running process trusts a stamp it checked: fontconfig's own
// rescan interval.
constexpr auto kRecheckInterval = std::chrono::seconds(30);

StampEntry stampOf(const std::string &path) {
  StampEntry entry;
  entry.path = path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return entry;
  entry.exists = true;
  entry.device = static_cast<uint64_t>(status.st_dev);
  entry.inode = static_cast<uint64_t>(status.st_ino);
  // A folder's size says nothing about its entries; its time does.
  entry.size = S_ISDIR(status.st_mode) ? 0 : static_cast<int64_t>(status.st_size);
  entry.modifiedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
  entry.modifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
  return entry;
}

std::string variable(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

// What fontconfig reads from the environment, and its version: answers
// made under other values are not answers here. The version is the one of
// the headers the program was built with, which a store made by a library of
// that version names alike; the library itself is known by its file, in the
// stamp, since asking it its version would load it in runs that never use it.
std::string environmentSignature() {
  std::string signature = "fontconfig " + std::to_string(FC_VERSION);
  for (const char *name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                           "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "LANG",
                           "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"}) {
    signature += '\0';
    signature += name;
    signature += '=';
    signature += variable(name);
  }
  return signature;
}

// The user's configuration files and font folders fontconfig's default
// configuration reads when they are there: one made later changes the
// answers, so their absence is part of the stamp too.
std::vector<std::string> optionalPaths() {
  std::vector<std::string> paths;
  const std::string home = variable("HOME");
  std::string configHome = variable("XDG_CONFIG_HOME");
  if (configHome.empty() && !home.empty()) configHome = home + "/.config";
  std::string dataHome = variable("XDG_DATA_HOME");
  if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
  if (!configHome.empty()) {
    paths.push_back(configHome + "/fontconfig");
    paths.push_back(configHome + "/fontconfig/conf.d");
    paths.push_back(configHome + "/fontconfig/fonts.conf");
  }
  if (!dataHome.empty()) paths.push_back(dataHome + "/fonts");
  if (!home.empty()) {
    paths.push_back(home + "/.fonts");
    paths.push_back(home + "/.fonts.conf");
    paths.push_back(home + "/.fonts.conf.d");
  }
  const std::string file = variable("FONTCONFIG_FILE");
  if (!file.empty()) paths.push_back(file);
  const std::string folder = variable("FONTCONFIG_PATH");
  paths.push_back(!folder.empty() ? folder : std::string("/etc/fonts"));
  paths.push_back("/etc/fonts/fonts.conf");
  paths.push_back("/etc/fonts/local.conf");
  return paths;
}

void appendList(FcStrList *list, std::vector<std::string> *paths) {
  if (list == nullptr) return;
  while (FcChar8 *entry = FcStrListNext(list)) paths->push_back(reinterpret_cast<char *>(entry));
  FcStrListDone(list);
}

// The stamp of the configuration fontconfig has loaded (loading it when it
// has not), and of the library file that loaded it.
std::vector<StampEntry> stampOfLoadedConfiguration() {
  std::vector<std::string> paths = optionalPaths();
  if (std::optional<std::string> library = FontconfigLibraryFile()) paths.push_back(*library);
  appendList(FcConfigGetConfigFiles(nullptr), &paths);
  appendList(FcConfigGetConfigDirs(nullptr), &paths);
  appendList(FcConfigGetFontDirs(nullptr), &paths);
  std::vector<StampEntry> stamp;
  stamp.reserve(paths.size());
  for (const std::string &path : paths) {
    bool seen = false;
    for (const StampEntry &entry : stamp) seen = seen || entry.path == path;
    if (!seen) stamp.push_back(stampOf(path));
  }
  return stamp;
}

bool stampHolds(const std::vector<StampEntry> &stamp) {
  for (const StampEntry &entry : stamp) {
    if (!stampOf(entry.path).sameIdentity(entry)) return false;
  }
  return !stamp.empty();
}

// The file's fields: numbers in the machine's own order (the file never
// leaves the machine, and one of another order fails its magic), texts as
// a 32-bit length and the bytes.
class Writer {
 public:
  void bytes(const void *data, size_t size) { text_.append(static_cast<const char *>(data), size); }
  template <typename Number>
  void number(Number value) {
    bytes(&value, sizeof value);
  }
  void string(std::string_view value) {
    number(static_cast<uint32_t>(value.size()));
    bytes(value.data(), value.size());
  }
  const std::string &text() const { return text_; }

 private:
  std::string text_;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool bytes(void *data, size_t size) {
    if (failed_ || size > text_.size() - at_) return fail();
    std::memcpy(data, text_.data() + at_, size);
    at_ += size;
    return true;
  }
  template <typename Number>
  bool number(Number *value) {
    return bytes(value, sizeof *value);
  }
  bool string(std::string *value) {
    std::string_view view;
    if (!string(&view)) return false;
    value->assign(view);
    return true;
  }
  // The text in place: valid while the text read from is.
  bool string(std::string_view *value) {
    uint32_t size = 0;
    if (!number(&size) || size > text_.size() - at_) return fail();
    *value = std::string_view(text_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool atEnd() const { return !failed_ && at_ == text_.size(); }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  std::string_view text_;
  size_t at_ = 0;
  bool failed_ = false;
};

// The file's bytes, in a buffer not cleared first: the read fills it.
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  std::string_view text() const { return {data.get(), size}; }
};

bool readWholeFile(const std::string &path, FileBytes *file) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  bool ok = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<uint64_t>(status.st_size) <= kLargestFile;
  if (ok) {
    file->size = static_cast<size_t>(status.st_size);
    file->data.reset(new char[file->size > 0 ? file->size : 1]);
    size_t done = 0;
    while (ok && done < file->size) {
      const ssize_t count = ::read(descriptor, file->data.get() + done, file->size - done);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        ok = false;
        break;
      }
      done += static_cast<size_t>(count);
    }
  }
  ::close(descriptor);
  return ok;
}

// Makes the folder and its missing parents, for the user alone.
bool makeFolders(const std::string &folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool writeThroughTemporary(const std::string &path, const std::string &text) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  if (!makeFolders(path.substr(0, slash))) return false;
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  bool ok = ::fchmod(descriptor, 0600) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) ok = false;
    if (count > 0) done += static_cast<size_t>(count);
  }
  ok = ::close(descriptor) == 0 && ok;
  // Concurrent runs each replace the whole file: one of them wins, and the
  // answers the others learned are learned again later.
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

struct StoredFontAnswers::State {
  std::mutex mutex;
  std::string path;
  std::string environment;
  // Empty while the store holds no stamp: then nothing is found.
  std::vector<StampEntry> stamp;
  // The answers point into the file's text as read, or into the answers
  // learned since: a run reads a few of the hundreds of answers the file
  // holds, so they are not each copied out at the start.
  std::unordered_map<std::string_view, std::string_view> answers;
  // The file's answers as they stand in it, in the order of their
  // questions (the order the store writes them in), found by halving: a
  // run that only asks builds no table of them. Taken into `answers` at the
  // first answer learned; empty while `answers` holds them.
  using Answer = std::pair<std::string_view, std::string_view>;
  std::vector<Answer> orderedAnswers;
  std::unique_ptr<const FileBytes> fileText;
  std::deque<std::pair<std::string, std::string>> learned;
  std::chrono::steady_clock::time_point checkedAt;
  bool dirty = false;
  // Set once a stamp stopped holding in this process: fontconfig answers
  // from then on, and nothing more is stored, since its configuration in
  // memory may be the one from before the change.
  bool stale = false;
  bool loaded = false;
  bool exitHandlerInstalled = false;

  // Reads the file at the first question, not when the store is set up:
  // a run that asks nothing reads nothing.
  void loadOnce() {
    if (loaded) return;
    loaded = true;
    load();
  }

  void load() {
    auto read = std::make_unique<FileBytes>();
    if (!readWholeFile(path, read.get())) return;
    const std::string_view text = read->text();
    Reader reader(text);
    char magic[sizeof kMagic] = {};
    std::string environmentRead;
    uint32_t stampCount = 0;
    if (!reader.bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
        !reader.string(&environmentRead) || environmentRead != environment ||
        !reader.number(&stampCount) || stampCount > text.size())
      return;
    std::vector<StampEntry> stampRead;
    for (uint32_t index = 0; index < stampCount; ++index) {
      StampEntry entry;
      uint8_t exists = 0;
      if (!reader.string(&entry.path) || !reader.number(&exists) || !reader.number(&entry.device) ||
          !reader.number(&entry.inode) || !reader.number(&entry.size) ||
          !reader.number(&entry.modifiedSeconds) || !reader.number(&entry.modifiedNanoseconds))
        return;
      entry.exists = exists != 0;
      stampRead.push_back(std::move(entry));
    }
    uint32_t answerCount = 0;
    if (!reader.number(&answerCount) || answerCount > kMostAnswers) return;
    std::vector<Answer> answersRead;
    answersRead.reserve(answerCount);
    bool ordered = true;
    for (uint32_t index = 0; index < answerCount; ++index) {
      std::string_view question;
      std::string_view answer;
      if (!reader.string(&question) || !reader.string(&answer)) return;
      ordered = ordered && (answersRead.empty() || answersRead.back().first < question);
      answersRead.emplace_back(question, answer);
    }
    if (!reader.atEnd() || !stampHolds(stampRead)) return;
    stamp = std::move(stampRead);
    fileText = std::move(read);
    if (ordered) {
      orderedAnswers = std::move(answersRead);
    } else {
      // A file in another order (or with a question twice, the last
      // answer counting) is looked up through a table, and written again
      // in order when the run ends.
      answers.reserve(answersRead.size());
      for (const auto &[question, answer] : answersRead) answers[question] = answer;
      dirty = true;
    }
    checkedAt = std::chrono::steady_clock::now();
  }

  void clearAnswers() {
    answers.clear();
    orderedAnswers.clear();
    learned.clear();
    fileText.reset();
  }

  std::optional<std::string_view> stored(std::string_view question) const {
    if (!orderedAnswers.empty()) {
      const auto found = std::lower_bound(
          orderedAnswers.begin(), orderedAnswers.end(), question,
          [](const Answer &entry, std::string_view wanted) { return entry.first < wanted; });
      if (found == orderedAnswers.end() || found->first != question) return std::nullopt;
      return found->second;
    }
    const auto found = answers.find(question);
    if (found == answers.end()) return std::nullopt;
    return found->second;
  }

  // The file's answers into the table, before one is changed or added.
  void takeIntoTable() {
    if (orderedAnswers.empty()) return;
    answers.reserve(orderedAnswers.size() + 16);
    for (const auto &[question, answer] : orderedAnswers) answers.emplace(question, answer);
    orderedAnswers.clear();
    orderedAnswers.shrink_to_fit();
  }

  // False (and the answers dropped) once the stamp no longer holds.
  bool holds() {
    if (stamp.empty() || stale) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - checkedAt < kRecheckInterval) return true;
    checkedAt = now;
    if (stampHolds(stamp)) return true;
    stale = true;
    stamp.clear();
    clearAnswers();
    dirty = false;
    return false;
  }

  // The answers in the order of their questions, which lets the next run
  // find them without a table.
  std::string serialized() const {
    std::vector<Answer> inOrder(orderedAnswers);
    if (inOrder.empty()) {
      inOrder.assign(answers.begin(), answers.end());
      std::sort(inOrder.begin(), inOrder.end(),
                [](const Answer &a, const Answer &b) { return a.first < b.first; });
    }
    Writer writer;
    writer.bytes(kMagic, sizeof kMagic);
    writer.string(environment);
    writer.number(static_cast<uint32_t>(stamp.size()));
    for (const StampEntry &entry : stamp) {
      writer.string(entry.path);
      writer.number(static_cast<uint8_t>(entry.exists ? 1 : 0));
      writer.number(entry.device);
      writer.number(entry.inode);
      writer.number(entry.size);
      writer.number(entry.modifiedSeconds);
      writer.number(entry.modifiedNanoseconds);
    }
    writer.number(static_cast<uint32_t>(inOrder.size()));
    for (const auto &[question, answer] : inOrder) {
      writer.string(question);
      writer.string(answer);
    }
    return writer.text();
  }
};

StoredFontAnswers::StoredFontAnswers() : state_(new State()) {}

StoredFontAnswers &StoredFontAnswers::shared() {
  // Never destroyed: the exit handler writes through it.
  static StoredFontAnswers *store = new StoredFontAnswers();
  return *store;
}

void StoredFontAnswers::useFile(const std::string &path) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->path = path;
    state_->environment = environmentSignature();
    state_->stamp.clear();
    state_->clearAnswers();
    state_->dirty = false;
    state_->stale = false;
    state_->loaded = false;
    if (path.empty() || state_->exitHandlerInstalled) return;
    state_->exitHandlerInstalled = true;
  }
  std::atexit([] { shared().save(); });
}

bool StoredFontAnswers::enabled() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return !state_->path.empty();
}

std::optional<std::string> StoredFontAnswers::find(const std::string &question) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->path.empty()) return std::nullopt;
  state_->loadOnce();
  if (!state_->holds()) return std::nullopt;
  const std::optional<std::string_view> answer = state_->stored(question);
  if (!answer) return std::nullopt;
  return std::string(*answer);
}

void StoredFontAnswers::record(const std::string &question, const std::string &answer) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->path.empty()) return;
  state_->loadOnce();
  if (state_->stale) return;
  if (state_->stamp.empty()) {
    state_->stamp = stampOfLoadedConfiguration();
    state_->checkedAt = std::chrono::steady_clock::now();
    state_->clearAnswers();
  }
  const std::optional<std::string_view> known = state_->stored(question);
  if (known && *known == answer) return;
  state_->takeIntoTable();
  if (!known && state_->answers.size() >= kMostAnswers) state_->clearAnswers();
  const auto &[keptQuestion, keptAnswer] = state_->learned.emplace_back(question, answer);
  // emplace leaves an entry already there as it is: the old one goes first.
  state_->answers.erase(keptQuestion);
  state_->answers.emplace(keptQuestion, keptAnswer);
  state_->dirty = true;
}

bool StoredFontAnswers::save() {
  std::string path;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->path.empty() || !state_->dirty || state_->stamp.empty()) return true;
    path = state_->path;
    text = state_->serialized();
    state_->dirty = false;
  }
  return writeThroughTemporary(path, text);
}

void StoredFontAnswers::reset() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->path.clear();
  state_->stamp.clear();
  state_->clearAnswers();
  state_->dirty = false;
  state_->stale = false;
  state_->loaded = false;
}

}  // namespace ardix::platform
