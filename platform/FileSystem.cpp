#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace ardix::platform {
namespace {

// Seconds of a time stamp, cut toward zero.
int64_t wholeSeconds(int64_t seconds, uint32_t nanoseconds) {
  return (seconds < 0 && nanoseconds > 0) ? seconds + 1 : seconds;
}

FileType typeOfMode(uint32_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISLNK(mode)) return FileType::symbolicLink;
  return FileType::other;
}

// Opens a regular file or folder just to ask for or change its flags; other
// kinds of item (devices, pipes, links) are never opened.
int openForFlags(const std::string &path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
}

bool readImmutableFlag(const std::string &path) {
  int descriptor = openForFlags(path);
  if (descriptor < 0) return false;
  int flags = 0;
  bool immutable =
      ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0;
  close(descriptor);
  return immutable;
}

std::optional<std::string> homeFolder() {
  const char *home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home);
  passwd entry{};
  passwd *result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return std::string(result->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

bool ItemExists(const std::string &path) {
  struct stat information {};
  return !path.empty() && stat(path.c_str(), &information) == 0;
}

bool ItemExists(const std::string &path, bool *isDirectory) {
  struct stat information {};
  bool exists = !path.empty() && stat(path.c_str(), &information) == 0;
  if (isDirectory != nullptr) *isDirectory = exists && S_ISDIR(information.st_mode);
  return exists;
}

ItemLook LookAtItem(const std::string &path) {
  struct stat information {};
  ItemLook look;
  if (path.empty() || stat(path.c_str(), &information) != 0) return look;
  look.exists = true;
  if (S_ISREG(information.st_mode)) {
    look.regularFileSize = static_cast<uint64_t>(information.st_size);
    look.regularFileIdentity = ItemLook::Identity{
        static_cast<uint64_t>(information.st_dev), static_cast<uint64_t>(information.st_ino),
        static_cast<int64_t>(information.st_size), static_cast<int64_t>(information.st_mtim.tv_sec),
        static_cast<int64_t>(information.st_mtim.tv_nsec)};
  }
  return look;
}

std::optional<FileAttributes> ItemAttributes(const std::string &path) {
  struct statx information {};
  if (path.empty() ||
      statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_SIZE | STATX_INO | STATX_MTIME | STATX_BTIME, &information) != 0) {
    return std::nullopt;
  }
  FileAttributes attributes;
  attributes.type = typeOfMode(information.stx_mode);
  attributes.size = information.stx_size;
  attributes.fileNumber = information.stx_ino;
  if (information.stx_mask & STATX_MTIME) {
    attributes.modificationSeconds =
        wholeSeconds(information.stx_mtime.tv_sec, information.stx_mtime.tv_nsec);
  }
  if (information.stx_mask & STATX_BTIME) {
    attributes.creationSeconds =
        wholeSeconds(information.stx_btime.tv_sec, information.stx_btime.tv_nsec);
  }
  if (information.stx_attributes_mask & STATX_ATTR_IMMUTABLE) {
    // The file system reports the lock with the other attributes: the
    // item need not be opened for it.
    attributes.immutable = (information.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  } else if (attributes.type == FileType::regular || attributes.type == FileType::directory) {
    attributes.immutable = readImmutableFlag(path);
  }
  return attributes;
}

bool SetItemImmutable(const std::string &path, bool immutable) {
  std::optional<FileAttributes> attributes = ItemAttributes(path);
  if (!attributes ||
      (attributes->type != FileType::regular && attributes->type != FileType::directory)) {
    return false;
  }
  int descriptor = openForFlags(path);
  if (descriptor < 0) return false;
  int flags = 0;
  bool changed = false;
  if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    changed = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(descriptor);
  return changed;
}

bool RemoveItem(const std::string &path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !error;
}

int CreateDirectories(const std::string &path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return error.value();
}

std::optional<std::vector<std::string>> DirectoryEntries(const std::string &path) {
  std::error_code error;
  std::filesystem::directory_iterator iterator(path, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  while (iterator != std::filesystem::directory_iterator()) {
    names.push_back(iterator->path().filename().string());
    iterator.increment(error);
    if (error) return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool AddDirectoryEntries(const std::string &path, std::unordered_set<std::string> *names) {
  DIR *directory = opendir(path.c_str());
  if (directory == nullptr) return false;
  errno = 0;
  while (const dirent *entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace(name);
    errno = 0;
  }
  const bool whole = errno == 0;
  closedir(directory);
  return whole;
}

std::optional<std::string> UserDocumentsFolder() {
  std::optional<std::string> home = homeFolder();
  if (!home) return std::nullopt;
  return *home + "/Documents";
}

std::optional<std::string> UserLibraryFolder() {
  const char *dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome);
  std::optional<std::string> home = homeFolder();
  if (!home) return std::nullopt;
  return *home + "/.local/share";
}

namespace {

// Writes all size bytes to out, again after an interrupted or partial write.
bool WriteAll(int out, const char *bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t written = write(out, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Copies what is left of in to out through a buffer.
bool CopyByReading(int in, int out, uint64_t remaining) {
  std::vector<char> buffer(size_t{64} << 10);
  while (remaining > 0) {
    const ssize_t count = read(in, buffer.data(), std::min<uint64_t>(buffer.size(), remaining));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(count))) return false;
    remaining -= static_cast<uint64_t>(count);
  }
  return true;
}

// Copies size bytes of in, from its start, to out at out's position, within
// the kernel where it can; true when all of them were written.
bool CopyBytesOfFile(int in, int out, uint64_t size) {
  uint64_t remaining = size;
  loff_t offset = 0;
  while (remaining > 0) {
    const ssize_t count = copy_file_range(in, &offset, out, nullptr, remaining, 0);
    if (count > 0) {
      remaining -= static_cast<uint64_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // Kernels and file systems without the call (or across devices) get
    // the plain copy from where it stopped.
    return count < 0 &&
           (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EPERM) &&
           lseek(in, offset, SEEK_SET) == offset && CopyByReading(in, out, remaining);
  }
  return true;
}

// The regular file at from opened for reading, when it holds exactly size
// bytes; -1 otherwise.
int OpenFileOfSize(const std::string &from, uint64_t size) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat status {};
  if (fstat(in, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<uint64_t>(status.st_size) != size) {
    close(in);
    return -1;
  }
  return in;
}

}  // namespace

FileCopyResult CopyFileOfSize(const std::string &from, uint64_t size, const std::string &to,
                              bool replace) {
  const int in = OpenFileOfSize(from, size);
  if (in < 0) return FileCopyResult::sourceUnfit;
  const int out =
      open(to.c_str(), O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL) | O_CLOEXEC, 0666);
  if (out < 0) {
    const bool taken = !replace && errno == EEXIST;
    close(in);
    return taken ? FileCopyResult::targetExists : FileCopyResult::failed;
  }
  bool copied = CopyBytesOfFile(in, out, size);
  close(in);
  if (close(out) != 0) copied = false;
  // A file made here that did not get its bytes does not stay to hold the
  // name.
  if (!copied && !replace) unlink(to.c_str());
  return copied ? FileCopyResult::copied : FileCopyResult::failed;
}

int CreateNewFile(const std::string &path, NewFile *file) {
  file->discard();
  // O_EXCL fails on any item of the name, a symbolic link included;
  // O_NOFOLLOW says so again for systems that would follow one.
  const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) return errno;
  // The file's identity is what finish checks before removing a file left
  // unfinished: one that cannot be told is not kept.
  struct stat status {};
  if (fstat(out, &status) != 0) {
    const int error = errno;
    close(out);
    unlink(path.c_str());
    return error != 0 ? error : EIO;
  }
  file->device_ = status.st_dev;
  file->fileNumber_ = status.st_ino;
  file->descriptor_ = out;
  file->error_ = 0;
  file->path_ = path;
  return 0;
}

bool NewFile::write(const uint8_t *bytes, size_t size) {
  if (descriptor_ < 0) return false;
  if (error_ != 0) return false;
  if (size == 0) return true;
  if (bytes == nullptr) {
    error_ = EINVAL;
    return false;
  }
  if (!WriteAll(descriptor_, reinterpret_cast<const char *>(bytes), size)) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

FileCopyResult NewFile::copyFrom(const std::string &from, uint64_t size) {
  if (descriptor_ < 0 || error_ != 0) return FileCopyResult::failed;
  const int in = OpenFileOfSize(from, size);
  if (in < 0) return FileCopyResult::sourceUnfit;
  const bool copied = CopyBytesOfFile(in, descriptor_, size);
  const int error = errno;
  close(in);
  if (copied) return FileCopyResult::copied;
  error_ = error != 0 ? error : EIO;
  return FileCopyResult::failed;
}

bool NewFile::restart() {
  if (descriptor_ < 0) return false;
  if (ftruncate(descriptor_, 0) != 0 || lseek(descriptor_, 0, SEEK_SET) != 0) {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
  }
  error_ = 0;
  return true;
}

int NewFile::finish() {
  if (descriptor_ < 0) return EBADF;
  const int closed = close(descriptor_);
  descriptor_ = -1;
  if (closed != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  const int error = error_;
  if (error != 0) {
    // Closed already: removed by name, only while the name is still ours.
    struct stat status {};
    if (lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ &&
        status.st_ino == fileNumber_) {
      unlink(path_.c_str());
    }
  }
  path_.clear();
  return error;
}

void NewFile::discard() {
  if (descriptor_ < 0) return;
  if (error_ == 0) error_ = ECANCELED;
  finish();
}

int WriteNewFile(const std::string &path, const uint8_t *bytes, size_t size) {
  NewFile file;
  if (const int created = CreateNewFile(path, &file); created != 0) return created;
  file.write(bytes, size);
  return file.finish();
}

std::optional<std::string> WriteScratchFile(const std::string &folder, const uint8_t *bytes,
                                            size_t size, int *error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  static std::atomic<uint64_t> counter{0};
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "/.ardix-%ld-%llu.part", static_cast<long>(getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)));
    std::string path = folder + name;
    // 0666 less the umask, as fopen creates files.
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
      if (errno == EEXIST) continue;
      *error = errno;
      return std::nullopt;
    }
    bool written = WriteAll(out, reinterpret_cast<const char *>(bytes), size);
    if (!written) *error = errno;
    if (close(out) != 0 && written) {
      written = false;
      *error = errno;
    }
    if (written) return path;
    unlink(path.c_str());
    if (*error == 0) *error = EIO;
    return std::nullopt;
  }
  *error = EEXIST;
  return std::nullopt;
}

