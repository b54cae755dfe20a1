#pragma once

// The file manager the engine's paths talk to: existence, attributes, the
// user's lock flag, removal, folder creation and listing, and the user's
// special folders. Paths are UTF-8 POSIX paths.

#include <cstdint>
#include <optional>
#include <string>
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

enum class FileCopyResult { copied, sourceUnfit, failed };

// Copies the regular file at from, when it holds exactly size bytes, to a
// file at to, created or replaced (as fopen's "wb" does), within the kernel
// where it can. sourceUnfit (nothing written) when from cannot be opened or
// is not such a file; failed when to could not be written in full.
FileCopyResult CopyFileOfSize(const std::string &from, uint64_t size, const std::string &to);

// Writes the bytes to a new file of a hidden, unused name in the folder,
// with the permissions fopen's "wb" gives a new file; its path, or nothing
// when it could not be written in full (nothing is left then). Safe on
// several threads at once.
std::optional<std::string> WriteScratchFile(const std::string &folder, const uint8_t *bytes,
                                            size_t size);

// Gives the file at from the name to (an item there is replaced) on the
// same file system; false when it cannot, from is then left as it was.
bool RenameItem(const std::string &from, const std::string &to);

// The user's documents folder and the folder for per-user application data
// (the data home of the XDG base directories); empty when the user has no
// home folder.
std::optional<std::string> UserDocumentsFolder();
std::optional<std::string> UserLibraryFolder();

}  // namespace ardix::platform
