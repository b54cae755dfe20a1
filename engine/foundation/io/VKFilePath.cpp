/*
 * Keeps a path as optional UTF-8 text and answers questions about it through the platform's file
 * calls. Each constructor hands its text to one of the setters, which check or convert it, so
 * path_ holds either accepted text or nothing. The queries test path_ first and give their failure
 * value when it is empty. Parent and appended paths are worked out on the text alone by the
 * helpers at the top, without looking at the disk, and come back as new objects.
 */
#include "engine/foundation/io/VKFilePath.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/io/VKFileExtension.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/io/VKPathNames.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUnicode.h"
#include "platform/FileSystem.h"
#include "platform/UTF8.h"

namespace {

constexpr char kFileScheme[] = "file:";
constexpr size_t kFileSchemeLength = 5;
constexpr int32_t kUnknownFolderNumber = 2;

// The UTF-8 form of UTF-16 units, up to the first 0 unit; empty when a unit
// has no UTF-8 form (an unpaired surrogate).
std::optional<std::string> utf8FromUnits(const char16_t *units, int64_t count) {
  std::string text;
  // Null units with a count of 0 make an empty path, while null with a positive count is a
  // failure.
  if (units == nullptr) return count > 0 ? std::nullopt : std::optional<std::string>(text);
  int64_t index = 0;
  while (index < count && units[index] != 0) {
    // The decoder moves index past the one or two units it reads, so the loop has no step of its
    // own.
    const uint32_t character = VKDecodeUTF16Char(units, count, &index);
    char bytes[kVKUTF8MaxCharLength + 1];
    const int length = VKEncodeUTF8Char(character, bytes);
    if (length == 0) return std::nullopt;
    text.append(bytes, static_cast<size_t>(length));
  }
  return text;
}

// The UTF-16 units of valid UTF-8 text.
std::vector<char16_t> unitsFromUTF8(const std::string &text) {
  std::vector<char16_t> units;
  int64_t position = 0;
  const int64_t length = static_cast<int64_t>(text.size());
  while (position < length) {
    char16_t pair[2];
    // The decoder advances position, and a character above U+FFFF comes back as two units, which
    // is why pair has room for both.
    const int count = VKEncodeUTF16Char(VKDecodeUTF8Char(text.c_str(), &position), pair);
    units.insert(units.end(), pair, pair + count);
  }
  return units;
}

// strncmp stops at the terminator, so text shorter than the scheme is not read past its end.
bool hasFileScheme(const char *text) {
  return std::strncmp(text, kFileScheme, kFileSchemeLength) == 0;
}

// The units are bounded by count and not by a 0, so the length is tested before any unit is read.
bool hasFileScheme(const char16_t *units, int64_t count) {
  if (count < static_cast<int64_t>(kFileSchemeLength)) return false;
  for (size_t index = 0; index < kFileSchemeLength; ++index) {
    if (units[index] != static_cast<char16_t>(kFileScheme[index])) return false;
  }
  return true;
}

// The path without trailing slashes, "/" kept.
std::string withoutTrailingSlashes(const std::string &path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

// "/a/b/" gives "b". For "/" the trimmed text is still "/", so the result is empty.
std::string lastComponent(const std::string &path) {
  const std::string trimmed = withoutTrailingSlashes(path);
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string parentOf(const std::string &path) {
  const std::string trimmed = withoutTrailingSlashes(path);
  // A run of slashes before the last component goes with it: in "a//b" the slash is found at 2,
  // steps back to 1, and "a" remains. A run that reaches index 0 gives "/".
  size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return std::string();
  while (slash > 0 && trimmed[slash - 1] == '/') --slash;
  return slash == 0 ? std::string("/") : trimmed.substr(0, slash);
}

// The component follows a "/" unless either side already has one there; an
// empty path gives the component alone.
std::string appendComponent(const std::string &path, const std::string &component) {
  if (path.empty()) return component;
  // Slashes are added but not merged, so "/a/" and "/b" give "/a//b". An empty component still
  // gets its slash: "/a" becomes "/a/".
  const bool needsSlash = path.back() != '/' && !(!component.empty() && component[0] == '/');
  return needsSlash ? path + "/" + component : path + component;
}

// The new stream when its file opened; otherwise null, the stream released.
template <typename Stream>
Stream *openedOrNull(Stream *stream) {
  // A constructor cannot return null, so a failed open is read from the stream's status, where 0
  // means success.
  if (stream->status() == 0) return stream;
  stream->release();
  return nullptr;
}

uint64_t fileTimeOf(const std::optional<int64_t> &seconds) {
  return seconds ? VKFileTimeFromUnixSeconds(*seconds) : 0;
}

}  // namespace

VKFilePath::VKFilePath(const std::string &path, bool isFolder, bool) : isFolder_(isFolder) {
  setStatus(-3);
  setPathString(path);
}

VKFilePath::VKFilePath(const char *path, bool isFolder, bool) : isFolder_(isFolder) {
  setStatus(-3);
  // The null test has to come first, because hasFileScheme passes the pointer to strncmp. A null
  // path goes on to setPathUTF8, which then stores nothing.
  if (path != nullptr && hasFileScheme(path)) path += kFileSchemeLength;
  setPathUTF8(path);
}

VKFilePath::VKFilePath(const VKUniStr1024 *path, bool isFolder, bool) : isFolder_(isFolder) {
  setStatus(-3);
  if (path == nullptr) return;
  // An oversized count is cut to the limit before the units are read.
  const int64_t count = path->count > kVKUniStrMaxLength ? kVKUniStrMaxLength : path->count;
  const int64_t skipped = hasFileScheme(path->units, count) ? kFileSchemeLength : 0;
  // The start and the count move together: "file:/tmp/b.txt" has 15 units, so 5 are skipped and 10
  // are passed on.
  setPathChars(path->units + skipped, count - skipped);
}

VKFilePath::~VKFilePath() { releaseStrings(); }

VKInputStream *VKFilePath::openInputStream() { return openedOrNull(new VKInputStream(this)); }

VKOutputStream *VKFilePath::openOutputStream() { return openedOrNull(new VKOutputStream(this)); }

// Text with a 0 byte inside is refused because UTF8String() hands the path out as a C string,
// which would end there. The old path is dropped first, so refused text leaves no path and not the
// previous one.
void VKFilePath::setPathString(const std::string &path) {
  path_.reset();
  if (ardix::platform::IsValidUTF8(path) && path.find('\0') == std::string::npos) path_ = path;
}

// The argument must not be this object's own UTF8String(), since the reset destroys that text
// before it is read.
void VKFilePath::setPathUTF8(const char *path) {
  path_.reset();
  if (path != nullptr && ardix::platform::IsValidUTF8(path)) path_ = std::string(path);
}

void VKFilePath::setPathChars(const char16_t *units, int64_t count) {
  path_ = utf8FromUnits(units, count);
}

void VKFilePath::releaseStrings() { path_.reset(); }

VKFilePath *VKFilePath::pathByAppendingComponent(const char *component, bool isFolder) const {
  if (!path_ || component == nullptr || !ardix::platform::IsValidUTF8(component)) return nullptr;
  // Passing a std::string picks the constructor that keeps a leading "file:", so an appended path
  // is not stripped again.
  return new VKFilePath(appendComponent(*path_, component), isFolder, false);
}

VKFilePath *VKFilePath::pathByAppendingUniComponent(const char16_t *units, int64_t count,
                                                    bool isFolder) const {
  std::optional<std::string> component = utf8FromUnits(units, count);
  if (!path_ || !component) return nullptr;
  return new VKFilePath(appendComponent(*path_, *component), isFolder, false);
}

VKFilePath *VKFilePath::parentPath(bool isFolder) const {
  if (!path_) return nullptr;
  return new VKFilePath(parentOf(*path_), isFolder, false);
}

const char *VKFilePath::UTF8String() const { return path_ ? path_->c_str() : nullptr; }

bool VKFilePath::exists() const { return path_ && ardix::platform::ItemExists(*path_); }

bool VKFilePath::isDirectory() const {
  bool directory = false;
  // The order of the tests matters: ItemExists fills directory through the pointer, and only then
  // is it read.
  return path_ && ardix::platform::ItemExists(*path_, &directory) && directory;
}

bool VKFilePath::hasExtension(const char *extension) const {
  if (!path_ || extension == nullptr) return false;
  const std::string name = lastComponent(*path_);
  const size_t dot = name.rfind('.');
  // The last dot decides, so "archive.tar.gz" has "gz". A name without a usable dot has the empty
  // extension, which matches an empty argument. Unlike VKGetLowercaseExtension, this sets no limit
  // on the length.
  const std::string own =
      (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot + 1);
  return VKStrCaseCompare(own.c_str(), extension) == 0;
}

uint64_t VKFilePath::fileSize(bool withResourceFork) const {
  if (!path_) return 0;
  std::optional<ardix::platform::FileAttributes> attributes =
      ardix::platform::ItemAttributes(*path_);
  if (!attributes) return 0;
  uint64_t size = attributes->size;
  if (withResourceFork) {
    // A failed lookup of the fork adds nothing and does not fail the call, so a 10-byte file
    // without one still answers 10.
    std::optional<ardix::platform::FileAttributes> fork =
        ardix::platform::ItemAttributes(*path_ + "/rsrc");
    if (fork) size += fork->size;
  }
  return size;
}

uint64_t VKFilePath::creationFileTime() const {
  if (!path_) return 0;
  std::optional<ardix::platform::FileAttributes> attributes =
      ardix::platform::ItemAttributes(*path_);
  return attributes ? fileTimeOf(attributes->creationSeconds) : 0;
}

uint64_t VKFilePath::modificationFileTime() const {
  if (!path_) return 0;
  std::optional<ardix::platform::FileAttributes> attributes =
      ardix::platform::ItemAttributes(*path_);
  return attributes ? fileTimeOf(attributes->modificationSeconds) : 0;
}

int32_t VKFilePath::parentFolderFileNumber() const {
  if (!path_) return kUnknownFolderNumber;
  std::optional<ardix::platform::FileAttributes> attributes =
      ardix::platform::ItemAttributes(parentOf(*path_));
  // The number is narrowed to 32 bits, so a larger file number does not come through whole.
  return attributes ? static_cast<int32_t>(attributes->fileNumber) : kUnknownFolderNumber;
}

int64_t VKFilePath::getCharacters(char16_t *buffer, int64_t maximum) const {
  if (!path_ || buffer == nullptr || maximum <= 0) return 0;
  const std::vector<char16_t> units = unitsFromUTF8(*path_);
  // The limit counts units, not characters, so a maximum that falls inside a surrogate pair copies
  // only its first half.
  const int64_t count = std::min<int64_t>(maximum, static_cast<int64_t>(units.size()));
  std::copy(units.begin(), units.begin() + count, buffer);
  return count;
}

void VKFilePath::getUniPath(VKUniStr1024 *record) const {
  if (record == nullptr) return;
  // Without a path the setter still runs, with no units, so the record is not simply skipped.
  const std::vector<char16_t> units = path_ ? unitsFromUTF8(*path_) : std::vector<char16_t>();
  VKUniStrSetChars(record, units.data(), static_cast<int64_t>(units.size()));
}

void VKFilePath::appendFileNameTo(VKString *text, bool removeExtension) const {
  if (text == nullptr) return;
  char path[kVKCStringBufferSize];
  // Works on a copy because the extension is cut in place and path_ has to stay as it is.
  VKStrCopyMax(path, UTF8String() != nullptr ? UTF8String() : "");
  char *slash = std::strrchr(path, '/');
  char *name = slash != nullptr ? slash + 1 : path;
  // The extension is cut from the file name before it is appended, not
  // from the string's whole text afterwards: a name without an extension
  // would otherwise lose nothing itself but cut into what the string held
  // before it ("a.b" followed by the name "cd" would become "a").
  if (removeExtension) VKRemoveExtension(name);
  text->appendCString(name);
}

int VKFilePath::createDirectory() const {
  if (!path_) return -1;
  const int error = ardix::platform::CreateDirectories(*path_);
  if (error != 0) return error;
  // The lock is read after creation has succeeded, which includes a folder that was already there.
  // Attributes that cannot be read count as not locked.
  std::optional<ardix::platform::FileAttributes> attributes =
      ardix::platform::ItemAttributes(*path_);
  return attributes && attributes->immutable ? -1 : 0;
}

bool VKFilePath::removeFile() const {
  if (!path_ || !ardix::platform::ItemExists(*path_)) return true;
  std::optional<ardix::platform::FileAttributes> attributes =
      ardix::platform::ItemAttributes(*path_);
  // The lock has to be tested before RemoveItem is called, so that a locked item is never handed
  // to it.
  if (attributes && attributes->immutable) return false;
  ardix::platform::RemoveItem(*path_);
  // A second look at the path decides the answer, not the removal call, so an item that survives
  // gives false.
  return !ardix::platform::ItemExists(*path_);
}

void VKCopyPathWithoutFileScheme(const VKString *path, char *destination) {
  if (destination == nullptr) return;
  VKStrCopyMax(destination, path != nullptr ? path->cString() : "");
  if (VKHasPrefix(destination, kFileScheme, true)) {
    // The ranges overlap, which memmove allows and memcpy does not. The + 1 carries the terminator
    // along: "FILE:/tmp/a.txt" has 15 bytes, so 11 are moved.
    std::memmove(destination, destination + kFileSchemeLength,
                 std::strlen(destination) - kFileSchemeLength + 1);
  }
}

VKFilePath *VKSpecialFolderPath(int kind) {
  std::optional<std::string> folder;
  switch (kind) {
    case 0:
      folder = ardix::platform::UserDocumentsFolder();
      break;
    case 1:
      folder = "/tmp";
      break;
    case 2:
    case 3:
      folder = ardix::platform::UserLibraryFolder();
      break;
    default:
      break;
  }
  // Unknown kinds and user folders that could not be found both arrive here as an empty optional
  // and share the null result.
  return folder ? new VKFilePath(*folder, true, false) : nullptr;
}