bool RenameItem(const std::string &from, const std::string &to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

int RenameItemNoReplace(const std::string &from, const std::string &to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system without the flag: link() never replaces either.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

std::string NumberedPath(const std::string &path, unsigned long number) {
  const std::filesystem::path original(path);
  return (original.parent_path() /
          (original.stem().string() + "_" + std::to_string(number) + original.extension().string()))
      .string();
}

std::optional<std::string> CreateUniqueFolder(const std::string &path) {
  for (unsigned long number = 0; number < 100000; ++number) {
    const std::string candidate = number == 0 ? path : NumberedPath(path, number);
    if (mkdir(candidate.c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> RenameItemToFreeName(const std::string &from, const std::string &path,
                                                int *error) {
  // Known for this search only: a folder full of numbered names is listed
  // once rather than tried name by name.
  FolderNames names;
  return RenameItemToFreeName(from, path, &names, error);
}

bool FolderNames::knownTaken(const std::string &folder, const std::string &name) const {
  return folder == folder_ && names_.contains(name);
}

void FolderNames::noteTaken(const std::string &folder, const std::string &name) {
  // Trying a name costs about as much as listing a few hundred: a handful
  // are tried before the folder is read whole.
  constexpr int kTakenBeforeListing = 4;
  if (folder != folder_) {
    folder_ = folder;
    takenBeforeListing_ = 0;
    listed_ = false;
    names_.clear();
    firstNumbers_.clear();
  }
  if (!listed_ && ++takenBeforeListing_ >= kTakenBeforeListing) {
    listed_ = true;
    // A name the listing misses is only tried, as without it.
    AddDirectoryEntries(folder.empty() ? "." : folder, &names_);
  }
  names_.insert(name);
}

void FolderNames::noteGiven(const std::string &folder, const std::string &name) {
  if (folder == folder_) names_.insert(name);
}

unsigned long FolderNames::firstNumberToTry(const std::string &path) const {
  const auto found = firstNumbers_.find(path);
  return found == firstNumbers_.end() ? 0 : found->second;
}

void FolderNames::noteFirstNumberToTry(const std::string &path, unsigned long number) {
  firstNumbers_[path] = number;
}

std::optional<std::string> RenameItemToFreeName(const std::string &from, const std::string &path,
                                                FolderNames *names, int *error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  // As for CreateUniqueFolder: past 100,000 numbered names the folder is
  // full of them (or something keeps taking them), and the caller is told.
  constexpr unsigned long kLastNumber = 100000;
  const std::filesystem::path original(path);
  const std::string folder = original.parent_path().string();
  // NumberedPath's names, made here without its path arithmetic: most are
  // only looked up.
  const std::string stem = original.stem().string();
  const std::string extension = original.extension().string();
  // Names before the first not known taken at the last search stay taken.
  const unsigned long first = names != nullptr ? names->firstNumberToTry(path) : 0;
  for (unsigned long number = first; number <= kLastNumber; ++number) {
    std::string name;
    if (names != nullptr) {
      name = number == 0 ? original.filename().string()
                         : stem + "_" + std::to_string(number) + extension;
      if (names->knownTaken(folder, name)) {
        if (number == names->firstNumberToTry(path)) names->noteFirstNumberToTry(path, number + 1);
        continue;
      }
    }
    const std::string candidate = number == 0 ? path : NumberedPath(path, number);
    *error = RenameItemNoReplace(from, candidate);
    if (names != nullptr && *error == 0) names->noteGiven(folder, name);
    if (names != nullptr && *error == EEXIST) names->noteTaken(folder, name);
    if (*error == 0) return candidate;
    if (*error != EEXIST) return std::nullopt;
  }
  *error = EEXIST;
  return std::nullopt;
}

bool FileSystemIsFull(const std::string &path) {
  std::filesystem::path existing(path);
  std::error_code error;
  while (!existing.empty() && !std::filesystem::exists(existing, error)) {
    if (existing == existing.parent_path()) break;
    existing = existing.parent_path();
  }
  struct statvfs status {};
  if (existing.empty() || statvfs(existing.c_str(), &status) != 0) return false;
  // The superuser may write into the blocks kept back for it.
  const uint64_t blocks = geteuid() == 0 ? status.f_bfree : status.f_bavail;
  const uint64_t entries = geteuid() == 0 ? status.f_ffree : status.f_favail;
  return blocks == 0 || (status.f_files != 0 && entries == 0);
}

namespace {

// The folder of the user's folder locks, made owner-only; none when it
// cannot be made or is not the user's own.
std::optional<std::string> folderLocksFolder() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime != nullptr && runtime[0] == '/' ? runtime : "";
  std::string folder = base.empty() ? "/tmp/ardix-folder-locks-" + std::to_string(getuid())
                                    : base + "/ardix-folder-locks";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != getuid() || (status.st_mode & 0077) != 0) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace

FolderWriteLock::FolderWriteLock(FolderWriteLock &&other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

FolderWriteLock &FolderWriteLock::operator=(FolderWriteLock &&other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

FolderWriteLock::~FolderWriteLock() { release(); }

// The lock file goes while it is still locked: a writer waiting on it finds,
// once it has the lock, that its file is no longer the one the path names
// and opens the path again (see LockFolderForWriting).
void FolderWriteLock::release() {
  if (descriptor_ < 0) return;
  if (!path_.empty()) unlink(path_.c_str());
  close(descriptor_);
  descriptor_ = -1;
  path_.clear();
}

bool LockFolderForWriting(const std::string &folder, const std::function<bool()> &stop,
                          FolderWriteLock *lock) {
  *lock = FolderWriteLock();
  std::error_code error;
  std::filesystem::path named = std::filesystem::weakly_canonical(
      std::filesystem::absolute(std::filesystem::path(folder), error), error);
  if (error) return true;
  std::string key = named.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  const std::optional<std::string> locks = folderLocksFolder();
  if (!locks) return true;
  // FNV-1a of the path names its lock file.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char character : key) {
    hash = (hash ^ static_cast<unsigned char>(character)) * 0x100000001b3ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%016llx.lock", static_cast<unsigned long long>(hash));
  const std::string path = *locks + name;
  for (;;) {
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return true;
    // An open file description of its own: threads of one process wait for
    // each other as processes do.
    bool locked = true;
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        locked = false;
        break;
      }
      if (stop && stop()) {
        close(descriptor);
        return false;
      }
      usleep(50 * 1000);
    }
    if (!locked) {
      close(descriptor);
      return true;
    }
    // The writer before may have removed the file while this one waited on
    // it: only the file the path names now is the folder's lock.
    struct stat held {};
    struct stat named {};
    if (fstat(descriptor, &held) != 0) {
      // Kept, though not known to be the path's file: it is not removed.
      lock->descriptor_ = descriptor;
      return true;
    }
    if (lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      lock->descriptor_ = descriptor;
      lock->path_ = path;
      return true;
    }
    close(descriptor);
  }
}

}  // namespace ardix::platform
