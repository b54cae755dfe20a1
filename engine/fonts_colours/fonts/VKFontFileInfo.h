#pragma once

// The file information of a document font family or font: the model's
// VKFontInformation block, read by the font services as follows.
//   systemName         the font file's UTF-8 path
//   platformObjects    the VKFontFile's URL, the face's descriptor and the
//                      face's font (null while it is not opened: the
//                      descriptor opens it), all borrowed from the font file
//                      record
//   names              the ten names (VKFontNameSlot order)
//   value              the file size in bytes
//   fontType           the VKFontKind
//   fontSource         the VKFontLocation flags
//   flags              the VKFontStateBit bits
// A family's own location flags are its record's fontSource; a font's style
// class is the first of its record's values.

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/model/classes/VKFontFamily.h"

using VKFontFileInfo = VKFontInformation;

class VKFilePath;

// Style flags and family flags the font services read and set.
enum VKFontRecordFlag : uint32_t {
  kVKFontFlagLeaveAlone = 0x1,  // family: not resolved
  kVKFontFlagResolved = 0x1,    // font: tied to a font
  kVKFontFlagTypekitMarker = 0x8,
  kVKFontFlagAvailableA = 0x20,
  kVKFontFlagAvailableB = 0x200,
  kVKFontFlagNotAvailable = 0x400,
};

inline VKFilePath *VKFontFileInfoURL(const VKFontFileInfo &info) {
  return static_cast<VKFilePath *>(info.platformObjects[0]);
}
inline bool VKFontFileInfoHasPath(const VKFontFileInfo &info) {
  return info.systemName && info.systemName->length() > 0;
}
inline int32_t &VKFontStyleClassOf(VKFontStyleRec &style) { return style.values[0]; }

// Ties the file information to a face of the file, reading the face's names
// when it has none yet (VKFontFaceReadNames).
void VKFontInfoFromFace(VKFontFile *file, VKFontFace *face, VKFontFileInfo *target);
