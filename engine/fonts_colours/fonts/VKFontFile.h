#pragma once

// A font file found in a font folder (or an embedded font program standing in
// for one) with one face per font the file holds.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontNames.h"
#include "engine/foundation/containers/VKObject.h"
#include "platform/text/Font.h"
#include "platform/text/FontDescriptor.h"

class VKArray;
class VKData;
class VKFilePath;
class VKString;
struct VKDocumentDataRec;

// faceFlags bit: the face comes from a font collection file.
constexpr uint8_t kVKFontFaceFromCollection = 0x1;
// faceFlags bit: the face's names were read from its file's name table
// without opening its font (VKFontFaceReadNames).
constexpr uint8_t kVKFontFaceNamesRead = 0x2;
// fileFlags bit: a collection file ("ttc" or "suit").
constexpr uint8_t kVKFontFileCollection = 0x4;

// One font of a file; a plain record kept by value in the file's face list.
struct VKFontFace {
  const ardix::platform::FontDescriptor *descriptor;  // borrowed from the file
  ardix::platform::Font *font;                        // owned by the file record
  VKFontNames names;
  int32_t kind;  // VKFontKind
  uint8_t faceFlags;
};

class VKFontFile : public VKObject {
 public:
  VKFontFile() = default;

  int64_t faceCount() const;
  // The face at the index, or null outside the list.
  VKFontFace *faceAt(int64_t index) const;
  bool isCollection() const { return (fileFlags & kVKFontFileCollection) != 0; }

  uint32_t embeddedFontID = 0;  // the PDF font this record stands for; 0 on disk
  // The PostScript name the PDF font gives its program (its style's name in
  // the document's fonts); empty on disk. Several programs may stand for
  // one font id: the styles of an installed family, each embedded.
  std::string embeddedFontName;
  VKString *path = nullptr;  // UTF-8
  uint64_t fileSize = 0;
  VKFilePath *url = nullptr;
  // The font services' descriptors of the file; faces borrow them, so the
  // list is not changed once faces are loaded.
  std::vector<ardix::platform::FontDescriptor> descriptors;
  VKData *faces = nullptr;  // VKFontFace elements, one per descriptor
  int32_t kind = 27;        // VKFontKind; unknown until set
  uint32_t locationFlags = 0;
  uint8_t fileFlags = 0;

 protected:
  ~VKFontFile() override;
};

// Registers the font file at the URL into the list (made when the variable
// is null) and gives the new record; the URL passes to the call. Null, with
// the URL released, when the file holds no font.
VKFontFile *VKRegisterFontFile(VKDocumentDataRec *rec, VKFilePath *url, VKArray **list);

// Fills the file's faces from its descriptors, opening each face's font when
// asked.
void VKFontFileLoadFaces(VKFontFile *file, bool makeFonts);

// Sets up a face of the file from its descriptor and, when given, its font
// (which the file record then owns).
void VKFontFaceInit(VKFontFile *file, const ardix::platform::FontDescriptor *descriptor,
                    ardix::platform::Font *font, VKFontFace *face);

// Opens the face's font when it has none yet and sets the face up again with
// it; false when the font cannot be opened.
bool VKFontFaceMakeFont(VKFontFile *file, VKFontFace *face);

// Sets the face up as VKFontFaceMakeFont does, its kind and names, reading
// the names from the file's name table without opening the font, which only
// drawing and measuring need (VKFontFaceMakeFont opens it then); opens the
// font instead when the file's table cannot be read so. False when neither
// can be had.
bool VKFontFaceReadNames(VKFontFile *file, VKFontFace *face);

// Fills the names that are still null from the descriptor and, when given,
// the font. The full name is left to the font file's own name table.
void VKFontNamesFromDescriptor(const ardix::platform::FontDescriptor *descriptor,
                               const ardix::platform::Font *font, VKFontNames *names);

// The kind a font format stands for.
int32_t VKFontKindOfFormat(ardix::platform::FontFormat format);
