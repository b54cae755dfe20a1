#pragma once

// The file manager the engine's paths talk to: existence, attributes, the
// user's lock flag, removal, folder creation and listing, and the user's
// special folders. Paths are UTF-8 POSIX paths.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ardix::platform {

enum class FileType { regular, directory, symbolicLink, other };

struct FileAttributes {
  FileType type = FileType::other;
  uint64_t size = 0;
  // The item's inode number.
  uint64_t fileNumber = 0;
  // The user's lock (the file system's immutable flag).
  bool immutable = false;
  // Whole seconds since 1970-01-01 00:00:00 UTC, cut toward zero; empty when
  // the file system does not keep the date.
  std::optional<int64_t> creationSeconds;
  std::optional<int64_t> modificationSeconds;
};

// True when an item exists at the path; symbolic links are followed.
bool ItemExists(const std::string &path);
// As itemExists; *isDirectory tells whether the item is a folder.
bool ItemExists(const std::string &path, bool *isDirectory);

// What one look at the path tells, symbolic links followed: whether an item
// exists there and, for a regular file, its size.
struct ItemLook {
  bool exists = false;
  std::optional<uint64_t> regularFileSize;
  // A regular file's identity: what tells one state of the file from
  // another.
  struct Identity {
    uint64_t device = 0;
    uint64_t fileNumber = 0;
    int64_t size = 0;
    int64_t modificationSeconds = 0;
    int64_t modificationNanoseconds = 0;
  };
  std::optional<Identity> regularFileIdentity;
};
ItemLook LookAtItem(const std::string &path);

// The attributes of the item itself (a symbolic link is not followed); empty
// when they cannot be read.
std::optional<FileAttributes> ItemAttributes(const std::string &path);

// Sets or clears the user's lock; false when the file system refuses.
bool SetItemImmutable(const std::string &path, bool immutable);

// Removes the item, a folder with its contents; false on any failure.
bool RemoveItem(const std::string &path);

// Creates the folder and its missing parents; an existing folder is success.
// 0, or the error number of the failure.
int CreateDirectories(const std::string &path);

// The names in the folder, without "." and ".."; empty when it cannot be
// listed.
std::optional<std::vector<std::string>> DirectoryEntries(const std::string &path);
// The same names, unordered, added to *names, read in one pass without
// looking at the items (much faster for a large folder); false when the
// folder cannot be listed (in full).
bool AddDirectoryEntries(const std::string &path, std::unordered_set<std::string> *names);

enum class FileCopyResult { copied, sourceUnfit, failed, targetExists };

// Copies the regular file at from, when it holds exactly size bytes, to a
// file at to, created or replaced (as fopen's "wb" does), within the kernel
// where it can. sourceUnfit (nothing written) when from cannot be opened or
// is not such a file; failed when to could not be written in full. With
// replace false the file at to is only ever created, exclusively:
// targetExists (nothing written) when an item has that name, and a file
// left unfinished is removed.
FileCopyResult CopyFileOfSize(const std::string &from, uint64_t size, const std::string &to,
                              bool replace = true);

// A file this process created under a name no item had (see CreateNewFile),
// written through the descriptor of that creation, never reopened by its
// name: an item put under the name meanwhile (a symbolic link) is never
// written through. A file not finished whole is removed when let go.
class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile &) = delete;
  NewFile &operator=(const NewFile &) = delete;
  ~NewFile() { discard(); }
  bool isOpen() const { return descriptor_ >= 0; }
  // Appends the bytes whole; false (and every later write false) on failure.
  bool write(const uint8_t *bytes, size_t size);
  // Appends the whole regular file at from, when it holds exactly size bytes
  // (as CopyFileOfSize copies): copied; sourceUnfit, nothing written, when
  // from cannot be opened or is not such a file; failed, as a failed write,
  // when the bytes could not be written.
  FileCopyResult copyFrom(const std::string &from, uint64_t size);
  // Empties the file, to be written again from its start, and forgets an
  // earlier failed write; false when it cannot be emptied.
  bool restart();
  // Closes the file: 0 when every write succeeded and it closed, else the
  // error number, the file then removed.
  int finish();
  // Closes and removes the file.
  void discard();

 private:
  friend int CreateNewFile(const std::string &, NewFile *);
  int descriptor_ = -1;
  int error_ = 0;
  std::string path_;
  // The file's identity, so that removal leaves an item another program
  // put under the name since.
  uint64_t device_ = 0;
  uint64_t fileNumber_ = 0;
};

// Creates the file at path only when no item has that name (a symbolic
// link counts, also one that leads nowhere), with the permissions fopen's
// "wb" gives a new file; *file holds it. 0, EEXIST when the name is taken,
// or another error number (*file then holds nothing).
int CreateNewFile(const std::string &path, NewFile *file);

// CreateNewFile with the bytes written and the file finished: 0, EEXIST,
// or another error number (nothing is left then).
int WriteNewFile(const std::string &path, const uint8_t *bytes, size_t size);

