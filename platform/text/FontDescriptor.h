#pragma once

// A font described without opening it: the file and face it lives in, its
// names and its format, as the font services report it. Descriptors are made
// from a file (one per face of the file) or by looking up the installed fonts.

#include <cstdint>
#include <string>
#include <vector>

namespace ardix::platform {

// The format of a face's font program.
enum class FontFormat : int32_t {
  unrecognized = 0,
  openTypePostScript = 1,  // sfnt with CFF outlines
  openTypeTrueType = 2,    // sfnt with TrueType outlines in an OpenType (.otf) file
  trueType = 3,
  postScript = 4,  // Type 1
  bitmap = 5,
};

struct FontDescriptor {
  std::string path;
  // FreeType face index: the face in a collection, with the named instance
  // of a variable font in bits 16-30.
  int64_t faceIndex = 0;
  std::string postScriptName;
  std::string familyName;
  std::string displayName;  // the full name
  std::string styleName;
  FontFormat format = FontFormat::unrecognized;
  int32_t weight = 0;  // fontconfig weight: 80 regular, 200 bold
  bool bold = false;
  bool italic = false;
};

// The faces of the font file at the path, in file order, named instances of a
// variable font included; empty when the file holds no font the font services
// accept. An installed file's faces are read from fontconfig's cache without
// opening the file; any other file is scanned.
std::vector<FontDescriptor> FontDescriptorsForFile(const std::string &path);

}  // namespace ardix::platform
