/*
 * Registers a font file for a document and keeps one face record for each font found in it.
 * Registration gathers the descriptors, settles location, size and a first guess at the kind, then
 * loads the faces. Fonts are opened at once for files in the document's own location; otherwise a
 * face starts with its descriptor alone and is completed later, either by reading just its names
 * or by opening its font. Faces point into the file's descriptor vector, so that vector must stay
 * unchanged while they exist. The file owns the faces, their fonts and their names.
 */
#include "engine/fonts_colours/fonts/VKFontFile.h"

#include <iterator>
#include <optional>

#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "platform/text/InstalledFonts.h"

using ardix::platform::Font;
using ardix::platform::FontDescriptor;
using ardix::platform::FontFormat;
using ardix::platform::FontNameID;

namespace {

// What a file extension says about a file before any of its faces has been opened.
struct ExtensionKind {
  const char *extension;
  int32_t kind;
  bool collection;
};

// These kinds are provisional: an opened face replaces them with the kind of its real format. An
// "otf" file starts as kVKFontKindOpenTypeTT and becomes kVKFontKindOpenType if the face has
// PostScript outlines.
constexpr ExtensionKind kExtensionKinds[] = {
    {"ttf", kVKFontKindTrueType, false}, {"otf", kVKFontKindOpenTypeTT, false},
    {"ttc", kVKFontKindTrueTypeC, true}, {"dfont", kVKFontKindTrueType, false},
    {"suit", kVKFontKindTrueType, true},
};

// The names taken from a font file's name table, and the slots they fill.
constexpr VKFontNameSlot kTableNameSlots[] = {
    kVKFontNameVersion,   kVKFontNameUnique,    kVKFontNameManufacturer,
    kVKFontNameCopyright, kVKFontNameTrademark,
};
// Parallel to kTableNameSlots: the name with the id at one index fills the slot at the same index,
// so both lists must be changed together.
constexpr FontNameID kTableNameIDs[] = {
    FontNameID::version,   FontNameID::uniqueName, FontNameID::manufacturer,
    FontNameID::copyright, FontNameID::trademark,
};
static_assert(std::size(kTableNameSlots) == std::size(kTableNameIDs));

// Fills the slots that are still null with the names nameOf gives by id.
template <typename NameOf>
void fillTableNames(VKFontNames *names, NameOf nameOf) {
  for (size_t index = 0; index < std::size(kTableNameIDs); ++index) {
    // A filled slot is kept, so running this again on the same names neither replaces nor asks for
    // a name already present.
    if (names->names[kTableNameSlots[index]] != nullptr) continue;
    std::optional<std::string> text = nameOf(index);
    if (text) VKFontNamesFillSlot(names, kTableNameSlots[index], text->c_str());
  }
}

}  // namespace

VKFontFile::~VKFontFile() {
  VKReleaseAndNull(&path);
  for (int64_t index = 0; index < faceCount(); ++index) {
    VKFontFace *face = faceAt(index);
    // The faces are plain elements in a byte buffer and no destructor runs for them, so fonts and
    // names must be freed here, before the buffer is released.
    delete face->font;
    face->font = nullptr;
    VKReleaseFontNames(&face->names);
  }
  VKReleaseAndNull(&faces);
  VKReleaseAndNull(&url);
}

int64_t VKFontFile::faceCount() const { return faces == nullptr ? 0 : faces->count(); }

VKFontFace *VKFontFile::faceAt(int64_t index) const {
  // With no face buffer the count is 0, so this check also keeps the null buffer from being used.
  if (index < 0 || index >= faceCount()) return nullptr;
  return reinterpret_cast<VKFontFace *>(faces->bytes()) + index;
}

int32_t VKFontKindOfFormat(FontFormat format) {
  switch (format) {
    case FontFormat::openTypePostScript:
      return kVKFontKindOpenType;
    case FontFormat::openTypeTrueType:
      return kVKFontKindOpenTypeTT;
    case FontFormat::trueType:
      return kVKFontKindTrueType;
    case FontFormat::postScript:
      return kVKFontKindLWFN;
    case FontFormat::bitmap:
      return kVKFontKindBitmap;
    case FontFormat::unrecognized:
      break;
  }
  // Unrecognized formats leave the switch and end here. The switch has no default, which lets a
  // compiler warn when a new format is not handled.
  return kVKFontKindUnknown;
}

void VKFontNamesFromDescriptor(const FontDescriptor *descriptor, const Font *font,
                               VKFontNames *names) {
  // Either source may be null: the descriptor supplies the four naming slots, the opened font the
  // name-table slots.
  if (descriptor != nullptr) {
    VKFontNamesFillSlot(names, kVKFontNamePostScript, descriptor->postScriptName.c_str());
    VKFontNamesFillSlot(names, kVKFontNameFamily, descriptor->familyName.c_str());
    VKFontNamesFillSlot(names, kVKFontNameDisplay, descriptor->displayName.c_str());
    VKFontNamesFillSlot(names, kVKFontNameStyle, descriptor->styleName.c_str());
  }
  if (font != nullptr)
    fillTableNames(names, [&](size_t index) { return font->name(kTableNameIDs[index]); });
}