// Writes the bytes to a new file of a hidden, unused name in the folder,
// with the permissions fopen's "wb" gives a new file; its path, or nothing
// when it could not be written in full (nothing is left then; *error, when
// given, is the error number). Safe on several threads at once.
std::optional<std::string> WriteScratchFile(const std::string &folder, const uint8_t *bytes,
                                            size_t size, int *error = nullptr);

// Gives the file at from the name to (an item there is replaced) on the
// same file system; false when it cannot, from is then left as it was.
bool RenameItem(const std::string &from, const std::string &to);

// Gives the item at from the name to only when no item has that name (a
// symbolic link counts, also one that leads nowhere), in one step: rename
// without replacing, or where the file system lacks that, a second link
// made exclusively and the first one removed. 0, EEXIST when the name is
// taken, or another error number; from stays as it was unless 0.
int RenameItemNoReplace(const std::string &from, const std::string &to);

// path with "_" and the number before its extension: "report.idml" and 2
// give "report_2.idml", "Pages" gives "Pages_2".
std::string NumberedPath(const std::string &path, unsigned long number);

// Creates the folder at path, or when an item has that name the first free
// of NumberedPath's names, exclusively: when another process takes a name
// first, the next number is tried. The folder made, or none when none can
// be made.
// Numbers stop at 100,000: past that the folder is full of such names (or
// something keeps taking them), and the caller is told instead of trying on
// for ever.
std::optional<std::string> CreateUniqueFolder(const std::string &path);

// Gives the item at from the name path, or when an item has that name the
// first free of NumberedPath's names, never replacing anything (past a few
// taken names the folder is listed once, as with FolderNames below). The name
// given, or nothing (*error, when given, the error number; from is then
// left as it was).
std::optional<std::string> RenameItemToFreeName(const std::string &from, const std::string &path,
                                                int *error = nullptr);

// What a writer of several files into one folder knows of the names there,
// so that finding a free numbered name does not ask the file system about
// every name before it: the folder is listed once, when a few names have
// been found taken there (a folder of many files where names seldom meet
// is never read whole), and a listed name is passed by without being
// tried.
// Names are still taken in one exclusive step, so one another program
// takes after the listing is found taken then, noted, and passed by. Not
// safe on several threads at once.
class FolderNames {
 public:
  // Whether name, in folder, is known to be taken (listed or noted).
  bool knownTaken(const std::string &folder, const std::string &name) const;
  // Notes that an item was found to have the name in folder; after a few
  // such notes the folder is listed (what was known of another folder is
  // dropped).
  void noteTaken(const std::string &folder, const std::string &name);
  // Notes a name the writer gave an item in folder, where it is listed.
  void noteGiven(const std::string &folder, const std::string &name);
  // The number below which every numbered name of path is known taken
  // (known names are only ever added, so it only grows); 0 when none is
  // known.
  unsigned long firstNumberToTry(const std::string &path) const;
  void noteFirstNumberToTry(const std::string &path, unsigned long number);

 private:
  std::string folder_;
  int takenBeforeListing_ = 0;
  bool listed_ = false;
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, unsigned long> firstNumbers_;
};

// RenameItemToFreeName, passing by the names known taken and noting those
// it finds taken or gives.
std::optional<std::string> RenameItemToFreeName(const std::string &from, const std::string &path,
                                                FolderNames *names, int *error = nullptr);

// Whether the file system that holds the path (or its nearest existing
// folder) has no room left for the caller: no free blocks or no free file
// entries.
bool FileSystemIsFull(const std::string &path);

// A writer's hold on a folder (see LockFolderForWriting); let go when the
// object goes.
class FolderWriteLock {
 public:
  FolderWriteLock() = default;
  FolderWriteLock(const FolderWriteLock &) = delete;
  FolderWriteLock &operator=(const FolderWriteLock &) = delete;
  FolderWriteLock(FolderWriteLock &&other) noexcept;
  FolderWriteLock &operator=(FolderWriteLock &&other) noexcept;
  ~FolderWriteLock();
  // Whether a lock is held (false where none could be made).
  bool held() const { return descriptor_ >= 0; }

 private:
  friend bool LockFolderForWriting(const std::string &, const std::function<bool()> &,
                                   FolderWriteLock *);
  void release();
  int descriptor_ = -1;
  std::string path_;  // the lock file, removed when the lock is let go
};

// Waits until the caller holds the one writer's lock of the folder, which
// every process and thread of the user takes before writing into it. The
// folder need not exist; it is named by its absolute path with symbolic
// links resolved as far as it exists. The locks are files of the user's
// runtime folder, keyed by that path, and leave nothing in the folder; a
// lock file is removed when its lock is let go.
// stop, asked about every 50 ms while another writer holds the folder, ends
// the wait: false. Where no lock file can be made, *lock holds nothing and
// the answer is true: the caller writes unguarded.
bool LockFolderForWriting(const std::string &folder, const std::function<bool()> &stop,
                          FolderWriteLock *lock);

// The user's documents folder and the folder for per-user application data
// (the data home of the XDG base directories); empty when the user has no
// home folder.
std::optional<std::string> UserDocumentsFolder();
std::optional<std::string> UserLibraryFolder();

}  // namespace ardix::platform
