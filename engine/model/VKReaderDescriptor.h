#pragma once

// What the bridge knows of one input format's reader, written in that
// reader's folder: the document types it reads, the signature probes that
// recognise them, how the reader is made, the steps after its read, its
// post-processing and, for formats with several layouts, the layout choice.
// The bridge keeps one table of descriptors (bridge/facade/VKReaderTable.cpp)
// that recognition, reader creation, post-processing and the reading roads
// read; a new format is a new reader folder with its descriptor plus one row
// in that table. The steps are functions so that a descriptor made at run
// time (a test's fake reader) can carry what it needs.

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/io/VKFileVersion.h"
#include "engine/foundation/io/VKInputStream.h"

class VKAppPreferences;
class VKFilePath;

namespace vkReader {
class VKDocument;
}

// What a reader is made from: the source's path, its loaded input stream,
// the settings, the document type and who is asked for a password.
struct VKReaderArguments {
  uint32_t documentType = 0;
  VKFilePath *path = nullptr;
  VKInputStream *stream = nullptr;
  VKAppPreferences *settings = nullptr;
  std::function<bool(int32_t attempt, char *password, size_t capacity)> passwordProvider;
};

// What the steps after a read are told of the road that reads.
struct VKAfterReadContext {
  VKInputStream *stream = nullptr;  // the loaded source
  bool preview = false;             // page views follow the read
  bool builtInPreview = false;      // and draw the source's own preview
};

// One signature probe: the version code it answers (-1: not this format;
// the requested version 0 asks for any) stands for documentType, or for the
// type typeForPath gives from the lower-case path when it is set.
struct VKReaderProbe {
  uint32_t documentType = 0;
  int32_t (*probe)(VKInputStream *stream, int32_t requestedVersion) = nullptr;
  uint32_t (*typeForPath)(const std::string &lowerPath) = nullptr;
};

struct VKReaderDescriptor {
  const char *name = "";
  std::vector<uint32_t> documentTypes = {};
  // Run in this order at the descriptor's place in the table.
  std::vector<VKReaderProbe> probes = {};
  // When the lower-case path ends with one of these, the probes run just
  // before those of the descriptor that reads precedesWhenNamed instead.
  std::vector<std::string> namedExtensions = {};
  uint32_t precedesWhenNamed = 0;
  // The file version a probe's code stands for; null: major x 256 + minor.
  FileVersion (*fileVersion)(int32_t code) = nullptr;

  // A new reader (count 1), or null; a descriptor without one makes no
  // reader of its types.
  std::function<vkReader::VKDocument *(const VKReaderArguments &arguments)> make;
  // The reader reads the stream it is given when made (no openFile).
  bool takesStream = false;
  // The document controller makes no reader of this format.
  bool documentController = true;

  // The format's steps after a good read; 0, kVKStatusCancelled, or the
  // failure of a step that makes the document's content.
  std::function<int64_t(vkReader::VKDocument *document, const VKAfterReadContext &context)>
      afterRead;
  // The finishing step that connects what the read found; 0 without one.
  std::function<int64_t(vkReader::VKDocument *document)> postProcess;
  // Words a user can act on when openFile failed for a reason the reader
  // knows; none when it only failed.
  std::optional<std::string> (*openFailureText)(const vkReader::VKDocument *reader) = nullptr;

  // Formats whose files hold several layouts: the names in file order, the
  // layout the file marks as current, and the choice of the layout to build.
  std::function<std::vector<std::string>(vkReader::VKDocument *document)> layoutNames;
  std::function<int64_t(vkReader::VKDocument *document)> currentLayout;
  std::function<void(vkReader::VKDocument *document, int64_t index)> selectLayout;
};

// The make function of a reader created from the source's path and the
// settings (Reader::create(path, settings)).
template <typename Reader>
vkReader::VKDocument *VKMakePathReader(const VKReaderArguments &arguments) {
  return Reader::create(arguments.path, arguments.settings);
}

// For signature probes: true when the stream's first length bytes (at most
// 16) equal signature.
inline bool VKStreamStartsWith(VKInputStream *stream, const void *signature, int64_t length) {
  uint8_t bytes[16] = {};
  if (length > static_cast<int64_t>(sizeof bytes) || stream->seek(0) != 0) return false;
  int64_t count = 0;
  stream->read(bytes, length, &count);
  return count == length && std::memcmp(bytes, signature, static_cast<size_t>(length)) == 0;
}

// The steps after the read of the PDF-based readers: a preview that draws
// the source's own preview shows the pictures the read collected.
int64_t VKCollectImagesForBuiltInPreview(vkReader::VKDocument *document,
                                         const VKAfterReadContext &context);