void VKFontFaceInit(VKFontFile *file, const FontDescriptor *descriptor, Font *font,
                    VKFontFace *face) {
  face->descriptor = descriptor;
  // The face takes ownership of the font. A null argument keeps a font the face already has.
  if (font != nullptr) face->font = font;
  face->kind = file->kind;
  // Assigned, not added, so this also clears kVKFontFaceNamesRead. That does no harm once a font
  // is present, since VKFontFaceReadNames checks for the font first.
  face->faceFlags = file->isCollection() ? kVKFontFaceFromCollection : 0;
  if (face->font != nullptr) {
    face->kind = VKFontKindOfFormat(face->font->format());
    // The file takes the kind of the face handled last, so in a file with mixed formats the last
    // one decides.
    if (file->kind != face->kind) file->kind = face->kind;
  }
  VKFontNamesFromDescriptor(descriptor, face->font, &face->names);
}

bool VKFontFaceMakeFont(VKFontFile *file, VKFontFace *face) {
  // Repeated calls are cheap and keep the same font object.
  if (face->font != nullptr) return true;
  if (face->descriptor == nullptr) return false;
  std::unique_ptr<Font> font = Font::FromDescriptor(*face->descriptor);
  // On failure the face is left as it was, and a later call tries again.
  if (!font) return false;
  // Runs the full initialisation again, because the opened font can correct the kind and fill the
  // name-table slots.
  VKFontFaceInit(file, face->descriptor, font.release(), face);
  return true;
}

bool VKFontFaceReadNames(VKFontFile *file, VKFontFace *face) {
  // Either an open font or the flag means the names are already filled in.
  if (face->font != nullptr || (face->faceFlags & kVKFontFaceNamesRead) != 0) return true;
  if (face->descriptor == nullptr) return false;
  const FontDescriptor &descriptor = *face->descriptor;
  // The same names the font gives, from its name table; a later run has
  // them from the stored font answers without opening the file. The file
  // as the thread's look scope found it names the answer: resolving the
  // font has looked at the file already.
  std::optional<std::vector<std::optional<std::string>>> table =
      ardix::platform::FontTableNames(descriptor.path, descriptor.faceIndex, kTableNameIDs,
                                      VKLookAtFontFile(descriptor.path.c_str()));
  // When the table cannot be read separately, opening the font supplies the same names, and its
  // result decides success.
  if (!table) return VKFontFaceMakeFont(file, face);
  // What VKFontFaceInit takes from an opened font: its format is the
  // descriptor's.
  face->kind = VKFontKindOfFormat(descriptor.format);
  if (file->kind != face->kind) file->kind = face->kind;
  VKFontNamesFromDescriptor(&descriptor, nullptr, &face->names);
  // The table holds its names in the order of the requested ids, so the index fits both lists.
  fillTableNames(&face->names, [&](size_t index) { return (*table)[index]; });
  // Set last, so the flag appears only after the names have been filled.
  face->faceFlags |= kVKFontFaceNamesRead;
  return true;
}

void VKFontFileLoadFaces(VKFontFile *file, bool makeFonts) {
  if (file->descriptors.empty()) return;
  int64_t descriptorCount = static_cast<int64_t>(file->descriptors.size());
  // By reference, because the address of each element is stored in its face; a copy would leave
  // that pointer dangling.
  for (const FontDescriptor &descriptor : file->descriptors) {
    // A font that fails to open is null here, and its face is still added, with its descriptor
    // alone.
    Font *font = makeFonts ? Font::FromDescriptor(descriptor).release() : nullptr;
    if (file->faces == nullptr) {
      file->faces = new VKData(sizeof(VKFontFace), 0, descriptorCount, descriptorCount, true);
    }
    auto *face = static_cast<VKFontFace *>(file->faces->appendElements(1, true));
    if (face == nullptr) {
      // No face has taken the font over yet, so it must be deleted here. Faces added earlier stay.
      delete font;
      return;
    }
    VKFontFaceInit(file, &descriptor, font, face);
  }
}

// Takes over the caller's reference to url: it is released on failure and otherwise kept by the
// file, whose destructor releases it. A null url gives null.
VKFontFile *VKRegisterFontFile(VKDocumentDataRec *rec, VKFilePath *url, VKArray **list) {
  if (url == nullptr) return nullptr;
  const char *path = url->UTF8String();
  std::vector<FontDescriptor> descriptors;
  if (path != nullptr) descriptors = ardix::platform::FontDescriptorsForFile(path);
  // Checked before anything is created, so a file without usable fonts does not leave a new empty
  // list behind.
  if (descriptors.empty() || list == nullptr) {
    url->release();
    return nullptr;
  }
  if (*list == nullptr) *list = new VKArray();

  auto *file = new VKFontFile();
  file->url = url;
  file->descriptors = std::move(descriptors);
  file->path = new VKString(path);
  file->locationFlags = VKFontLocationOfPath(rec, path);
  // The size of the file itself, also when the path is a symbolic link.
  file->fileSize = VKLookAtFontFile(path).regularFileSize.value_or(0);
  file->kind = kVKFontKindUnknown;
  for (const ExtensionKind &entry : kExtensionKinds) {
    if (!url->hasExtension(entry.extension)) continue;
    // The collection flag has to be set before the faces are loaded, because each face copies it
    // into its own flags.
    file->kind = entry.kind;
    if (entry.collection) file->fileFlags |= kVKFontFileCollection;
    break;
  }
  VKFontFileLoadFaces(file, file->locationFlags == kVKFontLocationDocument);

  (*list)->addObject(file);
  // Drops the creating reference, so the list is what keeps the file alive. The returned pointer
  // is borrowed and must not be released by the caller.
  file->release();
  return file;
}
